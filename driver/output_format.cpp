/*
 * One table pairs each format's lower-case name with its value. Reading a name and listing the
 * names both walk it, so an entry added there is accepted and shown alike.
 */
#include "driver/output_format.h"

#include <cctype>
#include <utility>

namespace sundisk {

namespace {

constexpr std::pair<std::string_view, output_format> names[] = {{"text", output_format::text},
                                                                {"csv", output_format::csv},
                                                                {"json", output_format::json},
                                                                {"fits", output_format::fits},
                                                                {"svg", output_format::svg}};

// Lowers `typed` alone: a capital in the table's name would never match.
bool same_letters(std::string_view typed, std::string_view name) {
  if (typed.size() != name.size()) return false;
  // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
  for (std::size_t k = 0; k < name.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(typed[k])) != name[k]) return false;
  return true;
}

}  // namespace

bool format_from_name(std::string_view name, output_format &format) {
  // Without a match `format` keeps the caller's value.
  for (const auto &[n, f] : names)
    if (same_letters(name, n)) {
      format = f;
      return true;
    }
  return false;
}

std::string format_names() {
  std::string list;
  for (const auto &[n, f] : names) {
    if (!list.empty()) list += ", ";
    list += n;
  }
  return list;
}

}  // namespace sundisk
