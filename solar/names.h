// Names read in any case: models, frames, point frames, rates.  Only the
// solar part and the program include this.
#ifndef SUNDISK_SOLAR_NAMES_H
#define SUNDISK_SOLAR_NAMES_H

#include <cctype>
#include <cstddef>
#include <string_view>

namespace sundisk {

// Whether `name` is `known` (lower case) with its letters in any case.
inline bool same_name(std::string_view name, std::string_view known) {
  if (name.size() != known.size()) return false;
  for (std::size_t k = 0; k < known.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(name[k])) != known[k]) return false;
  return true;
}

// The value of a name in a table of {name, value}; false for none.
template <class Pair, std::size_t N>
bool value_of_name(const Pair (&names)[N], std::string_view name, int &value) {
  for (const auto &[known, v] : names)
    if (same_name(name, known)) {
      value = v;
      return true;
    }
  return false;
}

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_NAMES_H
