/*
 * Finds the instant and the observer in the cards of a FITS header, then tests what the header
 * states against what sundisk computes. Bytes go through read_cards, which picks the binary or the
 * text reader, and on to interpret, which fills a header_info with the instant, the observer sets
 * and the chosen viewer. check needs that header_info and an ephemeris: it compares the sets
 * pairwise in ICRF, then the header's own angles, distances and speeds with views from the chosen
 * observer. Failures travel as a status with a message, and the output is reset. The C functions
 * at the end copy these results into fixed-size structs and stop exceptions.
 */
#include "solar/header.h"

#include <sundisk/frames.h>
#include <sundisk/time.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "ephemeris/handle.h"
#include "solar/constants.h"
#include "solar/disk.h"
#include "solar/frames.h"

namespace sundisk::header {

namespace {

constexpr std::size_t card_length = 80;
// A block holds 36 cards (2880 / 80). Headers and data both fill whole blocks, so read_fits rounds
// its offsets up to this length.
constexpr std::size_t block_length = 2880;
constexpr double arcsec_per_deg = 3600.0;
// Marks a number that does not exist: number_text prints it as "-", and a difference that is not
// finite is not judged.
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Gives the start of a message, such as "card 5 (NAXIS1)". The index counts from 1: the card
// within its header for a FITS file, the line for a text file.
std::string card_label(int index, std::string_view keyword) {
  std::string s = "card " + std::to_string(index);
  if (!keyword.empty()) s += " (" + std::string(keyword) + ")";
  return s;
}

// Lower case is missing because parse_card raises the keyword to upper case before it asks.
bool keyword_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A FITS number: [+-] digits [. digits] [E|D [+-] digits], or with the
// digits after the point alone.
bool read_number(std::string_view s, double &x, bool &integer) {
  // The grammar is walked by hand before the conversion, since from_chars by itself would also
  // take "inf" and "nan", which are not FITS numbers.
  std::size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  const std::size_t int_start = k;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
  const std::size_t int_digits = k - int_start;
  std::size_t frac_digits = 0;
  bool point = false;
  if (k < s.size() && s[k] == '.') {
    point = true;
    ++k;
    const std::size_t f = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    frac_digits = k - f;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "+" do
  // not. Past this test s is known not to be empty, which the use of s[0] below needs.
  if (int_digits + frac_digits == 0) return false;
  bool exponent = false;
  if (k < s.size() && (s[k] == 'E' || s[k] == 'D' || s[k] == 'e' || s[k] == 'd')) {
    exponent = true;
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const std::size_t e = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == e) return false;
  }
  if (k != s.size()) return false;
  // from_chars takes neither a leading plus sign nor the exponent letter D: "+1.5D3" is handed
  // over as "1.5E3".
  std::string text(s[0] == '+' ? s.substr(1) : s);
  for (char &c : text)
    if (c == 'D' || c == 'd') c = 'E';
  const char *end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, x);
  // A number beyond the range of a double, such as 1E999, is refused here although its grammar is
  // right.
  if (ec != std::errc() || p != end || !std::isfinite(x)) return false;
  // A point or an exponent makes the number real even when its value is whole: "2" is an integer,
  // "2." and "2E0" are not, and data_bytes then refuses them as sizes.
  integer = !point && !exponent;
  return true;
}

// One 80-character card (shorter ones padded by the caller).
int parse_card(std::string_view c, int index, card &out, std::string &message) {
  // Columns 1 to 8 hold the keyword, columns 9 and 10 the value indicator "= ", and the value
  // starts in column 11. The returns that come before a value is read leave the card as card{}
  // makes it, and that is no error for commentary or an undefined value.
  out = card{};
  out.index = index;
  for (const char ch : c) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative. A
    // tab (0x09) fails the test too, in text files as well.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 32 || u > 126) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "card %d holds the byte 0x%02X, which is not printable ASCII", index, u);
      message = text;
      return SUNDISK_TABLE_DAMAGED;
    }
  }
  // Trailing spaces are padding and go; a leading or inner space stays and fails the keyword test
  // below. Raising the case lets find compare with upper-case names.
  std::string keyword(c.substr(0, 8));
  while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
  for (char &ch : keyword)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  out.keyword = keyword;
  // The real name of a HIERARCH card lies beyond column 8, so the card is kept by its first word
  // alone and its value is not read.
  if (keyword == "HIERARCH") return SUNDISK_OK;
  for (const char ch : keyword)
    if (!keyword_char(ch)) {
      message = card_label(index, "") + ": '" + keyword + "' is not a FITS keyword";
      return SUNDISK_TABLE_DAMAGED;
    }
  // Commentary cards carry text, not a value, whatever follows.
  if (keyword.empty() || keyword == "COMMENT" || keyword == "HISTORY" || keyword == "CONTINUE" ||
      c.size() < 10 || c.substr(8, 2) != "= ")
    return SUNDISK_OK;

  const std::string_view v = c.substr(10);
  std::size_t k = v.find_first_not_of(' ');
  // The position k is an index into v, not into the card: v[0] is column 11.
  const std::string label = card_label(index, keyword);
  if (k == std::string_view::npos || v[k] == '/') return SUNDISK_OK;  // undefined value
  if (v[k] == '\'') {
    std::string s;
    ++k;
    for (;;) {
      if (k >= v.size()) {
        message = label + ": the string has no closing quote";
        return SUNDISK_TABLE_DAMAGED;
      }
      if (v[k] == '\'') {
        // Two quotes in a row stand for one quote within the string, so 'it''s' gives it's; a
        // quote followed by something else closes it. Trailing spaces are then dropped, as FITS
        // gives them no meaning, while leading ones stay.
        if (k + 1 < v.size() && v[k + 1] == '\'') {
          s += '\'';
          k += 2;
          continue;
        }
        ++k;
        break;
      }
      s += v[k++];
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out.type = value_type::string;
    out.text = s;
  } else if (v[k] == '(') {
    // A complex value is kept as its text, parentheses included, and is not split into numbers;
    // number_of therefore refuses such a card.
    const std::size_t close = v.find(')', k);
    if (close == std::string_view::npos) {
      message = label + ": the complex value has no closing parenthesis";
      return SUNDISK_TABLE_DAMAGED;
    }
    out.type = value_type::complex;
    out.text = std::string(v.substr(k, close + 1 - k));
    k = close + 1;
  } else {
    // An unquoted value ends at a space or at the slash of the comment, so "12/days" reads as 12.
    std::size_t end = k;
    while (end < v.size() && v[end] != ' ' && v[end] != '/') ++end;
    const std::string_view token = v.substr(k, end - k);
    out.text = std::string(token);
    bool integer = false;
    if (token == "T" || token == "F") {
      out.type = value_type::logical;
      out.number = token == "T" ? 1 : 0;
    } else if (read_number(token, out.number, integer)) {
      out.type = integer ? value_type::integer : value_type::real;
    } else {
      message = label + ": cannot read the value '" + std::string(token) + "'";
      return SUNDISK_TABLE_DAMAGED;
    }
    k = end;
  }
  // After the value there may be spaces and then a comment behind a slash. Something else, as in
  // "1.5 2", means that the value was cut short by the reading above, so the card is refused
  // rather than taken as 1.5.
  k = v.find_first_not_of(' ', k);
  if (k != std::string_view::npos && v[k] != '/') {
    std::string_view rest = v.substr(k);
    while (rest.back() == ' ') rest.remove_suffix(1);
    message = label + ": '" + std::string(rest) + "' follows the value";
    out.type = value_type::none;
    return SUNDISK_TABLE_DAMAGED;
  }
  return SUNDISK_OK;
}

