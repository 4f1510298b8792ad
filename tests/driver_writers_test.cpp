// The writers' pieces: instants in ISO 8601, JSON strings of any bytes,
// numbers that read back, and one table of a view's quantities under every
// format.
#include <gtest/gtest.h>
#include <sundisk/time.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "driver/help_text.h"
#include "driver/writers.h"

namespace {

using namespace sundisk;

// A refused text is recorded as a failure but does not stop the test. The count starts at 0, so
// the return value is defined even when the parser stores nothing.
double read(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), 0) << text;
  return t;
}

TEST(writers_test, instants_in_iso_8601_utc) {
  // The field notation reads the Julian calendar before 1582.10.15, ISO
  // 8601 the proleptic Gregorian one (the dates before the reform from
  // ERFA's eraJd2cal): each text reads back as its instant.
  const struct {
    // The first text is in the field notation and may name its scale; the second is the exact
    // output expected from iso_utc.
    const char *when, *iso;
  } cases[] = {
      {"2024.04.08_18:17:05.25", "2024-04-08T18:17:05.250Z"},
      {"2016.12.31_23:59:60.5_UTC", "2016-12-31T23:59:60.500Z"},
      {"2017.01.01_00:00_UTC", "2017-01-01T00:00:00.000Z"},
      {"1582.10.15_00:00_UTC", "1582-10-15T00:00:00.000Z"},
      {"1582.10.04_12:00_UTC", "1582-10-14T12:00:00.000Z"},
      {"1500.03.01_00:00_UTC", "1500-03-11T00:00:00.000Z"},
      {"0001.06.01_00:00_TAI", "0001-05-30T00:00:00.000Z"},
      {"-0100.03.01_12:00_UTC", "-0100-02-27T12:00:00.000Z"},
      {"12345.03.01_12:00_UTC", "+12345-03-01T12:00:00.000Z"},
  };
  // Each case runs in both directions. For example, 1582.10.04 is a Julian date and must come out
  // ten days later, as 1582-10-14, while 1582.10.15 keeps its name. The year 1 case is given in
  // TAI and lands on the same midnight in UTC, so no offset is applied that early.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(iso_utc(read(c.when)), c.iso);
    // The comparison is exact, with no tolerance. It can be, because the cases fall on whole, half
    // or quarter seconds, which a double holds without rounding.
    EXPECT_EQ(read(c.iso), read(c.when));
  }
  EXPECT_EQ(iso_utc(1e300), "") << "no year of the calendar";
}

TEST(writers_test, table_dates_as_the_tables_name_them) {
  // The ends of DE405 and DE406 as JPL's headers give them, the Julian
  // calendar before 1582; the date of the nearest minute, so that an end a
  // hair before midnight names the midnight.
  const struct {
    // A Julian day starts at noon, so a fraction of .5 is midnight. 2451545.4996 lies 0.0004 day
    // or 34.56 s before midnight; its nearest minute is 23:59 and the date stays 2000.01.01.
    // 2451545.49999 lies only 0.864 s before, rounds to 00:00 and takes the next date.
    double jd_tt;
    const char *date;
  } cases[] = {
      {2436912.5, "1959.12.10"}, {2473488.5, "2060.01.30"}, {625360.5, "-3000.02.23"},
      {2816912.5, "3000.05.06"}, {2451545.0, "2000.01.01"}, {2451545.4996, "2000.01.01"},
      {2451545.49999, "2000.01.02"},
  };
  for (const auto &c : cases) EXPECT_EQ(table_date(c.jd_tt), c.date) << c.jd_tt;
}

TEST(writers_test, the_version_names_the_default_table) {
  // First day, last day and series number, in that order. A null span in place of this one stands
  // for a table that could not be opened, and the report then gives the path with that remark
  // instead of failing.
  const table_span span{2436912.5, 2473488.5, 405};
  EXPECT_EQ(version_report("/t.405", &span),
            std::string("sundisk ") + version_text + "\ndefault table: /t.405, DE405, 1959.12.10 to 2060.01.30\n");
  EXPECT_EQ(version_report("/t.405", nullptr),
            std::string("sundisk ") + version_text + "\ndefault table: /t.405: cannot be opened\n");
}

