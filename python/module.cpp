// The compiled half of the Python module: the reentrant C functions of the
// library looped over numpy arrays.  It converts and reports; the library
// computes.  Loops run without the GIL, under the lock of their table.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sundisk/sundisk.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Room for a message naming a table's path (PATH_MAX) and its numbers.
constexpr std::size_t message_bytes = 4096 + 256;

// A 64-bit integer, so that the day and tick arithmetic below stays exact: with nanosecond ticks
// the product with den is 8.64e13, beyond 32 bits. Inserted leap seconds are not counted, as in
// the datetime64 and POSIX scales it serves.
constexpr std::int64_t seconds_per_day = 86400;
// datetime64[ns] reaches 2262-04-11 and 1677-09-21, whole days inside.
constexpr std::int64_t max_ns_day = 106'750, min_ns_day = -106'751;

// The Python exception each C++ one becomes (module initialisation binds
// them).
struct ephemeris_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown when a table or an EOP file cannot be opened, or a table not duplicated; the translator
// at module initialisation turns it into OSError. Failures of a computation on an open file go
// through failure::raise() instead and become EphemerisError or ValueError.
struct table_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A library call's failure, kept while the GIL is released and raised as
// the exception its status calls for once it is held again.
struct failure {
  // Starts as success, so a loop that ends without setting it, or that has no instants at all,
  // makes raise() a no-op.
  int status = SUNDISK_OK;
  std::string message;

  // Callers run this after the GIL is back and before they return their array, so a partly filled
  // result is dropped by the throw. A status not listed here becomes ValueError; a new library
  // status that is not the caller's doing needs a case of its own.
  void raise() const {
    switch (status) {
      case SUNDISK_OK:
        return;
      case SUNDISK_TABLE_UNREADABLE:
      case SUNDISK_OUTSIDE_TABLE:
      case SUNDISK_TABLE_DAMAGED:
      case SUNDISK_NOT_IN_TABLE:
      case SUNDISK_INTERNAL:
      case SUNDISK_NO_MEMORY:
        throw ephemeris_error(message);
      default:
        // What the caller gave: a site, an option, a body, an instant.
        throw py::value_error(message);
    }
  }
};

// C++ division truncates towards zero, which would put an instant before 1970 in the wrong day.
// For a = -1 and b = 86400, q is 0 with remainder -1 and the signs differ, so the result is -1:
// the last second of the day before. b must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A text bound for the library, which reads C strings: a NUL inside would
// end it early and the rest would be silently dropped (an instant 18 h
// off, another file opened), so it is refused, the text shown with its
// control bytes escaped.
void refuse_nul(const std::string &text, const char *what) {
  // Counted in bytes of the raw text, before escaping, so the offset in the message need not match
  // a position in the text it shows, and may lie past the part shown.
  const std::size_t at = text.find('\0');
  if (at == std::string::npos) return;
  constexpr std::size_t shown_bytes = 120;
  // The cut falls at 120 bytes or a little before. If text[120] is a continuation byte (10xxxxxx),
  // end steps back until it stands on the byte that starts the character, which is then left out
  // whole.
  std::size_t end = std::min(text.size(), shown_bytes);
  // Never cut a UTF-8 sequence: the message must stay valid text.
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  std::string shown;
  for (std::size_t k = 0; k < end; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    // Bytes from 0x80 up pass unchanged, since they belong to UTF-8 sequences. A NUL is written as
    // \x00, four characters and a terminator, which the 8 bytes of the buffer hold.
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (end < text.size()) shown += "...";
  throw py::value_error(std::string(what) + " '" + shown + "' holds a NUL byte at offset " +
                        std::to_string(at));
}

// ---- Tables -----------------------------------------------------------------

// A handle and the lock that keeps it to one thread at a time.
class table {
 public:
  // The handle stays in a local until the open has succeeded. A constructor that throws never runs
  // the destructor, so handle_ is set at the point from which the destructor is responsible for
  // it.
  explicit table(const std::string &path) : path_(path) {
    refuse_nul(path, "table path");
    char message[message_bytes];
    sundisk_table *h = nullptr;
    int status = SUNDISK_INTERNAL;
    {
      // Opening may wait on the disk, so other Python threads run meanwhile. The block ends before
      // the throw below, which then happens with the GIL held again.
      py::gil_scoped_release nogil;
      status = sundisk_table_open_status(path.c_str(), &h, message, sizeof message);
    }
    if (status != SUNDISK_OK) throw table_error(message);
    handle_ = h;
    // The span and the series number are copied once here, so that span() and series() need no
    // lock, do not wait for a computation under way, and still answer after close().
    sundisk_table_span(h, &first_jd_, &last_jd_, &series_);
  }
  table(const table &) = delete;
  table &operator=(const table &) = delete;
  ~table() { sundisk_table_close(handle_); }

  // A second handle on the same open file, for another thread: a path
  // since changed or removed is never read again.
  std::unique_ptr<table> duplicate() {
    // The copy is made inside run(), hence under this table's lock and never beside a computation
    // on the same handle; a closed table is refused there with ValueError. The message buffer dies
    // with the lambda, so its text is kept in failed.
    sundisk_table *h = nullptr;
    failure failed;
    run([&](sundisk_table *mine) {
      char message[message_bytes];
      failed.status = sundisk_table_duplicate(mine, &h, message, sizeof message);
      if (failed.status != SUNDISK_OK) failed.message = message;
    });
    if (failed.status != SUNDISK_OK) throw table_error(failed.message);
    // The private constructor adopts the new handle with the span and series already known, so
    // nothing is opened by path. It is called with new because std::make_unique cannot reach a
    // private constructor.
    return std::unique_ptr<table>(new table(path_, h, first_jd_, last_jd_, series_));
  }

  // Taking the lock makes this wait for a run() under way. The null handle left behind is what
  // makes a later run() raise ValueError instead of using a freed table.
  void close() {
    py::gil_scoped_release nogil;
    const std::lock_guard<std::mutex> lock(mutex_);
    sundisk_table_close(handle_);
    handle_ = nullptr;
    closed_ = true;
  }

  // Reads the atomic flag without the mutex, so asking costs no wait while a long computation
  // holds the table.
  bool closed() const { return closed_; }
  const std::string &path() const { return path_; }
  std::pair<double, double> span() const { return {first_jd_, last_jd_}; }
  int series() const { return series_; }

  // Runs f(handle) under the lock, without the GIL.
  template <class F>
  void run(F &&f) {
    // The GIL goes before the mutex is waited for; otherwise one thread queueing for a busy table
    // would stop the whole interpreter. Destruction runs in reverse, so the mutex is free before
    // the GIL is asked for again, and no thread waits for the GIL while holding a table. f must
    // not touch Python objects, nor call run() or close() on the same table, since the mutex is
    // not recursive.
    py::gil_scoped_release nogil;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Throwing here without the GIL is allowed, because py::value_error is a plain C++ exception
    // that builds no Python object. Unwinding takes the GIL back before pybind11 translates it.
    if (handle_ == nullptr) throw py::value_error("the table " + path_ + " is closed");
    f(handle_);
  }

 private:
  // Takes ownership of h, which the destructor closes. The mutex is a fresh one, so the copy and
  // its source can compute at the same time in two threads.
  table(const std::string &path, sundisk_table *h, double first, double last, int series)
      : handle_(h), path_(path), first_jd_(first), last_jd_(last), series_(series) {}

  std::mutex mutex_;
  sundisk_table *handle_ = nullptr;
  // Atomic because closed() reads it without the mutex that close() holds while writing it.
  std::atomic<bool> closed_{false};
  std::string path_;
  double first_jd_ = 0, last_jd_ = 0;
  int series_ = 0;
};

using doubles = py::array_t<double, py::array::forcecast>;

// ---- Earth orientation --------------------------------------------------------

// An open IERS file.  Read-only once open, so any number of calls share it;
// close() waits for those under way.
class eop_file {
 public:
  // Follows the table's constructor: path checked for NUL, file opened without the GIL, and the
  // pointer stored only on success, so that a failed open leaves the object without anything to
  // release.
  explicit eop_file(const std::string &path) : path_(path) {
    refuse_nul(path, "EOP path");
    char message[message_bytes];
    sundisk_eop *e = nullptr;
    int status = SUNDISK_INTERNAL;
    {
      py::gil_scoped_release nogil;
      status = sundisk_eop_open(path.c_str(), &e, message, sizeof message);
    }
    if (status != SUNDISK_OK) throw table_error(message);
    eop_ = e;
  }
  eop_file(const eop_file &) = delete;
  eop_file &operator=(const eop_file &) = delete;
  ~eop_file() { sundisk_eop_close(eop_); }

  void close() {
    py::gil_scoped_release nogil;
    // An exclusive lock, granted once the shared locks given out by hold() are gone. It is
    // declared after the GIL release, so it is dropped before the GIL is taken back.
    const std::unique_lock<std::shared_mutex> lock(mutex_);
    sundisk_eop_close(eop_);
    eop_ = nullptr;
  }
  bool closed() const { return eop_ == nullptr; }
  const std::string &path() const { return path_; }

  // The file for the length of a computation: closing waits for it.
  std::shared_lock<std::shared_mutex> hold(const sundisk_eop *&e) const {
    // The pointer put in e is good for as long as the returned lock lives; a caller that drops the
    // lock early could see the file freed by close(). The lock is shared, so several computations
    // may hold the same file at once.
    std::shared_lock<std::shared_mutex> lock(mutex_);
    if (eop_ == nullptr) throw py::value_error("the EOP file " + path_ + " is closed");
    e = eop_;
    return lock;
  }

 private:
  mutable std::shared_mutex mutex_;
  sundisk_eop *eop_ = nullptr;
  std::string path_;
};

// Fills an (n, 6) array, instant i in the six doubles from o + 6 * i. The output is allocated and
// its pointer taken before run(), because creating a numpy array needs the GIL while writing its
// memory does not. The first instant that fails ends the loop, and raise() then discards the rows
// already written.
py::array_t<double> state(table &tab, int target, int centre, bool km, const doubles &jd) {
  const auto in = jd.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out({n, py::ssize_t{6}});
  double *o = out.mutable_data();
  failure failed;
  tab.run([&](sundisk_table *h) {
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      const int status = sundisk_table_state(h, target, centre, km ? 1 : 0, in(i), o + 6 * i,
                                             message, sizeof message);
      if (status != SUNDISK_OK) {
        failed = {status, message};
        return;
      }
    }
  });
  failed.raise();
  return out;
}