// The keywords whose presence makes a header the one sought.
bool holds_solar_cards(const cards &h) {
  // One of these cards is enough, whatever its type or value; read_instant and read_sets judge the
  // contents later.
  constexpr const char *keys[] = {"DATE-AVG", "T_OBS",    "DATE-OBS", "DATE_OBS", "MJD-OBS",
                                  "HGLN_OBS", "CRLN_OBS", "DSUN_OBS", "HEQX_OBS", "HEEX_OBS",
                                  "HCIX_OBS", "HAEX_OBS", "OBSGEO-X", "HEC_X"};
  for (const char *k : keys)
    if (h.find(k)) return true;
  return false;
}

// Bytes of the data after a header, padding excluded (FITS 4.0 eq. 1 and
// 2); false when the cards make no sense or the size overflows.
bool data_bytes(const cards &h, unsigned long long &bytes, std::string &message) {
  // Reads a size card that must be a whole number not below zero. An absent card takes the
  // fallback; a fallback of -1 makes the card required, and the message then stays empty so that
  // the caller can word it. The bound 1e15 lies below 2^53, so the double holds the integer
  // exactly.
  const auto integer = [&](const char *key, long long fallback, long long &x) {
    const card *c = h.find(key);
    if (!c) {
      x = fallback;
      return fallback >= 0;
    }
    if (c->type != value_type::integer || c->number < 0 || c->number > 1e15) {
      message = card_label(c->index, key) + ": not a size";
      return false;
    }
    x = static_cast<long long>(c->number);
    return true;
  };
  long long bitpix = 0, naxis = 0, pcount = 0, gcount = 1;
  const card *b = h.find("BITPIX");
  if (!b || b->type != value_type::integer) {
    message = "header " + std::to_string(h.hdu) + " has no integer BITPIX";
    return false;
  }
  // FITS marks floating-point data with a negative BITPIX, and the size needs the magnitude: -32
  // means 32 bits, 4 bytes an element.
  bitpix = static_cast<long long>(std::fabs(b->number));
  if (!integer("NAXIS", -1, naxis) || naxis > 999 || !integer("PCOUNT", 0, pcount) ||
      !integer("GCOUNT", 1, gcount)) {
    if (message.empty()) message = "header " + std::to_string(h.hdu) + " has no NAXIS";
    return false;
  }
  // Without axes there is no data, whatever PCOUNT and GCOUNT say; an empty primary before an
  // extension is of this kind.
  if (naxis == 0) {
    bytes = 0;
    return true;
  }
  constexpr unsigned long long limit = 1ULL << 62;
  unsigned long long product = 1;
  for (long long n = 1; n <= naxis; ++n) {
    long long axis = 0;
    const std::string key = "NAXIS" + std::to_string(n);
    if (!integer(key.c_str(), -1, axis)) {
      if (message.empty()) message = "header " + std::to_string(h.hdu) + " has no " + key;
      return false;
    }
    // Random groups: NAXIS1 = 0 is not an axis (FITS 4.0 section 6).
    if (n == 1 && axis == 0 && h.list.front().keyword == "SIMPLE") continue;
    // The bound is tested by division before the product is formed, because an unsigned product
    // would wrap around silently. An axis of 0 is let through first, to keep it out of the
    // division, and makes the product 0.
    if (axis != 0 && product > limit / static_cast<unsigned long long>(axis)) {
      message = "header " + std::to_string(h.hdu) + ": the data's size overflows";
      return false;
    }
    product *= static_cast<unsigned long long>(axis);
  }
  // The sum cannot wrap: the product is at most 2^62 and PCOUNT at most 1e15.
  const unsigned long long elements = product + static_cast<unsigned long long>(pcount);
  // The 8 is the size of the widest FITS element, BITPIX 64 or -64, and the + 1 avoids a division
  // by zero when GCOUNT is 0. For such element sizes the result below stays under 2^62.
  if (elements > limit / 8 / (static_cast<unsigned long long>(gcount) + 1)) {
    message = "header " + std::to_string(h.hdu) + ": the data's size overflows";
    return false;
  }
  // For BITPIX -32, two axes of 4096, PCOUNT 0 and GCOUNT 1 this gives 4 * 1 * 16777216 = 67108864
  // bytes.
  bytes = static_cast<unsigned long long>(bitpix / 8) * static_cast<unsigned long long>(gcount) *
          elements;
  return true;
}

// Walks from header to header and returns the first that holds a solar card, so an image in an
// extension is found behind a bare primary. Without such a header the primary is returned, and
// interpret reports what it lacks.
int read_fits(std::string_view bytes, cards &out, std::string &message) {
  std::size_t offset = 0;
  cards first;
  for (int hdu = 0;; ++hdu) {
    cards h;
    h.hdu = hdu;
    bool ended = false;
    // Counting starts again with each header, so a card number in a message is relative to the
    // header it was read from.
    int index = 0;
    while (!ended) {
      if (offset + card_length > bytes.size()) {
        message = "header " + std::to_string(hdu) + " has no END card (the file ends after " +
                  std::to_string(index) + " cards)";
        return SUNDISK_TABLE_DAMAGED;
      }
      card c;
      if (const int status = parse_card(bytes.substr(offset, card_length), ++index, c, message))
        return status;
      offset += card_length;
      // END closes the list without being stored in it, so card_count leaves it out.
      if (c.keyword == "END") {
        ended = true;
      } else {
        h.list.push_back(std::move(c));
      }
    }
    // The filler after END is skipped: a header of 40 cards ends at byte 3200 and the data starts
    // at 5760. In a file cut off right after END the offset may pass the end of the bytes.
    offset = (offset + block_length - 1) / block_length * block_length;
    // This comes before data_bytes, so a header that is wanted is accepted even if its size cards
    // are damaged. The sizes matter just for stepping over the data to a later header.
    if (holds_solar_cards(h)) {
      out = std::move(h);
      return SUNDISK_OK;
    }
    unsigned long long data = 0;
    if (!data_bytes(h, data, message)) return SUNDISK_TABLE_DAMAGED;
    if (hdu == 0) first = h;
    // The data is filled to whole blocks as well: 67108864 bytes take 67109760. The next header
    // must begin there with XTENSION; if the bytes end first or something else follows, the search
    // is over. The test of offset + padded + 8 also covers an offset that already lies past the
    // end, where the subtraction would wrap.
    const unsigned long long padded = (data + block_length - 1) / block_length * block_length;
    // No further header: the primary, solar cards or not.
    if (padded > bytes.size() - offset || offset + padded + 8 > bytes.size() ||
        bytes.substr(offset + padded, 8) != "XTENSION") {
      out = std::move(first);
      return SUNDISK_OK;
    }
    offset += padded;
  }
}

