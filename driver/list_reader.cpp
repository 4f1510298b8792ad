#include "driver/list_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "driver/options.h"

namespace sundisk {

namespace {

std::string trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return std::string(line.substr(first, last - first + 1));
}

}  // namespace

bool list_reader::next(std::vector<item> &items, std::size_t most) {
  items.clear();
  for (;;) {
    // The whole lines already read, and at the end the last one without
    // its line break.
    for (std::size_t nl; items.size() < most &&
                         ((nl = pending_.find('\n', start_)) != std::string::npos ||
                          (end_ && start_ < pending_.size()));) {
      if (nl == std::string::npos) nl = pending_.size();
      ++line_;
      const std::string text =
          trimmed(std::string_view(pending_).substr(start_, nl - start_));
      start_ = nl + 1;
      if (text.empty() || text[0] == '#') continue;
      item i;
      i.line = line_;
      read_instant(text.c_str(), i.t, i.error);
      items.push_back(std::move(i));
    }
    if (!items.empty()) return true;
    if (end_) return false;
    pending_.erase(0, std::min(start_, pending_.size()));
    start_ = 0;
    char buffer[1 << 16];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    end_ = got <= 0;
    if (got > 0) pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace sundisk
