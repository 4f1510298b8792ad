// An open ephemeris table: its file, its header values, one cached data
// record and the interpolation workspace, and the evaluation of its series
// at a date.  The pure core of the reader: nothing here prints; every
// failure comes back as a sundisk_status with the message the historical
// functions print (without its final newline).  Only the library's parts
// and their tests include this.
#ifndef SUNDISK_EPHEMERIS_TABLE_H
#define SUNDISK_EPHEMERIS_TABLE_H

#include <array>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ephemeris/chebyshev.h"
#include "ephemeris/source.h"

namespace sundisk::ephemeris {

// The series every data record holds, in the order of the header's
// triples.  Body positions are relative to the solar-system barycentre but
// the Moon's, which is relative to the Earth.
enum class series : int {
  mercury,
  venus,
  earth_moon_barycentre,
  mars,
  jupiter,
  saturn,
  uranus,
  neptune,
  pluto,
  geocentric_moon,
  sun,
  nutations,   // longitude and obliquity: two components
  librations,  // three angles
};
inline constexpr int series_count = 13;

constexpr int index(series s) { return static_cast<int>(s); }
// Components the reader evaluates; the table does not store them.
constexpr int components(series s) { return s == series::nutations ? 2 : 3; }
// Only the angles may be absent from a table.
constexpr bool optional_series(series s) {
  return s == series::nutations || s == series::librations;
}

// A set of series to evaluate together.
class series_set {
 public:
  constexpr series_set() = default;
  constexpr series_set(std::initializer_list<series> list) {
    for (series s : list) add(s);
  }
  constexpr series_set &add(series s) {
    bits_ |= 1u << index(s);
    return *this;
  }
  constexpr series_set &add(series_set other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr bool has(series s) const { return (bits_ >> index(s)) & 1u; }
  // Calls f for each series of the set, in the order of the series.
  template <class F>
  constexpr void for_each(F f) const {
    for (unsigned rest = bits_; rest != 0; rest &= rest - 1)
      f(static_cast<series>(std::countr_zero(rest)));
  }

 private:
  unsigned bits_ = 0;
};

// One row per series, indexed by index(series); nutations fill four.
using series_states = std::array<state_vector, series_count>;

// Where one series lies in every data record (the header's triple).
struct series_block {
  int first;          // its first coefficient, counted from 1
  int coefficients;   // per component; 0: the table has no such series
  int sub_intervals;  // of the record's span, each with its coefficients
  bool operator==(const series_block &) const = default;
};

inline constexpr int header_bytes = 2856;  // the part of record 0 that is read
inline constexpr int constants = 400;      // values of record 1 always taken

// The header values the reader uses.
struct table_header {
  int series_number = 0;  // the DE number of title line 1
  int recsize = 0;        // bytes per record
  int coeffs = 0;         // doubles per data record
  bool reorder = false;   // the table's byte order is the reverse of the host's
  double tstart = 0;      // Julian date of the first data record's start
  double tstop = 0;       // and of the last one's end
  double tstep = 0;       // days per data record
  double au = 0;          // km
  double earth_moon_mass_ratio = 0;
  std::array<series_block, series_count> ipt{};
  std::array<double, constants> val{};  // the constants record

  const series_block &block(series s) const { return ipt[index(s)]; }
};

// Doubles per data record and bytes per record of the series the reader
// knows; {0, 0} for any other series number.
struct record_layout {
  int coeffs;
  int recsize;
};
record_layout layout_of_series(int series);

// An open file descriptor, closed with its owner.
class file {
 public:
  file() = default;
  explicit file(int fd) : fd_(fd) {}
  file(file &&other) noexcept : fd_(other.release()) {}
  file &operator=(file &&other) noexcept;
  file(const file &) = delete;
  file &operator=(const file &) = delete;
  ~file();

  explicit operator bool() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // Up to `size` bytes from byte `offset` on; how many were read (fewer
  // at the end of the file or on an error).
  std::size_t read_at(void *into, std::size_t size, long long offset) const;

 private:
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int fd_ = -1;
};

// A JPL export table file.
class table final : public source {
 public:
  // Opens and checks the table file at `path` (null: a path that cannot
  // be opened).  A sundisk_status; `out` holds the table on success only.
  static int open(const char *path, std::optional<table> &out, std::string &message);

  table(table &&) noexcept = default;
  table &operator=(table &&) noexcept = default;

  const std::string &path() const override { return path_; }
  const table_header &header() const { return h_; }
  double first_jd() const override { return h_.tstart; }
  double last_jd() const override { return h_.tstop; }
  int series_number() const override { return h_.series_number; }
  // Whether the table holds the series (only the angles may be missing).
  bool holds(series s) const { return h_.block(s).coefficients > 0; }

  // Evaluates the series of `wanted` that the table holds at the date
  // jed0 + jed1 (any split): rows of `out` for them; km: kilometres and
  // seconds, else au and days (the angles are never scaled).  Rows not
  // evaluated keep what they held.  A sundisk_status with the message
  // when the date is outside the table or its record cannot be read or
  // is misplaced; `out` is then untouched.
  int evaluate(double jed0, double jed1, series_set wanted, bool km, series_states &out,
               std::string &message);

  // As source::state and source::solar_states_at (ephemeris/bodies.cpp).
  int state(int target, int centre, bool km, double jd, double out[6],
            std::string &message) override;
  int solar_states_at(double jd, solar_states &out, std::string &message) override;
  int solar_states_at(double jd0, double jd1, solar_states &out, std::string &message) override;
  // The same file through a duplicated descriptor, the header as read at
  // the opening, an empty cache.
  int duplicate(std::unique_ptr<source> &out, std::string &message) const override;

  // Record number held in the cache (0: none) and data records read.
  int held_record() const { return held_; }
  long record_reads() const { return record_reads_; }

 private:
  table() = default;
  // Brings record r into the cache; a sundisk_status.
  int load(int r, std::string &message);

  file file_;
  std::string path_;
  table_header h_;
  std::vector<double> record_;  // the cached data record, host byte order
  int held_ = 0;                // its record number; 0: none
  long record_reads_ = 0;
  chebyshev_workspace workspace_;
};

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_TABLE_H