// Reads one card per line. Here END is optional, unlike in read_fits, and the end of the text
// serves as well. Empty input gives an empty list, which read_instant then reports as a header
// without an instant.
int read_text(std::string_view bytes, cards &out, std::string &message) {
  out.hdu = 0;
  std::size_t start = 0;
  int line = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    // For a last line without a newline this goes one past the size, which ends the loop.
    start = end + 1;
    // Empty lines are counted although they are skipped, so the number in a message is the line an
    // editor shows.
    ++line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.size() > card_length) {
      // Spaces beyond column 80 are dropped without complaint; other text there would be lost, so
      // it is an error.
      if (text.find_first_not_of(' ', card_length) != std::string_view::npos) {
        message = card_label(line, "") + " is longer than 80 characters (" +
                  std::to_string(text.size()) + ")";
        return SUNDISK_TABLE_DAMAGED;
      }
      text = text.substr(0, card_length);
    }
    if (text.empty()) continue;
    std::string padded(text);
    // Editors strip trailing spaces; padding brings back the full 80 columns that parse_card
    // expects.
    padded.resize(card_length, ' ');
    card c;
    if (const int status = parse_card(padded, line, c, message)) return status;
    if (c.keyword == "END") break;
    out.list.push_back(std::move(c));
  }
  return SUNDISK_OK;
}

// A text shorter than the prefix compares unequal, since substr then returns less than the prefix.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Raises ASCII letters without regard to the locale, so that a comparison gives the same answer
// everywhere.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char &c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Ties a TIMESYS name to the scale it stands for and to the suffix that makes the time parser read
// a bare text on that scale.
struct scale_name {
  const char *name;
  int scale;
  const char *suffix;  // what the parser reads after the text
};
// The first entry is the default of read_instant for a header without TIMESYS. TDB carries the
// suffix of TT, and parse_instant makes up the difference afterwards.
constexpr scale_name scales[] = {{"UTC", SUNDISK_UTC, "_UTC"}, {"UT", SUNDISK_UTC, "_UTC"},
                                 {"TAI", SUNDISK_TAI, "_TAI"}, {"TT", SUNDISK_TT, "_TT"},
                                 {"TDT", SUNDISK_TT, "_TT"},   {"ET", SUNDISK_TT, "_TT"},
                                 {"TDB", SUNDISK_TDB, "_TT"},  {"GPS", SUNDISK_GPS, "_GPS"}};

// The scale a text names at its end ('Z', '_TAI', '(TAI)'), if any.
bool own_scale(std::string_view text, int &scale) {
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
    scale = SUNDISK_UTC;
    return true;
  }
  std::string_view zone;
  if (!text.empty() && text.back() == ')') {
    const std::size_t open = text.rfind('(');
    if (open == std::string_view::npos) return false;
    zone = text.substr(open + 1, text.size() - open - 2);
  } else {
    // What follows the last underscore is a scale just if it is letters throughout:
    // "2014.01.01_00:00:00_TAI" yields TAI, while in "2014.01.01_00:00:00" the part "00:00:00" is
    // the clock time and the text names no scale.
    const std::size_t u = text.rfind('_');
    if (u == std::string_view::npos) return false;
    zone = text.substr(u + 1);
    for (const char c : zone)
      if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  if (zone.empty()) return false;
  // A name outside the table still counts as the text's own: no suffix is added, the parser sees
  // the text unchanged and decides, and the scale is recorded as UTC.
  scale = SUNDISK_UTC;
  const std::string z = upper(zone);
  for (const auto &s : scales)
    if (z == s.name) scale = s.scale;
  return true;
}

// One date-time text on the header's scale (a text's own scale wins).
int parse_instant(const std::string &text, const scale_name &timesys, double &t, int &scale,
                  std::string &why) {
  // With TIMESYS TAI the text "2014-01-01T00:00:00" is parsed as "2014-01-01T00:00:00_TAI". A text
  // that names its scale is parsed as it stands, and the scale returned is then the one it names.
  std::string reading = text;
  scale = timesys.scale;
  const bool own = own_scale(text, scale);
  if (!own) reading += timesys.suffix;
  char reason[256];
  const int status = sundisk_parse_time_reason(reading.c_str(), &t, reason, sizeof reason);
  if (status != SUNDISK_OK) {
    why = reason;
    return SUNDISK_NOT_A_DATE;
  }
  // TDB differs from TT by less than 2 ms. The clock reading is recovered as a Julian date on TT,
  // and the same date is converted again as TDB; the date stays in two parts so that small
  // difference is not rounded away.
  if (!own && timesys.scale == SUNDISK_TDB) {
    // Read as TT clock seconds first, then taken as TDB's.
    double jd1, jd2;
    if (sundisk_time_to_jd(t, SUNDISK_TT, &jd1, &jd2) != SUNDISK_OK ||
        sundisk_time_from_jd(jd1, jd2, SUNDISK_TDB, &t) != SUNDISK_OK) {
      why = "'" + text + "' lies beyond the years TDB is read in";
      return SUNDISK_NOT_A_DATE;
    }
  }
  return SUNDISK_OK;
}