// ---- Observations -------------------------------------------------------------

// The library's table of a view's members: the output rows follow it, by
// offset, so that a member added to the view reaches Python unasked.
struct field_list {
  const sundisk_field *first = nullptr;
  py::ssize_t size = 0;
};

// The list belongs to the library and is borrowed, not copied. Both field_table() and the
// functions that fill arrays go through here, so the names Python sees and the rows it receives
// follow one order.
field_list view_fields() {
  field_list f;
  f.size = static_cast<py::ssize_t>(sundisk_view_fields(&f.first));
  return f;
}

double member(const sundisk_view &v, const sundisk_field &f) {
  double x;
  // Copies sizeof(double) bytes from the member's byte offset, which avoids reading the struct
  // through a pointer of another type. A listed member must therefore be a double, since nothing
  // here checks its type.
  std::memcpy(&x, reinterpret_cast<const unsigned char *>(&v) + f.offset, sizeof x);
  return x;
}

py::list field_table() {
  const field_list f = view_fields();
  py::list out;
  for (py::ssize_t k = 0; k < f.size; ++k)
    out.append(py::make_tuple(f.first[k].name, f.first[k].unit, f.first[k].meaning));
  return out;
}

// The options of a computation, with the EOP file held open through it.
struct held_options {
  sundisk_options options{};
  std::shared_lock<std::shared_mutex> lock;

  // Without an EOP file options.eop stays null from the zeroed struct and the lock stays empty.
  // With one, hold() fills the pointer and the lock is kept beside it, so the object must outlive
  // the library calls that use the options. A closed file raises ValueError here, before the table
  // is locked.
  held_options(int model, double rsun_km, const eop_file *eop) {
    options.model = model;
    options.rsun_km = rsun_km;
    if (eop) lock = eop->hold(options.eop);
  }
};

// Both views of every instant, as an array (viewpoint, quantity, instant):
// each quantity of each viewpoint a contiguous row.
py::array_t<double> observe(table &tab, const doubles &t, const doubles &lon, const doubles &lat,
                            const doubles &alt, int model, double rsun_km, const eop_file *eop) {
  const auto tt = t.unchecked<1>();
  const auto lo = lon.unchecked<1>(), la = lat.unchecked<1>(), al = alt.unchecked<1>();
  const py::ssize_t n = tt.shape(0);
  // A site of length 1 serves every instant.
  const auto fits = [n](py::ssize_t k) { return k == n || k == 1; };
  if (!fits(lo.shape(0)) || !fits(la.shape(0)) || !fits(al.shape(0)))
    throw py::value_error("times and sites differ in length");
  // A step of 0 makes the index i * 0 read element 0 for each instant, so one site serves a whole
  // series without being copied n times. The three coordinates are handled apart: a single
  // longitude may go with n altitudes.
  const py::ssize_t step_lo = lo.shape(0) == 1 ? 0 : 1, step_la = la.shape(0) == 1 ? 0 : 1,
                    step_al = al.shape(0) == 1 ? 0 : 1;
  const field_list fields = view_fields();
  py::array_t<double> out({py::ssize_t{2}, fields.size, n});
  double *o = out.mutable_data();
  // Declared outside the lambda so that the EOP file stays locked until the computation has ended,
  // its error has been raised or its array returned.
  const held_options held(model, rsun_km, eop);
  failure failed;
  tab.run([&](sundisk_table *h) {
    char message[message_bytes];
    // A block of views stays in the cache and goes out row by row: one
    // instant written straight to 28 rows touches 28 lines of memory.
    constexpr py::ssize_t block = 64;
    sundisk_view views[2][block];
    for (py::ssize_t i0 = 0; i0 < n; i0 += block) {
      // The last block may be short: 150 instants go as 64, 64 and 22. With no instants the loop
      // does not run and the result has shape (2, fields, 0), though run() has still refused a
      // closed table.
      const py::ssize_t m = std::min(block, n - i0);
      for (py::ssize_t j = 0; j < m; ++j) {
        const py::ssize_t i = i0 + j;
        const sundisk_site site{lo(i * step_lo), la(i * step_la), al(i * step_al)};
        const int status = sundisk_observe_with(h, tt(i), &site, &held.options, &views[0][j],
                                                &views[1][j], message, sizeof message);
        if (status != SUNDISK_OK) {
          // The message is copied into a std::string here because its buffer ends with the lambda.
          // Views computed earlier in this block are not written out, which does no harm as
          // raise() throws the whole array away.
          failed = {status, message};
          return;
        }
      }
      for (py::ssize_t w = 0; w < 2; ++w)
        for (py::ssize_t k = 0; k < fields.size; ++k) {
          // Rows are numbered by viewpoint first, then by quantity. With 10 fields, quantity 3 of
          // the second viewpoint is row 1 * 10 + 3 = 13, so its block starts at o + 13 * n + i0.
          double *row = o + (w * fields.size + k) * n + i0;
          for (py::ssize_t j = 0; j < m; ++j) row[j] = member(views[w][j], fields.first[k]);
        }
    }
  });
  failed.raise();
  return out;
}

