// The records of a run in the formats people and pipelines read, and every
// line the program prints around them.  Each writer turns what it is given
// into text; none computes anything the observation does not hold.
#ifndef SUNDISK_DRIVER_WRITERS_H
#define SUNDISK_DRIVER_WRITERS_H

#include <sundisk/solar.h>
#include <sundisk/time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/instants.h"
#include "driver/numbers.h"
#include "driver/output_format.h"
#include "solar/observe.h"
#include "solar/trajectory.h"

namespace sundisk {

// Whose place a FITS block gives.  One value per run, so that another
// viewer (a body, a state) is one more enumerator and its data beside.
enum class viewpoint { site, earth };

// A viewpoint's name ("site", "earth", any case) and back.
bool viewpoint_from_name(std::string_view name, viewpoint &view);
const char *viewpoint_name(viewpoint view);

// The decimals of a second in time_utc unless -digits says otherwise.
inline constexpr int default_time_digits = 6;

// What every record of a run shares.
struct run_context {
  output_format format = output_format::text;
  sundisk_site site{};
  std::string table;  // the table's path as opened
  sundisk_options options{SUNDISK_MODEL_CLASSIC, nominal_rsun_km};
  bool extended = false;  // text: the P and radius columns too
  // Who the second viewpoint is: empty for the site; else the observer of
  // -from or -obs, by that name ("mars", "hgs"), with its place.
  std::string observer;
  vantage vantage_;
  // The observer's states, when they come from a file (-trajectory).
  std::shared_ptr<const trajectory> states;
  viewpoint view = viewpoint::site;   // FITS: whose block
  std::string date_key = "DATE-OBS";  // FITS: the card of the instant
  int digits = default_time_digits;   // decimals of time_utc, at least
  bool list = false;                  // records name their line and its text
  // The epoch time from which the leap-second table in use no longer
  // knows whether a second was inserted: records at or after it say so.
  double leap_expiry_t = HUGE_VAL;
};

// How a run's clock reads its instants: the precise models read UTC
// before 1972 and UT before 1960 as the modern conventions do.
inline int reading_of(const run_context &run) {
  return run.options.model == SUNDISK_MODEL_CLASSIC ? SUNDISK_READ_CLASSIC : SUNDISK_READ_MODERN;
}

// The leap_expired value of a record at t: "1" at or after the table's
// expiry, else "0".
inline const char *leap_expired_text(const run_context &run, double t) {
  return t >= run.leap_expiry_t ? "1" : "0";
}

// The warning a run past the leap-second table's expiry gives once.
std::string leap_expiry_warning();

// Where the viewer of a FITS block stood, as the pipeline placed it:
// geometric positions in every model (no aberration).
struct viewer_place {
  bool known = false;
  double dsun_m = 0;                  // from the Sun's centre
  double hgln_deg = 0, hglt_deg = 0;  // Stonyhurst
  double crln_deg = 0, crlt_deg = 0;  // Carrington, the viewer's own
  double carrington = 0;              // the number CRLN belongs to
  // Cartesian, m: HAE, HEE, HEEQ, HCI (Thompson 2006).
  double hae_m[3] = {}, hee_m[3] = {}, heeq_m[3] = {}, hci_m[3] = {};
};

// One record: an instant's views, or for a list a line that gave none.
struct record {
  double t = 0;
  const observation *o = nullptr;  // null: no views (error says why)
  viewer_place place;              // FITS: the run's viewpoint
  long line = 0;                   // of a list; 0 otherwise
  std::string_view input;          // the line's text
  std::string_view error;          // set: why there are no views
  int digits = 0;                  // decimals the input gave
};

// The quantities of a view, in the order of struct sundisk_view: the CSV
// columns and JSON keys after the instant, in this order.
std::span<const sundisk_field> view_fields();

// A view's value of one of those quantities.
inline double field_value(const sundisk_view &view, const sundisk_field &field) {
  double x;
  std::memcpy(&x, reinterpret_cast<const unsigned char *>(&view) + field.offset, sizeof x);
  return x;
}

// Text written once before the first record (the CSV header row).
std::string preamble(const run_context &run);

// The records of a run in its format, one after another: what every record
// shares (the model, the table, the keys, the site) written once, and
// the last values' texts kept.  One per thread.
class record_writer {
 public:
  explicit record_writer(const run_context &run);
  record_writer(const record_writer &) = delete;
  record_writer &operator=(const record_writer &) = delete;

  // One record, the same bytes as append_record.
  void append(const record &r, std::string &out);