// Accepts the shape 2014-01-01 and nothing else. The length is tested first, which makes the fixed
// positions 4 and 7 valid.
bool is_date_alone(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// Settles the time scale, then takes the first usable card in the order DATE-AVG, T_OBS, DATE-OBS,
// DATE_OBS, MJD-OBS. A date text that is present but cannot be parsed is an error; the search does
// not go on to the next card.
int read_instant(const cards &h, header_info &out, std::string &message) {
  scale_name timesys = scales[0];
  if (const card *c = h.find("TIMESYS")) {
    std::string name = c->type == value_type::string ? upper(c->text) : std::string();
    // Keeps the first word, so "UTC (corrected)" reads as UTC. A TIMESYS that is not a string, or
    // is empty, matches no scale and is refused rather than taken as UTC.
    const std::size_t cut = name.find_first_of(" (");
    if (cut != std::string::npos) name.resize(cut);
    bool known = false;
    for (const auto &s : scales)
      if (name == s.name) {
        timesys = s;
        known = true;
      }
    if (!known) {
      message = card_label(c->index, "TIMESYS") + ": '" + c->text +
                "' is not a time scale sundisk reads (UTC, UT, TAI, TT, TDT, ET, TDB, GPS)";
      return SUNDISK_BAD_OPTION;
    }
  }
  // A card with an empty string or with a number counts as absent here, so a blank DATE-AVG lets
  // T_OBS be used.
  const auto text_of = [&](const char *key) -> const card * {
    const card *c = h.find(key);
    return c && c->type == value_type::string && !c->text.empty() ? c : nullptr;
  };
  const card *used = nullptr;
  std::string text, cards_used;
  for (const char *key : {"DATE-AVG", "T_OBS"})
    if (!used && (used = text_of(key))) {
      text = used->text;
      cards_used = key;
    }
  for (const auto &[date_key, time_keys] :
       {std::pair<const char *, std::vector<const char *>>{"DATE-OBS", {"TIME-OBS"}},
        {"DATE_OBS", {"TIME_OBS", "TIME-OBS"}}}) {
    if (used) break;
    if (!(used = text_of(date_key))) continue;
    text = used->text;
    cards_used = date_key;
    // The time card is joined just to a date without a time: '2014-01-01' with TIME-OBS '12:30:00'
    // becomes 2014-01-01T12:30:00. A DATE-OBS that already carries its time ignores TIME-OBS.
    if (is_date_alone(text))
      for (const char *time_key : time_keys)
        if (const card *tc = text_of(time_key)) {
          text += "T" + tc->text;
          cards_used += std::string("+") + time_key;
          break;
        }
  }
  if (used) {
    std::string why;
    // The label can name both cards, as in "DATE-OBS+TIME-OBS", because the fault may lie in
    // either; the index is that of the date card.
    if (parse_instant(text, timesys, out.t, out.scale, why) != SUNDISK_OK) {
      message = card_label(used->index, cards_used) + ": " + why;
      return SUNDISK_NOT_A_DATE;
    }
    out.time_cards = cards_used;
    out.time_text = text;
    return SUNDISK_OK;
  }
  if (const card *c = h.find("MJD-OBS")) {
    if (c->type != value_type::integer && c->type != value_type::real) {
      message = card_label(c->index, "MJD-OBS") + ": a number of days is expected";
      return SUNDISK_NOT_A_DATE;
    }
    // The Julian date is passed in two parts, 2400000.5 and the MJD, so the fraction of the day
    // keeps the digits of the card: MJD 56658 is JD 2456658.5, the start of 2014-01-01.
    if (sundisk_time_from_jd(2400000.5, c->number, timesys.scale, &out.t) != SUNDISK_OK) {
      message = card_label(c->index, "MJD-OBS") + ": " + c->text + " lies beyond the years read";
      return SUNDISK_NOT_A_DATE;
    }
    out.scale = timesys.scale;
    out.time_cards = "MJD-OBS";
    out.time_text = c->text;
    return SUNDISK_OK;
  }
  message = "no instant: the header has none of DATE-AVG, T_OBS, DATE-OBS, DATE_OBS, MJD-OBS";
  return SUNDISK_NOT_A_DATE;
}

// Says how one observer set is spelled in a header: the three cards of its position, the factors
// that turn them into the frame's units, and the velocity cards where the set has them.
struct set_rule {
  const char *name;
  int frame;
  const char *keys[3];
  double scale[3];          // to km (or 1 for degrees)
  const char *velocity[3];  // m/s cards, or null
};
// The position in this table is the set's number: header_info::sets, set_name and the choice of a
// caller share it, so the rows must keep the order of the SUNDISK_HEADER constants. The same order
// decides which set choose_preferred falls back on.
const set_rule set_rules[SUNDISK_HEADER_SET_COUNT] = {
    {"hgs", SUNDISK_FRAME_HGS, {"HGLN_OBS", "HGLT_OBS", "DSUN_OBS"}, {1, 1, 1e-3}, {}},
    {"hgc", SUNDISK_FRAME_HGC, {"CRLN_OBS", "CRLT_OBS", "DSUN_OBS"}, {1, 1, 1e-3}, {}},
    {"heeq",
     SUNDISK_FRAME_HEEQ,
     {"HEQX_OBS", "HEQY_OBS", "HEQZ_OBS"},
     {1e-3, 1e-3, 1e-3},
     {"HEQX_VOB", "HEQY_VOB", "HEQZ_VOB"}},
    {"hee",
     SUNDISK_FRAME_HEE,
     {"HEEX_OBS", "HEEY_OBS", "HEEZ_OBS"},
     {1e-3, 1e-3, 1e-3},
     {"HEEX_VOB", "HEEY_VOB", "HEEZ_VOB"}},
    {"hci",
     SUNDISK_FRAME_HCI,
     {"HCIX_OBS", "HCIY_OBS", "HCIZ_OBS"},
     {1e-3, 1e-3, 1e-3},
     {"HCIX_VOB", "HCIY_VOB", "HCIZ_VOB"}},
    {"hae",
     SUNDISK_FRAME_HAE,
     {"HAEX_OBS", "HAEY_OBS", "HAEZ_OBS"},
     {1e-3, 1e-3, 1e-3},
     {"HAEX_VOB", "HAEY_VOB", "HAEZ_VOB"}},
    {"itrs", SUNDISK_FRAME_ITRS, {"OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z"}, {1e-3, 1e-3, 1e-3}, {}},
};

// Refuses strings, logicals and undefined values, although a logical card also has its number
// filled in.
int number_of(const card &c, double &x, std::string &message) {
  if (c.type != value_type::integer && c.type != value_type::real) {
    message = card_label(c.index, c.keyword) + ": a number is expected";
    return SUNDISK_BAD_SITE;
  }
  x = c.number;
  return SUNDISK_OK;
}

// Collects the sets whose three position cards are there. A set with a card missing is passed over
// as absent, but a complete set with a card that is not a number fails the whole header.
int read_sets(const cards &h, header_info &out, std::string &message) {
  for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s) {
    const set_rule &r = set_rules[s];
    observer_set &set = out.sets[s];
    set.frame = r.frame;
    const char *const *keys = r.keys;
    double to_km[3] = {r.scale[0], r.scale[1], r.scale[2]};
    // SOHO writes its hae position as HEC_X, HEC_Y, HEC_Z in km (sunpy's
    // EITMap and LASCOMap read it so).
    constexpr const char *soho_keys[3] = {"HEC_X", "HEC_Y", "HEC_Z"};
    // HAEX_OBS wins when both spellings exist. The factors become 1 because the values are already
    // in km.
    if (s == SUNDISK_HEADER_HAE && !h.find(keys[0]) && h.find(soho_keys[0])) {
      keys = soho_keys;
      to_km[0] = to_km[1] = to_km[2] = 1;
    }
    const card *c[3] = {h.find(keys[0]), h.find(keys[1]), h.find(keys[2])};
    if (!c[0] || !c[1] || !c[2]) continue;
    for (int k = 0; k < 3; ++k) {
      double x = 0;
      if (const int status = number_of(*c[k], x, message)) return status;
      // Metres become km while angles keep their degrees: DSUN_OBS 1.496e11 is stored as 1.496e8.
      set.state[k] = x * to_km[k];
    }
    set.cards = std::string(keys[0]) + " " + keys[1] + " " + keys[2];
    set.present = true;
    if (!r.velocity[0]) continue;
    const card *v[3] = {h.find(r.velocity[0]), h.find(r.velocity[1]), h.find(r.velocity[2])};
    // Velocity is all or nothing: with a component missing the set stays present, as a position
    // without a velocity.
    if (!v[0] || !v[1] || !v[2]) continue;
    for (int k = 0; k < 3; ++k) {
      double x = 0;
      if (const int status = number_of(*v[k], x, message)) return status;
      // The cards hold m/s and the state holds km/s: 29780 becomes 29.78.
      set.state[k + 3] = x * 1e-3;
    }
    set.has_velocity = true;
    set.cards += std::string(" ") + r.velocity[0] + " " + r.velocity[1] + " " + r.velocity[2];
  }
  return SUNDISK_OK;
}

