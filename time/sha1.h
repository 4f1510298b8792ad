// SHA-1 (FIPS 180-4), for the hash line of the IERS leap-second list only:
// that list names its hash so, and no security rests on it.  For the time
// library and its tests.
#ifndef SUNDISK_TIME_SHA1_H
#define SUNDISK_TIME_SHA1_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sundisk::time_detail {

// The digest as five 32-bit words, as the list writes them.
using sha1_digest = std::array<std::uint32_t, 5>;

class sha1 {
 public:
  void add(std::string_view bytes) noexcept;
  sha1_digest finish() noexcept;

 private:
  void block(const unsigned char *p) noexcept;

  std::uint32_t h_[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
  unsigned char buffer_[64] = {};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes added
};

sha1_digest sha1_of(std::string_view bytes) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_SHA1_H
