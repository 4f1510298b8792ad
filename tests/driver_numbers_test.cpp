// The writers' own number and instant texts against what they stand in
// for (std::to_chars, snprintf, the time library), and every number of a
// CSV and a JSON record read back bit for bit as the library gave it.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/instants.h"
#include "driver/numbers.h"
#include "driver/writers.h"

namespace {

using namespace sundisk;

// A text that does not parse is recorded as a failure that names it, and the test goes on: the
// ASSERT macros return without a value, so a function that returns a double has to use EXPECT.
double read(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), 0) << text;
  return t;
}

// What write_shortest returns bounds the string, so the text needs no NUL at its end and stray
// bytes after it in the buffer do not count.
std::string shortest(double x) {
  char text[shortest_size];
  return std::string(text, write_shortest(text, x));
}

// The reference for shortest(). Called without a format, std::to_chars gives the fewest digits
// that read back to x and takes the shorter of the fixed and exponent forms, fixed on a tie. 64
// bytes hold any double written so; hence the result's error code is not looked at.
std::string to_chars_text(double x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Compares representations, not values: == would take -0.0 for 0.0 and so miss a lost sign.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(numbers_test, shortest_texts_are_to_chars_bytes_and_read_back) {
  const struct {
    double x;
    const char *text;
    const char *note;
  } cases[] = {
      {0.0, "0", "zero"},
      {-0.0, "-0", "negative zero keeps its sign"},
      {5e-324, "5e-324", "the least subnormal"},
      {2.2250738585072014e-308, "2.2250738585072014e-308", "the least normal"},
      {1.7976931348623157e308, "1.7976931348623157e+308", "the greatest"},
      {1e-5, "1e-05", "exponent form below 1e-4"},
      {0.001, "0.001", "fixed: as short as 1e-03"},
      {0.0001234, "0.0001234", "fixed: shorter than 1.234e-04"},
      {695700, "695700", "an integer with zeros: fixed"},
      {1e15, "1e+15", "exponent form: shorter"},
      {123456789012345680000.0, "123456789012345683968", "fixed, the exact digits past 2^53"},
      {9007199254740993.0, "9007199254740992", "2^53 + 1 is no double"},
      {975.4908791804172, "975.4908791804172", "seventeen digits"},
      {-2478601.823114747, "-2478601.823114747", "negative"},
      {inf, "inf", "infinite"},
      {-inf, "-inf", "negative infinite"},
  };
  // Three separate checks: the literal pins the bytes whatever the standard library does,
  // std::to_chars confirms the literal, and strtod shows that no bit of the value is lost in the
  // text.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(shortest(c.x), c.text);
    EXPECT_EQ(shortest(c.x), to_chars_text(c.x));
    EXPECT_TRUE(same_bits(std::strtod(shortest(c.x).c_str(), nullptr), c.x));
  }
  // NaN stands outside the table because many bit patterns share the text "nan", so the bit
  // comparison after strtod would not be a fair demand.
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "nan");

  // Bit patterns of every magnitude, and values with few digits (the
  // boundaries of the two forms): the same bytes as std::to_chars.
  std::mt19937_64 bits(20240408);
  // The seed is fixed and each round draws exactly one number, so the k printed on a mismatch
  // names the same value in every run.
  for (int k = 0; k < 300000; ++k) {
    double x;
    const std::uint64_t b = bits();
    std::memcpy(&x, &b, sizeof x);
    // Even rounds keep the raw pattern, which may also be an infinity or a NaN. Odd rounds build
    // an integer from -1000000 to 1000000 times a power of ten from -30 to 29: a remainder of
    // 1000123 and an exponent remainder of 25 give 123 * 10^-5, about 0.00123.
    if (k % 2) x = static_cast<double>(static_cast<int>(b % 2000001) - 1000000) * std::pow(10.0, static_cast<int>(b >> 40) % 60 - 30);
    ASSERT_EQ(shortest(x), to_chars_text(x)) << k;
  }
}