// sunpy 4.1's map sources that read one set before the generic ones.
struct pipeline_rule {
  const char *keyword;
  const char *text;
  bool anywhere;  // the text anywhere in the value (any case), else at its start
  int set;
  const char *why;
};
// Matching starts from the top. For a rule with anywhere set, the value is raised to upper case
// but the rule's text is not, so that text must itself be written in upper case.
constexpr pipeline_rule pipeline_rules[] = {
    {"INSTRUME", "AIA", false, SUNDISK_HEADER_HAE, "preferred for SDO/AIA (sunpy's AIAMap)"},
    {"INSTRUME", "GOES-R Series Solar Ultraviolet Imager", false, SUNDISK_HEADER_ITRS,
     "preferred for GOES/SUVI (sunpy's SUVIMap)"},
    {"OBSRVTRY", "SOLAR ORBITER", true, SUNDISK_HEADER_HCI,
     "preferred for Solar Orbiter (sunpy's EUIMap)"},
};

// A rule counts just if its set is in the header; otherwise the choice passes to the first set
// present, and without one to the Earth's centre. The reason is recorded in why.
void choose_preferred(const cards &h, header_info &out) {
  for (const auto &p : pipeline_rules) {
    const card *c = h.find(p.keyword);
    if (!c || c->type != value_type::string || !out.sets[p.set].present) continue;
    // At the start of a value the case matters: "AIA_3" matches "AIA", "aia_3" does not.
    const bool match = p.anywhere ? upper(c->text).find(p.text) != std::string::npos
                                  : starts_with(c->text, p.text);
    if (match) {
      out.chosen = p.set;
      out.why = std::string(set_rules[p.set].name) + ": " + p.why;
      return;
    }
  }
  for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s)
    if (out.sets[s].present) {
      out.chosen = s;
      out.why = std::string(set_rules[s].name) +
                ": the first present of hgs, hgc, heeq, hee, hci, hae, itrs";
      return;
    }
  // This value is not an index into the sets, so code that uses chosen must test for it first.
  out.chosen = SUNDISK_HEADER_EARTH;
  out.why = "no observer cards: the Earth's centre";
}

}  // namespace

// With duplicate cards the first one wins. The comparison is exact, so the name must be given in
// upper case. The pointer goes into the list and holds until the list changes.
const card *cards::find(std::string_view keyword) const {
  for (const card &c : list)
    if (c.keyword == keyword) return &c;
  return nullptr;
}

int read_cards(std::string_view bytes, cards &out, std::string &message) {
  out = cards{};
  message.clear();
  // A header saved as text also starts with "SIMPLE  =", but it has line breaks. A FITS header has
  // none in its first block, and that tells the two apart.
  const std::string_view head = bytes.substr(0, std::min(bytes.size(), block_length));
  const bool fits =
      starts_with(bytes, "SIMPLE  =") && head.find_first_of("\r\n") == std::string_view::npos;
  const int status = fits ? read_fits(bytes, out, message) : read_text(bytes, out, message);
  // The readers may have stored cards before they failed; a caller gets none of them.
  if (status != SUNDISK_OK) out = cards{};
  return status;
}

// Returns null for a number outside the table, which is how interpret recognises a choice it must
// refuse.
const char *set_name(int set) {
  return set >= 0 && set < SUNDISK_HEADER_SET_COUNT ? set_rules[set].name : nullptr;
}

// Lowers the name first, since the table's names are in lower case. On false, set keeps its value.
bool set_from_name(std::string_view name, int &set) {
  std::string lower(name);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s)
    if (lower == set_rules[s].name) {
      set = s;
      return true;
    }
  return false;
}

// Works as a chain in which a step runs just while status is still SUNDISK_OK. out is reset before
// header is read, so header must not be the one inside out.
int interpret(const cards &header, int choice, header_info &out, std::string &message) {
  out = header_info{};
  message.clear();
  int status = SUNDISK_OK;
  if (choice != SUNDISK_HEADER_PREFERRED && !set_name(choice)) {
    message = "no observer set is numbered " + std::to_string(choice);
    status = SUNDISK_BAD_OPTION;
  }
  if (!status) status = read_instant(header, out, message);
  if (!status) status = read_sets(header, out, message);
  if (!status)
    if (const card *c = header.find("RSUN_REF")) {
      double x = 0;
      status = number_of(*c, x, message);
      if (!status && !(x > 0)) {
        message = card_label(c->index, "RSUN_REF") + ": the radius is not positive";
        status = SUNDISK_BAD_SITE;
      }
      // The card is in metres: 6.96e8 becomes 696000 km. Without RSUN_REF the value stays as
      // reset, and check turns to its other sources for the radius.
      out.rsun_ref_km = x * 1e-3;
    }
  if (!status) {
    if (choice == SUNDISK_HEADER_PREFERRED) {
      choose_preferred(header, out);
    } else if (!out.sets[choice].present) {
      const set_rule &r = set_rules[choice];
      message = std::string("the header has no ") + r.name + " set (" + r.keys[0] + ", " +
                r.keys[1] + ", " + r.keys[2] + ")";
      status = SUNDISK_BAD_OPTION;
    } else {
      out.chosen = choice;
      out.why = std::string(set_rules[choice].name) + ": the set asked for";
    }
  }
  if (status) {
    out = header_info{};
    return status;
  }
  // For the Earth the observer keeps what header_info{} gives it; for a set it becomes a state in
  // that set's own frame, which check later replaces by the ICRF one.
  if (out.chosen != SUNDISK_HEADER_EARTH) {
    const observer_set &s = out.sets[out.chosen];
    out.observer.what = vantage::kind::state;
    out.observer.frame = s.frame;
    std::copy(s.state, s.state + 6, out.observer.state);
    out.observer.has_velocity = s.has_velocity;
  }
  // check looks up its items in this copy, so the result does not depend on the cards that were
  // passed in.
  out.header = header;
  return SUNDISK_OK;
}

int read(std::string_view bytes, int choice, header_info &out, std::string &message) {
  out = header_info{};
  cards h;
  if (const int status = read_cards(bytes, h, message)) return status;
  return interpret(h, choice, out, message);
}

namespace {

// Brings a difference of longitudes into -180 to 180 degrees: 359.8 becomes -0.2.
double wrap_deg(double d) { return std::remainder(d, 360.0); }

// The unit goes with the header's value and the computed one, the second with their difference:
// longitudes are shown in degrees but compared in arcsec.
struct item_rule {
  const char *keyword;
  const char *unit;
  const char *difference_unit;
};

}  // namespace

