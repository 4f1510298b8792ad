// FITS headers: card values and refusals, the instant's rules, each set to
// its frame and units, the choice of observer, the check on instrument
// headers known to disagree with themselves, and the C face's failures.
// tests/python/test_headers_sunpy.py holds the observers against sunpy.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ephemeris/handle.h"
#include "solar/header.h"
#include "tests/table_handle.h"

namespace {

using namespace sundisk;

// A FITS card is 80 characters. resize also cuts longer text, so a card that is to be too long
// must have its excess added after this call.
std::string card(const std::string &text) {
  std::string c = text;
  c.resize(80, ' ');
  return c;
}

// Cards as a text, one a line.
std::string lines(const std::vector<std::string> &cards) {
  std::string s;
  for (const auto &c : cards) s += c + "\n";
  return s;
}

// Binary mode keeps CR LF and the FITS blocks byte for byte. A missing file records a failure but
// does not stop the test: the caller goes on with an empty string.
std::string fixture(const std::string &name) {
  std::ifstream f(std::string(SUNDISK_HEADER_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f) << name;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Lets expected instants be written as text. If the text can't be parsed the failure is recorded
// here and the 0 is returned.
double epoch_of(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), SUNDISK_OK) << text;
  return t;
}

TEST(header_test, card_values) {
  struct Case {
    std::string text;
    header::value_type type;
    // Compared for strings only; for the other types it just shows the text of the value.
    std::string value;
    double number;
    const char *note;
  };
  using vt = header::value_type;
  const Case cases[] = {
      {"OBSRVTRY= 'SDO'                / observatory", vt::string, "SDO", 0, "a string"},
      {"OBSERVER= 'O''Neil  '", vt::string, "O'Neil", 0, "'' is a quote, trailing blanks go"},
      {"EMPTY   = ''", vt::string, "", 0, "an empty string"},
      {"SLASH   = 'a/b' / c", vt::string, "a/b", 0, "a slash inside a string"},
      {"SIMPLE  =                    T", vt::logical, "T", 1, "logical true"},
      {"FLAG    = F / no", vt::logical, "F", 0, "logical false"},
      {"NAXIS   =                    2", vt::integer, "2", 2, "an integer"},
      {"BZERO   = -32768", vt::integer, "-32768", -32768, "a negative integer"},
      {"DSUN_OBS=       147724815128.0", vt::real, "147724815128.0", 147724815128.0, "a real"},
      {"X       = 1.5D3", vt::real, "1.5D3", 1500, "a D exponent"},
      {"X       = -2.5E-3 /", vt::real, "-2.5E-3", -0.0025, "an E exponent"},
      {"X       = .5", vt::real, ".5", 0.5, "no digit before the point"},
      {"X       = +7.", vt::real, "+7.", 7, "no digit after the point"},
      {"X       = (1.0, 2.0)", vt::complex, "(1.0, 2.0)", 0, "a complex value"},
      {"X       =                  / no value", vt::none, "", 0, "an undefined value"},
      {"COMMENT = 'not a value'", vt::none, "", 0, "commentary cards have no value"},
      {"HISTORY   anything at all = x", vt::none, "", 0, "history"},
      {"X        = 5", vt::none, "", 0, "no '= ' in columns 9 and 10"},
      {"dsun_obs= 1.0", vt::real, "1.0", 1, "a keyword in lower case"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    header::cards h;
    std::string message;
    ASSERT_EQ(header::read_cards(lines({card(c.text)}), h, message), SUNDISK_OK) << message;
    // An assertion, not an expectation, because the lines below index the list.
    ASSERT_EQ(h.list.size(), 1u);
    EXPECT_EQ(h.list[0].type, c.type);
    if (c.type == vt::string) {
      EXPECT_EQ(h.list[0].text, c.value);
    }
    if (c.type == vt::integer || c.type == vt::real || c.type == vt::logical) {
      // Exact comparison: the parsed number must be the same double as the literal, so 1.5D3 has
      // to give 1500 and -2.5E-3 the double nearest to -0.0025.
      EXPECT_EQ(h.list[0].number, c.number);
    }
  }
}

TEST(header_test, malformed_input_is_refused_with_its_card) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // A valid card goes first so that the faulty one is card 2; this shows that the message counts
  // cards from 1 and names the right one.
  const std::string good = card("DATE-OBS= '2011-02-15T00:00:00'");
  // 1E999 has the form of a number but overflows a double, and is refused instead of becoming
  // infinity. The last case has no line ends: its 160 bytes are taken as FITS cards of 80, where
  // END is required, unlike in the text form.
  const Case cases[] = {
      {good + "\n" + card("X       = 'open"), "card 2 (X): the string has no closing quote"},
      {good + "\n" + card("X       = 1.5e"), "card 2 (X): cannot read the value '1.5e'"},
      {good + "\n" + card("X       = 1E999"), "card 2 (X): cannot read the value '1E999'"},
      {good + "\n" + card("X       = 12 34"), "card 2 (X): '34' follows the value"},
      {good + "\n" + card("X       = TRUE"), "card 2 (X): cannot read the value 'TRUE'"},
      {good + "\n" + card("X       = (1, 2"), "card 2 (X): the complex value has no closing parenthesis"},
      {good + "\n" + card("X       = 1") + "x", "card 2 is longer than 80 characters (81)"},
      {good + "\nX       = 1\t", "card 2 holds the byte 0x09, which is not printable ASCII"},
      {good + "\nBAD KEY = 1", "card 2: 'BAD KEY' is not a FITS keyword"},
      {card("SIMPLE  =                    T") + card("BITPIX  =                    8"),
       "header 0 has no END card (the file ends after 2 cards)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    header::cards h;
    std::string message;
    EXPECT_EQ(header::read_cards(c.bytes, h, message), SUNDISK_TABLE_DAMAGED);
    EXPECT_EQ(message, c.message);
    // The first card was good, yet nothing of it is kept: a refusal leaves no partial list for a
    // caller to use by mistake.
    EXPECT_TRUE(h.list.empty());
  }
}

TEST(header_test, text_forms_read_alike) {
  // Padded or not, CR LF or LF, blank lines, with or without END, a line
  // padded past 80 with blanks: the same cards.
  const std::string a = card("DATE-OBS= '2011-02-15T00:00:00'"), b = card("CRLN_OBS= 22.5");
  // The third form puts a card after END, which must not be read, and the fourth ends without a
  // line break and carries three blanks past column 80. Only blanks may stand there; an 81st
  // character of any other kind is refused in the test above.
  const std::string forms[] = {
      a + "\n" + b + "\n",
      "DATE-OBS= '2011-02-15T00:00:00'\r\nCRLN_OBS= 22.5\r\n",
      "\n" + a + "\n\n" + b + "\nEND\nJUNK    = 'after END'\n",
      a + "   \n" + b,
  };
  for (const std::string &f : forms) {
    header::cards h;
    std::string message;
    ASSERT_EQ(header::read_cards(f, h, message), SUNDISK_OK) << message;
    ASSERT_EQ(h.list.size(), 2u);
    EXPECT_EQ(h.list[0].text, "2011-02-15T00:00:00");
    EXPECT_EQ(h.list[1].number, 22.5);
  }
}

TEST(header_test, the_instant_and_the_card_it_came_from) {
  struct Case {
    std::vector<std::string> cards;
    int status;
    // Null for the refusals, which is fine because the loop moves on before it would be read.
    const char *instant;  // as sundisk_parse_time reads it
    const char *from;
    int scale;
  };
  // The first three cases drop one date card at a time and so show the order DATE-AVG, T_OBS,
  // DATE-OBS. TIME-OBS is joined only to a date that has no time of its own: 2004-03-01 takes
  // 00:00:10.5, while 2004-03-01T01:00:00 stays as it is. MJD-OBS has no scale in its value and
  // follows TIMESYS, with UTC when that is absent.
  const Case cases[] = {
      {{"DATE-OBS= '2011-02-15T00:00:00.34'", "T_OBS   = '2011-02-15T00:00:01.34Z'",
        "DATE-AVG= '2011-02-15T00:00:02'"},
       SUNDISK_OK, "2011-02-15T00:00:02Z", "DATE-AVG", SUNDISK_UTC},
      {{"DATE-OBS= '2011-02-15T00:00:00.34'", "T_OBS   = '2011-02-15T00:00:01.34Z'"},
       SUNDISK_OK, "2011-02-15T00:00:01.34Z", "T_OBS", SUNDISK_UTC},
      {{"DATE-OBS= '2011-02-15T00:00:00.34'"}, SUNDISK_OK, "2011-02-15T00:00:00.34Z", "DATE-OBS",
       SUNDISK_UTC},
      {{"DATE-OBS= '2004-03-01'", "TIME-OBS= '00:00:10.5'"}, SUNDISK_OK, "2004-03-01T00:00:10.5Z",
       "DATE-OBS+TIME-OBS", SUNDISK_UTC},
      {{"DATE-OBS= '2004-03-01T01:00:00'", "TIME-OBS= '00:00:10.5'"}, SUNDISK_OK,
       "2004-03-01T01:00:00Z", "DATE-OBS", SUNDISK_UTC},
      {{"DATE-OBS= '2004-03-01'"}, SUNDISK_OK, "2004-03-01T00:00:00Z", "DATE-OBS", SUNDISK_UTC},
      {{"DATE_OBS= '2013-08-01'", "TIME_OBS= '07:47:35.58'"}, SUNDISK_OK,
       "2013-08-01T07:47:35.58Z", "DATE_OBS+TIME_OBS", SUNDISK_UTC},
      {{"DATE-AVG= ''", "DATE-OBS= '2009-02-28T00:05:33.380'", "TIME-OBS= ''"}, SUNDISK_OK,
       "2009-02-28T00:05:33.380Z", "DATE-OBS", SUNDISK_UTC},
      {{"TIMESYS = 'TAI'", "DATE-OBS= '2010-10-15T23:00:11'"}, SUNDISK_OK,
       "2010-10-15T23:00:11_TAI", "DATE-OBS", SUNDISK_TAI},
      {{"TIMESYS = 'TT'", "DATE-OBS= '2010-10-15T23:00:11'"}, SUNDISK_OK,
       "2010-10-15T23:00:11_TT", "DATE-OBS", SUNDISK_TT},
      {{"TIMESYS = 'GPS'", "DATE-OBS= '2010-10-15T23:00:11'"}, SUNDISK_OK,
       "2010-10-15T23:00:11_GPS", "DATE-OBS", SUNDISK_GPS},
      {{"TIMESYS = 'UTC (TBR)'", "DATE_OBS= '2006-11-11T00:00:19.141'"}, SUNDISK_OK,
       "2006-11-11T00:00:19.141Z", "DATE_OBS", SUNDISK_UTC},
      // The text's own scale wins over TIMESYS, as sunpy reads SDO's.
      {{"TIMESYS = 'UTC'", "T_OBS   = '2014.03.01_00:01:25_TAI'"}, SUNDISK_OK,
       "2014-03-01T00:01:25_TAI", "T_OBS", SUNDISK_TAI},
      {{"TIMESYS = 'TAI'", "DATE-OBS= '2014-03-01T00:01:25Z'"}, SUNDISK_OK,
       "2014-03-01T00:01:25Z", "DATE-OBS", SUNDISK_UTC},
      {{"MJD-OBS = 55000.5"}, SUNDISK_OK, "2009-06-18T12:00:00Z", "MJD-OBS", SUNDISK_UTC},
      {{"TIMESYS = 'TAI'", "MJD-OBS = 55000.5"}, SUNDISK_OK, "2009-06-18T12:00:00_TAI", "MJD-OBS",
       SUNDISK_TAI},
      {{"DATE-OBS= '15/02/11'"}, SUNDISK_NOT_A_DATE, nullptr, nullptr, 0},
      {{"DATE-OBS= 2011"}, SUNDISK_NOT_A_DATE, nullptr, nullptr, 0},
      {{"CRLN_OBS= 1.0"}, SUNDISK_NOT_A_DATE, nullptr, nullptr, 0},
      {{"TIMESYS = 'LOCAL'", "DATE-OBS= '2011-02-15T00:00:00'"}, SUNDISK_BAD_OPTION, nullptr,
       nullptr, 0},
  };
  for (const Case &c : cases) {
    std::vector<std::string> padded;
    for (const auto &s : c.cards) padded.push_back(card(s));
    SCOPED_TRACE(c.cards.back());
    header::header_info info;
    std::string message;
    ASSERT_EQ(header::read(lines(padded), SUNDISK_HEADER_PREFERRED, info, message), c.status)
        << message;
    if (c.status != SUNDISK_OK) {
      EXPECT_FALSE(message.empty());
      // A refused header leaves the instant at 0, so a caller that ignores the status does not get
      // a half-read time.
      EXPECT_EQ(info.t, 0);
      continue;
    }
    // Equality without tolerance: a joined date and time, or an MJD, must land on the very double
    // that sundisk_parse_time gives for the same instant.
    EXPECT_EQ(info.t, epoch_of(c.instant));
    EXPECT_EQ(info.time_cards, c.from);
    EXPECT_EQ(info.scale, c.scale);
  }
}

TEST(header_test, tdb_is_read_through_tt) {
  header::header_info tdb, tt;
  std::string message;
  ASSERT_EQ(header::read(lines({card("TIMESYS = 'TDB'"), card("DATE-OBS= '2020-01-01T00:00:00'")}),
                         SUNDISK_HEADER_PREFERRED, tdb, message),
            SUNDISK_OK);
  ASSERT_EQ(header::read(lines({card("TIMESYS = 'TT'"), card("DATE-OBS= '2020-01-01T00:00:00'")}),
                         SUNDISK_HEADER_PREFERRED, tt, message),
            SUNDISK_OK);
  // The Julian date comes in two parts because a single double near 2.4 million days resolves only
  // about 40 microseconds.
  double jd1, jd2;
  ASSERT_EQ(sundisk_time_to_jd(tdb.t, SUNDISK_TDB, &jd1, &jd2), SUNDISK_OK);
  // The whole day is taken from jd1 before jd2 is added, so the small remainder isn't lost to
  // rounding. The tolerance, 1e-9 / 86400 * 1e3 days, is one microsecond.
  EXPECT_NEAR(jd1 - 2458849.5 + jd2, 0, 1e-9 / 86400 * 1e3);
  // TDB - TT stays within its 1.7 ms.
  EXPECT_GT(std::fabs(tdb.t - tt.t), 1e-5);
  EXPECT_LT(std::fabs(tdb.t - tt.t), 1.7e-3);
  EXPECT_EQ(tdb.scale, SUNDISK_TDB);
}

TEST(header_test, each_set_in_its_frame_and_units) {
  const std::vector<std::string> common = {card("DATE-OBS= '2011-02-15T00:00:00'")};
  struct Case {
    std::vector<std::string> cards;
    int set, frame;
    // Degrees, degrees and km for hgs and hgc, otherwise x, y, z in km; then the velocity in km/s,
    // left at zero if the header has none.
    double state[6];
    bool has_velocity;
  };
  // Metres in the cards become kilometres: DSUN_OBS 1.5E11 gives 1.5e8, and a velocity card of 10
  // m/s gives 0.01 km/s. The HEC_ cards are the exception: they hold kilometres already, so 1E8
  // stays 1e8 although they fill the same hae set as HAEX_OBS and its companions.
  const Case cases[] = {
      {{"HGLN_OBS= 1.5", "HGLT_OBS= -6.8", "DSUN_OBS= 1.5E11"},
       SUNDISK_HEADER_HGS, SUNDISK_FRAME_HGS, {1.5, -6.8, 1.5e8}, false},
      {{"CRLN_OBS= 22.8", "CRLT_OBS= -6.8", "DSUN_OBS= 1.5E11"},
       SUNDISK_HEADER_HGC, SUNDISK_FRAME_HGC, {22.8, -6.8, 1.5e8}, false},
      {{"HEQX_OBS= 1E11", "HEQY_OBS= 2E10", "HEQZ_OBS= -3E9"},
       SUNDISK_HEADER_HEEQ, SUNDISK_FRAME_HEEQ, {1e8, 2e7, -3e6}, false},
      {{"HEEX_OBS= 1E11", "HEEY_OBS= 2E10", "HEEZ_OBS= -3E9", "HEEX_VOB= 10", "HEEY_VOB= 20",
        "HEEZ_VOB= -30"},
       SUNDISK_HEADER_HEE, SUNDISK_FRAME_HEE, {1e8, 2e7, -3e6, 0.01, 0.02, -0.03}, true},
      {{"HCIX_OBS= 1E11", "HCIY_OBS= 2E10", "HCIZ_OBS= -3E9", "HCIX_VOB= -24672.5",
        "HCIY_VOB= 3682.9", "HCIZ_VOB= 290.6"},
       SUNDISK_HEADER_HCI, SUNDISK_FRAME_HCI, {1e8, 2e7, -3e6, -24.6725, 3.6829, 0.2906}, true},
      // Two velocity cards of three: no velocity.
      {{"HAEX_OBS= 1E11", "HAEY_OBS= 2E10", "HAEZ_OBS= -3E9", "HAEX_VOB= 1", "HAEY_VOB= 1"},
       SUNDISK_HEADER_HAE, SUNDISK_FRAME_HAE, {1e8, 2e7, -3e6}, false},
      {{"HEC_X   = 1E8", "HEC_Y   = 2E7", "HEC_Z   = -3E6"},
       SUNDISK_HEADER_HAE, SUNDISK_FRAME_HAE, {1e8, 2e7, -3e6}, false},
      {{"OBSGEO-X= 10772670.0", "OBSGEO-Y= -40769030.0", "OBSGEO-Z= 2310.224"},
       SUNDISK_HEADER_ITRS, SUNDISK_FRAME_ITRS, {10772.67, -40769.03, 2.310224}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cards[0]);
    std::vector<std::string> all = common;
    for (const auto &s : c.cards) all.push_back(card(s));
    header::header_info info;
    std::string message;
    ASSERT_EQ(header::read(lines(all), SUNDISK_HEADER_PREFERRED, info, message), SUNDISK_OK)
        << message;
    EXPECT_EQ(info.chosen, c.set);
    // Each header holds the cards of a single set, so every other one must be reported as absent;
    // a card counted for the wrong set would show up here.
    for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s) EXPECT_EQ(info.sets[s].present, s == c.set);
    EXPECT_EQ(info.observer.what, vantage::kind::state);
    EXPECT_EQ(info.observer.frame, c.frame);
    EXPECT_EQ(info.observer.has_velocity, c.has_velocity);
    // Without a velocity only the position is compared. The tolerance is relative, since the
    // values run from 0.01 to 1e8 and one absolute limit could not serve both ends.
    for (int k = 0; k < (c.has_velocity ? 6 : 3); ++k)
      EXPECT_NEAR(info.observer.state[k], c.state[k], 1e-12 * std::fabs(c.state[k])) << k;
  }
}

TEST(header_test, incomplete_or_unreadable_sets) {
  const std::string date = card("DATE-OBS= '2011-02-15T00:00:00'");
  header::header_info info;
  std::string message;
  // Two cards of three: no set, so the Earth's centre.
  ASSERT_EQ(header::read(lines({date, card("HGLN_OBS= 1"), card("HGLT_OBS= 2")}),
                         SUNDISK_HEADER_PREFERRED, info, message),
            SUNDISK_OK);
  // Too few cards count as no set at all, not as an error, and the choice falls back to the
  // Earth's centre. This differs from the next read, where all three cards are there but one can't
  // be used as a number: that is refused, so a damaged observer is not silently replaced by the
  // Earth.
  EXPECT_EQ(info.chosen, SUNDISK_HEADER_EARTH);
  EXPECT_EQ(info.observer.what, vantage::kind::earth_centre);
  EXPECT_EQ(info.why, "no observer cards: the Earth's centre");
  EXPECT_EQ(header::read(lines({date, card("HGLN_OBS= 1"), card("HGLT_OBS= 2"),
                                card("DSUN_OBS= 'far'")}),
                         SUNDISK_HEADER_PREFERRED, info, message),
            SUNDISK_BAD_SITE);
  EXPECT_EQ(message, "card 4 (DSUN_OBS): a number is expected");
}

TEST(header_test, the_order_of_preference_and_a_choice) {
  // Holds the sets hgs, hgc, hae, itrs and hci at once, with DSUN_OBS shared by the first two.
  // There is no heeq or hee, so asking for hee must fail.
  const std::vector<std::string> base = {
      card("DATE-OBS= '2011-02-15T00:00:00'"), card("HGLN_OBS= 0.0"), card("HGLT_OBS= -6.8"),
      card("DSUN_OBS= 1.477E11"), card("CRLN_OBS= 22.8"), card("CRLT_OBS= -6.8"),
      card("HAEX_OBS= -1.2E11"), card("HAEY_OBS= 8.3E10"), card("HAEZ_OBS= -2.4E7"),
      card("OBSGEO-X= 1.0E7"), card("OBSGEO-Y= -4.0E7"), card("OBSGEO-Z= 2.0E3"),
      card("HCIX_OBS= 3E10"), card("HCIY_OBS= 1.4E11"), card("HCIZ_OBS= -1.7E10")};
  struct Case {
    std::string extra;
    int choice, status, chosen;
    const char *why;
  };
  // Without a known instrument the first set present in the fixed order wins, here hgs. A
  // recognised instrument overrides that order, so AIA_3 gets hae although hgs is there, and an
  // explicit choice overrides the instrument, so the same header gives hgc when asked. HMI has no
  // preference of its own and follows the general order.
  const Case cases[] = {
      {"", SUNDISK_HEADER_PREFERRED, SUNDISK_OK, SUNDISK_HEADER_HGS,
       "hgs: the first present of hgs, hgc, heeq, hee, hci, hae, itrs"},
      {"INSTRUME= 'AIA_3'", SUNDISK_HEADER_PREFERRED, SUNDISK_OK, SUNDISK_HEADER_HAE,
       "hae: preferred for SDO/AIA (sunpy's AIAMap)"},
      {"INSTRUME= 'HMI_FRONT2'", SUNDISK_HEADER_PREFERRED, SUNDISK_OK, SUNDISK_HEADER_HGS,
       "hgs: the first present of hgs, hgc, heeq, hee, hci, hae, itrs"},
      {"INSTRUME= 'GOES-R Series Solar Ultraviolet Imager'", SUNDISK_HEADER_PREFERRED, SUNDISK_OK,
       SUNDISK_HEADER_ITRS, "itrs: preferred for GOES/SUVI (sunpy's SUVIMap)"},
      {"OBSRVTRY= 'Solar Orbiter'", SUNDISK_HEADER_PREFERRED, SUNDISK_OK, SUNDISK_HEADER_HCI,
       "hci: preferred for Solar Orbiter (sunpy's EUIMap)"},
      {"INSTRUME= 'AIA_3'", SUNDISK_HEADER_HGC, SUNDISK_OK, SUNDISK_HEADER_HGC,
       "hgc: the set asked for"},
      {"", SUNDISK_HEADER_HEE, SUNDISK_BAD_OPTION, SUNDISK_HEADER_EARTH, ""},
      {"", 7, SUNDISK_BAD_OPTION, SUNDISK_HEADER_EARTH, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extra + " " + std::to_string(c.choice));
    // A copy, so that the extra card of one case does not reach the next.
    auto cards = base;
    if (!c.extra.empty()) cards.push_back(card(c.extra));
    header::header_info info;
    std::string message;
    ASSERT_EQ(header::read(lines(cards), c.choice, info, message), c.status) << message;
    // When the choice is refused, chosen falls back to the Earth and why stays empty; the reason
    // is then in the message.
    EXPECT_EQ(info.chosen, c.chosen);
    EXPECT_EQ(info.why, c.why);
  }
  header::header_info info;
  std::string message;
  // The status of this same call was checked in the loop; here only the wording matters, which
  // must name the cards that would make up the set.
  header::read(lines(base), SUNDISK_HEADER_HEE, info, message);
  EXPECT_EQ(message, "the header has no hee set (HEEX_OBS, HEEY_OBS, HEEZ_OBS)");
}

TEST(header_test, a_fits_file_reads_the_extension_with_the_solar_cards) {
  const std::string fits = fixture("aia_171_extension.fits");
  // FITS files are made of blocks of 2880 bytes, 36 cards each; the cuts below rely on that.
  ASSERT_EQ(fits.size() % 2880, 0u);
  header::header_info from_fits, from_text;
  std::string message;
  ASSERT_EQ(header::read(fits, SUNDISK_HEADER_PREFERRED, from_fits, message), SUNDISK_OK)
      << message;
  ASSERT_EQ(header::read(fixture("aia_171_level1.header"), SUNDISK_HEADER_PREFERRED, from_text,
                         message),
            SUNDISK_OK);
  // The primary header is number 0 and has no solar cards, so the reader has to go on to the first
  // extension.
  EXPECT_EQ(from_fits.header.hdu, 1);
  EXPECT_EQ(from_fits.t, from_text.t);
  EXPECT_EQ(from_fits.chosen, SUNDISK_HEADER_HAE);
  // Equal to the last bit: the FITS and the text form of the cards must go through the same number
  // parsing.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(from_fits.observer.state[k], from_text.observer.state[k]);

  // The primary alone, without solar cards: read, with no instant.
  header::cards primary;
  // The first block holds the whole primary header with its END. It is well formed, so read_cards
  // accepts it, whereas read refuses it for want of a date.
  ASSERT_EQ(header::read_cards(fits.substr(0, 2880), primary, message), SUNDISK_OK);
  EXPECT_EQ(primary.hdu, 0);
  EXPECT_EQ(header::read(fits.substr(0, 2880), SUNDISK_HEADER_PREFERRED, from_fits, message),
            SUNDISK_NOT_A_DATE);
  // Cut inside the extension's header.
  EXPECT_EQ(header::read(fits.substr(0, 2880 + 800), SUNDISK_HEADER_PREFERRED, from_fits, message),
            SUNDISK_TABLE_DAMAGED);
  // The cut leaves 800 bytes of the extension, which is 10 cards of 80. The damage is reported by
  // header number, counted from 0.
  EXPECT_EQ(message, "header 1 has no END card (the file ends after 10 cards)");
}

// Returns the first row of that name, or null, which callers must test before use. The pointer
// leads into the report, so it holds only as long as the report lives and its rows are not
// changed.
const header::check_row *row_of(const header::check_report &r, const std::string &item) {
  for (const auto &row : r.rows)
    if (row.item == item) return &row;
  return nullptr;
}

// The headers' own inconsistencies, as the check finds them: (fixture,
// row, model, the |difference| range, whether within the default).
TEST(header_test, the_check_finds_what_instrument_headers_hold) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  struct Case {
    const char *fixture, *item;
    int model;
    // Bounds on the absolute difference, in the row's own unit: arcseconds for the angles,
    // kilometres for the distances.
    double low, high;
    bool within;
  };
  // A lower bound above zero pins a known inconsistency, so that a check which stopped seeing it
  // would fail as well. The figures support each other: 47" at about 1.477e8 km is 47 / 206265 *
  // 1.477e8, some 33700 km, which falls in the range of the hgs-hae distance. For SOLAR_B0, 2 *
  // 6.44 * 3600 is 46368".
  const Case cases[] = {
      // AIA: HGLN/HGLT/DSUN are the Earth's direction, not HAE's: 5" of
      // latitude, 47" in all.
      {"aia_171_level1.header", "CRLT_OBS", SUNDISK_MODEL_IAU, 4.9, 5.0, false},
      {"aia_171_level1.header", "hgs-hae angle", SUNDISK_MODEL_IAU, 46.5, 47.5, false},
      {"aia_171_level1.header", "hgs-hae distance", SUNDISK_MODEL_IAU, 33000, 34500, false},
      {"aia_171_level1.header", "RSUN_OBS", SUNDISK_MODEL_IAU, 0, 0.001, true},
      {"aia_171_level1.header", "DSUN_OBS", SUNDISK_MODEL_IAU, 0, 0.001, true},
      {"aia_171_level1.header", "CAR_ROT", SUNDISK_MODEL_IAU, 0, 0, true},
      // HMI: Carrington coordinates alone, read in the iau model; CRLN_OBS
      // is then the iau L0 of that observer, but for the Sun's motion
      // about the barycentre during the light time.  The classic meridian
      // lies 0.076 deg behind, the iau light time turns 0.081 deg back: 17".
      {"hmi_resampled.header", "CRLN_OBS", SUNDISK_MODEL_IAU, 0, 0.05, true},
      {"hmi_resampled.header", "CRLT_OBS", SUNDISK_MODEL_IAU, 0, 0.01, true},
      {"hmi_resampled.header", "CRLN_OBS", SUNDISK_MODEL_CLASSIC, 15, 20, false},
      // SUVI: DSUN_OBS and HGLT_OBS of the Earth's centre, OBSGEO the
      // spacecraft's.
      {"suvi_l2_ci195.header", "DSUN_OBS", SUNDISK_MODEL_IAU, 16000, 16700, false},
      {"suvi_l2_ci195.header", "hgs-itrs distance", SUNDISK_MODEL_IAU, 40000, 44000, false},
      // ... and SOLAR_B0 with the sign turned: twice 6.44 deg.
      {"suvi_l2_ci195.header", "SOLAR_B0", SUNDISK_MODEL_IAU, 46300, 46400, false},
      // STEREO-A: HEEQ is HGLN/HGLT/DSUN in Cartesian form to a metre.
      {"euvi_stereo_a.header", "hgs-heeq distance", SUNDISK_MODEL_IAU, 0, 0.01, true},
      // Solar Orbiter: OBS_VR is the speed, not its radial part.
      {"eui_fsi304.header", "OBS_VR", SUNDISK_MODEL_IAU, 26400, 26500, false},
      {"eui_fsi304.header", "RSUN_OBS", SUNDISK_MODEL_IAU, 0, 0.001, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.item);
    header::header_info info;
    std::string message;
    ASSERT_EQ(header::read(fixture(c.fixture), SUNDISK_HEADER_PREFERRED, info, message),
              SUNDISK_OK);
    header::check_report report;
    ASSERT_EQ(header::check(ephemeris::core_of(*table.t), info, 0, header::tolerances{}, report,
                            message),
              SUNDISK_OK)
        << message;
    const header::check_row *row = row_of(report, c.item);
    ASSERT_NE(row, nullptr);
    // A row that is not judged has no say in the verdict, so its within flag would prove nothing.
    EXPECT_TRUE(row->judged[c.model]);
    EXPECT_GE(std::fabs(row->difference[c.model]), c.low);
    EXPECT_LE(std::fabs(row->difference[c.model]), c.high);
    EXPECT_EQ(row->within[c.model], c.within);
    // The implication runs one way: a single row out of tolerance fails the model, but a row
    // within it does not mean that the others are.
    if (!c.within) {
      EXPECT_FALSE(report.passed[c.model]);
    }
  }
}

