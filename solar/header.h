// FITS headers in: the cards of a header, the instant and the observer
// sets they name, and the check of a header against itself and against
// the views sundisk computes.  A pure core; sundisk/header.h documents
// the rules and is its C face.
#ifndef SUNDISK_SOLAR_HEADER_H
#define SUNDISK_SOLAR_HEADER_H

#include <sundisk/header.h>
#include <sundisk/time.h>

#include <string>
#include <string_view>
#include <vector>

#include "ephemeris/source.h"
#include "solar/observe.h"

namespace sundisk::header {

enum class value_type { none, string, logical, integer, real, complex };

struct card {
  std::string keyword;  // upper case, trailing blanks removed
  value_type type = value_type::none;
  std::string text;   // a string's value (quotes undone, trailing blanks cut)
  double number = 0;  // an integer's or a real's value; 1 or 0 for T or F
  int index = 0;      // its number in its header, from 1
};

struct cards {
  std::vector<card> list;
  int hdu = 0;  // 0 the primary header, or the cards of a text
  // The first card of that keyword (upper case), or null.
  const card *find(std::string_view keyword) const;
};

// The header a FITS file or a text of cards holds (sundisk/header.h): a
// sundisk_status, with the card's number and the reason on failure.
int read_cards(std::string_view bytes, cards &out, std::string &message);

struct observer_set {
  bool present = false;
  int frame = 0;         // enum sundisk_frame
  double state[6] = {};  // km, km/s; deg, deg, km for hgs and hgc
  bool has_velocity = false;
  std::string cards;  // the keywords read, space-separated
};

struct header_info {
  cards header;
  double t = 0;             // epoch time
  int scale = SUNDISK_UTC;  // enum sundisk_scale
  std::string time_cards, time_text;
  double rsun_ref_km = 0;  // 0 when absent
  observer_set sets[SUNDISK_HEADER_SET_COUNT];
  int chosen = SUNDISK_HEADER_EARTH;
  vantage observer;  // the Earth's centre, or the chosen set's state
  std::string why;
};

// A set's name and back (sundisk/header.h).
const char *set_name(int set);
bool set_from_name(std::string_view name, int &set);

// The instant and the observer of a header: a sundisk_status, with the
// reason; choice a set or SUNDISK_HEADER_PREFERRED.
int read(std::string_view bytes, int choice, header_info &out, std::string &message);
// The same from cards already read.
int interpret(const cards &header, int choice, header_info &out, std::string &message);

struct tolerances {
  double position_km = SUNDISK_HEADER_POSITION_KM;
  double angle_arcsec = SUNDISK_HEADER_ANGLE_ARCSEC;
  double velocity_m_s = SUNDISK_HEADER_VELOCITY_M_S;
  double rotations = SUNDISK_HEADER_ROTATIONS;
};

inline constexpr int model_count = SUNDISK_HEADER_MODELS;

struct check_row {
  std::string item, unit, difference_unit;
  double header = 0;
  double value[model_count] = {};
  double difference[model_count] = {};
  bool judged[model_count] = {};
  bool within[model_count] = {};
  double tolerance = 0;
  std::string note;
};

struct check_report {
  std::vector<check_row> rows;
  bool passed[model_count] = {};  // by enum sundisk_model
};

// The check of a read header at its instant: the rows sundisk/header.h
// lists.  rsun_km: the solar radius when the header has no RSUN_REF (0:
// the nominal).  A sundisk_status with the message; rows empty on failure.
int check(ephemeris::source &table, const header_info &info, double rsun_km,
          const tolerances &limits, check_report &out, std::string &message);

// The report as the program prints it: a line of column names, one line a
// row, a verdict line per model.
std::string render(const check_report &report);

}  // namespace sundisk::header

#endif  // SUNDISK_SOLAR_HEADER_H
