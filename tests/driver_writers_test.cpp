// The writers' pieces: instants in ISO 8601, JSON strings of any bytes,
// numbers that read back.
#include <gtest/gtest.h>
#include <sundisk/time.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "driver/writers.h"

namespace {

using namespace sundisk;

double read(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), 0) << text;
  return t;
}

TEST(writers_test, instants_in_iso_8601_utc) {
  const struct {
    const char *when, *iso;
  } cases[] = {
      {"2024.04.08_18:17:05.25", "2024-04-08T18:17:05.250Z"},
      {"2016.12.31_23:59:60.5_UTC", "2016-12-31T23:59:60.500Z"},
      {"2017.01.01_00:00_UTC", "2017-01-01T00:00:00.000Z"},
      {"0001.06.01_00:00_TAI", "0001-06-01T00:00:00.000Z"},
      {"-0100.03.01_12:00_UTC", "-0100-03-01T12:00:00.000Z"},
      {"12345.03.01_12:00_UTC", "+12345-03-01T12:00:00.000Z"},
  };
  for (const auto &c : cases) EXPECT_EQ(iso_utc(read(c.when)), c.iso) << c.when;
}

TEST(writers_test, json_strings_of_any_bytes) {
  const struct {
    std::string bytes;
    const char *json;
  } cases[] = {
      {"plain/path.405", R"("plain/path.405")"},
      {"a \"b\" \\ c", R"("a \"b\" \\ c")"},
      {std::string("tab\tnl\ncr\r\x01", 11), R"("tab\u0009nl\u000acr\u000d\u0001")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x9e", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x9e\""},
      {"\xff latin1 \xe9t\xe9", R"("\ufffd latin1 \ufffdt\ufffd")"},
      {"\xc0\xaf overlong, \xed\xa0\x80 surrogate", R"("\ufffd\ufffd overlong, \ufffd\ufffd\ufffd surrogate")"},
      {"cut \xe2\x82", R"("cut \ufffd\ufffd")"},
  };
  for (const auto &c : cases) {
    std::string out;
    append_json_string(out, c.bytes);
    EXPECT_EQ(out, c.json);
  }
}

TEST(writers_test, numbers_read_back_to_the_same_double) {
  for (const double x : {0.1, -26.240355326580893, 1e-300, 2282.9825955744113, 149597870691.0,
                         std::numeric_limits<double>::max(), 5e-324}) {
    std::string text;
    append_number(text, x);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
  }
}

TEST(writers_test, every_fits_card_is_80_characters) {
  run_context run;
  run.format = output_format::fits;
  run.site = {-118.0577, 34.2241, 1742};
  observation o{};
  o.earth = {1.0015069667079548, 6.2655932119196, -6.05478867655179, 494.46, 2073.6, 29677.5,
             2282.98, -26.24, 957.79, 497.3, 0, 0, 0, 0};
  o.site = o.earth;
  o.site.hgln_deg = -6.265693211919;
  o.site.vr_m_s = -1.2345678901234567e-300;  // a long number
  std::string out;
  append_record(run, read("2024.04.08_18:17"), o, out);
  std::size_t start = 0, cards = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1, ++cards)
    EXPECT_EQ(nl - start, 80u) << out.substr(start, nl - start);
  EXPECT_EQ(cards, 31u);
  EXPECT_NE(out.find("HGLN_OBS=      -6.265693211919 /"), std::string::npos) << out;
}

}  // namespace