TEST(header_test, without_velocity_the_velocities_are_not_judged) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  header::header_info info;
  std::string message;
  ASSERT_EQ(header::read(fixture("hmi_resampled.header"), SUNDISK_HEADER_PREFERRED, info, message),
            SUNDISK_OK);
  header::check_report report;
  ASSERT_EQ(
      header::check(ephemeris::core_of(*table.t), info, 0, header::tolerances{}, report, message),
      SUNDISK_OK);
  // The header gives a position but no velocity, so the three rows are still listed, with NaN as
  // the model's value. They are marked as not judged, which keeps them from failing a model; the
  // pass of the iau model below depends on this.
  for (const char *item : {"OBS_VR", "OBS_VW", "OBS_VN"}) {
    const header::check_row *row = row_of(report, item);
    ASSERT_NE(row, nullptr) << item;
    for (int m = 0; m < header::model_count; ++m) {
      EXPECT_FALSE(row->judged[m]);
      EXPECT_TRUE(std::isnan(row->value[m]));
    }
    EXPECT_EQ(row->note, "the observer's velocity is not in the header");
  }
  // The iau model passes HMI's own header; the classic meridian does not.
  EXPECT_TRUE(report.passed[SUNDISK_MODEL_IAU]);
  EXPECT_FALSE(report.passed[SUNDISK_MODEL_CLASSIC]);
  // Looser tolerances pass what the defaults fail.
  header::tolerances loose;
  // Only the limit for angles is raised, well above the 15 to 20 arcseconds by which the classic
  // meridian misses CRLN_OBS. That this alone turns the verdict shows that angles were the only
  // cause of the failure.
  loose.angle_arcsec = 400;
  ASSERT_EQ(header::check(ephemeris::core_of(*table.t), info, 0, loose, report, message),
            SUNDISK_OK);
  EXPECT_TRUE(report.passed[SUNDISK_MODEL_CLASSIC]);
}