// A row of numbers at once gives each one's own text: the values of every
// kind the layouts part on, NaN as the absent text, a column's repeated
// value from its memo, through many rows of random bits.
TEST(numbers_test, a_row_at_once_is_each_number_alone) {
  const double kinds[] = {0.0,  -0.0, 5e-324, 1e-5, 0.001, 0.0001234, 695700, 1e15,
                          123456789012345680000.0, 975.4908791804172, -2478601.823114747,
                          1.7976931348623157e308, inf, -inf, std::nan(""), 12345678901234567.0,
                          0.1, 9.5, 1e22, 4503599627370496.0};
  constexpr std::size_t columns = 14;
  std::vector<std::string_view> prefixes(columns, ",");
  prefixes[3] = ",\"radius_arcsec\":";  // JSON's keys take the same path
  // An empty prefix: the number must follow the text of the column before it directly.
  prefixes[4] = "";
  // JSON's null, and CSV's empty field (a view with no data at all).
  for (const std::string_view absent : {std::string_view("null"), std::string_view()}) {
    // One memo per column, kept through all the rows but made anew for each absent text, so that
    // no text remembered under "null" reaches the run with empty fields.
    std::vector<shortest_memo> memo(columns);
    // Seeded inside the loop, so both absent texts are tried on the same rows.
    std::mt19937_64 bits(20261224);
    for (int row = 0; row < 20000; ++row) {
      double x[columns];
      for (std::size_t i = 0; i < columns; ++i) {
        const std::uint64_t b = bits();
        std::memcpy(&x[i], &b, sizeof x[i]);
        // About a third of the values come from the table; b is divided by 3 first because the
        // remainder by 3 is already known to be 0 here. The two fixed columns below override this
        // choice, so their order matters.
        if (b % 3 == 0) x[i] = kinds[b / 3 % std::size(kinds)];
        if (i == 5) x[i] = -2478601.823114747;  // a column that repeats: its memo's text
        // Rows 0 and 1 hold 0.5, rows 2 and 3 hold 1e-300, then 0.5 again: the column's memo has
        // to serve a repeat and also give way when the value changes.
        if (i == 6) x[i] = row % 4 < 2 ? 0.5 : 1e-300;  // repeats by pairs
      }
      std::string expected;
      for (std::size_t i = 0; i < columns; ++i) {
        expected += prefixes[i];
        // A NaN of either sign, random ones included, becomes the absent text, while its prefix is
        // still written.
        expected += std::isnan(x[i]) ? std::string(absent) : shortest(x[i]);
      }
      // Each field has room for its number and 32 bytes more for the prefix, the longest of which
      // here, the JSON key, takes 17. A longer prefix or absent text needs this sum looked at
      // again.
      std::vector<char> text(columns * (shortest_size + 32));
      char *end = write_shortest_fields(text.data(), x, columns, prefixes.data(), absent, memo.data());
      ASSERT_EQ(std::string(text.data(), static_cast<std::size_t>(end - text.data())), expected) << row;
    }
  }
}

// A text of every length up to past the blocks it is copied in lands
// whole, and nothing of what follows it is touched.
TEST(numbers_test, short_texts_are_copied_whole) {
  const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  for (std::size_t n = 0; n <= source.size(); ++n) {
    SCOPED_TRACE(n);
    // The whole 64 bytes are compared below, so a copy that runs past n shows up as a changed '#'.
    // The source goes on with other characters after n, which makes such an overrun visible.
    std::string out(64, '#');
    char *end = put_text(out.data(), std::string_view(source).substr(0, n));
    EXPECT_EQ(end, out.data() + n);
    EXPECT_EQ(out, source.substr(0, n) + std::string(64 - n, '#'));
  }
}