using rows = py::array_t<double, py::array::c_style | py::array::forcecast>;

// One observer's view at every instant, as an array (quantity, instant).
// values (n, 6) holds each instant's site (lon, lat, alt, then unused) or
// state; the body and the frame are the same for all.
py::array_t<double> observe_from(table &tab, const doubles &t, int kind, int body, int frame,
                                 bool has_velocity, const rows &values, int model, double rsun_km,
                                 const eop_file *eop) {
  const auto tt = t.unchecked<1>();
  const auto vals = values.unchecked<2>();
  const py::ssize_t n = tt.shape(0);
  // Checked before the loop because the unchecked accessors do no bounds checks. Unlike the sites
  // of observe(), a single row is not spread over several instants.
  if (vals.shape(0) != n || vals.shape(1) != 6)
    throw py::value_error("the observer's values are not one row of 6 per instant");
  const field_list fields = view_fields();
  py::array_t<double> out({fields.size, n});
  double *o = out.mutable_data();
  const held_options held(model, rsun_km, eop);
  failure failed;
  tab.run([&](sundisk_table *h) {
    const sundisk_options &options = held.options;
    // Kind, body, frame and the velocity flag hold for the whole series, so they are set once; the
    // loop replaces just the site and the state. The zeroed start leaves the remaining members,
    // such as the barycentric mark, at 0.
    sundisk_observer who{};
    who.kind = kind;
    who.body = body;
    who.frame = frame;
    who.has_velocity = has_velocity ? 1 : 0;
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      // Both forms are filled from the same row whatever the kind: the first three numbers serve
      // as site and as position. The kind set above tells the library which of them is meant.
      who.site = {vals(i, 0), vals(i, 1), vals(i, 2)};
      for (py::ssize_t k = 0; k < 6; ++k) who.state[k] = vals(i, k);
      sundisk_view view;
      const int status =
          sundisk_observe_from(h, tt(i), &who, &options, &view, message, sizeof message);
      if (status != SUNDISK_OK) {
        failed = {status, message};
        return;
      }
      // Quantity k is a row of n doubles, so instant i is scattered to o[i], o[n + i], o[2 * n +
      // i] and so on. The order of the rows is that of view_fields().
      for (py::ssize_t k = 0; k < fields.size; ++k) o[k * n + i] = member(view, fields.first[k]);
    }
  });
  failed.raise();
  return out;
}

// ---- Points on the disk -------------------------------------------------------

// Viewers travel to Python as the bytes of their structs, one row each:
// made once per instant and observer, read by every point of it.
using viewer_rows = py::array_t<std::uint8_t, py::array::c_style>;

// Prepares the viewers that points() later looks up by index. It takes the observer in the same
// arguments as observe_from(), but keeps the library's struct itself rather than its numbers, so
// an instant's work is done once for however many points refer to it.
viewer_rows points_viewers(table &tab, const doubles &t, int kind, int body, int frame,
                           bool has_velocity, const rows &values, int model, double rsun_km,
                           const eop_file *eop) {
  const auto tt = t.unchecked<1>();
  const auto vals = values.unchecked<2>();
  const py::ssize_t n = tt.shape(0);
  if (vals.shape(0) != n || vals.shape(1) != 6)
    throw py::value_error("the observer's values are not one row of 6 per instant");
  // A row is exactly one struct wide, so o + i below is the start of row i. The bytes are the
  // struct's memory as this build lays it out, and mean something only to code with the same
  // layout.
  viewer_rows out({n, static_cast<py::ssize_t>(sizeof(sundisk_points_viewer))});
  auto *o = reinterpret_cast<sundisk_points_viewer *>(out.mutable_data());
  const held_options held(model, rsun_km, eop);
  failure failed;
  tab.run([&](sundisk_table *h) {
    const sundisk_options &options = held.options;
    sundisk_observer who{};
    who.kind = kind;
    who.body = body;
    who.frame = frame;
    who.has_velocity = has_velocity ? 1 : 0;
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      who.site = {vals(i, 0), vals(i, 1), vals(i, 2)};
      for (py::ssize_t k = 0; k < 6; ++k) who.state[k] = vals(i, k);
      const int status =
          sundisk_points_viewer_at(h, tt(i), &who, &options, o + i, message, sizeof message);
      if (status != SUNDISK_OK) {
        failed = {status, message};
        return;
      }
    }
  });
  failed.raise();
  return out;
}

// The row width is what tells viewers from other bytes, and c_style makes consecutive rows
// consecutive structs. The pointer returned borrows the array's memory, so the array must stay
// alive while it is used.
const sundisk_points_viewer *viewers_of(const viewer_rows &v) {
  if (v.ndim() != 2 || v.shape(1) != static_cast<py::ssize_t>(sizeof(sundisk_points_viewer)))
    throw py::value_error("not rows of viewers");
  return reinterpret_cast<const sundisk_points_viewer *>(v.data());
}

// What the tests and the drawing read of a viewer: (t, observer lon, lat,
// distance km, Carrington less Stonyhurst longitude, P, B0, L0, radius).
py::array_t<double> viewer_numbers(const viewer_rows &v) {
  const sundisk_points_viewer *w = viewers_of(v);
  const py::ssize_t n = v.shape(0);
  py::array_t<double> out({n, py::ssize_t{9}});
  double *o = out.mutable_data();
  for (py::ssize_t i = 0; i < n; ++i) {
    // The order is a contract with Python, which receives nine unnamed columns: it must agree with
    // the docstring of viewer_numbers below. A new number belongs at the end, with the 9s here
    // changed to suit.
    const double row[9] = {w[i].t,
                           w[i].observer_hgs[0],
                           w[i].observer_hgs[1],
                           w[i].observer_hgs[2],
                           w[i].hgc_minus_hgs_deg,
                           w[i].view.p_deg,
                           w[i].view.b0_deg,
                           w[i].view.l0_deg,
                           w[i].view.radius_arcsec};
    std::memcpy(o + 9 * i, row, sizeof row);
  }
  return out;
}

// Names the rows that points() returns. That function walks the struct's doubles in memory order,
// so the labels fit as long as the library lists the members in that same order.
py::list point_field_table() {
  const sundisk_field *f = nullptr;
  const std::size_t n = sundisk_point_fields(&f);
  py::list out;
  for (std::size_t k = 0; k < n; ++k)
    out.append(py::make_tuple(f[k].name, f[k].unit, f[k].meaning));
  return out;
}

