// Trajectories: the two formats read and refused with their messages, the
// interpolation's error on Keplerian orbits at the cadences of real
// ephemerides, the span's refusals, and the views of sundisk_observe_from
// from a trajectory against the same states given one by one.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "solar/trajectory.h"
#include "tests/table_handle.h"

namespace {

using namespace sundisk;
using namespace std::string_literals;

// Feeds trajectories as text or files to the reader, then asks for states, observers and views and
// compares them with values known by other means. Small builders put together the CSV and OEM
// input, and a closed-form Keplerian orbit serves both as the source of the samples and as the
// reference between them, so what differs is the interpolation's error. Instants travel as epoch
// time in seconds and are turned to and from text by two helpers. Most tests go through the C
// calls, where a handle that was read must be closed; a few use the C++ reader directly to reach
// its segments and its cursor.
constexpr double km_per_au = 149597870.7;
// Kilometres and seconds throughout, so that speeds come out in km/s: a circle at 1 au gives
// sqrt(1.327e11 / 1.496e8) = 29.8 km/s, which is why the hand-written samples near 1.5e8 km move
// at 30.
constexpr double mu_sun_km3_s2 = 1.32712440018e11;
constexpr double mu_earth_km3_s2 = 398600.4418;
constexpr double rad_per_deg = 0.017453292519943295;

// A text that does not parse is reported without ending the test, since ASSERT cannot be used in a
// function that returns a value. The caller then goes on with whatever is in t.
double epoch_of(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), SUNDISK_OK) << text;
  return t;
}

// Three digits is the form in which the reader's messages print instants, so expected texts can be
// compared with it. For a zone other than UTC the callers say the scale themselves: CSV rows
// append "_TAI", OEM rows leave it to TIME_SYSTEM.
std::string iso(double t, const char *zone = "UTC", int digits = 3) {
  char text[64];
  EXPECT_EQ(sundisk_format_iso(t, zone, digits, text, sizeof text), SUNDISK_OK);
  return text;
}

// ---- Reading: a table of cases -------------------------------------------

const std::string oem_head =
    "CCSDS_OEM_VERS = 2.0\n"
    "CREATION_DATE = 2024-01-01T00:00:00\n"
    "ORIGINATOR = TEST\n";

std::string oem_meta(const char *centre, const char *frame, const char *scale,
                     const char *start, const char *stop, const char *extra = "") {
  return std::string("META_START\nOBJECT_NAME = PROBE\nOBJECT_ID = 2018-065A\nCENTER_NAME = ") +
         centre + "\nREF_FRAME = " + frame + "\nTIME_SYSTEM = " + scale +
         "\nSTART_TIME = " + start + "\nSTOP_TIME = " + stop + "\n" + extra + "META_STOP\n";
}

// Uniform motion, position and velocity in agreement: 30 km/s for 3600 s is 108000 km in y.
const std::string oem_two_lines = "2024-01-01T00:00:00 1.5e8 0 0 0 30 0\n"
                                  "2024-01-01T01:00:00 1.5e8 108000 0 0 30 0\n";

struct read_case {
  // A std::string and not a C string, because one case holds a NUL byte in the middle and must
  // reach the reader at its full length.
  std::string bytes;
  sundisk_trajectory_options options;
  int status;
  std::string message;  // exact, "" for success
  const char *note;
};

// The third member, when 1, has EME2000 states taken as ICRF without the frame bias; the state
// cases below set it. Zero leaves the bias applied.
sundisk_trajectory_options no_options() { return {nullptr, nullptr, 0, 0}; }
// A null frame leaves the choice to the file, so that a case can ask for units alone.
sundisk_trajectory_options csv_frame(const char *frame, const char *units = nullptr) {
  return {frame, units, 0, 0};
}

