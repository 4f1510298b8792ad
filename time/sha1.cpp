/*
 * Computes a SHA-1 digest incrementally: add gathers input into a 64-byte buffer and has block
 * fold each full buffer into the five chaining words. finish pads through add as well, so the
 * object's state is spent afterwards; sha1_of uses a fresh object for each digest.
 */
#include "time/sha1.h"

#include <bit>
#include <cstring>

namespace sundisk::time_detail {

void sha1::block(const unsigned char *p) noexcept {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 |
           std::uint32_t{p[4 * i + 2]} << 8 | std::uint32_t{p[4 * i + 3]};
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f = 0, k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdcu;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6u;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  // Adding to the old words, modulo 2^32, chains this block to those before it.
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void sha1::add(std::string_view bytes) noexcept {
  length_ += bytes.size();
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  std::size_t n = bytes.size();
  while (n > 0) {
    // On entry buffered_ is below 64, so take is at least 1 and the loop ends; empty input never
    // reaches memcpy.
    const std::size_t take = std::min(n, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    if (buffered_ == sizeof buffer_) {
      block(buffer_);
      buffered_ = 0;
    }
  }
}

sha1_digest sha1::finish() noexcept {
  // Taken before the padding goes through add, which raises length_ too.
  const std::uint64_t bits = length_ * 8;
  unsigned char pad[72] = {0x80};
  // Up to 56 bytes mod 64, then the length in bits, big-endian.
  const std::size_t fill = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) pad[fill + static_cast<std::size_t>(i)] =
      static_cast<unsigned char>(bits >> (56 - 8 * i));
  // Ends exactly on a block boundary: 55 buffered bytes get 1 + 8, while 56 get 64 + 8, filling
  // pad and running two blocks.
  add(std::string_view(reinterpret_cast<const char *>(pad), fill + 8));
  return {h_[0], h_[1], h_[2], h_[3], h_[4]};
}

sha1_digest sha1_of(std::string_view bytes) noexcept {
  sha1 h;
  h.add(bytes);
  return h.finish();
}

}  // namespace sundisk::time_detail