// The points, each with the index of its viewer (runs of one index go to
// the library in one call): an array (field, point).  `to`, when given,
// carries them to the viewers `to[index_to]` by the differential rotation.
py::array_t<double> points(const viewer_rows &from, const py::array_t<std::int64_t> &index,
                           const viewer_rows *to, const py::array_t<std::int64_t> *index_to,
                           int rate, int frame, const doubles &a, const doubles &b,
                           const doubles &c, bool has_c, int flags) {
  const sundisk_points_viewer *v = viewers_of(from);
  // A null w is what selects plain conversion further down; with a target set, each point has a
  // second index, jt, into it. index_to must be given whenever to is.
  const sundisk_points_viewer *w = to ? viewers_of(*to) : nullptr;
  // All three coordinates must be 1-D arrays even when has_c is false; in that case the length of
  // c is not compared, so an empty array will do.
  const auto ia = a.unchecked<1>(), ib = b.unchecked<1>(), ic = c.unchecked<1>();
  const auto idx = index.unchecked<1>();
  const std::int64_t *jt = index_to ? index_to->data() : nullptr;
  const py::ssize_t n = ia.shape(0);
  if (ib.shape(0) != n || idx.shape(0) != n || (has_c && ic.shape(0) != n) ||
      (index_to && index_to->shape(0) != n))
    throw py::value_error("the points' arrays differ in length");
  // The indices are checked up front, since the loop below turns them straight into pointers. A
  // negative index is refused, not counted from the end as Python would.
  for (py::ssize_t i = 0; i < n; ++i)
    if (idx(i) < 0 || idx(i) >= from.shape(0) || (jt && (jt[i] < 0 || jt[i] >= to->shape(0))))
      throw py::value_error("a point's viewer index is out of range");
  // The number of rows comes from the struct's size, which holds as long as sundisk_point consists
  // of doubles and nothing else.
  const std::size_t fields = sizeof(sundisk_point) / sizeof(double);
  py::array_t<double> out({static_cast<py::ssize_t>(fields), n});
  double *o = out.mutable_data();
  failure failed;
  {
    py::gil_scoped_release nogil;
    // Through a small buffer that stays in the cache, into the rows of out.
    constexpr py::ssize_t chunk = 2048;
    std::vector<sundisk_point> work(chunk);
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n;) {
      // Extends the run while viewer and target stay the same, up to 2048 points. Indices 0, 0, 0,
      // 1, 1 give the runs [0, 3) and [3, 5); 5000 points of one viewer go as 2048, 2048 and 904.
      // Indices that alternate give runs of one point, correct but slower.
      py::ssize_t j = i + 1;
      while (j < n && j - i < chunk && idx(j) == idx(i) && (!jt || jt[j] == jt[i])) ++j;
      const std::size_t count = static_cast<std::size_t>(j - i);
      // A null pointer tells the library that there is no third coordinate, so the contents of c
      // are not looked at when has_c is false.
      const double *third = has_c ? ic.data(i) : nullptr;
      const int status =
          w ? sundisk_points_rotate(v + idx(i), w + jt[i], rate, frame, count, ia.data(i),
                                    ib.data(i), third, flags, work.data(), message, sizeof message)
            : sundisk_points_convert(v + idx(i), frame, count, ia.data(i), ib.data(i), third, flags,
                                     work.data(), message, sizeof message);
      // The first failure is kept and the loop goes on, so a later one cannot replace its message.
      // The rows written after it are never seen, because raise() throws before out is returned.
      if (status != SUNDISK_OK && failed.status == SUNDISK_OK) {
        // The library numbers points within its call; Python's are global.
        std::string text = message;
        // A search from the end limited to position 0 is a test for the prefix, and the number
        // starts after its 6 characters. In the run that starts at i = 2048, "point 5 ..." becomes
        // "point 2053 ...". A message without that prefix is passed on as it is.
        if (text.rfind("point ", 0) == 0) {
          const std::size_t space = text.find(' ', 6);
          const std::size_t local = std::stoul(text.substr(6, space - 6));
          text =
              "point " + std::to_string(static_cast<std::size_t>(i) + local) + text.substr(space);
        }
        failed = {status, text};
      }
      for (std::size_t k = 0; k < fields; ++k) {
        double *row = o + static_cast<py::ssize_t>(k) * n + i;
        // Reads the struct as a row of doubles that begins at hpc_x_arcsec, so that member must
        // stay the first. The inner loop runs over points, which writes a contiguous stretch of
        // one output row at a time.
        for (std::size_t m = 0; m < count; ++m) row[m] = (&work[m].hpc_x_arcsec)[k];
      }
      i = j;
    }
  }
  failed.raise();
  return out;
}

// Shared by the lookups of point frames and rotation rates, which have the same signature. An
// unknown name gives None and leaves the wording of the error to the caller.
py::object name_number(int (*from_name)(const char *, int *), const std::string &name) {
  int value = 0;
  // The NUL test comes first, since from_name would stop at it and take "hpc" followed by a NUL
  // and more text for "hpc". Here such a name is merely unknown, where frame_from_name() and
  // model_from_name() raise ValueError.
  if (name.find('\0') != std::string::npos || from_name(name.c_str(), &value) != SUNDISK_OK)
    return py::none();
  return py::int_(value);
}

// Pairs latitudes and durations element by element, with no spreading of a single value. The GIL
// is held throughout, which is why this loop can throw directly instead of carrying a failure out
// of it.
py::array_t<double> differential_rotation(int rate, const doubles &lat, const doubles &duration) {
  const auto la = lat.unchecked<1>(), du = duration.unchecked<1>();
  const py::ssize_t n = la.shape(0);
  if (du.shape(0) != n) throw py::value_error("latitudes and durations differ in length");
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  for (py::ssize_t i = 0; i < n; ++i)
    if (sundisk_differential_rotation(rate, la(i), du(i), o + i) != SUNDISK_OK)
      throw py::value_error("unknown rotation rate " + std::to_string(rate));
  return out;
}

// ---- Headers --------------------------------------------------------------------

py::dict observer_dict(const sundisk_observer &o) {
  py::dict d;
  d["kind"] = o.kind;
  d["frame"] = o.frame;
  d["state"] =
      py::make_tuple(o.state[0], o.state[1], o.state[2], o.state[3], o.state[4], o.state[5]);
  d["has_velocity"] = o.has_velocity != 0;
  return d;
}