std::vector<read_case> read_cases() {
  const std::string csv_ok = "# frame: hae\ntime,x,y,z\n2024-01-01T00:00Z,1.5e8,0,0\n";
  const std::string oem_ok = oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00",
                                                 "2024-01-01T01:00:00") + oem_two_lines;
  return {
      {csv_ok, no_options(), SUNDISK_OK, "", "CSV with its frame line"},
      {"time,x,y,z\n2024-01-01T00:00Z,1,2,3\n", csv_frame("HCI"), SUNDISK_OK, "",
       "the caller's frame, any case"},
      {"\xEF\xBB\xBF# FRAME: gcrs\r\n# Units: M, M/S\r\n\r\nTIME,X,Y,Z,VX,VY,VZ,extra\r\n"
       "\"2024-01-01T00:00:00,5Z\",7e6,0,0,0,7.5e3,0,zzz\r\n",
       no_options(), SUNDISK_OK, "", "BOM, CR LF, upper case, quoted decimal comma, extra column"},
      {oem_ok, no_options(), SUNDISK_OK, "", "OEM, Sun, ICRF"},
      {oem_head + "COMMENT a comment\n" +
           oem_meta("EARTH", "ITRF2014", "GPS", "2024-001T00:00:00Z", "2024-001T01:00:00Z",
                    "USEABLE_START_TIME = 2024-001T00:00:00\nINTERPOLATION = LAGRANGE\n"
                    "INTERPOLATION_DEGREE = 7\n") +
           "COMMENT data\n2024-001T00:00:00Z 7000 0 0 0 7.5 0 0 0 0\n\n"
           "2024-001T01:00:00.000Z 7000 27000 0 0 7.5 0 0 0 0\n"
           "COVARIANCE_START\nEPOCH = 2024-001T00:00:00\n1.0\nCOVARIANCE_STOP\n",
       no_options(), SUNDISK_OK, "", "OEM, ordinal epochs, accelerations, covariance skipped"},
      // Refusals of CSV
      {"time,x,y,z\n2024-01-01T00:00Z,1,2,3\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: no frame: give one before the header row ('# frame: hae') or by option",
       "no frame"},
      {"# frame: hgs\ntime,x,y,z\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: frame 'hgs' is spherical; give its states in Cartesian form (heeq for hgs)",
       "a spherical frame"},
      {"# frame: mars\ntime,x,y,z\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: unknown frame 'mars'", "unknown frame"},
      {"# frame: hae\n# units: furlongs\ntime,x,y,z\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:2: unknown units 'furlongs' (km, km/s; m, m/s; au, au/day)", "unknown units"},
      {"# frame: hae\ntime,x,y\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:2: the header row names no column z (time, x, y, z needed): 'time,x,y'",
       "a column missing"},
      {"# frame: hae\ntime,x,y,z,vx\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:2: the header row names some of vx, vy, vz but not all: 'time,x,y,z,vx'",
       "part of the velocity"},
      {"# frame: hae\ntime,x,X,z\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:2: column 'X' named twice", "a column twice"},
      {csv_ok + "2024-01-01T01:00Z,1.5e8,abc,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: y 'abc' is not a finite number", "not a number"},
      {csv_ok + "2024-01-01T01:00Z,1.5e8,inf,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: y 'inf' is not a finite number", "not finite"},
      {csv_ok + "2024-01-01T01:00Z,1.5e8,\x01\x7f,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: y '\\x01\\x7f' is not a finite number", "control bytes escaped"},
      {csv_ok + "2024-13-01T01:00Z,1.5e8,0,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: '2024-13-01T01:00Z' is not a date: there is no month 13", "a bad time"},
      {csv_ok + "2024-01-01T01:00\x1b[2J,1.5e8,0,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: time '2024-01-01T01:00\\x1b[2J' is not a date", "a time with control bytes"},
      {csv_ok + "2024-01-01T01:00_IST,1.5e8,0,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: unknown zone 'IST' in '2024-01-01T01:00_IST'", "an unknown zone is no guess"},
      {csv_ok + "2023-12-31T23:00Z,1.5e8,0,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: time '2023-12-31T23:00Z' (2023-12-31T23:00:00.000Z) does not come after the "
       "previous sample's 2024-01-01T00:00:00.000Z",
       "times going back"},
      {csv_ok + "2024-01-01T00:00Z,1.5e8,0,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: time '2024-01-01T00:00Z' (2024-01-01T00:00:00.000Z) does not come after the "
       "previous sample's 2024-01-01T00:00:00.000Z",
       "a time repeated"},
      {csv_ok + "2024-01-01T01:00Z,1.5e8,0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: 3 fields where the header has 4: '2024-01-01T01:00Z,1.5e8,0'", "a short row"},
      {csv_ok + "\"2024-01-01T01:00Z,1,2,3\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: unclosed quote: '\"2024-01-01T01:00Z,1,2,3'", "an unclosed quote"},
      {csv_ok + "2024-01-01T01:00Z,1.5e8,0,\0\n"s, no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: the line holds a NUL byte: '2024-01-01T01:00Z,1.5e8,0,\\x00'", "a NUL byte"},
      {csv_ok + std::string(5000, '1') + "\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: the line is longer than 4096 bytes: '" + std::string(80, '1') + "...'",
       "a huge line"},
      {"# frame: hae\ntime,x,y,z\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:2: no sample after the header row", "no sample"},
      {"", no_options(), SUNDISK_TABLE_DAMAGED, "t.csv:0: no header row naming time, x, y, z",
       "empty"},
      {csv_ok, csv_frame("hci"), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: the file's frame hae is not the hci asked for", "the caller against the file"},
      {csv_ok, csv_frame("hgc"), SUNDISK_BAD_OPTION,
       "frame hgc is spherical; give the states in Cartesian form (heeq for hgs)",
       "a spherical frame asked for"},
      {csv_ok, csv_frame("nowhere"), SUNDISK_BAD_OPTION, "unknown frame 'nowhere'",
       "unknown frame asked for"},
      {csv_ok, csv_frame(nullptr, "parsecs"), SUNDISK_BAD_OPTION,
       "unknown units 'parsecs' (km, km/s; m, m/s; au, au/day)", "unknown units asked for"},
      // Refusals of OEM
      {"CCSDS_OPM_VERS = 2.0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: not a CSV table nor a KVN OEM (CCSDS_OEM_VERS first): 'CCSDS_OPM_VERS = 2.0'",
       "another CCSDS message"},
      {"<?xml version=\"1.0\"?>\n<oem>\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: not a CSV table nor a KVN OEM (CCSDS_OEM_VERS first): '<?xml version=\"1.0\"?>'",
       "the XML form"},
      {"CCSDS_OEM_VERS = 4.0\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:1: CCSDS_OEM_VERS '4.0' is not 1.0, 2.0 or 3.0", "a version not known"},
      {"CCSDS_OEM_VERS = 2.0\nORIGINATOR = X\nMETA_START\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:3: the header lacks CREATION_DATE", "a header keyword missing"},
      {oem_head + "COLOUR = blue\n", no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:4: unknown keyword 'COLOUR' in the header", "an unknown header keyword"},
      {oem_head + oem_meta("MARS", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:8: CENTER_NAME 'MARS' with REF_FRAME 'ICRF' is not supported (SUN or SOLAR SYSTEM "
       "BARYCENTER with ICRF, EME2000 or ECLIPJ2000; EARTH with ICRF, GCRF, EME2000, ECLIPJ2000 or "
       "ITRF)",
       "a centre not supported"},
      {oem_head + oem_meta("EARTH", "TEME", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:8: CENTER_NAME 'EARTH' with REF_FRAME 'TEME' is not supported (SUN or SOLAR SYSTEM "
       "BARYCENTER with ICRF, EME2000 or ECLIPJ2000; EARTH with ICRF, GCRF, EME2000, ECLIPJ2000 or "
       "ITRF)",
       "a frame not supported"},
      {oem_head + oem_meta("SUN", "ICRF", "UT1", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:9: TIME_SYSTEM 'UT1' is not supported (UTC, TAI, TT, TDB, GPS)",
       "a time system not supported"},
      {oem_head + oem_meta("SUN", "ICRF", "TDB", "2024-01-01T00:00:60", "2024-01-01T01:00:00") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:10: START_TIME '2024-01-01T00:00:60' has no such time of day",
       "second 60 outside UTC"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-02-30T00:00:00", "2024-03-01T01:00:00") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:10: START_TIME '2024-02-30T00:00:00' is no date of the calendar", "no such day"},
      {oem_head + "META_START\nOBJECT_NAME = P\nOBJECT_ID = 1\nCENTER_NAME = SUN\n"
                  "REF_FRAME = ICRF\nTIME_SYSTEM = UTC\nSTART_TIME = 2024-01-01T00:00:00\n"
                  "META_STOP\n" + oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED, "t.csv:11: the metadata lack STOP_TIME",
       "a metadata keyword missing"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00",
                           "INTERPOLATION_DEGREE = 7.5\n") +
           oem_two_lines,
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:12: INTERPOLATION_DEGREE '7.5' is not a whole number 1 to 99", "a degree not whole"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01T00:00:00 1.5e8 0 0 0 30\n",
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:13: a data line holds an epoch and 6 or 9 numbers, not 6 fields: "
       "'2024-01-01T00:00:00 1.5e8 0 0 0 30'",
       "a short data line"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01 00:00:00 1.5e8 0 0 0 30\n",
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:13: epoch '2024-01-01' is not an epoch YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss",
       "an epoch not of the form"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01T01:00:00 1.5e8 0 0 0 30 0\n2024-01-01T00:00:00 1.5e8 0 0 0 30 0\n",
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:14: time '2024-01-01T00:00:00' (2024-01-01T00:00:00.000Z) does not come after the "
       "previous sample's 2024-01-01T01:00:00.000Z",
       "epochs going back"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           oem_two_lines +
           oem_meta("EARTH", "GCRF", "UTC", "2024-01-01T02:00:00", "2024-01-01T03:00:00") +
           "2024-01-01T02:00:00 7000 0 0 0 7.5 0\n",
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:19: the segment's CENTER_NAME and REF_FRAME make another frame than the first "
       "segment's",
       "segments in two frames"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           oem_two_lines +
           oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:30:00", "2024-01-01T03:00:00") +
           "2024-01-01T00:30:00 1.5e8 0 0 0 30 0\n",
       no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:15: the segment begins at 2024-01-01T00:30:00.000Z, before the previous one ends "
       "(2024-01-01T01:00:00.000Z)",
       "segments overlapping"},
      {oem_head + oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T01:00:00"),
       no_options(), SUNDISK_TABLE_DAMAGED, "t.csv:4: the segment holds no sample",
       "a segment without data"},
      {oem_head + ("META_START\nOBJECT_NAME = P\n"), no_options(),
       SUNDISK_TABLE_DAMAGED, "t.csv:5: the file ends inside the metadata", "cut in the metadata"},
      {oem_head, no_options(), SUNDISK_TABLE_DAMAGED,
       "t.csv:3: no segment (META_START ... META_STOP and data lines)", "a header alone"},
  };
}

// Status and message are compared in full, so any change of wording in the reader shows up here.
// The note of a case is traced because the bytes alone would not tell which rule it tries.
TEST(trajectory_test, reads_and_refuses_with_the_line_and_the_text) {
  for (const read_case &c : read_cases()) {
    SCOPED_TRACE(c.note);
    // Neither null nor a real handle, so the check for null after a refusal proves that the reader
    // wrote the output. A read that left it alone would also hand this value to the close below.
    sundisk_trajectory *t = reinterpret_cast<sundisk_trajectory *>(1);
    // Filled beforehand so that a successful read has to empty it: the expected message is then
    // "".
    char message[512] = "x";
    const int status =
        sundisk_trajectory_read(c.bytes.data(), c.bytes.size(), "t.csv", &c.options, &t, message,
                                sizeof message);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(message, c.message);
    if (status == SUNDISK_OK) {
      EXPECT_NE(t, nullptr);
    } else {
      EXPECT_EQ(t, nullptr);
    }
    // Reached after refusals too, with a null handle, which the close call accepts.
    sundisk_trajectory_close(t);
  }
}

// What each reading gives: frame, velocities, the states in km, the time
// scales of OEM epochs.
TEST(trajectory_test, states_frames_and_time_systems_as_read) {
  struct state_case {
    std::string bytes;
    sundisk_trajectory_options options;
    int frame, barycentric, has_velocity;
    // Given in a scale that need not be the file's, which ties the two together. GPS time runs 19
    // s behind TAI, so the GPS epoch 00:00:00 is asked for as 00:00:19 TAI.
    const char *at;    // an instant to read
    // NAN marks a component that must come back as NaN, as the velocity does when the file has
    // positions only.
    double state[6];   // expected, km and km/s
    // Zero asks for equality to the bit, used where the reader has no rotation to apply.
    double tolerance;  // km (and km/s x 1e-3)
    const char *note;
  };
  // One au/day is 149597870.7 / 86400, about 1731.46 km/s.
  const double au = km_per_au, au_day = km_per_au / 86400;
  // The frame bias turns (1, 0, 0) AU by dra = -14.6 mas and the pole.
  double rb[3][3], rp[3][3], rbp[3][3];
  // Only the bias matrix rb is used; the call fills the other two as well. It turns ICRF axes into
  // EME2000 ones, so the way back is its transpose: a vector along x becomes x times row 0 and a
  // velocity along y becomes v times row 1, which is how the expected state is written.
  eraBp06(2451545.0, 0, rb, rp, rbp);
  // The obliquity in radians from arcseconds: 84381.448 / 3600 is 23.4393 degrees. The ecliptic
  // case turns about x by this angle, so y and z mix and x stays.
  const double e = 84381.448 / 206264.80624709636;
  double tdb0 = 0;
  ASSERT_EQ(sundisk_time_from_jd(2460310.5, 0, SUNDISK_TDB, &tdb0), SUNDISK_OK);
  // Nine digits, because the instant has to fall on the sample again after being parsed. At 30
  // km/s a time rounded to a millisecond could be off by 0.5 ms, or 0.015 km, far above the case's
  // 1e-6 km. The string must outlive the cases, which keep only its pointer.
  const std::string tdb_at = iso(tdb0, "TAI", 9) + "_TAI";
  // The first case shuffles the header on purpose: in the row 1,1,2,3,2,3 the first number is vx
  // and the next three are the position, so columns have to be found by name. The last has three
  // samples one second apart across the leap second; reading 23:59:60 as 00:00:00 would make two
  // of them coincide.
  const std::vector<state_case> cases = {
      {"# units: au, au/day\ntime,vx,x,y,z,vy,vz\nJD_2460310.5,1,1,2,3,2,3\n"
       "JD_2460311.5,1,1,2,3,2,3\n",
       csv_frame("hee"), SUNDISK_FRAME_HEE, 0, 1, "JD_2460310.5",
       {au, 2 * au, 3 * au, au_day, 2 * au_day, 3 * au_day}, 0, "au and au/day, JD in TT"},
      {"# frame: itrs\n# units: m\ntime,x,y,z\n2024-01-01T00:00:00Z,7000000,1,-2\n",
       no_options(), SUNDISK_FRAME_ITRS, 0, 0, "2024-01-01T00:00:00Z",
       {7000, 1e-3, -2e-3, NAN, NAN, NAN}, 0, "metres, no velocity"},
      {oem_head + oem_meta("SUN", "EME2000", "TDB", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01T00:00:00 1.5e8 0 0 0 30 0\n2024-01-01T01:00:00 1.5e8 0 0 0 30 0\n",
       no_options(), SUNDISK_FRAME_ICRF, 0, 1, tdb_at.c_str(),
       {1.5e8 * rb[0][0], 1.5e8 * rb[0][1], 1.5e8 * rb[0][2], 30 * rb[1][0], 30 * rb[1][1],
        30 * rb[1][2]},
       1e-6, "EME2000 about the Sun: the bias; TDB epochs"},
      {oem_head + oem_meta("SUN", "EME2000", "TT", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01T00:00:00 1.5e8 0 0 0 30 0\n2024-01-01T01:00:00 1.5e8 0 0 0 30 0\n",
       {nullptr, nullptr, 1, 0}, SUNDISK_FRAME_ICRF, 0, 1, "JD_2460310.5_TT",
       {1.5e8, 0, 0, 0, 30, 0}, 0, "EME2000 taken as the ICRF; TT epochs"},
      {oem_head + oem_meta("SOLAR SYSTEM BARYCENTER", "ECLIPJ2000", "TAI", "2024-01-01T00:00:00",
                           "2024-01-01T01:00:00") +
           "2024-01-01T00:00:00 0 1e8 1e7 0 0 1\n2024-01-01T01:00:00 0 1e8 1e7 0 0 1\n",
       {nullptr, nullptr, 1, 0}, SUNDISK_FRAME_ICRF, 1, 1, "2024-01-01T00:00:00_TAI",
       {0, 1e8 * std::cos(e) - 1e7 * std::sin(e), 1e8 * std::sin(e) + 1e7 * std::cos(e), 0,
        -std::sin(e), std::cos(e)},
       1e-7, "ECLIPJ2000 from the barycentre; TAI epochs"},
      {oem_head + oem_meta("EARTH", "EME2000", "GPS", "2024-01-01T00:00:00", "2024-01-01T01:00:00") +
           "2024-01-01T00:00:00 7000 0 0 0 7.5 0\n2024-01-01T01:00:00 7000 0 0 0 7.5 0\n",
       no_options(), SUNDISK_FRAME_GEI, 0, 1, "2024-01-01T00:00:19_TAI", {7000, 0, 0, 0, 7.5, 0}, 0,
       "EME2000 about the Earth is gei; GPS epochs"},
      {oem_head + oem_meta("EARTH", "ICRF", "UTC", "2016-12-31T23:59:59", "2017-01-01T00:00:00") +
           "2016-12-31T23:59:59 7000 0 0 0 7.5 0\n2016-12-31T23:59:60 7001 0 0 0 7.5 0\n"
           "2017-01-01T00:00:00 7002 0 0 0 7.5 0\n",
       no_options(), SUNDISK_FRAME_GCRS, 0, 1, "2016-12-31T23:59:60Z", {7001, 0, 0, 0, 7.5, 0}, 0,
       "a UTC leap second"},
  };
  for (const state_case &c : cases) {
    SCOPED_TRACE(c.note);
    sundisk_trajectory *t = nullptr;
    char message[512];
    ASSERT_EQ(sundisk_trajectory_read(c.bytes.data(), c.bytes.size(), nullptr, &c.options, &t,
                                      message, sizeof message),
              SUNDISK_OK)
        << message;
    sundisk_trajectory_info info;
    ASSERT_EQ(sundisk_trajectory_describe(t, &info), SUNDISK_OK);
    EXPECT_EQ(info.frame, c.frame);
    EXPECT_EQ(info.barycentric, c.barycentric);
    EXPECT_EQ(info.has_velocity, c.has_velocity);
    double state[6];
    // Neither 0 nor 1, so a call that leaves the flag unset fails the comparison.
    int has_velocity = -1;
    ASSERT_EQ(sundisk_trajectory_state(t, epoch_of(c.at), state, &has_velocity, message,
                                       sizeof message),
              SUNDISK_OK)
        << message;
    EXPECT_EQ(has_velocity, c.has_velocity);
    for (int k = 0; k < 6; ++k) {
      // NaN needs its own branch, since a nearness check against NaN fails whatever the other
      // number is.
      if (std::isnan(c.state[k])) {
        EXPECT_TRUE(std::isnan(state[k])) << k;
      } else {
        // The first three components are km, the others km/s, held a thousand times tighter: 1e-6
        // km goes with 1e-9 km/s.
        EXPECT_NEAR(state[k], c.state[k], k < 3 ? c.tolerance : c.tolerance * 1e-3) << k;
      }
    }
    sundisk_trajectory_close(t);
  }
  // TDB epochs are read on TDB, not as UTC or TT: 64.184 s + 1.7 ms at most from UTC.
  const std::string tdb = oem_head + oem_meta("SUN", "ICRF", "TDB", "2024-01-01T00:00:00",
                                              "2024-01-01T01:00:00") + oem_two_lines;
  // Read through the C++ interface this time, to look at the stored epoch of the first sample
  // itself and not at a state interpolated near it.
  sundisk::trajectory tr;
  std::string message;
  ASSERT_EQ(trajectory_read(tdb, "t", {}, tr, message), SUNDISK_OK) << message;
  double expected = 0;
  ASSERT_EQ(sundisk_time_from_jd(2460310.5, 0, SUNDISK_TDB, &expected), SUNDISK_OK);
  EXPECT_EQ(tr.segments[0].t[0], expected);
  // In 2024 TAI is 37 s ahead of UTC and TT another 32.184 s ahead of TAI, so the same clock
  // reading comes 69.184 s earlier on TT. The 2 ms leaves room for the difference between TDB and
  // TT, at most 1.7 ms.
  EXPECT_NEAR(epoch_of("2024-01-01T00:00:00Z") - expected, 69.184, 0.002);
}

// ---- Interpolation error --------------------------------------------------

struct orbit {
  double mu, a, e, i, node, peri;  // km^3/s^2, km, -, rad
  // On whatever clock the caller passes to kepler. The sampled orbits use epoch time; the fixture
  // orbits count seconds from the file's first epoch.
  double t_peri;                   // epoch time of the pericentre
};

// The exact Keplerian state at t, km and km/s.
void kepler(const orbit &o, double t, double out[6]) {
  // Mean motion in rad/s by Kepler's third law; mu and the semi-major axis must share the same
  // length unit.
  const double n = std::sqrt(o.mu / (o.a * o.a * o.a));
  const double m = n * (t - o.t_peri);
  // For strongly eccentric orbits the search starts near pi, where the slope 1 - e cos E is
  // largest. With e = 0.88 that slope is 1.88, against 0.12 at the pericentre, where a first step
  // would divide by a small number and could be thrown far off.
  double big_e = o.e < 0.8 ? m : 3.14159;
  // Newton's method on Kepler's equation E - e sin E = M. M is folded into one turn first, which
  // keeps the residual small and its rounding low after many revolutions. Steps below 1e-15 rad
  // end the loop, and 60 turns are a ceiling for when rounding keeps the step above that.
  for (int k = 0; k < 60; ++k) {
    const double step = (big_e - o.e * std::sin(big_e) - std::remainder(m, 6.283185307179586)) /
                        (1 - o.e * std::cos(big_e));
    big_e -= step;
    if (std::abs(step) < 1e-15) break;
  }
  // Puts back the whole turns folded away above. Sine and cosine do not depend on them beyond
  // rounding, so this only keeps E in line with M.
  big_e += m - std::remainder(m, 6.283185307179586);
  const double c = std::cos(big_e), s = std::sin(big_e), b = std::sqrt(1 - o.e * o.e);
  // The rate of E, from the derivative of Kepler's equation. At the pericentre of an orbit with e
  // = 0.88 it is about 8.4 times the mean motion, which is why coarse sampling costs the most
  // there.
  const double edot = n / (1 - o.e * c);
  // Position, then velocity, in the plane of the orbit: the first axis points from the focus to
  // the pericentre, the second a quarter turn ahead along the motion. The focus is the origin,
  // hence c - e.
  const double p[2] = {o.a * (c - o.e), o.a * b * s};
  const double v[2] = {-o.a * s * edot, o.a * b * c * edot};
  const double cw = std::cos(o.peri), sw = std::sin(o.peri), cn = std::cos(o.node),
               sn = std::sin(o.node), ci = std::cos(o.i), si = std::sin(o.i);
  // The two in-plane axes as unit vectors of the reference frame, after the turns by pericentre
  // argument, inclination and node. The third axis is not needed, as the motion has no part along
  // it.
  const double px[3] = {cn * cw - sn * sw * ci, sn * cw + cn * sw * ci, sw * si};
  const double qx[3] = {-cn * sw - sn * cw * ci, -sn * sw + cn * cw * ci, cw * si};
  for (int k = 0; k < 3; ++k) {
    out[k] = p[0] * px[k] + p[1] * qx[k];
    out[k + 3] = v[0] * px[k] + v[1] * qx[k];
  }
}

// A CSV of the orbit sampled every cadence seconds over span seconds.
std::string sampled_csv(const orbit &o, double start, double span, double cadence, bool velocity) {
  // The header decides how many numbers a row must have, so it and the count of components written
  // below depend on the same flag.
  std::string text = velocity ? "# frame: hae\ntime,x,y,z,vx,vy,vz\n" : "# frame: hae\ntime,x,y,z\n";
  char line[256];
  // The end of the span gets a sample when the cadence divides it: 20 days at 600 s give 2881
  // rows. Start and cadence must be whole seconds, since the time is printed without a fraction
  // while the state belongs to the unrounded instant.
  for (double dt = 0; dt <= span; dt += cadence) {
    double s[6];
    kepler(o, start + dt, s);
    // TAI has no leap seconds, so equal steps of epoch time stay equal steps in the text.
    text += iso(start + dt, "TAI", 0) + "_TAI";
    const int n = velocity ? 6 : 3;
    for (int k = 0; k < n; ++k) {
      // Seventeen significant digits bring a double back unchanged, so a sample read from the text
      // is the Keplerian state itself and adds no error of its own.
      std::snprintf(line, sizeof line, ",%.17g", s[k]);
      text += line;
    }
    text += "\n";
  }
  return text;
}

// The same as an OEM about the Sun in the ICRF, epochs on TAI.
std::string sampled_oem(const orbit &o, double start, double span, double cadence) {
  // Limits wide enough for the starts used here, so the metadata stay the same and only the data
  // lines follow the orbit.
  std::string text = oem_head + oem_meta("SUN", "ICRF", "TAI", "1900-01-01T00:00:00",
                                         "2100-01-01T00:00:00");
  char line[512];
  for (double dt = 0; dt <= span; dt += cadence) {
    double s[6];
    kepler(o, start + dt, s);
    // The epoch carries no zone: TIME_SYSTEM above already makes it TAI. The numbers go out in 17
    // digits, as in the CSV.
    std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g %.17g %.17g %.17g\n",
                  iso(start + dt, "TAI", 3).c_str(), s[0], s[1], s[2], s[3], s[4], s[5]);
    text += line;
  }
  return text;
}

struct errors {
  // Zero to begin with, since both are running maxima. The velocity stays zero when the trajectory
  // gives none.
  double position_km = 0, velocity_km_s = 0;
};

// The largest errors between the samples (at 1/8 .. 7/8 of each interval).
errors measured(const orbit &o, double start, double span, double cadence, bool velocity,
                bool derive) {
  sundisk::trajectory tr;
  std::string message;
  trajectory_options options;
  // Asks for velocities from a file that has positions only; without it such a trajectory reports
  // no velocity and only the position would be measured.
  options.derive_velocity = derive;
  EXPECT_EQ(trajectory_read(sampled_csv(o, start, span, cadence, velocity), "orbit", options, tr,
                            message),
            SUNDISK_OK)
      << message;
  // One cursor for the whole run, as a caller reading a series would hold it, with the instants
  // rising.
  trajectory_cursor cursor;
  errors worst;
  // Only intervals with a sample at both ends are visited, so no instant asked for lies beyond the
  // last row.
  for (double dt = 0; dt + cadence <= span; dt += cadence)
    for (int j = 1; j < 8; ++j) {
      // Seven points inside the interval. The samples themselves are left out, as the
      // interpolation goes through them and the error there says nothing.
      const double t = start + dt + cadence * j / 8;
      double got[6], exact[6];
      bool v = false;
      EXPECT_EQ(trajectory_state(tr, t, cursor, got, v, message), SUNDISK_OK) << message;
      kepler(o, t, exact);
      // The length of the error vector and not its largest component, so the figure does not
      // depend on the orientation of the orbit.
      worst.position_km = std::max(
          worst.position_km, std::hypot(got[0] - exact[0], got[1] - exact[1], got[2] - exact[2]));
      if (v)
        worst.velocity_km_s = std::max(worst.velocity_km_s, std::hypot(got[3] - exact[3],
                                                                       got[4] - exact[4],
                                                                       got[5] - exact[5]));
    }
  return worst;
}

TEST(trajectory_test, interpolation_error_on_keplerian_orbits) {
  // Epoch time counts TAI seconds from the start of 1977: 15340 days of 86400 s, and the 37 s by
  // which TAI leads UTC in 2019.
  const double start = 1325376037.0;  // 2019-01-01T00:00:00Z
  // Parker Solar Probe's final orbit (perihelion 0.046 au, aphelion 0.73
  // au, 88 days), the pericentre in the middle of the span; a 1-au circle;
  // SDO's inclined geosynchronous orbit; a low Earth orbit (500 km, 51.6
  // deg).
  const double rp = 0.046 * km_per_au, ra = 0.73 * km_per_au;
  // From the two apsides: the semi-major axis is (0.046 + 0.73) / 2 = 0.388 au and the
  // eccentricity 0.684 / 0.776 = 0.88.
  const orbit psp{mu_sun_km3_s2, (rp + ra) / 2, (ra - rp) / (ra + rp), 3.4 * rad_per_deg,
                  0.5, 1.0, start + 10 * 86400.0};
  const orbit earthlike{mu_sun_km3_s2, km_per_au, 0.0, 0.0, 0, 0, start};
  const orbit geo{mu_earth_km3_s2, 42164.17, 0.0001, 28.5 * rad_per_deg, 1.2, 0.4, start};
  // The radius is the Earth's 6378.137 km and 500 more. A revolution takes about 95 minutes, so
  // the 5 min cadence below still has some 19 samples in each.
  const orbit leo{mu_earth_km3_s2, 6878.137, 0.001, 51.6 * rad_per_deg, 0.3, 0.7, start};
  struct error_case {
    const char *note;
    const orbit *o;
    double span_s, cadence_s;
    bool velocity, derive;
    // Upper limits, not expected values: a better interpolation passes and a worse one fails.
    double position_km, velocity_km_s;  // bounds the measured errors must keep
  };
  // Hermite rows give the reader velocities, Lagrange rows only positions with the velocity
  // derived from them. The bounds climb steeply with the cadence: from 1 h to 6 h on the PSP orbit
  // the step grows 6 times and the position bound from 2e-4 to 150 km, 750000 times, between the
  // seventh and eighth power of 6.
  const error_case cases[] = {
      {"PSP perihelion, 1 min, Hermite", &psp, 1 * 86400.0, 60, true, false, 1e-7, 5e-9},
      {"PSP perihelion, 10 min, Hermite", &psp, 20 * 86400.0, 600, true, false, 1e-7, 5e-10},
      {"PSP perihelion, 1 h, Hermite", &psp, 20 * 86400.0, 3600, true, false, 2e-4, 2e-7},
      {"PSP perihelion, 6 h, Hermite", &psp, 20 * 86400.0, 6 * 3600, true, false, 150, 0.025},
      {"PSP perihelion, 1 day, Hermite", &psp, 20 * 86400.0, 86400, true, false, 2.5e5, 10},
      {"PSP perihelion, 10 min, Lagrange", &psp, 20 * 86400.0, 600, false, true, 1e-6, 1e-8},
      {"PSP perihelion, 1 h, Lagrange", &psp, 20 * 86400.0, 3600, false, true, 0.025, 2e-5},
      {"PSP perihelion, 1 day, Lagrange", &psp, 20 * 86400.0, 86400, false, true, 1.5e6, 50},
      {"1 au circle, 1 day, Hermite", &earthlike, 60 * 86400.0, 86400, true, false, 1e-7, 1e-11},
      {"1 au circle, 1 day, Lagrange", &earthlike, 60 * 86400.0, 86400, false, true, 1e-7, 1e-11},
      {"GEO (SDO), 10 min, Hermite", &geo, 2 * 86400.0, 600, true, false, 1e-7, 1e-10},
      {"GEO (SDO), 1 h, Hermite", &geo, 2 * 86400.0, 3600, true, false, 1e-4, 1e-7},
      {"LEO, 1 min, Hermite", &leo, 86400.0, 60, true, false, 1e-9, 2e-11},
      {"LEO, 1 min, Lagrange", &leo, 86400.0, 60, false, true, 1e-7, 1e-8},
      {"LEO, 5 min, Hermite", &leo, 86400.0, 300, true, false, 1e-4, 1e-6},
  };
  for (const error_case &c : cases) {
    SCOPED_TRACE(c.note);
    const errors e = measured(*c.o, start, c.span_s, c.cadence_s, c.velocity, c.derive);
    // Printed on success too, so the distance of the measured errors from their bounds can be read
    // from the log.
    std::printf("%-34s position %.3g km, velocity %.3g km/s\n", c.note, e.position_km,
                e.velocity_km_s);
    EXPECT_LE(e.position_km, c.position_km);
    EXPECT_LE(e.velocity_km_s, c.velocity_km_s);
  }
}

// ---- The span -------------------------------------------------------------

TEST(trajectory_test, instants_outside_the_span_or_between_segments_are_refused) {
  // Two segments, 01:00..02:00 (useable from 01:00 though data start at
  // 00:00) and 03:00..04:00, and one of a single sample at 05:00.
  std::string oem = oem_head +
                    oem_meta("SUN", "ICRF", "UTC", "2024-01-01T00:00:00", "2024-01-01T02:00:00",
                             "USEABLE_START_TIME = 2024-01-01T01:00:00\n");
  // One uniform motion runs through the three segments, y being 30 km/s times the seconds since
  // 00:00. The expected y of any instant follows from that: 01:30 is 5400 s, so 162000 km.
  for (int h = 0; h <= 2; ++h)
    oem += "2024-01-01T0" + std::to_string(h) + ":00:00 1.5e8 " + std::to_string(h * 108000) +
           " 0 0 30 0\n";
  oem += oem_meta("SUN", "ICRF", "UTC", "2024-01-01T03:00:00", "2024-01-01T04:00:00") +
         "2024-01-01T03:00:00 1.5e8 324000 0 0 30 0\n2024-01-01T04:00:00 1.5e8 432000 0 0 30 0\n" +
         oem_meta("SUN", "ICRF", "UTC", "2024-01-01T05:00:00", "2024-01-01T05:00:00") +
         "2024-01-01T05:00:00 1.5e8 540000 0 0 30 0\n";
  sundisk_trajectory *t = nullptr;
  char message[512];
  // Null options are accepted and stand for the defaults.
  ASSERT_EQ(sundisk_trajectory_read(oem.data(), oem.size(), "t", nullptr, &t, message,
                                    sizeof message),
            SUNDISK_OK)
      << message;
  double first = 0, last = 0;
  ASSERT_EQ(sundisk_trajectory_span(t, &first, &last), SUNDISK_OK);
  // The useable start, not the first data line at 00:00, opens the span.
  EXPECT_EQ(first, epoch_of("2024-01-01T01:00Z"));
  // The end comes from the last segment although that has one sample and no length.
  EXPECT_EQ(last, epoch_of("2024-01-01T05:00Z"));
  const std::string span = "2024-01-01T01:00:00.000Z to 2024-01-01T05:00:00.000Z";
  // Both ends of a segment belong to it: 02:00 answers, and a millisecond later is refused as
  // between segments. The segment of one sample answers at 05:00 only. The message tells a gap
  // inside the span, where it names the two neighbours, from an instant outside the whole of it.
  struct span_case {
    const char *at;
    int status;
    double y_km;  // the state's y on success
    std::string message;
  } cases[] = {
      {"2024-01-01T00:30Z", SUNDISK_OUTSIDE_TABLE, 0,
       "2024-01-01T00:30:00.000Z is outside the trajectory's span, " + span},
      {"2024-01-01T00:59:59.999Z", SUNDISK_OUTSIDE_TABLE, 0,
       "2024-01-01T00:59:59.999Z is outside the trajectory's span, " + span},
      {"2024-01-01T01:00Z", SUNDISK_OK, 108000, ""},
      {"2024-01-01T01:30Z", SUNDISK_OK, 162000, ""},
      {"2024-01-01T02:00Z", SUNDISK_OK, 216000, ""},
      {"2024-01-01T02:00:00.001Z", SUNDISK_OUTSIDE_TABLE, 0,
       "2024-01-01T02:00:00.001Z falls between segments: 2024-01-01T01:00:00.000Z to "
       "2024-01-01T02:00:00.000Z and 2024-01-01T03:00:00.000Z to 2024-01-01T04:00:00.000Z"},
      {"2024-01-01T03:00Z", SUNDISK_OK, 324000, ""},
      {"2024-01-01T04:00Z", SUNDISK_OK, 432000, ""},
      {"2024-01-01T04:30Z", SUNDISK_OUTSIDE_TABLE, 0,
       "2024-01-01T04:30:00.000Z falls between segments: 2024-01-01T03:00:00.000Z to "
       "2024-01-01T04:00:00.000Z and 2024-01-01T05:00:00.000Z to 2024-01-01T05:00:00.000Z"},
      {"2024-01-01T05:00Z", SUNDISK_OK, 540000, ""},
      {"2024-01-01T05:00:00.001Z", SUNDISK_OUTSIDE_TABLE, 0,
       "2024-01-01T05:00:00.001Z is outside the trajectory's span, " + span},
  };
  // Twice: in order (the cursor's steps) and backwards (its searches).
  for (int pass = 0; pass < 2; ++pass)
    for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
      // The second pass takes the same cases from last to first, so an answer that depended on
      // where the previous lookup stopped would differ between the passes.
      const span_case &c = cases[pass == 0 ? n : std::size(cases) - 1 - n];
      SCOPED_TRACE(c.at);
      double state[6];
      // The velocity flag is optional and may be null.
      const int status =
          sundisk_trajectory_state(t, epoch_of(c.at), state, nullptr, message, sizeof message);
      EXPECT_EQ(status, c.status);
      // The buffer is shared by the calls, so a success that follows a refusal has to clear the
      // old text to match "".
      EXPECT_EQ(message, c.message);
      // Refused cases expect y = 0: the state is zeroed on failure, not left as it was. The array
      // starts uninitialised, so this depends on the call.
      EXPECT_NEAR(state[1], c.y_km, 1e-6);
      sundisk_observer o;
      EXPECT_EQ(sundisk_trajectory_observer(t, epoch_of(c.at), &o, message, sizeof message),
                c.status);
      // A refused observer falls back to the Earth kind with a zero state, so the struct never
      // keeps half of an answer.
      EXPECT_EQ(o.kind, c.status == SUNDISK_OK ? SUNDISK_OBSERVER_STATE : SUNDISK_OBSERVER_EARTH);
      EXPECT_NEAR(o.state[1], c.y_km, 1e-6);
    }
  double state[6] = {1, 1, 1, 1, 1, 1};
  // NaN has a status of its own instead of counting as outside the span, since it compares neither
  // below nor above the limits.
  EXPECT_EQ(sundisk_trajectory_state(t, NAN, state, nullptr, message, sizeof message),
            SUNDISK_BAD_TIME);
  EXPECT_STREQ(message, "the instant is not finite");
  EXPECT_EQ(state[0], 0);
  sundisk_trajectory_close(t);
}

// ---- The C face's failures --------------------------------------------------

TEST(trajectory_test, the_c_face_sets_its_outputs_on_every_failure) {
  char message[256] = "x";
  // A non-null filler, so that the null found after the failed open was written by the call.
  sundisk_trajectory *t = reinterpret_cast<sundisk_trajectory *>(1);
  EXPECT_EQ(sundisk_trajectory_open(nullptr, nullptr, &t, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(t, nullptr);
  EXPECT_STREQ(message, "no path");
  EXPECT_EQ(sundisk_trajectory_open("/nonexistent/orbit.csv", nullptr, &t, message, sizeof message),
            SUNDISK_TABLE_UNREADABLE);
  // The last part is the operating system's own text for the missing file, so this line holds
  // where the system words it this way.
  EXPECT_STREQ(message, "cannot open trajectory file /nonexistent/orbit.csv: No such file or directory");
  // Without a place for the handle there is nothing to return, so this is refused before the path
  // matters.
  EXPECT_EQ(sundisk_trajectory_open("/x", nullptr, nullptr, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  // A message cut to fit, NUL-terminated.
  char small[8];
  EXPECT_EQ(sundisk_trajectory_open("/nonexistent/orbit.csv", nullptr, &t, small, sizeof small),
            SUNDISK_TABLE_UNREADABLE);
  // Seven characters and the NUL fill the 8 bytes. Cutting the message does not change the status,
  // which still tells why the open failed.
  EXPECT_STREQ(small, "cannot ");
  double a = 1, b = 1;
  EXPECT_EQ(sundisk_trajectory_span(nullptr, &a, &b), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  sundisk_trajectory_info info;
  // Set to something other than zero so the reset on failure can be seen; the outputs below are
  // primed the same way.
  info.frame = 5;
  EXPECT_EQ(sundisk_trajectory_describe(nullptr, &info), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(info.frame, 0);
  double state[6] = {1, 1, 1, 1, 1, 1};
  int v = 1;
  EXPECT_EQ(sundisk_trajectory_state(nullptr, 0, state, &v, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(state[0], 0);
  EXPECT_EQ(v, 0);
  sundisk_observer o;
  o.kind = 3;
  EXPECT_EQ(sundisk_trajectory_observer(nullptr, 0, &o, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(o.kind, 0);
  // Closing a null handle must do nothing, which lets callers close without a check after a failed
  // read.
  sundisk_trajectory_close(nullptr);
  // A barycentric trajectory's observer says so, and views as its state.
  const std::string oem = oem_head + oem_meta("SSB", "ICRF", "UTC", "2024-01-01T00:00:00",
                                              "2024-01-01T01:00:00") + oem_two_lines;
  ASSERT_EQ(sundisk_trajectory_read(oem.data(), oem.size(), nullptr, nullptr, &t, message,
                                    sizeof message),
            SUNDISK_OK);
  EXPECT_EQ(sundisk_trajectory_observer(t, epoch_of("2024-01-01T00:30Z"), &o, message,
                                        sizeof message),
            SUNDISK_OK);
  EXPECT_EQ(o.kind, SUNDISK_OBSERVER_STATE);
  // SSB is taken as the solar system's barycentre. The observer has to carry the flag along, since
  // its state alone does not tell whether it is measured from the Sun or from the barycentre.
  EXPECT_EQ(o.barycentric, 1);
  EXPECT_EQ(sundisk_trajectory_state(t, epoch_of("2024-01-01T00:30Z"), state, &v, message,
                                     sizeof message),
            SUNDISK_OK);
  EXPECT_EQ(v, 1);
  sundisk_trajectory_close(t);
}

// ---- Views: the trajectory against the states given one by one ----------

bool same_view(const sundisk_view &a, const sundisk_view &b) {
  // Walks the view as a run of doubles, which holds only while dist_au is its first member and it
  // contains nothing but doubles. A member of another type or in front of it would break the walk.
  const double *x = &a.dist_au, *y = &b.dist_au;
  for (std::size_t k = 0; k < sizeof(sundisk_view) / sizeof(double); ++k)
    if (!(x[k] == y[k] || (std::isnan(x[k]) && std::isnan(y[k])))) return false;
  return true;
}

TEST(trajectory_test, views_equal_the_states_given_one_by_one) {
  if (!have_default_table()) GTEST_SKIP() << "no default table";
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  ASSERT_NE(table, nullptr) << message;
  const double start = epoch_of("2019-11-01T00:00:00Z");
  // Solar Orbiter-like: perihelion 0.28 au, aphelion 0.91 au, inclined.
  const double rp = 0.28 * km_per_au, ra = 0.91 * km_per_au;
  // Eccentricity 0.63 / 1.19 = 0.53, with the pericentre five days in, the middle of the ten days
  // sampled.
  const orbit solo{mu_sun_km3_s2, (rp + ra) / 2, (ra - rp) / (ra + rp), 7 * rad_per_deg,
                   1.0, 2.0, start + 5 * 86400.0};
  struct view_case {
    const char *note;
    bool oem;  // else CSV in hae
    double cadence_s;
    bool velocity;
    // Also the source of the angle bound at the end of the loop, so one figure limits distance, L0
    // and B0 alike.
    double position_km;  // the interpolation's error bound at this cadence
  } cases[] = {{"CSV, hae, 1 h, with velocities", false, 3600, true, 1e-4},
               {"CSV, hae, 1 h, positions only", false, 3600, false, 1e-2},
               {"OEM, Sun, ICRF, 1 h", true, 3600, true, 1e-4}};
  sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  for (const view_case &c : cases) {
    SCOPED_TRACE(c.note);
    const std::string csv = c.oem ? sampled_oem(solo, start, 10 * 86400.0, c.cadence_s)
                                  : sampled_csv(solo, start, 10 * 86400.0, c.cadence_s, c.velocity);
    sundisk_trajectory *t = nullptr;
    ASSERT_EQ(sundisk_trajectory_read(csv.data(), csv.size(), nullptr, nullptr, &t, message,
                                      sizeof message),
              SUNDISK_OK)
        << message;
    double worst_l0 = 0, worst_b0 = 0, worst_dist_km = 0;
    // Steps of a quarter of the cadence: one instant in four is a sample and the others lie
    // between. At 1 h that is 900 s and 960 instants, the end of the span left out.
    for (double dt = 0; dt < 10 * 86400.0; dt += c.cadence_s / 4) {
      const double at = start + dt;
      // The hand-made observer starts from zeros because only some of its members are set below;
      // the other is filled by the call.
      sundisk_observer from_file, given{};
      ASSERT_EQ(sundisk_trajectory_observer(t, at, &from_file, message, sizeof message), SUNDISK_OK)
          << message;
      given.kind = SUNDISK_OBSERVER_STATE;
      // Must name the frame the text was written in. The same Keplerian numbers are labelled ICRF
      // in the OEM and hae in the CSV, so a wrong frame here would compare two different places.
      given.frame = c.oem ? SUNDISK_FRAME_ICRF : SUNDISK_FRAME_HAE;
      kepler(solo, at, given.state);
      // The state above holds a velocity in any case; this flag decides whether it counts, so that
      // both observers know equally much.
      given.has_velocity = c.velocity;
      sundisk_view a, b;
      ASSERT_EQ(sundisk_observe_from(table, at, &from_file, &iau, &a, message, sizeof message),
                SUNDISK_OK)
          << message;
      ASSERT_EQ(sundisk_observe_from(table, at, &given, &iau, &b, message, sizeof message),
                SUNDISK_OK)
          << message;
      // The remainder is exactly zero at samples, as both numbers are whole multiples of 900 s.
      if (std::fmod(dt, c.cadence_s) == 0) {
        // At a sample the trajectory gives the sample's own view, to the bit
        // (the sample is the Keplerian state printed to 17 digits).
        EXPECT_TRUE(same_view(a, b)) << iso(at);
      }
      // Folded to within half a turn, so 359.9999 against 0.0001 counts as 0.0002 degrees and not
      // as nearly 360.
      worst_l0 = std::max(worst_l0, std::abs(std::remainder(a.l0_deg - b.l0_deg, 360.0)));
      worst_b0 = std::max(worst_b0, std::abs(a.b0_deg - b.b0_deg));
      worst_dist_km = std::max(worst_dist_km, std::abs(a.dist_au - b.dist_au) * km_per_au);
      if (!c.velocity) {
        // Positions alone give no radial velocity: with default options the trajectory does not
        // derive one, and the field is NaN and not zero.
        EXPECT_TRUE(std::isnan(a.vr_m_s));
      }
    }
    // An error d km at r km turns the disk centre by at most d / r rad.
    const double bound_deg = c.position_km / rp * 57.29577951308232;
    EXPECT_LE(worst_l0, bound_deg);
    EXPECT_LE(worst_b0, bound_deg);
    EXPECT_LE(worst_dist_km, c.position_km);
    sundisk_trajectory_close(t);
  }
  sundisk_table_close(table);
}

// ---- The fixtures of tools/make_trajectory_fixtures.py --------------------

TEST(trajectory_test, fixture_files_give_their_orbits) {
  char message[512];
  const double start_utc = epoch_of("2019-01-01T00:00:00Z");
  // The same calendar date as start_utc, read on TDB, and so more than a minute earlier as an
  // instant. Each fixture starts on its own scale.
  double start_tdb = 0;
  ASSERT_EQ(sundisk_time_from_jd(2458484.5, 0, SUNDISK_TDB, &start_tdb), SUNDISK_OK);
  const double rp = 0.046 * km_per_au, ra = 0.73 * km_per_au;
  // The pericentre is one day after the file's first epoch, on the file's clock, not at an epoch
  // time.
  const orbit psp{mu_sun_km3_s2, (rp + ra) / 2, (ra - rp) / (ra + rp), 3.4 * rad_per_deg,
                  0.5, 1.0, 86400.0};
  const orbit circle{mu_sun_km3_s2, km_per_au, 0, 0, 0, 0, 0};
  struct fixture_case {
    const char *file;
    const orbit *o;
    int scale;             // the file's time scale: the orbit is timed on it
    double start;          // its first epoch
    double span_s;         // its span
    // The counts fit the cadences: hourly samples give 25 in the first day and 23 from hour 26 to
    // hour 48, 48 together; daily ones over 30 days give 31.
    size_t segments, samples;
    int frame;
    double position_km;    // the interpolation's error bound at its cadence
    // The upper end stops one second short of the second segment, which begins 7200 s after the
    // first one ends. With -1, -1 no step can fall inside, as dt starts at zero.
    double gap[2];         // seconds after start refused, or -1, -1 (the first
                           // segment ends 86400 TDB seconds in, microseconds
                           // before 86400 TAI seconds)
  } cases[] = {
      {"psp_like.oem", &psp, SUNDISK_TDB, start_tdb, 2 * 86400.0, 2, 48, SUNDISK_FRAME_ICRF, 2e-4,
       {86400.0, 86400.0 + 7199}},
      {"circle_1au.csv", &circle, SUNDISK_UTC, start_utc, 30 * 86400.0, 1, 31, SUNDISK_FRAME_HAE,
       1e-6, {-1, -1}},
  };
  for (const fixture_case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(SUNDISK_TRAJECTORY_DATA) + "/" + c.file;
    sundisk_trajectory *t = nullptr;
    ASSERT_EQ(sundisk_trajectory_open(path.c_str(), nullptr, &t, message, sizeof message),
              SUNDISK_OK)
        << message;
    sundisk_trajectory_info info;
    ASSERT_EQ(sundisk_trajectory_describe(t, &info), SUNDISK_OK);
    EXPECT_EQ(info.segments, c.segments);
    EXPECT_EQ(info.samples, c.samples);
    EXPECT_EQ(info.frame, c.frame);
    double first = 0, last = 0;
    ASSERT_EQ(sundisk_trajectory_span(t, &first, &last), SUNDISK_OK);
    EXPECT_EQ(first, c.start);
    EXPECT_NEAR(last - c.start, c.span_s, 0.002);  // TDB's rate against TAI
    double worst = 0;
    for (double dt = 0; dt <= c.span_s; dt += 900) {
      // Steps of epoch time, hence TAI seconds, even for the file timed on TDB. The two drift
      // apart by microseconds over the span, which the checks at its ends have to allow for.
      const double at = c.start + dt;
      double state[6], exact[6];
      const int status = sundisk_trajectory_state(t, at, state, nullptr, message, sizeof message);
      // Looked at before the status is required to be OK, because inside the gap a refusal is the
      // right answer.
      if (dt >= c.gap[0] && dt <= c.gap[1]) {
        EXPECT_EQ(status, SUNDISK_OUTSIDE_TABLE) << iso(at);
        continue;
      }
      // The last step can pass the end of the file by that drift, and the trajectory would rightly
      // refuse it.
      if (at > last) break;
      ASSERT_EQ(status, SUNDISK_OK) << message;
      // The orbit's own clock: seconds of the file's scale since its start.
      double jd1 = 0, jd2 = 0;
      ASSERT_EQ(sundisk_time_to_jd(at, c.scale, &jd1, &jd2), SUNDISK_OK);
      // The start date is taken from the large part first and the small part added after, so the
      // sum does not lose digits: a Julian date held in one double resolves only some 40
      // microseconds. Both parts are on the file's scale, as is the orbit's pericentre.
      kepler(*c.o, ((jd1 - 2458484.5) + jd2) * 86400.0, exact);
      worst = std::max(worst, std::hypot(state[0] - exact[0], state[1] - exact[1],
                                         state[2] - exact[2]));
    }
    // A wrong time scale would show here too: a shift of a minute at tens of km/s moves the
    // position by more than a thousand km.
    EXPECT_LE(worst, c.position_km);
    sundisk_trajectory_close(t);
  }
}

}  // namespace