 private:
  class row_buffer;
  void append_text(double t, const observation &o, std::string &out);
  void append_csv(const record &r, std::string &out);
  void append_json(const record &r, std::string &out);

  const run_context &run_;
  instant_text clock_;
  std::vector<shortest_memo> memos_;  // the earth's columns, then the other view's
  std::vector<std::string_view> prefixes_;  // before each column: CSV's commas, JSON's keys
  std::string head_, tail_;         // around what each record holds
  std::string tail_expired_;        // CSV: tail_ of a record past the leap table
  bool fast_header_ = false;        // text: head_, the instant, tail_
  std::string second_;              // the second view's name (CSV) or key (JSON)
  std::vector<std::string> keys_;   // JSON: {"dist_au": ,"l0_deg": ...
  std::size_t keys_size_ = 0;       // their bytes
  std::string lead_, error_;        // a list's per record
};

// One record in the run's format.
void append_record(const run_context &run, const record &r, std::string &out);
// One instant's record: t is the epoch time.
void append_record(const run_context &run, double t, const observation &o, std::string &out);

// What stands for an instant that could not be computed: in text, its
// header line (the message goes to standard error); nothing otherwise.
void append_failed(const run_context &run, double t, std::string &out);

// The text report's first line: the site and the instant in UT, to the
// second; the run's form names its model when it is not the default.
std::string header_line(const sundisk_site &site, double t, int reading = SUNDISK_READ_CLASSIC);
// The same for a run's second viewpoint: the site's line (naming the
// model when it is not the classic one), or the observer's ("Ephemeris
// from mars at ...").
std::string header_line(const run_context &run, double t);

// The place a view itself gives (its L0, B0, distance): geometric in the
// classic and iau models; no Cartesian position.
viewer_place place_of_view(const sundisk_view &v);

// ---- Lines around the records ---------------------------------------------

// Before the report of a rotation's instant t, in text only: "Carrington
// rotation N reaches the Earth's disk centre at ... (MODEL model)\n";
// empty in the other formats.
std::string rotation_line(const run_context &run, double rotation, double t);

// "sundisk: INSTANT is outside the table PATH (FIRST to LAST)\n", the
// instant and the span's ends (Julian dates of TT) in UT to the second,
// the ends inward, so that an instant outside never reads as one of them;
// an empty path names the default table.
std::string outside_table_note(const std::string &path, double t, double first_jd, double last_jd,
                               int reading = SUNDISK_READ_CLASSIC);

// What a table covers, for --version.
struct table_span {
  double first_jd = 0, last_jd = 0;
  int series = 0;
};

// The --version text: the program's version, then the default table's
// path and series and span; span null: the table cannot be opened.
std::string version_report(const std::string &path, const table_span *span);

// The --version line naming the leap-second table in use and its expiry.
std::string leap_table_line(const sundisk_leap_info &leaps);

// The calendar date (YYYY.MM.DD on the TT clock, the Julian calendar
// before 1582.10.15, as sprint_time writes it) of a table's Julian date;
// "?" for a date beyond the years -999999..999999.
std::string table_date(double jd_tt);

// ---- Helpers the writers share, exposed for their tests -------------------

// The instant as ISO 8601 UTC with `digits` decimals (milliseconds by
// default): 2024-04-08T18:17:00.000Z, the proleptic Gregorian calendar at
// every date; "" beyond the years -999999..999999.
std::string iso_utc(double t, int digits = 3, int reading = SUNDISK_READ_CLASSIC);
// An instant in UT to the second as the text report writes it, or, beyond
// the calendar, how far beyond it lies ("an instant after the year
// 999999").
std::string ut_instant(double t, int reading = SUNDISK_READ_CLASSIC);
// The shortest text that reads back as the same double.
void append_number(std::string &out, double x);
// A CSV field (RFC 4180): quoted when it holds a separator, a quote, a
// line break or blanks at its ends.
void append_csv_text(std::string &out, std::string_view s);
// One FITS card of 80 characters (no line break): the keyword, "= " and
// the value (numbers right-justified to column 30), " / " and the comment
// fitted to what is left.
std::string fits_card(std::string_view key, std::string_view value, bool numeric,
                      std::string_view comment);
// A FITS real (always a decimal point or an exponent) and a FITS string.
std::string fits_real(double x);
std::string fits_quoted(std::string_view s);
// A JSON string literal of any bytes (invalid UTF-8 becomes U+FFFD).
void append_json_string(std::string &out, std::string_view s);
// A FITS card's comment cut to `room` characters: the whole when it fits,
// else its first clause (up to a comma), else the words that fit.
std::string fitted_comment(std::string_view comment, std::size_t room);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_WRITERS_H