// What sundisk_header_read finds in the bytes of a header; ValueError with
// its message when they are no header or name no instant.
py::dict read_header(const py::bytes &bytes, int choice) {
  // Copies the bytes, so the library can read them without the GIL whatever happens to the Python
  // object. They are passed with their length, so a NUL among them does not end the header.
  const std::string text = bytes;
  sundisk_header_info info{};
  char message[message_bytes];
  int status = SUNDISK_INTERNAL;
  {
    py::gil_scoped_release nogil;
    status = sundisk_header_read(text.data(), text.size(), choice, &info, message, sizeof message);
  }
  if (status != SUNDISK_OK) throw py::value_error(message);
  py::dict d;
  d["t"] = info.t;
  d["scale"] = info.scale;
  d["time_cards"] = std::string(info.time_cards);
  d["time_text"] = std::string(info.time_text);
  d["hdu"] = info.hdu;
  d["rsun_ref_km"] = info.rsun_ref_km;
  py::dict sets;
  for (int k = 0; k < SUNDISK_HEADER_SET_COUNT; ++k) {
    const sundisk_header_set_info &set = info.sets[k];
    // Sets the header does not have are left out rather than given as empty entries, so the keys
    // of the dict tell which were found.
    if (!set.present) continue;
    py::dict one = observer_dict(set.observer);
    one["cards"] = std::string(set.cards);
    sets[sundisk_header_set_name(k)] = one;
  }
  d["sets"] = sets;
  // None stands for the Earth, that is, for no set of the header being used; "observer" below is
  // filled in that case as well. Both branches are wrapped in py::object because the conditional
  // operator needs one common type.
  d["chosen"] = info.chosen == SUNDISK_HEADER_EARTH
                    ? py::object(py::none())
                    : py::object(py::str(sundisk_header_set_name(info.chosen)));
  d["observer"] = observer_dict(info.observer);
  d["why"] = std::string(info.why);
  return d;
}

py::object header_set_from_name(const std::string &name) {
  // A NUL raises ValueError while an unknown name gives None, so Python can tell a malformed text
  // from a name that is just not in the list. The frame and model lookups keep to the same rule.
  refuse_nul(name, "header set");
  int set = 0;
  if (sundisk_header_set_from_name(name.c_str(), &set) != SUNDISK_OK) return py::none();
  return py::int_(set);
}

py::list frame_names() {
  py::list out;
  // The numbers run from 0 without gaps and the first null name ends them, so a name's place in
  // the list is its number. model_names() relies on the same convention.
  for (int f = 0; const char *name = sundisk_frame_name(f); ++f) out.append(name);
  return out;
}

py::object frame_from_name(const std::string &name) {
  refuse_nul(name, "frame");
  int frame = 0;
  if (sundisk_frame_from_name(name.c_str(), &frame) != SUNDISK_OK) return py::none();
  return py::int_(frame);
}

// The first site sundisk_observe* would refuse: its index and the
// library's reason, or -1 and "".
std::pair<py::ssize_t, std::string> check_sites(const doubles &lon, const doubles &lat,
                                                const doubles &alt) {
  const auto lo = lon.unchecked<1>(), la = lat.unchecked<1>(), al = alt.unchecked<1>();
  const py::ssize_t n = lo.shape(0);
  // Unlike observe(), this does not spread a site of length 1: the three arrays must already have
  // equal lengths, so that the index returned points at one site of the caller's.
  if (la.shape(0) != n || al.shape(0) != n) throw py::value_error("sites differ in length");
  // Released up to the end of the function, which is possible because the result is a plain C++
  // pair; pybind11 converts it to a tuple after the GIL is back.
  py::gil_scoped_release nogil;
  char message[256];
  for (py::ssize_t i = 0; i < n; ++i) {
    const sundisk_site site{lo(i), la(i), al(i)};
    if (sundisk_check_site(&site, message, sizeof message) != SUNDISK_OK) return {i, message};
  }
  return {-1, ""};
}

py::list model_names() {
  py::list out;
  for (int m = 0; const char *name = sundisk_model_name(m); ++m) out.append(name);
  return out;
}

py::object model_from_name(const std::string &name) {
  refuse_nul(name, "model");
  int model = 0;
  if (sundisk_model_from_name(name.c_str(), &model) != SUNDISK_OK) return py::none();
  return py::int_(model);
}

py::array_t<double> carrington_times(table &tab, const doubles &rotation, int model) {
  const auto in = rotation.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  failure failed;
  tab.run([&](sundisk_table *h) {
    // Members not named here are zeroed too, so no EOP file takes part and, unlike in observe(),
    // none has to be held open.
    const sundisk_options options{model, 0};
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      const int status =
          sundisk_carrington_time(h, in(i), &options, o + i, message, sizeof message);
      if (status != SUNDISK_OK) {
        failed = {status, message};
        return;
      }
    }
  });
  failed.raise();
  return out;
}

// ---- Dates ----------------------------------------------------------------------