// Builds the report in two parts: a distance row and an angle row for every pair of sets present,
// then a row for each known quantity in the header. SUNDISK_OK means that the comparison could be
// made, not that it passed; the verdict of each model is in passed.
int check(ephemeris::source &table, const header_info &info, double rsun_km,
          const tolerances &limits, check_report &out, std::string &message) {
  out = check_report{};
  message.clear();
  // The header's own radius goes first, then the caller's, then the nominal one; zero means not
  // given.
  const double rsun = info.rsun_ref_km > 0 ? info.rsun_ref_km
                      : rsun_km > 0        ? rsun_km
                                           : nominal_rsun_km;
  const double jd_tt = epoch_jd + (info.t + tt_minus_tai_s) / seconds_per_day;
  double earth[6];
  if (const int status = table.state(SUNDISK_EARTH, SUNDISK_SUN, true, jd_tt, earth, message))
    return status;

  // Every set in icrf, km.  A header's Carrington coordinates are read in
  // the iau model whatever the model of a column, as sunpy reads them: a
  // column's model is how sundisk computes, not how the header is read.
  double at[model_count][SUNDISK_HEADER_SET_COUNT][6] = {};
  for (int m = 0; m < model_count; ++m) {
    // The closing 0 is hgc_observer_km, which makes each point use its own distance for the light
    // time, the convention of CRLN_OBS.
    frame_epoch epoch{info.t, {}, {}, SUNDISK_MODEL_IAU, rsun, 0};
    for (int k = 0; k < 3; ++k) {
      epoch.earth_m[k] = earth[k] * 1e3;
      epoch.earth_m_s[k] = earth[k + 3] * 1e3;
    }
    for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s) {
      const observer_set &set = info.sets[s];
      if (!set.present) continue;
      frame_state in{}, icrf{};
      std::copy(set.state, set.state + 3, in.pos);
      std::copy(set.state + 3, set.state + 6, in.vel);
      std::string why;
      // For a set without a velocity the converted velocity is NaN. It is copied along with the
      // position, so has_velocity must be consulted before it is used.
      if (const int status = convert_state(set.frame, SUNDISK_FRAME_ICRF, in, set.has_velocity,
                                           epoch, icrf, why)) {
        message = std::string("the ") + set_rules[s].name + " set (" + set.cards + "): " + why;
        out = check_report{};
        return status;
      }
      std::copy(icrf.pos, icrf.pos + 3, at[m][s]);
      std::copy(icrf.vel, icrf.vel + 3, at[m][s] + 3);
    }
  }
  // Three sets present give three pairs and so six rows.
  for (int a = 0; a < SUNDISK_HEADER_SET_COUNT; ++a)
    for (int b = a + 1; b < SUNDISK_HEADER_SET_COUNT; ++b) {
      if (!info.sets[a].present || !info.sets[b].present) continue;
      const std::string pair = std::string(set_rules[a].name) + "-" + set_rules[b].name;
      // A pair has no value in the header or in a model, just a difference, so the other columns
      // are filled with NaN and print as "-".
      check_row km{pair + " distance", "", "km", not_a_number, {}, {}, {}, {},
                   limits.position_km, ""};
      check_row angle{pair + " angle",     "", "arcsec", not_a_number, {}, {}, {}, {},
                      limits.angle_arcsec, ""};
      for (int m = 0; m < model_count; ++m) {
        const double *p = at[m][a], *q = at[m][b];
        const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        const double cross[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                                 p[0] * q[1] - p[1] * q[0]};
        km.value[m] = angle.value[m] = not_a_number;
        km.difference[m] = norm(d);
        // The angle is the one between the two positions as seen from the Sun's centre. The
        // arctangent of cross and dot product stays accurate for tiny angles, where an arccosine
        // would lose its digits.
        angle.difference[m] = std::atan2(norm(cross), dot(p, q)) * deg_per_rad * arcsec_per_deg;
        km.judged[m] = angle.judged[m] = true;
        km.within[m] = km.difference[m] <= limits.position_km;
        angle.within[m] = angle.difference[m] <= limits.angle_arcsec;
      }
      out.rows.push_back(km);
      out.rows.push_back(angle);
    }

  sundisk_view views[model_count];
  bool have_view[model_count] = {};
  std::string view_note;
  // The chosen set is handed to observe_from in ICRF, so that each model looks from the same
  // point. Column 0 serves for all of them, as the sets were converted with the same settings for
  // each column.
  vantage viewer = info.observer;
  if (info.chosen != SUNDISK_HEADER_EARTH) {
    viewer.frame = SUNDISK_FRAME_ICRF;
    std::copy(at[0][info.chosen], at[0][info.chosen] + 6, viewer.state);
  }
  for (int m = 0; m < model_count; ++m) {
    std::string why;
    const int status = observe_from(table, info.t, viewer, sundisk_options{m, rsun}, views[m], why);
    if (status == SUNDISK_OK) {
      have_view[m] = true;
    } else if (status == SUNDISK_BAD_OPTION && m == SUNDISK_MODEL_ALMANAC &&
               !info.observer.has_velocity) {
      // This one failure is tolerated: the almanac model without a velocity leaves its column
      // empty and explains why. Another failure discards the report.
      view_note = "almanac: the observer's velocity is not in the header";
    } else {
      message = "the view from the observer: " + why;
      out = check_report{};
      return status;
    }
  }

  constexpr item_rule items[] = {{"CRLN_OBS", "deg", "arcsec"},    {"CRLT_OBS", "deg", "arcsec"},
                                 {"SOLAR_B0", "deg", "arcsec"},    {"SOLAR_P0", "deg", "arcsec"},
                                 {"RSUN_OBS", "arcsec", "arcsec"}, {"RSUN_ARC", "arcsec", "arcsec"},
                                 {"DSUN_OBS", "km", "km"},         {"CAR_ROT", "", "rot"},
                                 {"OBS_VR", "m/s", "m/s"},         {"OBS_VW", "m/s", "m/s"},
                                 {"OBS_VN", "m/s", "m/s"}};
  for (const item_rule &item : items) {
    const card *c = info.header.find(item.keyword);
    if (!c) continue;
    const std::string_view key = item.keyword;
    // Both cards state the apparent radius; RSUN_ARC gets a row just when RSUN_OBS is absent.
    if (key == "RSUN_ARC" && info.header.find("RSUN_OBS")) continue;
    double h = 0;
    if (const int status = number_of(*c, h, message)) {
      out = check_report{};
      return status;
    }
    check_row row{key == "RSUN_ARC" ? "RSUN_ARC" : std::string(key),
                  item.unit,
                  item.difference_unit,
                  h,
                  {},
                  {},
                  {},
                  {},
                  limits.angle_arcsec,
                  ""};
    if (key == "DSUN_OBS") {
      // DSUN_OBS is in metres and the row in km, so the header's value is scaled before it is
      // shown and compared.
      row.header = h * 1e-3;
      row.tolerance = limits.position_km;
    }
    const bool velocity = starts_with(key, "OBS_V");
    if (velocity) row.tolerance = limits.velocity_m_s;
    // A whole CAR_ROT counts rotations, so it is compared with the floor of the computed number
    // and must match exactly: 2145 against 2145.63 gives a difference of 0. With a fraction in the
    // header the full numbers are compared within limits.rotations.
    const bool whole_rotation = key == "CAR_ROT" && h == std::floor(h);
    if (key == "CAR_ROT") row.tolerance = whole_rotation ? 0 : limits.rotations;
    for (int m = 0; m < model_count; ++m) {
      row.value[m] = row.difference[m] = not_a_number;
      // Without a view the value and the difference stay NaN and judged stays false, so the row
      // cannot fail this model.
      if (!have_view[m]) continue;
      const sundisk_view &v = views[m];
      double value = 0, diff = 0;
      if (key == "CRLN_OBS") {
        value = v.l0_deg;
        // Longitudes need the wrap: a header at 359.9999 and a computed 0.0001 differ by -0.0002
        // degrees, or -0.72 arcsec, not by almost a full turn.
        diff = wrap_deg(h - value) * arcsec_per_deg;
      } else if (key == "CRLT_OBS" || key == "SOLAR_B0") {
        value = v.b0_deg;
        // Latitudes do not run through 360 degrees, so the plain difference is right.
        diff = (h - value) * arcsec_per_deg;
      } else if (key == "SOLAR_P0") {
        value = v.p_deg;
        diff = wrap_deg(h - value) * arcsec_per_deg;
      } else if (key == "RSUN_OBS" || key == "RSUN_ARC") {
        value = v.radius_arcsec;
        diff = h - value;
      } else if (key == "DSUN_OBS") {
        value = v.dist_au * metres_per_au * 1e-3;
        diff = row.header - value;
      } else if (key == "CAR_ROT") {
        value = whole_rotation ? std::floor(v.carrington) : v.carrington;
        diff = h - value;
      } else {
        value = key == "OBS_VR" ? v.vr_m_s : key == "OBS_VW" ? v.vw_m_s : v.vn_m_s;
        diff = h - value;
      }
      row.value[m] = value;
      row.difference[m] = diff;
      row.judged[m] = std::isfinite(diff);
      // The difference is still shown for these two cards but does not count; SOLAR_B0 is judged
      // for the almanac as well.
      if (m == SUNDISK_MODEL_ALMANAC && (key == "CRLN_OBS" || key == "CRLT_OBS")) {
        row.judged[m] = false;
        row.note = "almanac: aberrated, not judged";
      }
      row.within[m] = row.judged[m] && std::fabs(diff) <= row.tolerance;
    }
    // On a velocity row this note replaces an earlier one. The note on a missing almanac view is
    // added just where the row has none yet.
    if (velocity && !info.observer.has_velocity && info.chosen != SUNDISK_HEADER_EARTH)
      row.note = "the observer's velocity is not in the header";
    else if (row.note.empty() && !have_view[SUNDISK_MODEL_ALMANAC])
      row.note = view_note;
    out.rows.push_back(row);
  }
  // A model passes unless a judged row lies outside its tolerance, so one for which nothing was
  // judged passes too.
  for (int m = 0; m < model_count; ++m) {
    out.passed[m] = true;
    for (const check_row &r : out.rows)
      if (r.judged[m] && !r.within[m]) out.passed[m] = false;
  }
  return SUNDISK_OK;
}

