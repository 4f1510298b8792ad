// The formats a run can write, by name: what the options read and the
// writers write, known to both without either knowing the other.
#ifndef SUNDISK_DRIVER_OUTPUT_FORMAT_H
#define SUNDISK_DRIVER_OUTPUT_FORMAT_H

#include <string>
#include <string_view>

namespace sundisk {

enum class output_format { text, csv, json, fits, svg };

// Reads a format's name in any case; false for a name no writer has.
bool format_from_name(std::string_view name, output_format &format);

// The names, for a refusal: "text, csv, json, fits, svg".
std::string format_names();

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_OUTPUT_FORMAT_H