// numpy's datetime64 values (UTC without leap seconds, ticks of num/den
// seconds) as epoch times: a UTC day and the seconds into it, which keep
// the ticks' nanoseconds.
py::array_t<double> epoch_from_datetime64(const py::array_t<std::int64_t> &ticks, std::int64_t num,
                                          std::int64_t den, int mode) {
  // A tick lasts num/den seconds: hours are 3600/1, nanoseconds 1/1000000000. A day must be a
  // whole number of ticks for the split below, so 7-second ticks are refused (86400 leaves 6), as
  // are weeks, whose num of 604800 exceeds a day. The signs are tested first, which also keeps the
  // remainder from dividing by zero.
  if (num <= 0 || den <= 0 || (seconds_per_day * den) % num != 0)
    throw py::value_error("unsupported datetime64 unit");
  const auto in = ticks.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  // Hides the struct of the same name inside this function. The text is filled in without the GIL
  // and thrown once the block has ended; an empty one means success. The other date functions use
  // the same pattern.
  std::string failure;
  {
    py::gil_scoped_release nogil;
    const std::int64_t per_day = seconds_per_day * den / num;
    for (py::ssize_t i = 0; i < n; ++i) {
      const std::int64_t v = in(i);
      // numpy stores NaT as the smallest int64. Without this test it would be split like any other
      // count and read as a date in the far past.
      if (v == INT64_MIN) {
        failure = "NaT is not an instant";
        break;
      }
      // Floor division keeps the remainder at zero or above for instants before 1970. With hour
      // ticks, v = -1 gives day -1 and within = (-1 + 24) * 3600 = 82800, that is 23:00 on
      // 1969-12-31.
      const std::int64_t day = floor_div(v, per_day);
      const std::int64_t within = (v - day * per_day) * num;  // < 86400 den
      // Whole seconds and fraction are separated in integers before either becomes a double. The
      // sum stays below 86400, where doubles are some 1.5e-11 s apart, so a nanosecond survives;
      // seconds counted from 1970 in one double would keep only about 2.4e-7 s.
      const double second = static_cast<double>(within / den) +
                            static_cast<double>(within % den) / static_cast<double>(den);
      if (sundisk_time_from_utc_day_with(day, second, mode, o + i) != SUNDISK_OK) {
        failure = "datetime64 day " + std::to_string(day) +
                  " (from 1970-01-01) lies beyond the calendar's years";
        break;
      }
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

// Epoch times as datetime64[ns] ticks; an instant inside an inserted second
// reads as the second before it, as POSIX time repeats it.
py::array_t<std::int64_t> datetime64_from_epoch(const doubles &t, int mode) {
  const auto in = t.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<std::int64_t> out(n);
  std::int64_t *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    constexpr std::int64_t ns_per_s = 1'000'000'000;
    for (py::ssize_t i = 0; i < n; ++i) {
      const double ti = in(i);
      double unix_s = 0;
      const bool read = sundisk_time_to_unix_with(ti, mode, &unix_s) == SUNDISK_OK;
      const double day = std::floor(unix_s / seconds_per_day);
      // The range is tested on the double, before the cast to an integer, which is undefined for a
      // value that does not fit. The limits are whole days, so the last one allowed ends at 106751
      // * 8.64e13 = 9.2232864e18 ticks, still under the int64 maximum of about 9.22337e18.
      if (!read || day < min_ns_day || day > max_ns_day) {
        char text[96];
        std::snprintf(text, sizeof text, "epoch time %.17g is outside datetime64[ns]", ti);
        failure = text;
        break;
      }
      const auto d = static_cast<std::int64_t>(day);
      // The day is taken off first, so that the double scaled to nanoseconds stays below 8.64e13
      // and is rounded exactly. For unix_s = -0.5 the day is -1 and ns is 86399500000000, which
      // together give -500000000 ticks. Should rounding reach a full day, the sum below is the
      // first tick of the next one.
      const std::int64_t ns = std::llround((unix_s - day * seconds_per_day) * 1e9);
      o[i] = d * seconds_per_day * ns_per_s + ns;
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

// Numbers that count instants otherwise: POSIX seconds, or Julian dates on
// a scale (enum sundisk_scale).
py::array_t<double> epoch_from_unix(const doubles &unix_s, int mode) {
  const auto in = unix_s.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    for (py::ssize_t i = 0; i < n; ++i)
      if (sundisk_time_from_unix_with(in(i), mode, o + i) != SUNDISK_OK) {
        char text[112];
        std::snprintf(text, sizeof text,
                      "POSIX time %.17g is not finite or lies beyond the years -999999 to 999999",
                      in(i));
        failure = text;
        break;
      }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

py::array_t<double> epoch_from_jd(const doubles &jd1, const doubles &jd2, int scale, int mode) {
  // The two parts go to the library separately and are not added here. A date near 2460000.5 in a
  // single double moves in steps of about 4.7e-10 day, some 40 microseconds, so adding them would
  // lose the fine part.
  const auto a = jd1.unchecked<1>(), b = jd2.unchecked<1>();
  const py::ssize_t n = a.shape(0);
  if (b.shape(0) != n) throw py::value_error("the parts of the Julian dates differ in length");
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    for (py::ssize_t i = 0; i < n; ++i) {
      const int status = sundisk_time_from_jd_with(a(i), b(i), scale, mode, o + i);
      // A bad scale is the same for the whole array, so it is reported by its number; any other
      // failure is laid to the date at hand, and both of its parts are shown.
      if (status == SUNDISK_BAD_OPTION) {
        failure = "scale " + std::to_string(scale) + " is not a time scale";
        break;
      }
      if (status != SUNDISK_OK) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Julian date %.17g + %.17g is not finite or lies beyond the years -999999 "
                      "to 999999",
                      a(i), b(i));
        failure = text;
        break;
      }
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

py::array_t<double> parse_times(const std::vector<std::string> &texts, int mode) {
  // The texts are examined together before the first is parsed. They are already C++ copies, so
  // the loop below can read them without the GIL.
  for (const std::string &text : texts) refuse_nul(text, "text");
  const py::ssize_t n = static_cast<py::ssize_t>(texts.size());
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    char message[512];
    for (py::ssize_t i = 0; i < n; ++i) {
      const std::string &text = texts[static_cast<std::size_t>(i)];
      // The first text that cannot be read ends the loop, and its message is raised in place of
      // the whole array; there is no partial result.
      if (sundisk_parse_time_with(text.data(), text.size(), mode, o + i, message, sizeof message) !=
          0) {
        failure = message;
        break;
      }
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

// Whether the library knows a zone: a clock is never guessed for a name.
void check_zone(const std::string &zone) {
  refuse_nul(zone, "zone");
  sundisk_civil fields{};
  // A trial conversion at epoch time 0, whose fields are thrown away: the status alone matters,
  // and anything but an unknown zone passes. An empty name is refused before the library is asked.
  if (zone.empty() || sundisk_time_civil(0, zone.c_str(), &fields) == SUNDISK_UNKNOWN_ZONE)
    throw py::value_error("unknown zone '" + zone + "'");
}

// The modern reading has no text of sprint_time's: its ISO 8601 text in
// that notation, YYYY.MM.DD_hh:mm:ss.sss_ZONE.
bool modern_text(double t, const std::string &zone, int precision, std::vector<char> &text) {
  // Large enough for the precisions that reach this point, since format_times() has already
  // limited them to 0 to 9 decimals.
  char iso[64];
  if (sundisk_format_iso_with(t, zone.c_str(), precision, SUNDISK_READ_MODERN, iso, sizeof iso) !=
      SUNDISK_OK)
    return false;
  std::string s = iso;
  const std::size_t tee = s.find('T');
  std::size_t end = s.size();
  if (!s.empty() && s.back() == 'Z') --end;
  // The search starts at the T, so the dashes of the date are not taken for an offset.
  // "2024-04-01T21:00:00+09:00" asked for as "jst" is cut before the plus sign and ends as
  // "2024.04.01_21:00:00_JST": the zone's name replaces the offset.
  const std::size_t sign = s.find_first_of("+-", tee);
  if (sign != std::string::npos) end = sign;
  std::string date = s.substr(0, tee);
  // The dashes between the fields, not a year's sign.
  for (std::size_t k = 1; k < date.size(); ++k)
    if (date[k] == '-') date[k] = '.';
  std::string upper = zone;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Three spellings of the same clock are written one way, so "z", "ut" and "utc" give the same
  // text.
  if (upper == "Z" || upper == "UT") upper = "UTC";
  s = date + "_" + s.substr(tee + 1, end - tee - 1) + "_" + upper;
  // The buffer is shared by the instants of a series: it grows when a text needs more room and is
  // never shrunk. The extra byte is the terminating NUL, which the caller relies on when it reads
  // the buffer as a C string.
  if (s.size() + 1 > text.size()) text.resize(s.size() + 1);
  std::memcpy(text.data(), s.c_str(), s.size() + 1);
  return true;
}

std::vector<std::string> format_times(const doubles &t, const std::string &zone, int precision,
                                      int mode) {
  if (mode == SUNDISK_READ_MODERN && (precision < 0 || precision > 9))
    throw py::value_error("precision " + std::to_string(precision) +
                          ": a precise model's reading writes 0 to 9 decimals");
  // Bounds the buffer allocated below. A negative precision is not refused outside the modern
  // reading: it is handed on to sundisk_format_time as given and counts as 0 in the buffer's size.
  if (precision > 1000)
    throw py::value_error("precision " + std::to_string(precision) + " is above 1000");
  // Done once before the loop, so that a failure inside it can be put down to the instant and the
  // message need not mention the zone.
  check_zone(zone);
  const auto in = t.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  std::vector<std::string> out(static_cast<std::size_t>(n));
  std::string failure;
  {
    py::gil_scoped_release nogil;
    // The fixed 32 bytes cover what does not vary: "-999999.12.31_23:59:60." takes 23, the
    // underscore before the zone and the final NUL 2 more. The decimals and the zone's name are
    // added to that.
    std::vector<char> text(32 + static_cast<std::size_t>(std::max(precision, 0)) + zone.size());
    for (py::ssize_t i = 0; i < n; ++i) {
      const bool written = mode == SUNDISK_READ_MODERN
                               ? modern_text(in(i), zone, precision, text)
                               : sundisk_format_time(text.data(), text.size(), zone.c_str(),
                                                     precision, in(i)) == SUNDISK_OK;
      if (!written) {
        char why[128];
        std::snprintf(why, sizeof why,
                      "epoch time %.17g is not finite or lies outside the years -999999 to 999999",
                      in(i));
        failure = why;
        break;
      }
      out[static_cast<std::size_t>(i)] = text.data();
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

// UT1 - UTC, x and y of the pole at each instant: shape (n, 3).
py::array_t<double> eop_at(const eop_file &eop, const doubles &t) {
  const auto in = t.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out({n, py::ssize_t{3}});
  double *o = out.mutable_data();
  const sundisk_eop *e = nullptr;
  // Keeps the file from being closed under the loop, up to the end of the function. The lock must
  // have a name: as an unnamed temporary it would be released at once and leave e unprotected.
  const auto lock = eop.hold(e);
  failure failed;
  {
    py::gil_scoped_release nogil;
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      // The three results go straight into row i of the output, in the order UT1 - UTC, x, y that
      // the shape (n, 3) promises.
      const int status = sundisk_eop_at(e, in(i), o + 3 * i, o + 3 * i + 1, o + 3 * i + 2, message,
                                        sizeof message);
      if (status != SUNDISK_OK) {
        failed = {status, message};
        break;
      }
    }
  }
  failed.raise();
  return out;
}

// Whether the latest of the instants lies past the leap table's expiry.
bool past_leap_expiry(const doubles &t) {
  const auto in = t.unchecked<1>();
  // Starting from minus infinity needs no special case for an empty array or one of NaNs alone:
  // the library is then asked about minus infinity. Comparing just the latest instant takes one
  // library call for the whole array.
  double latest = -INFINITY;
  for (py::ssize_t i = 0; i < in.shape(0); ++i)
    if (in(i) > latest) latest = in(i);  // NaN never is
  return sundisk_past_leap_expiry(latest) != 0;
}

py::dict leap_table() {
  sundisk_leap_info info{};
  {
    // The first call may read the list.
    py::gil_scoped_release nogil;
    sundisk_leap_table(&info);
  }
  // Built after the GIL is back, since making Python objects needs it; the library fills the plain
  // struct before that.
  py::dict d;
  d["source"] = std::string(info.source);
  d["from_file"] = info.from_file != 0;
  d["expiry"] = std::string(info.expiry);
  d["expiry_t"] = info.expiry_t;
  d["last_step"] = std::string(info.last_step);
  d["tai_minus_utc_s"] = info.tai_minus_utc_s;
  d["file"] = std::string(info.file);
  d["message"] = std::string(info.message);
  return d;
}

}  // namespace

// Binds the functions above under the names Python uses. Arguments are matched by the py::arg
// names, so the order of these lists must follow the C++ parameters. The exceptions are registered
// first, and the constants at the end spare the Python side from writing the library's numbers out
// again.
PYBIND11_MODULE(_sundisk, m) {
  m.doc() = "The compiled core of the sundisk package; use the package, not this module.";

  // Static so that the translator below, a lambda without captures, can still name it, and so that
  // it exists for as long as exceptions may be translated.
  static py::exception<ephemeris_error> ephemeris_exc(m, "EphemerisError", PyExc_RuntimeError);
  ephemeris_exc.doc() =
      "An ephemeris table could not give a state: the instant lies outside the table's span, "
      "the table is damaged, or it lacks what was asked for.";
  // Turns the two C++ types into their Python exceptions; without it both would arrive as
  // RuntimeError, the type pybind11 gives their base. An exception of another type, such as
  // py::value_error, leaves the lambda again and is passed on to pybind11's other translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const table_error &e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const ephemeris_error &e) {
      ephemeris_exc(e.what());
    }
  });

  // Held by pybind11's default std::unique_ptr, which is why duplicate() can hand its result over
  // directly. When Python drops the last reference the destructor closes the handle, so an
  // explicit close() is optional.
  py::class_<table>(m, "Table", "An open ephemeris table with a lock of its own.")
      .def(py::init<const std::string &>(), py::arg("path"),
           "Open and check the table at path (OSError with the library's message).")
      .def("close", &table::close, "Close the table; waits for a computation on it to end.")
      .def_property_readonly("closed", &table::closed, "Whether close() was called.")
      .def_property_readonly("path", &table::path, "The path the table was opened with.")
      .def_property_readonly("span", &table::span, "First and last Julian dates (TDB).")
      .def_property_readonly("series", &table::series, "The series number, e.g. 405.")
      .def("duplicate", &table::duplicate,
           "A second Table on the same open file (its descriptor duplicated), with a lock and "
           "a cache of its own; OSError with the library's reason.");

  py::class_<eop_file>(m, "EOP", "An open IERS Earth orientation file.")
      .def(py::init<const std::string &>(), py::arg("path"),
           "Open and read the file at path (OSError with the library's message).")
      .def("close", &eop_file::close, "Close the file; waits for a computation with it to end.")
      .def_property_readonly("closed", &eop_file::closed, "Whether close() was called.")
      .def_property_readonly("path", &eop_file::path, "The path the file was opened with.");
  m.def("eop_at", &eop_at, py::arg("eop"), py::arg("t"),
        "UT1 - UTC (s), x and y of the pole (arcsec) at each epoch time; shape (n, 3).");
  m.def("past_leap_expiry", &past_leap_expiry, py::arg("t"),
        "Whether the latest epoch time (1-D) lies at or past the leap table's expiry.");
  m.def("leap_table", &leap_table, "The leap table in use (sundisk_leap_table), as a dict.");
  // The braces make a plain int of the enumerator, so Python receives a number to pass back as
  // mode and not an enum type it has no binding for.
  m.attr("READ_CLASSIC") = int{SUNDISK_READ_CLASSIC};
  m.attr("READ_MODERN") = int{SUNDISK_READ_MODERN};

  m.def("state", &state, py::arg("table"), py::arg("target"), py::arg("centre"), py::arg("km"),
        py::arg("jd"),
        "State of target relative to centre at each Julian date of a 1-D array; shape (n, 6).");
  m.def("observe", &observe, py::arg("table"), py::arg("t"), py::arg("lon"), py::arg("lat"),
        py::arg("alt"), py::arg("model"), py::arg("rsun_km"), py::arg("eop") = nullptr,
        "Both views at each instant of 1-D arrays; shape (2, fields, n): viewpoint (earth, "
        "site), quantity (in the order of view_fields()), instant.");
  m.def("observe_from", &observe_from, py::arg("table"), py::arg("t"), py::arg("kind"),
        py::arg("body"), py::arg("frame"), py::arg("has_velocity"), py::arg("values"),
        py::arg("model"), py::arg("rsun_km"), py::arg("eop") = nullptr,
        "One observer's view at each instant of a 1-D array (sundisk_observe_from); shape "
        "(fields, n).  values (n, 6): each instant's site (lon, lat, alt) or state.");
  m.def("points_viewers", &points_viewers, py::arg("table"), py::arg("t"), py::arg("kind"),
        py::arg("body"), py::arg("frame"), py::arg("has_velocity"), py::arg("values"),
        py::arg("model"), py::arg("rsun_km"), py::arg("eop") = nullptr,
        "One viewer per instant (sundisk_points_viewer_at), as rows of bytes.");
  m.def("viewer_numbers", &viewer_numbers, py::arg("viewers"),
        "Each viewer's t, Stonyhurst lon, lat, distance km, hgc - hgs lon, P, B0, L0, radius.");
  m.def("point_fields", &point_field_table,
        "The members of a point, in order, from the library's table: (name, unit, meaning).");
  // A wrapper around points() without a target: the two null pointers select
  // sundisk_points_convert, and the rate of 0 is then not used.
  m.def(
      "convert_points",
      [](const viewer_rows &v, const py::array_t<std::int64_t> &index, int frame, const doubles &a,
         const doubles &b, const doubles &c, bool has_c,
         int flags) { return points(v, index, nullptr, nullptr, 0, frame, a, b, c, has_c, flags); },
      py::arg("viewers"), py::arg("index"), py::arg("frame"), py::arg("a"), py::arg("b"),
      py::arg("c"), py::arg("has_c"), py::arg("flags"),
      "Points of viewers[index] in every frame (sundisk_points_convert): shape (fields, n).");
  m.def(
      "rotate_points",
      [](const viewer_rows &v, const py::array_t<std::int64_t> &index, const viewer_rows &to,
         const py::array_t<std::int64_t> &index_to, int rate, int frame, const doubles &a,
         const doubles &b, const doubles &c, bool has_c, int flags) {
        // The addresses are those of the wrapper's own arguments, which live until the call
        // returns; points() does not keep them.
        return points(v, index, &to, &index_to, rate, frame, a, b, c, has_c, flags);
      },
      py::arg("viewers"), py::arg("index"), py::arg("to"), py::arg("index_to"), py::arg("rate"),
      py::arg("frame"), py::arg("a"), py::arg("b"), py::arg("c"), py::arg("has_c"),
      py::arg("flags"), "Points turned to the viewers to[index_to] (sundisk_points_rotate).");
  m.def(
      "point_frame_from_name",
      [](const std::string &name) { return name_number(sundisk_point_frame_from_name, name); },
      py::arg("name"), "The number of a point frame ('hpc', 'hgs', 'hgc', 'hcc'), or None.");
  m.def(
      "rate_from_name",
      [](const std::string &name) { return name_number(sundisk_rate_from_name, name); },
      py::arg("name"), "The number of a rotation rate ('howard', 'snodgrass', 'allen'), or None.");
  m.def("differential_rotation", &differential_rotation, py::arg("rate"), py::arg("lat_deg"),
        py::arg("duration_s"),
        "The sidereal turn in longitude, deg (sundisk_differential_rotation).");
  m.attr("POINTS_CELESTIAL_NORTH") = SUNDISK_POINTS_CELESTIAL_NORTH;
  m.def("read_header", &read_header, py::arg("bytes"), py::arg("choice"),
        "The instant, the observer sets and the chosen observer of a FITS header "
        "(sundisk_header_read): a FITS file's bytes or 80-character cards, one a line.");
  m.def("header_set_from_name", &header_set_from_name, py::arg("name"),
        "The number of an observer set ('hgs', ..., any case), or None.");
  m.attr("HEADER_PREFERRED") = SUNDISK_HEADER_PREFERRED;
  m.def("frame_names", &frame_names, "The frames' names, indexed by their numbers.");
  m.def("frame_from_name", &frame_from_name, py::arg("name"),
        "The number of the frame a name names (any case), or None.");
  m.def("view_fields", &field_table,
        "The members of a view, in order, from the library's table: (name, unit, meaning).");
  m.def("check_sites", &check_sites, py::arg("lon"), py::arg("lat"), py::arg("alt"),
        "The index of the first site (1-D arrays) the library refuses and its reason, "
        "or -1 and ''.");
  m.def("model_names", &model_names, "The models' names, indexed by their numbers.");
  m.def("model_from_name", &model_from_name, py::arg("name"),
        "The number of the model a name names (any case), or None.");
  m.def("carrington_times", &carrington_times, py::arg("table"), py::arg("rotation"),
        py::arg("model"), "Epoch times at which each Carrington number of a 1-D array is reached.");
  m.def("epoch_from_datetime64", &epoch_from_datetime64, py::arg("ticks"), py::arg("num"),
        py::arg("den"), py::arg("mode") = 0,
        "Epoch times of datetime64 ticks (int64, 1-D) of num/den seconds each, read as UTC.");
  m.def("datetime64_from_epoch", &datetime64_from_epoch, py::arg("t"), py::arg("mode") = 0,
        "datetime64[ns] ticks (int64) of epoch times (1-D).");
  m.def("epoch_from_unix", &epoch_from_unix, py::arg("unix_s"), py::arg("mode") = 0,
        "Epoch times of POSIX seconds (1-D).");
  m.def(
      "epoch_from_jd", &epoch_from_jd, py::arg("jd1"), py::arg("jd2"), py::arg("scale"),
      py::arg("mode") = 0,
      "Epoch times of two-part Julian dates (1-D) on a scale (0 UTC, 1 TAI, 2 TT, 3 TDB, 4 GPS).");
  m.def("parse_times", &parse_times, py::arg("texts"), py::arg("mode") = 0,
        "Epoch times of date-time texts (ValueError with the library's reason).");
  m.def("format_times", &format_times, py::arg("t"), py::arg("zone"), py::arg("precision"),
        py::arg("mode") = 0, "Date-time texts of epoch times (1-D) on a zone's clock.");
  m.def(
      "library_default_table", &pleph_default_table,
      "The library's default table: SUNDISK_TABLE, beside the program, or the configured prefix.");

  // Defaults and limits are taken from the library's own constants, so the Python package and the
  // checks made in C cannot drift apart when one of them changes.
  m.attr("DEFAULT_LON_DEG") = SUNDISK_DEFAULT_LON_DEG;
  m.attr("DEFAULT_LAT_DEG") = SUNDISK_DEFAULT_LAT_DEG;
  m.attr("DEFAULT_ALT_M") = SUNDISK_DEFAULT_ALT_M;
  m.attr("SITE_LON_MAX_DEG") = SUNDISK_SITE_LON_MAX_DEG;
  m.attr("SITE_LAT_MAX_DEG") = SUNDISK_SITE_LAT_MAX_DEG;
  m.attr("SITE_ALT_MIN_M") = SUNDISK_SITE_ALT_MIN_M;
  m.attr("SITE_ALT_MAX_M") = SUNDISK_SITE_ALT_MAX_M;
  m.attr("NOMINAL_RSUN_KM") = SUNDISK_NOMINAL_RSUN_KM;
  m.attr("EPOCH_JD") = sundisk::epoch_jd;
  // Keyed by name, so Python code can write a kind as text and look its number up here, the same
  // number that observe_from() and points_viewers() take as kind.
  m.attr("OBSERVER_KINDS") = py::dict(
      py::arg("earth") = int{SUNDISK_OBSERVER_EARTH}, py::arg("site") = int{SUNDISK_OBSERVER_SITE},
      py::arg("body") = int{SUNDISK_OBSERVER_BODY}, py::arg("state") = int{SUNDISK_OBSERVER_STATE});
  m.attr("SCALES") = py::dict(py::arg("utc") = int{SUNDISK_UTC}, py::arg("tai") = int{SUNDISK_TAI},
                              py::arg("tt") = int{SUNDISK_TT}, py::arg("tdb") = int{SUNDISK_TDB},
                              py::arg("gps") = int{SUNDISK_GPS});
}