TEST(writers_test, json_strings_of_any_bytes) {
  const struct {
    // Held as a std::string so that a case can state its length: the one with control characters
    // is 11 bytes long, the last of them \x01.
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
  // The list reaches both ends of the range: the largest finite double and 5e-324, the smallest
  // subnormal, where a fixed number of decimals would lose the value.
  for (const double x : {0.1, -26.240355326580893, 1e-300, 2282.9825955744113, 149597870691.0,
                         std::numeric_limits<double>::max(), 5e-324}) {
    std::string text;
    append_number(text, x);
    double back = 0;
    // The length bounds the parse, and no locale takes part in it. A text that cannot be read
    // leaves the result at 0, which none of the inputs is, so the comparison below also catches a
    // failed parse.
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
  // This value has to reappear digit for digit in the card looked up at the end of the test.
  o.site.hgln_deg = -6.265693211919;
  o.site.vr_m_s = -1.2345678901234567e-300;  // a long number
  std::string out;
  append_record(run, read("2024.04.08_18:17"), o, out);
  // Each line is measured without its newline. The loop stops at the last newline, so the number
  // of cards is the number of terminated lines.
  std::size_t start = 0, cards = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1, ++cards)
    EXPECT_EQ(nl - start, 80u) << out.substr(start, nl - start);
  // One block, the site's.
  EXPECT_EQ(cards, 42u);
  // The first and the last match are at the same place, so the block carries no second DATE-OBS.
  EXPECT_EQ(out.find("DATE-OBS="), out.rfind("DATE-OBS="));
  // The value is right-justified to end in column 30: 9 characters of key and equals sign, 6
  // blanks and the 15 characters of the number.
  EXPECT_NE(out.find("HGLN_OBS=      -6.265693211919 /"), std::string::npos) << out;
}

// The members of struct sundisk_view as the compiler knows them: a name
// that is not a member, or a table entry at another offset, fails here.
#define MEMBER(m) \
  { #m, offsetof(sundisk_view, m) }

TEST(writers_test, one_table_names_every_quantity_in_every_face) {
  const struct {
    const char *name;
    std::size_t offset;
  } members[] = {MEMBER(dist_au),       MEMBER(l0_deg),       MEMBER(b0_deg),
                 MEMBER(vr_m_s),        MEMBER(vn_m_s),       MEMBER(vw_m_s),
                 MEMBER(carrington),    MEMBER(p_deg),        MEMBER(radius_arcsec),
                 MEMBER(light_time_s),  MEMBER(hgln_deg),     MEMBER(itrs_x_m),
                 MEMBER(itrs_y_m),      MEMBER(itrs_z_m)};
  const auto fields = view_fields();
  ASSERT_EQ(fields.size(), std::size(members));
  // The members are doubles without padding, so 14 entries must fill the struct's 112 bytes. These
  // checks are fatal because the loops below index both lists with the same k.
  ASSERT_EQ(fields.size() * sizeof(double), sizeof(sundisk_view)) << "a member the table lacks";
  for (std::size_t k = 0; k < fields.size(); ++k) {
    EXPECT_STREQ(fields[k].name, members[k].name);
    EXPECT_EQ(fields[k].offset, members[k].offset) << members[k].name;
  }

  // Each quantity a value of its own, to see which column carries which.
  observation o{};
  // The values are written through the table's own offsets: with k = 1, l0_deg is 101 for the
  // Earth and 201 for the site. A column that read another offset would show its neighbour's
  // number.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const double earth = 100.0 + static_cast<double>(k), site = 200.0 + static_cast<double>(k);
    std::memcpy(reinterpret_cast<unsigned char *>(&o.earth) + fields[k].offset, &earth, sizeof earth);
    std::memcpy(reinterpret_cast<unsigned char *>(&o.site) + fields[k].offset, &site, sizeof site);
  }
  run_context run;
  run.format = output_format::csv;
  // The header line comes from the preamble alone; append_record adds the two rows after it.
  std::string csv = preamble(run);
  append_record(run, read("2024.04.08_18:17"), o, csv);
  std::string header = "time_utc,viewpoint", earth_row = "2024-04-08T18:17:00.000000Z,earth",
              site_row = "2024-04-08T18:17:00.000000Z,site";
  for (std::size_t k = 0; k < fields.size(); ++k) {
    header += std::string(",") + members[k].name;
    // The doubles are whole numbers and the writer prints them without a decimal point, so integer
    // text is what to expect.
    earth_row += "," + std::to_string(100 + k);
    site_row += "," + std::to_string(200 + k);
  }
  EXPECT_EQ(csv, header + ",model,table,leap_expired\n" + earth_row + ",classic,,0\n" + site_row +
                     ",classic,,0\n");
  // At and after the leap table's expiry the rows say so.
  run.leap_expiry_t = read("2024.04.08_18:17");
  std::string late;
  append_record(run, read("2024.04.08_18:17"), o, late);
  EXPECT_EQ(late, earth_row + ",classic,,1\n" + site_row + ",classic,,1\n");
  // An infinite expiry is never reached, which gives the JSON record below its leap_expired of 0.
  run.leap_expiry_t = HUGE_VAL;

  run.format = output_format::json;
  std::string json;
  append_record(run, read("2024.04.08_18:17"), o, json);
  for (const auto &[viewpoint, base] : {std::pair{"earth", 100}, std::pair{"site", 200}}) {
    std::string object = std::string("\"") + viewpoint + "\":";
    // The separator opens the object at the first member and is a comma from then on. Adding the
    // char to a std::string joins text; adding it to a bare literal would move a pointer.
    char sep = '{';
    for (std::size_t k = 0; k < fields.size(); ++k) {
      object += sep + std::string("\"") + members[k].name + "\":" + std::to_string(base + k);
      sep = ',';
    }
    // The closing brace must follow the last quantity directly, so a further key in the object
    // would fail here.
    EXPECT_NE(json.find(object + "}"), std::string::npos) << object << "\nin\n" << json;
  }
  // The instant and the site under names no view has.
  EXPECT_EQ(json.rfind("{\"time_utc\":\"2024-04-08T18:17:00.000000Z\",\"epoch_s\":1491675457,"
                       "\"leap_expired\":0,\"site_location\":{\"lon_deg\":0,\"lat_deg\":0,\"alt_m\":0},",
                       0),
            0u)
      << json;
}

TEST(writers_test, fits_comments_are_the_tables_units_and_meanings) {
  const auto fields = view_fields();
  // Looks a quantity's text up by name in the writers' own table, so the test follows a rewording
  // there. An unknown name is reported as a failure and yields an empty text.
  auto meaning = [&](const char *name) {
    for (const auto &f : fields)
      if (std::string(f.name) == name) return std::string(f.meaning);
    ADD_FAILURE() << name;
    return std::string();
  };
  run_context run;
  run.format = output_format::fits;
  observation o{};
  o.earth.carrington = o.site.carrington = 2282.98;
  std::string out;
  append_record(run, read("2024.04.08_18:17"), o, out);
  // The view's quantities with the table's comments; the geometric
  // place's with their own (field null).
  const struct {
    const char *key, *unit, *field;
  } cards[] = {
      {"OBS_VR  ", "[m/s] ", "vr_m_s"},
      {"DSUN_OBS", "[m] distance from the Sun's centre", nullptr},
      {"HGLN_OBS", "[deg] Stonyhurst longitude of the viewer", nullptr},
      {"RSUN_OBS", "[arcsec] ", "radius_arcsec"},
      {"SOLAR_B0", "[deg] ", "b0_deg"},
      {"SURF_LT ", "[s] light time from the nearest surface point", nullptr},
      {"OBSGEO-X", "[m] ", "itrs_x_m"},
      {"CAR_ROT ", "Carrington rotation of CRLN_OBS", nullptr},
      {"HAEX_OBS", "[m] Heliocentric Aries Ecliptic x", nullptr},
  };
  for (const auto &c : cards) {
    SCOPED_TRACE(c.key);
    // The newline in front ties the match to the start of a card, so a key mentioned inside a
    // comment is not taken for the card itself. Keys are padded to 8 characters.
    const auto at = out.find(std::string("\n") + c.key + "=");
    ASSERT_NE(at, std::string::npos);
    const std::string card = out.substr(at + 1, 80);
    const std::string expected = c.unit + (c.field ? meaning(c.field) : std::string());
    // The comment from column 34 on, and nothing after it.
    EXPECT_EQ(card.substr(33, expected.size()), expected) << card;
    // The comment starts at index 33, so its last character is at 33 + size - 1; anything but
    // blanks beyond that fails.
    EXPECT_EQ(card.find_last_not_of(' '), 32 + expected.size()) << card;
  }
  // The rotation is the whole part of 2282.98, cut and not rounded to 2283.
  EXPECT_NE(out.find("CAR_ROT =                 2282 / "), std::string::npos) << out;
}

TEST(writers_test, fits_comments_cut_to_their_room) {
  const struct {
    const char *comment;
    std::size_t room;
    const char *fitted;
  } cases[] = {
      {"[m] distance from the Sun", 40, "[m] distance from the Sun"},
      {"[m] distance from the Sun", 25, "[m] distance from the Sun"},
      {"[deg] heliographic (Carrington) longitude of the disk centre", 47,
       "[deg] heliographic longitude of the disk centre"},
      {"[deg] position angle of solar north, east of celestial north", 47,
       "[deg] position angle of solar north"},
      {"[deg] position angle of solar north, east of celestial north", 20, "[deg] position angle"},
      {"an (open parenthesis never closed is kept", 20, "an (open parenthesis"},
      {"unbroken_words_are_cut", 8, "unbroken"},
      {"anything", 0, ""},
  };
  // The cases show the order of the cuts. The 60 characters of the Carrington comment lose the
  // parenthesis and its blank, 13 in all, and just fit 47. Without a parenthesis the text ends at
  // the comma, then at a word, and only a single long word is cut inside. A comment exactly as
  // long as its room stays whole.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.comment);
    const std::string fitted = fitted_comment(c.comment, c.room);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_LE(fitted.size(), c.room);
  }
}

}  // namespace