TEST(numbers_test, fixed_texts_are_snprintf_bytes) {
  const struct {
    double x;
    int precision, width;
    const char *note;
  } cases[] = {
      {0.9833319048144855, 10, 0, "the distance"},
      {8.014232722434826, 3, 8, "L0"},
      {-2.9551044967728832, 4, 9, "B0"},
      {-3494.79498196749, 2, 8, "VN"},
      {30088.558534294123, 1, 7, "VW, wider than its field"},
      {0.125, 2, 0, "an exact half rounds to even: down"},
      {0.375, 2, 0, "an exact half rounds to even: up"},
      {2.5, 0, 0, "a half at no decimals"},
      {-0.001, 2, 8, "rounded to zero, the sign kept"},
      {-0.0, 3, 0, "negative zero"},
      {0.0, 0, 3, "zero at no decimals"},
      {1e-300, 6, 0, "tiny"},
      {5e-324, 10, 0, "subnormal"},
      {99.99999999999, 6, 0, "a carry into a new digit"},
      {9.99999999999e16, 2, 0, "the greatest fast magnitude"},
      {1e17, 2, 0, "beyond: snprintf's"},
      {1e300, 1, 0, "huge"},
      {inf, 2, 8, "infinite"},
      {-std::numeric_limits<double>::quiet_NaN(), 2, 8, "NaN"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    // Sized for the longest case: 1e300 with one decimal takes 301 digits, the point and the
    // decimal, 303 characters.
    char mine[512], theirs[512];
    const std::string text(mine, write_fixed(mine, c.x, c.precision, c.width));
    // The stars take the width first and then the precision, the reverse of write_fixed's order.
    // The width is a minimum, filled with blanks on the left: 8.014232722434826 with precision 3
    // and width 8 gives three blanks and "8.014".
    std::snprintf(theirs, sizeof theirs, "%*.*f", c.width, c.precision, c.x);
    EXPECT_EQ(text, theirs);
  }
}

// The clock comes by reference so that whatever it keeps from one instant is still there for the
// next; a fresh clock per call would test only the first use.
std::string iso(instant_text &clock, double t, int digits) {
  char text[instant_size];
  return std::string(text, clock.iso_utc(text, t, digits));
}

std::string report(instant_text &clock, double t) {
  char text[instant_size];
  return std::string(text, clock.report_ut(text, t));
}

// The reference for iso(): the library's own text for the same instant in UTC, read up to its NUL.
std::string library_iso(double t, int digits) {
  char text[instant_size];
  sundisk_format_iso(t, "UTC", digits, text, sizeof text);
  return text;
}

// The reference for report(): the library's text on the UT scale with precision 0.
std::string library_report(double t) {
  char text[instant_size];
  sundisk_format_time(text, sizeof text, "UT", 0, t);
  return text;
}

TEST(numbers_test, instants_are_the_time_library_bytes) {
  const struct {
    const char *when;
    double after_s;
    int digits;
    const char *iso;
  } cases[] = {
      {"2016.12.31_23:59:59_UTC", 0.5, 3, "2016-12-31T23:59:59.500Z"},
      {"2016.12.31_23:59:59_UTC", 1.25, 3, "2016-12-31T23:59:60.250Z"},
      {"2016.12.31_23:59:59_UTC", 2.0, 3, "2017-01-01T00:00:00.000Z"},
      {"2016.12.31_23:59:59_UTC", 1.9999999, 6, "2017-01-01T00:00:00.000000Z"},
      {"2024.04.08_18:16:59_UTC", 0.9999996, 6, "2024-04-08T18:17:00.000000Z"},
      {"2024.04.08_18:17_UTC", 0.5, 0, "2024-04-08T18:17:00Z"},
      {"2024.04.08_18:17_UTC", 1.5, 0, "2024-04-08T18:17:02Z"},
      {"1600.01.01_00:00_UTC", 0, 9, "1600-01-01T00:00:00.000000000Z"},
      {"1599.12.31_23:59_UTC", 0, 1, "1599-12-31T23:59:00.0Z"},
      {"1582.10.04_12:00_UTC", 0, 3, "1582-10-14T12:00:00.000Z"},
      {"9999.12.31_23:59:59_UTC", 0.75, 0, "+10000-01-01T00:00:00Z"},
      {"1977.01.01_00:00_TAI", -1e-7, 6, "1976-12-31T23:59:45.000000Z"},
  };
  // Shared by all the cases and the series below, so the jumps between years, in both directions,
  // also show whether anything kept from an earlier instant leaks into a later text.
  instant_text clock;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.when);
    // The offset is added after parsing, in elapsed seconds, which is how a leap second is
    // reached: 23:59:59 on 2016-12-31 plus 1.25 s is 23:59:60.250, and plus 2 s is the new year.
    const double t = read(c.when) + c.after_s;
    EXPECT_EQ(iso(clock, t, c.digits), c.iso);
    EXPECT_EQ(iso(clock, t, c.digits), library_iso(t, c.digits));
    EXPECT_EQ(report(clock, t), library_report(t));
  }
  EXPECT_EQ(iso(clock, 1e300, 3), "") << "no year of the calendar";
  EXPECT_EQ(iso(clock, std::nan(""), 3), "");
  EXPECT_EQ(iso(clock, 0, 10), "") << "digits beyond 9";

  // Series across the leap seconds of 1972 to 2016, forward and back, and
  // instants anywhere: one clock, as a run keeps it.
  std::mt19937_64 random(1972);
  const double start = read("1972.06.30_23:59_UTC"), end = read("2017.01.02_00:00_UTC");
  for (int k = 0; k < 200000; ++k) {
    // The top 53 bits over 2^53: an exact double from 0 up to but not including 1.
    const double u = static_cast<double>(random() >> 11) / 9007199254740992.0;
    double t = start + u * (end - start);
    // Goes back to a multiple of six hours in the count of seconds, then adds 0 to 6 eighths of a
    // second; k = 18 adds 4 * 0.125 = 0.5 s. Such values fall on or near the points where a text
    // rounds or carries.
    if (k % 3 == 0) t = std::floor(t / 21600) * 21600 + (k % 7) * 0.125;  // hours, halves
    // Comes last, so it replaces the value above when k divides by both 3 and 5. The range is 4e11
    // s to either side of zero, more than 12000 years.
    if (k % 5 == 0) t = (u - 0.5) * 8e11;  // any year, any clock
    const int digits = k % 10;
    ASSERT_EQ(iso(clock, t, digits), library_iso(t, digits)) << t;
    ASSERT_EQ(report(clock, t), library_report(t)) << t;
  }
}