TEST(header_test, the_rendered_check) {
  header::check_report report;
  // The empty braces leave the per-model arrays at zero, and the loop fills all but within. That
  // one stays false for every model, so judged alone decides between NO and a dash.
  header::check_row row{"CRLT_OBS", "deg", "arcsec", -6.820544, {}, {}, {}, {}, 0.05, "a note"};
  for (int m = 0; m < header::model_count; ++m) {
    row.value[m] = -6.821923;
    row.difference[m] = 4.9649;
    // The almanac has the same difference as the others but is not judged: its mark is a dash and
    // its summary line says pass.
    row.judged[m] = m != SUNDISK_MODEL_ALMANAC;
  }
  report.rows = {row};
  const std::string text = header::render(report);
  // The text is compared whole, so any change to a column width, a number of decimals or a heading
  // in render has to be made here too.
  const std::string expected =
      "item                unit               header           classic          diff         "
      "          iau          diff               almanac          diff    in     note\n"
      "CRLT_OBS            deg             -6.820544         -6.821923        4.9649  NO       "
      "  -6.821923        4.9649  NO         -6.821923        4.9649   - arcsec a note\n"
      "classic: FAIL (1 row)\niau: FAIL (1 row)\nalmanac: pass\n";
  EXPECT_EQ(text, expected);
}