namespace {

// Text that does not fit the buffer is cut to 47 characters by snprintf.
std::string number_text(double x, int digits) {
  if (std::isnan(x)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", digits, x);
  return text;
}

// The number of decimals follows the unit: six for degrees are steps of 0.0036 arcsec. Rotations
// and rows without a unit get five.
int digits_of(const std::string &unit) {
  if (unit == "deg") return 6;
  if (unit == "arcsec") return 4;
  if (unit == "km") return 3;
  if (unit == "m/s") return 3;
  return 5;
}

// Fills up to the width but does not cut: a longer text pushes the rest of its line to the right.
void pad(std::string &line, std::size_t width, const std::string &text, bool right) {
  if (right && text.size() < width) line.append(width - text.size(), ' ');
  line += text;
  if (!right && text.size() < width) line.append(width - text.size(), ' ');
}

}  // namespace

std::string render(const check_report &report) {
  std::string out;
  std::string head;
  pad(head, 20, "item", false);
  pad(head, 7, "unit", false);
  pad(head, 18, "header", true);
  for (int m = 0; m < model_count; ++m) {
    pad(head, 18, model_name(m), true);
    pad(head, 14, "diff", true);
    // These four blanks stand above the four-character verdict that follows each difference in the
    // rows.
    head += "    ";
  }
  pad(head, 7, "in", false);
  head += "note";
  out += head + "\n";
  for (const check_row &r : report.rows) {
    std::string line;
    pad(line, 20, r.item, false);
    pad(line, 7, r.unit, false);
    pad(line, 18, number_text(r.header, digits_of(r.unit)), true);
    for (int m = 0; m < model_count; ++m) {
      pad(line, 18, number_text(r.value[m], digits_of(r.unit)), true);
      pad(line, 14, number_text(r.difference[m], digits_of(r.difference_unit)), true);
      // judged is asked first, because within has no meaning for a row that was not judged.
      line += !r.judged[m] ? "   -" : r.within[m] ? "  ok" : "  NO";
    }
    line += " ";
    pad(line, 7, r.difference_unit, false);
    line += r.note;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  for (int m = 0; m < model_count; ++m) {
    // Counts the failed rows from the rows themselves instead of reading report.passed, so the
    // closing line agrees with the verdicts printed above it.
    int failed = 0;
    for (const check_row &r : report.rows)
      if (r.judged[m] && !r.within[m]) ++failed;
    out += std::string(model_name(m)) + ": " +
           (failed ? "FAIL (" + std::to_string(failed) + (failed == 1 ? " row)" : " rows)")
                   : std::string("pass")) +
           "\n";
  }
  return out;
}

}  // namespace sundisk::header

// ---- The C face ------------------------------------------------------------

namespace {

// Cuts the text to the space there is and ends it with a zero byte. A null buffer or a size of 0
// is left alone, so callers need not test for either.
void put_text(char *out, std::size_t size, std::string_view text) noexcept {
  if (out == nullptr || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Copies the result into the fixed-size C struct; texts longer than their field are cut.
void to_c(const sundisk::header::header_info &in, sundisk_header_info &out) {
  out = sundisk_header_info{};
  out.t = in.t;
  out.scale = in.scale;
  put_text(out.time_cards, sizeof out.time_cards, in.time_cards);
  put_text(out.time_text, sizeof out.time_text, in.time_text);
  out.hdu = in.header.hdu;
  out.card_count = static_cast<int>(in.header.list.size());
  out.rsun_ref_km = in.rsun_ref_km;
  for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s) {
    const auto &set = in.sets[s];
    auto &c = out.sets[s];
    c.present = set.present;
    c.observer.kind = set.present ? SUNDISK_OBSERVER_STATE : SUNDISK_OBSERVER_EARTH;
    c.observer.frame = set.frame;
    std::copy(set.state, set.state + 6, c.observer.state);
    c.observer.has_velocity = set.has_velocity;
    put_text(c.cards, sizeof c.cards, set.cards);
  }
  out.chosen = in.chosen;
  // The sets must be filled before this line, since the observer is copied from the C form of the
  // chosen one. For the Earth the observer keeps the zeros of the reset.
  if (in.chosen != SUNDISK_HEADER_EARTH) out.observer = out.sets[in.chosen].observer;
  put_text(out.why, sizeof out.why, in.why);
}

void clear_info(sundisk_header_info *info) {
  if (!info) return;
  *info = sundisk_header_info{};
  // Zero would name the first set, hgs, so an empty info must be given the Earth explicitly.
  info->chosen = SUNDISK_HEADER_EARTH;
}

}  // namespace

extern "C" const char *sundisk_header_set_name(int set) noexcept {
  return sundisk::header::set_name(set);
}

// On failure *set is left as it was.
extern "C" int sundisk_header_set_from_name(const char *name, int *set) noexcept {
  if (name == nullptr || set == nullptr) return SUNDISK_NULL_ARGUMENT;
  return sundisk::header::set_from_name(name, *set) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

// Clears info and message before it looks at the arguments, so a failure does not leave old
// contents behind. Null bytes are accepted with length 0 and are then read as an empty header.
extern "C" int sundisk_header_read(const char *bytes, std::size_t length, int choice,
                                   sundisk_header_info *info, char *message,
                                   std::size_t size) noexcept {
  clear_info(info);
  put_text(message, size, "");
  if (info == nullptr || (bytes == nullptr && length != 0)) {
    put_text(message, size, info == nullptr ? "no info to fill" : "no bytes");
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    sundisk::header::header_info h;
    std::string text;
    const int status =
        sundisk::header::read(std::string_view(bytes ? bytes : "", length), choice, h, text);
    if (status == SUNDISK_OK) to_c(h, *info);
    put_text(message, size, text);
    return status;
  } catch (...) {
    // An exception must not leave a noexcept function, since the program would be terminated; it
    // becomes a status here, and info is cleared again in case it was partly filled.
    clear_info(info);
    put_text(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}

extern "C" int sundisk_header_check(sundisk_table *table, const char *bytes, std::size_t length,
                                    int choice, const sundisk_options *options,
                                    const sundisk_header_tolerances *tolerances,
                                    sundisk_header_info *info, sundisk_header_row *rows,
                                    std::size_t capacity, std::size_t *count, int *passed,
                                    char *message, std::size_t size) noexcept {
  // The outputs are reset before the arguments are tested, so they are defined after an early
  // return as well.
  clear_info(info);
  if (count) *count = 0;
  if (passed)
    for (int m = 0; m < SUNDISK_HEADER_MODELS; ++m) passed[m] = 0;
  put_text(message, size, "");
  // info and passed are optional. rows may be null when capacity is 0, which lets a caller ask for
  // the number of rows first.
  if (table == nullptr || count == nullptr || (bytes == nullptr && length != 0) ||
      (rows == nullptr && capacity != 0)) {
    put_text(message, size, table == nullptr ? "no ephemeris table" : "a null argument");
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    sundisk::header::header_info h;
    std::string text;
    int status =
        sundisk::header::read(std::string_view(bytes ? bytes : "", length), choice, h, text);
    sundisk::header::tolerances limits;
    if (tolerances) {
      // A tolerance that is zero or negative keeps its default, so a caller can set just the ones
      // that matter and zero the others.
      if (tolerances->position_km > 0) limits.position_km = tolerances->position_km;
      if (tolerances->angle_arcsec > 0) limits.angle_arcsec = tolerances->angle_arcsec;
      if (tolerances->velocity_m_s > 0) limits.velocity_m_s = tolerances->velocity_m_s;
      if (tolerances->rotations > 0) limits.rotations = tolerances->rotations;
    }
    sundisk::header::check_report report;
    // From the options just the radius is used; the model is ignored, because the check runs
    // through all the models.
    if (status == SUNDISK_OK)
      status = sundisk::header::check(sundisk::ephemeris::core_of(*table), h,
                                      options ? options->rsun_km : 0, limits, report, text);
    if (status != SUNDISK_OK) {
      put_text(message, size, text);
      return status;
    }
    // info and count are filled before the capacity is tested, so after SUNDISK_BUFFER_TOO_SMALL
    // the caller knows how many rows to provide. No row has been written then, and passed still
    // holds zeros.
    if (info) to_c(h, *info);
    *count = report.rows.size();
    if (report.rows.size() > capacity) {
      put_text(message, size,
               "the check has " + std::to_string(report.rows.size()) + " rows, room for " +
                   std::to_string(capacity));
      return SUNDISK_BUFFER_TOO_SMALL;
    }
    for (std::size_t k = 0; k < report.rows.size(); ++k) {
      const auto &r = report.rows[k];
      sundisk_header_row &c = rows[k];
      c = sundisk_header_row{};
      put_text(c.item, sizeof c.item, r.item);
      put_text(c.unit, sizeof c.unit, r.unit);
      put_text(c.difference_unit, sizeof c.difference_unit, r.difference_unit);
      c.header = r.header;
      for (int m = 0; m < SUNDISK_HEADER_MODELS; ++m) {
        c.value[m] = r.value[m];
        c.difference[m] = r.difference[m];
        c.judged[m] = r.judged[m];
        c.within[m] = r.within[m];
      }
      c.tolerance = r.tolerance;
      put_text(c.note, sizeof c.note, r.note);
    }
    if (passed)
      for (int m = 0; m < SUNDISK_HEADER_MODELS; ++m) passed[m] = report.passed[m];
    return SUNDISK_OK;
  } catch (...) {
    clear_info(info);
    *count = 0;
    put_text(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}

// Renders rows that came from sundisk_header_check, rebuilding the C++ report so that both faces
// print the same table.
extern "C" int sundisk_header_format_check(const sundisk_header_row *rows, std::size_t count,
                                           char *out, std::size_t size) noexcept {
  put_text(out, size, "");
  if (out == nullptr || (rows == nullptr && count != 0)) return SUNDISK_NULL_ARGUMENT;
  try {
    sundisk::header::check_report report;
    for (std::size_t k = 0; k < count; ++k) {
      const sundisk_header_row &c = rows[k];
      sundisk::header::check_row r;
      // strnlen stops at the end of the field, so a text that fills it without a closing zero byte
      // is still read within bounds.
      r.item = std::string(c.item, strnlen(c.item, sizeof c.item));
      r.unit = std::string(c.unit, strnlen(c.unit, sizeof c.unit));
      r.difference_unit =
          std::string(c.difference_unit, strnlen(c.difference_unit, sizeof c.difference_unit));
      r.header = c.header;
      for (int m = 0; m < SUNDISK_HEADER_MODELS; ++m) {
        r.value[m] = c.value[m];
        r.difference[m] = c.difference[m];
        r.judged[m] = c.judged[m] != 0;
        r.within[m] = c.within[m] != 0;
      }
      r.tolerance = c.tolerance;
      r.note = std::string(c.note, strnlen(c.note, sizeof c.note));
      report.rows.push_back(std::move(r));
    }
    for (int m = 0; m < SUNDISK_HEADER_MODELS; ++m) {
      // The rows carry no verdict per model, so it is worked out again by the same rule as in
      // check.
      report.passed[m] = true;
      for (const auto &r : report.rows)
        if (r.judged[m] && !r.within[m]) report.passed[m] = false;
    }
    const std::string text = sundisk::header::render(report);
    // Equality is already too small, because the closing zero byte needs room. The text is not
    // delivered in part: out then holds the empty string from above.
    if (text.size() >= size) return SUNDISK_BUFFER_TOO_SMALL;
    put_text(out, size, text);
    return SUNDISK_OK;
  } catch (...) {
    return SUNDISK_NO_MEMORY;
  }
}