// The numbers of the records read back: the CSV's columns, the JSON's
// keys in each view's object.
std::vector<double> csv_numbers(const std::string &row) {
  std::vector<double> out;
  std::size_t start = 0;
  int column = 0;
  // comma starts at 0 only to let the loop begin. The cell after the last comma sets it to npos,
  // which ends the loop once that cell is read, even an empty one.
  for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1, ++column) {
    comma = row.find(',', start);
    const std::string cell = row.substr(start, comma == std::string::npos ? comma : comma - start);
    // The two leading cells are not numbers of the view and are passed over, as is whatever
    // follows its last field. An empty cell stands for NaN. The split knows no quotes, so a comma
    // inside a leading cell would shift the columns.
    if (column >= 2 && column < 2 + static_cast<int>(view_fields().size()))
      out.push_back(cell.empty() ? std::nan("") : std::strtod(cell.c_str(), nullptr));
  }
  return out;
}

std::vector<double> json_numbers(const std::string &line, const char *view) {
  std::vector<double> out;
  // Both views use the same field names, so each key is searched from the start of its own object;
  // from the start of the line, "site" would get the numbers of an object before it.
  const std::size_t object = line.find(std::string("\"") + view + "\":{");
  EXPECT_NE(object, std::string::npos) << line;
  for (const sundisk_field &f : view_fields()) {
    const std::size_t key = line.find(std::string("\"") + f.name + "\":", object);
    // The 3 covers the two quotes and the colon around the name. The value must follow the colon
    // with no blank, or "null" would not be recognised.
    const char *value = line.c_str() + key + std::strlen(f.name) + 3;
    out.push_back(std::strncmp(value, "null", 4) == 0 ? std::nan("") : std::strtod(value, nullptr));
  }
  return out;
}

void expect_views(const std::vector<double> &read_back, const sundisk_view &view) {
  const auto fields = view_fields();
  // Guards the indexing below. It leaves only this function, so the caller goes on with its next
  // record.
  ASSERT_EQ(read_back.size(), fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const double x = field_value(view, fields[k]);
    // A missing number is written as an empty cell or null, which keeps no NaN bits; there only
    // being NaN can be asked, while every other value must match bit for bit, the sign of zero
    // included.
    if (std::isnan(x))
      EXPECT_TRUE(std::isnan(read_back[k])) << fields[k].name;
    else
      EXPECT_TRUE(same_bits(read_back[k], x)) << fields[k].name << " " << read_back[k] << " " << x;
  }
}