TEST(header_test, the_c_face) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  const std::string aia = fixture("aia_171_level1.header");
  sundisk_header_info info;
  char message[256];
  ASSERT_EQ(sundisk_header_read(aia.data(), aia.size(), SUNDISK_HEADER_PREFERRED, &info, message,
                                sizeof message),
            SUNDISK_OK)
      << message;
  // Success clears the message buffer, which was uninitialised before the call.
  EXPECT_STREQ(message, "");
  EXPECT_STREQ(info.time_cards, "T_OBS");
  EXPECT_STREQ(info.time_text, "2011-02-15T00:00:01.34Z");
  EXPECT_EQ(info.chosen, SUNDISK_HEADER_HAE);
  EXPECT_EQ(info.observer.kind, SUNDISK_OBSERVER_STATE);
  EXPECT_EQ(info.observer.frame, SUNDISK_FRAME_HAE);
  // In kilometres, like the C++ state, while the header's HAE cards are in metres.
  EXPECT_DOUBLE_EQ(info.observer.state[2], -23561.7805);
  EXPECT_STREQ(info.sets[SUNDISK_HEADER_HGS].cards, "HGLN_OBS HGLT_OBS DSUN_OBS");
  EXPECT_EQ(info.rsun_ref_km, 696000);
  EXPECT_EQ(info.card_count, 189);

  // The view from the header's observer through the solar C face.
  sundisk_view view;
  // The solar radius is taken from the header, not from the library's default, so that the angular
  // radius is comparable with the header's own. A Sun of 696000 km at about 147.72 million km
  // spans a radius of 971.81 arcseconds.
  const sundisk_options iau{SUNDISK_MODEL_IAU, info.rsun_ref_km};
  ASSERT_EQ(sundisk_observe_from(table.t, info.t, &info.observer, &iau, &view, message,
                                 sizeof message),
            SUNDISK_OK);
  EXPECT_NEAR(view.radius_arcsec, 971.812597, 1e-4);

  sundisk_header_row rows[SUNDISK_HEADER_MAX_ROWS];
  std::size_t count = 99;
  // Neither 99 nor 7 can be a result here, so the checks below show that the call really wrote its
  // outputs.
  int passed[3] = {7, 7, 7};
  ASSERT_EQ(sundisk_header_check(table.t, aia.data(), aia.size(), SUNDISK_HEADER_PREFERRED,
                                 nullptr, nullptr, &info, rows, SUNDISK_HEADER_MAX_ROWS, &count,
                                 passed, message, sizeof message),
            SUNDISK_OK);
  EXPECT_EQ(count, 14u);
  EXPECT_EQ(passed[SUNDISK_MODEL_IAU], 0);
  EXPECT_STREQ(rows[2].item, "hgs-hae distance");
  // Room for 256 bytes a row and 600 more for the heading and the summary: 256 * 14 + 600 = 4184
  // for this header.
  std::string text(256 * count + 600, 'x');
  ASSERT_EQ(sundisk_header_format_check(rows, count, text.data(), text.size()), SUNDISK_OK);
  EXPECT_NE(text.find("hgs-hae angle"), std::string::npos);
  char small[16] = "x";
  EXPECT_EQ(sundisk_header_format_check(rows, count, small, sizeof small),
            SUNDISK_BUFFER_TOO_SMALL);
  // A buffer that is too small gets an empty string, not a table cut off in the middle.
  EXPECT_STREQ(small, "");

  // Too few rows: the count needed, nothing written.
  EXPECT_EQ(sundisk_header_check(table.t, aia.data(), aia.size(), SUNDISK_HEADER_PREFERRED,
                                 nullptr, nullptr, nullptr, rows, 3, &count, passed, message,
                                 sizeof message),
            SUNDISK_BUFFER_TOO_SMALL);
  // The count reports the rows needed even though the call failed, so a caller can make room for
  // them and try again.
  EXPECT_EQ(count, 14u);
  EXPECT_STREQ(message, "the check has 14 rows, room for 3");

  // Failures: every output defined.
  const std::string bad = "X       = 'open\n";
  // A value left over from before, to show that the failing read resets the structure.
  info.t = 5;
  EXPECT_EQ(sundisk_header_read(bad.data(), bad.size(), SUNDISK_HEADER_PREFERRED, &info, message,
                                sizeof message),
            SUNDISK_TABLE_DAMAGED);
  EXPECT_STREQ(message, "card 1 (X): the string has no closing quote");
  EXPECT_EQ(info.t, 0);
  EXPECT_EQ(info.chosen, SUNDISK_HEADER_EARTH);
  // The message buffer is 4 bytes, so the text is cut to three characters and the terminator still
  // fits.
  EXPECT_EQ(sundisk_header_read(nullptr, 3, SUNDISK_HEADER_PREFERRED, &info, message, 4),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_STREQ(message, "no ");
  // The message is optional: with a null buffer of size 0 the failure is told by the status alone.
  EXPECT_EQ(sundisk_header_read(aia.data(), aia.size(), SUNDISK_HEADER_PREFERRED, nullptr, nullptr,
                                0),
            SUNDISK_NULL_ARGUMENT);
  // An empty text is a valid header without cards, not a damaged one, so it is the missing date
  // that is reported.
  EXPECT_EQ(sundisk_header_read("", 0, SUNDISK_HEADER_PREFERRED, &info, message, sizeof message),
            SUNDISK_NOT_A_DATE);
  // Set to something other than 0 so that the reset by the failing call can be seen.
  count = 5;
  EXPECT_EQ(sundisk_header_check(nullptr, aia.data(), aia.size(), SUNDISK_HEADER_PREFERRED,
                                 nullptr, nullptr, nullptr, rows, 64, &count, passed, message,
                                 sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(passed[0] + passed[1] + passed[2], 0);

  int set = -5;
  EXPECT_EQ(sundisk_header_set_from_name("HAE", &set), SUNDISK_OK);
  EXPECT_EQ(set, SUNDISK_HEADER_HAE);
  // An unknown name leaves the output as it was, here still hae from the call before. This differs
  // from the reading functions above, which reset their outputs on failure.
  EXPECT_EQ(sundisk_header_set_from_name("gse", &set), SUNDISK_BAD_OPTION);
  EXPECT_EQ(set, SUNDISK_HEADER_HAE);
  EXPECT_STREQ(sundisk_header_set_name(SUNDISK_HEADER_ITRS), "itrs");
  // The count is one past the last set, and a number outside the range has no name: callers must
  // expect null.
  EXPECT_EQ(sundisk_header_set_name(SUNDISK_HEADER_SET_COUNT), nullptr);
}

}  // namespace
