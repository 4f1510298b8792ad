// The records of a run in the formats people and pipelines read.  Each
// writer turns one computed instant into text appended to a buffer; none
// computes anything the observation does not hold.
#ifndef SUNDISK_DRIVER_WRITERS_H
#define SUNDISK_DRIVER_WRITERS_H

#include <string>
#include <string_view>

#include "solar/observe.h"

namespace sundisk {

enum class output_format { text, csv, json, fits };

// Reads a format's name; false for a name no writer has.
bool format_from_name(std::string_view name, output_format &format);

// What every record of a run shares.
struct run_context {
  output_format format = output_format::text;
  sundisk_site site{};
  std::string table;  // the table's path as opened
  sundisk_options options{SUNDISK_MODEL_CLASSIC, nominal_rsun_km};
  bool extended = false;  // text: the P and radius columns too
};

// Text written once before the first record (the CSV header row).
std::string preamble(const run_context &run);

// One instant's record: t is the epoch time.
void append_record(const run_context &run, double t, const observation &o, std::string &out);

// What stands for an instant that could not be computed: in text, its
// header line (the message goes to standard error); nothing otherwise.
void append_failed(const run_context &run, double t, std::string &out);

// The text report's first line: the site and the instant in UT, to the
// second.
std::string header_line(const sundisk_site &site, double t);

// Helpers the writers share, exposed for their tests.
// The instant as ISO 8601 UTC with milliseconds: 2024-04-08T18:17:00.000Z.
std::string iso_utc(double t);
// The shortest text that reads back as the same double.
void append_number(std::string &out, double x);
// A JSON string literal of any bytes (invalid UTF-8 becomes U+FFFD).
void append_json_string(std::string &out, std::string_view s);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_WRITERS_H