// The records of a run of the instants, seen by the writer of that run.
void expect_round_trip(const run_context &base, const std::vector<double> &instants,
                       const std::vector<observation> &views) {
  for (const output_format format : {output_format::csv, output_format::json}) {
    run_context run = base;
    run.format = format;
    // One writer takes all the records of a format, so texts it keeps from one record are in play
    // for the next. The format is set before it is built.
    record_writer writer(run);
    std::string out;
    for (std::size_t i = 0; i < instants.size(); ++i) {
      record r;
      r.t = instants[i];
      // The record only points at the observation, so views must stay as it is while the records
      // are appended.
      r.o = &views[i];
      writer.append(r, out);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < instants.size(); ++i) {
      SCOPED_TRACE(testing::Message() << (format == output_format::csv ? "csv " : "json ") << i);
      // Each call hands out the next line and moves start past it, so calls must follow the order
      // written: for CSV the earth row and then the site row of an instant, for JSON one line with
      // both objects, which is why that line is kept in l.
      const auto line = [&] {
        const std::size_t nl = out.find('\n', start);
        std::string l = out.substr(start, nl - start);
        start = nl + 1;
        return l;
      };
      if (format == output_format::csv) {
        expect_views(csv_numbers(line()), views[i].earth);
        expect_views(csv_numbers(line()), views[i].site);
      } else {
        const std::string l = line();
        expect_views(json_numbers(l, "earth"), views[i].earth);
        expect_views(json_numbers(l, "site"), views[i].site);
      }
    }
  }
}

TEST(numbers_test, records_read_back_as_the_library_gave_them) {
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  ASSERT_NE(table, nullptr) << message;
  const struct {
    int model;
    sundisk_site site;
    const char *start;
    double step_s;
  } cases[] = {
      {SUNDISK_MODEL_CLASSIC, {-118.0577, 34.2241, 1742}, "2000.01.01", 60},
      {SUNDISK_MODEL_CLASSIC, {0, 0, 0}, "2016.12.31_23:59:58_UTC", 0.5},
      {SUNDISK_MODEL_IAU, {151.2, -33.9, 40}, "1980.06.01_12:00", 3607.3},
      {SUNDISK_MODEL_IAU, {-0.0, 90, 8848}, "2024.04.08_18:17", 86400},
      {SUNDISK_MODEL_ALMANAC, {180, -90, -400}, "1960.01.01", 1e6},
      {SUNDISK_MODEL_ALMANAC, {12.5, 47.1, 600}, "2049.12.31", 1.25},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    // The model goes both into the options of the observation and into the run, so the writer is
    // told of the same model that made the numbers.
    sundisk_options options{};
    options.model = c.model;
    run_context run;
    run.site = c.site;
    run.table = "unxp2000.405";
    run.options.model = c.model;
    std::vector<double> instants;
    std::vector<observation> views;
    for (int k = 0; k < 200; ++k) {
      // Multiplied from the start each time, not summed, so the rounding of a step like 3607.3
      // does not pile up over the 200 instants.
      const double t = read(c.start) + k * c.step_s;
      observation o{};
      ASSERT_EQ(sundisk_observe_with(table, t, &c.site, &options, &o.earth, &o.site, message,
                                     sizeof message),
                SUNDISK_OK)
          << message;
      instants.push_back(t);
      views.push_back(o);
    }
    expect_round_trip(run, instants, views);
  }
  // The observations were copied into views, and the made-up ones below need no table.
  sundisk_table_close(table);

  // What no real view holds, in every column: zeros of both signs, the
  // ends of the doubles, a missing velocity; each twice, for the texts
  // the writer keeps of a column's last value.
  const double odd[] = {-0.0, 0.0, 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308,
                        -1e22, 1e-7, 123456789012345680000.0, std::nan("")};
  std::vector<double> instants;
  std::vector<observation> views;
  for (const double x : odd)
    for (int twice = 0; twice < 2; ++twice) {
      observation o{};
      for (const sundisk_field &f : view_fields()) {
        // Writes through the field's offset, so a field added to view_fields() is covered without
        // a change here; this needs each listed field to be a double.
        std::memcpy(reinterpret_cast<unsigned char *>(&o.earth) + f.offset, &x, sizeof x);
        // The site gets the opposite sign, so a writer that mixed up the two views would be caught
        // even though every column of a view holds the same value.
        const double y = -x;
        std::memcpy(reinterpret_cast<unsigned char *>(&o.site) + f.offset, &y, sizeof y);
      }
      // The instant stays the same throughout, as only the fields are under test here.
      instants.push_back(read("2024.04.08_18:17"));
      views.push_back(o);
    }
  expect_round_trip(run_context{}, instants, views);
}

}  // namespace
