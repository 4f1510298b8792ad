#include "driver/list_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "driver/options.h"

namespace sundisk {

namespace {

constexpr unsigned char byte_order_mark[] = {0xEF, 0xBB, 0xBF};

bool blank(char c) { return c == ' ' || c == '\t'; }

bool control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// What a refused line shows of itself: enough to find it.
constexpr std::size_t shown_bytes = 40;

}  // namespace

std::string escaped(std::string_view text, bool lines) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (control(c) && c != '\t' && !(lines && c == '\n')) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void list_reader::refuse(std::string why, std::vector<item> &items) {
  item i;
  i.line = line_;
  i.input = std::move(text_);
  i.error = std::move(why);
  items.push_back(std::move(i));
  text_.clear();
  blanks_ = 0;
  state_ = state::refused;
}

void list_reader::end_line(std::vector<item> &items) {
  if (state_ == state::in_line) {
    item i;
    i.line = line_;
    i.input = std::move(text_);
    i.digits = fraction_digits(i.input);
    read_instant(i.input.c_str(), i.t, i.error);
    items.push_back(std::move(i));
  }
  text_.clear();
  blanks_ = 0;
  state_ = state::line_start;
}

void list_reader::feed(char c, std::vector<item> &items) {
  if (c == '\n' && after_cr_) {  // CR LF ends one line
    after_cr_ = false;
    return;
  }
  after_cr_ = c == '\r';
  if (state_ == state::line_start) ++line_;
  if (c == '\n' || c == '\r') {
    // A line of blanks only holds no text: it stays blank.
    if (text_.empty() && state_ == state::in_line) state_ = state::line_start;
    end_line(items);
    return;
  }
  switch (state_) {
    case state::comment:
    case state::refused:
      return;
    case state::line_start:
      state_ = state::in_line;
      [[fallthrough]];
    case state::in_line:
      if (text_.empty() && blank(c)) return;
      if (text_.empty() && c == '#') {
        state_ = state::comment;
        return;
      }
      if (blank(c)) {
        ++blanks_;
        // Blanks beyond the longest text can only end the line or make it
        // too long: counted, not stored.
        if (text_.size() + blanks_ > longest_date_text) blanks_ = longest_date_text;
        return;
      }
      if (c == '\0' || control(c)) {
        // The record shows the line as the message does: a terminal or a
        // CSV reader never meets the byte itself.
        // Only control bytes are escaped, and the line holds none yet: the
        // shown text stays short.
        if (text_.size() > shown_bytes) text_ = text_.substr(0, shown_bytes) + "...";
        text_ += escaped({&c, 1}) + "...";
        refuse("'" + text_ + "' holds the control byte " + escaped({&c, 1}) + ", which no date has",
               items);
        return;
      }
      if (text_.size() + blanks_ + 1 > longest_date_text) {
        text_.resize(shown_bytes);
        text_ += "...";
        refuse("the line is longer than " + std::to_string(longest_date_text) +
                   " characters, longer than any date: '" + text_ + "'",
               items);
        return;
      }
      text_.append(blanks_, ' ');
      blanks_ = 0;
      text_ += c;
      return;
  }
}

bool list_reader::next(std::vector<item> &items, std::size_t most) {
  items.clear();
  for (;;) {
    while (used_ < have_ && items.size() < most) {
      const char c = buffer_[used_++];
      if (at_start_) {
        // The first bytes of a byte order mark are held until it is whole
        // or broken; broken, they are the line's.
        if (bom_ < sizeof byte_order_mark &&
            static_cast<unsigned char>(c) == byte_order_mark[bom_]) {
          if (++bom_ == sizeof byte_order_mark) at_start_ = false;
          continue;
        }
        at_start_ = false;
        for (std::size_t k = 0; k < bom_; ++k)
          feed(static_cast<char>(byte_order_mark[k]), items);
      }
      feed(c, items);
    }
    if (!items.empty()) return true;
    if (end_) return false;
    const ssize_t got = ::read(fd_, buffer_, read_size_);
    if (got < 0 && errno == EINTR) continue;
    used_ = 0;
    have_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got > 0) continue;
    end_ = true;
    if (got < 0) {
      errno_ = errno;
      return false;
    }
    // The last line without its line break; a byte order mark cut short
    // is the line's text.
    if (at_start_)
      for (std::size_t k = 0; k < bom_; ++k) feed(static_cast<char>(byte_order_mark[k]), items);
    at_start_ = false;
    after_cr_ = false;
    if (state_ != state::line_start) {
      if (text_.empty() && state_ == state::in_line) state_ = state::line_start;
      end_line(items);
    }
    return !items.empty();
  }
}

}  // namespace sundisk
