// The compiled half of the Python module: the reentrant C functions of the
// library looped over numpy arrays.  It converts and reports; the library
// computes.  Loops run without the GIL, under the lock of their table.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sundisk/sundisk.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Room for a message naming a table's path (PATH_MAX) and its numbers.
constexpr std::size_t message_bytes = 4096 + 256;

constexpr std::int64_t seconds_per_day = 86400;
// Days from 1970-01-01 (numpy's day 0) to the library's epoch day, and the
// modified Julian date of 1970-01-01.
constexpr std::int64_t unix_to_epoch_days = 2557;
constexpr std::int64_t unix_day_mjd = 40587;
// Beyond a million years either way no calendar of the library reaches.
constexpr std::int64_t max_abs_day = 400'000'000;
// datetime64[ns] reaches 2262-04-11 and 1677-09-21, whole days inside.
constexpr std::int64_t max_ns_day = 106'750, min_ns_day = -106'751;

// The Python exception each C++ one becomes (module initialisation binds
// them).
struct ephemeris_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct table_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// ---- Tables -----------------------------------------------------------------

// A handle and the lock that keeps it to one thread at a time.
class table {
 public:
  explicit table(const std::string &path) : path_(path) {
    char message[message_bytes];
    sundisk_table *h = nullptr;
    {
      py::gil_scoped_release nogil;
      h = sundisk_table_open(path.c_str(), message, sizeof message);
    }
    if (h == nullptr) throw table_error(message);
    handle_ = h;
    sundisk_table_span(h, &first_jd_, &last_jd_, &series_);
  }
  table(const table &) = delete;
  table &operator=(const table &) = delete;
  ~table() { sundisk_table_close(handle_); }

  void close() {
    py::gil_scoped_release nogil;
    const std::lock_guard<std::mutex> lock(mutex_);
    sundisk_table_close(handle_);
    handle_ = nullptr;
    closed_ = true;
  }

  bool closed() const { return closed_; }
  const std::string &path() const { return path_; }
  std::pair<double, double> span() const { return {first_jd_, last_jd_}; }
  int series() const { return series_; }

  // Runs f(handle) under the lock, without the GIL.
  template <class F>
  void run(F &&f) {
    py::gil_scoped_release nogil;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (handle_ == nullptr) throw py::value_error("the table " + path_ + " is closed");
    f(handle_);
  }

 private:
  std::mutex mutex_;
  sundisk_table *handle_ = nullptr;
  std::atomic<bool> closed_{false};
  std::string path_;
  double first_jd_ = 0, last_jd_ = 0;
  int series_ = 0;
};

using doubles = py::array_t<double, py::array::forcecast>;

py::array_t<double> state(table &tab, int target, int centre, bool km, const doubles &jd) {
  const auto in = jd.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out({n, py::ssize_t{6}});
  double *o = out.mutable_data();
  std::string failure;
  tab.run([&](sundisk_table *h) {
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i)
      if (sundisk_table_state(h, target, centre, km ? 1 : 0, in(i), o + 6 * i, message,
                              sizeof message) != 0) {
        failure = message;
        return;
      }
  });
  if (!failure.empty()) throw ephemeris_error(failure);
  return out;
}

// ---- Observations -------------------------------------------------------------

// The members of a view in the order of the program's CSV columns.
constexpr double sundisk_view::*view_fields[] = {
    &sundisk_view::dist_au,     &sundisk_view::l0_deg, &sundisk_view::b0_deg,
    &sundisk_view::vr_m_s,       &sundisk_view::vn_m_s,  &sundisk_view::vw_m_s,
    &sundisk_view::carrington,  &sundisk_view::p_deg,  &sundisk_view::radius_arcsec,
    &sundisk_view::light_time_s};
constexpr py::ssize_t view_size = std::size(view_fields);

// Both views of every instant, as an array (viewpoint, quantity, instant):
// each quantity of each viewpoint a contiguous row.
py::array_t<double> observe(table &tab, const doubles &t, const doubles &lon, const doubles &lat,
                            const doubles &alt, int model, double rsun_km) {
  const auto tt = t.unchecked<1>();
  const auto lo = lon.unchecked<1>(), la = lat.unchecked<1>(), al = alt.unchecked<1>();
  const py::ssize_t n = tt.shape(0);
  if (lo.shape(0) != n || la.shape(0) != n || al.shape(0) != n)
    throw py::value_error("times and sites differ in length");
  py::array_t<double> out({py::ssize_t{2}, view_size, n});
  double *o = out.mutable_data();
  std::string failure;
  tab.run([&](sundisk_table *h) {
    const sundisk_options options{model, rsun_km};
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i) {
      const sundisk_site site{lo(i), la(i), al(i)};
      sundisk_view views[2];
      if (sundisk_observe_with(h, tt(i), &site, &options, &views[0], &views[1], message,
                               sizeof message) != 0) {
        failure = message;
        return;
      }
      for (py::ssize_t w = 0; w < 2; ++w)
        for (py::ssize_t k = 0; k < view_size; ++k)
          o[(w * view_size + k) * n + i] = views[w].*view_fields[k];
    }
  });
  if (!failure.empty()) throw ephemeris_error(failure);
  return out;
}

py::array_t<double> carrington_times(table &tab, const doubles &rotation, int model) {
  const auto in = rotation.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  tab.run([&](sundisk_table *h) {
    const sundisk_options options{model, 0};
    char message[message_bytes];
    for (py::ssize_t i = 0; i < n; ++i)
      if (sundisk_carrington_time(h, in(i), &options, o + i, message, sizeof message) != 0) {
        failure = message;
        return;
      }
  });
  if (!failure.empty()) throw ephemeris_error(failure);
  return out;
}

// ---- Dates ----------------------------------------------------------------------

// TAI - UTC through each UTC day (leap steps fall between days), as the
// library reads the day's first instant; remembered per call.
class utc_days {
 public:
  // False, with the reason, for a day the library cannot read.
  bool offset(std::int64_t day, double &off, std::string &reason) {
    if (day == last_day_) return off = last_off_, true;
    if (const auto it = seen_.find(day); it != seen_.end()) {
      last_day_ = day;
      return off = last_off_ = it->second, true;
    }
    if (day < -max_abs_day || day > max_abs_day) {
      reason = "datetime64 day " + std::to_string(day) +
               " (from 1970-01-01) lies beyond the calendar's years";
      return false;
    }
    char text[48], message[256];
    std::snprintf(text, sizeof text, "MJD_%lld_UTC", static_cast<long long>(day + unix_day_mjd));
    double t = 0;
    if (sundisk_parse_time_reason(text, &t, message, sizeof message) != 0) {
      reason = message;
      return false;
    }
    off = t - static_cast<double>((day - unix_to_epoch_days) * seconds_per_day);
    seen_.emplace(day, off);
    last_day_ = day;
    last_off_ = off;
    return true;
  }

 private:
  std::int64_t last_day_ = INT64_MIN;
  double last_off_ = 0;
  std::unordered_map<std::int64_t, double> seen_;
};

// numpy's datetime64 values (UTC without leap seconds, ticks of num/den
// seconds) as epoch times.
py::array_t<double> epoch_from_datetime64(const py::array_t<std::int64_t> &ticks, std::int64_t num,
                                          std::int64_t den) {
  if (num <= 0 || den <= 0 || (seconds_per_day * den) % num != 0)
    throw py::value_error("unsupported datetime64 unit");
  const auto in = ticks.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    const std::int64_t per_day = seconds_per_day * den / num;
    utc_days days;
    for (py::ssize_t i = 0; i < n; ++i) {
      const std::int64_t v = in(i);
      if (v == INT64_MIN) {
        failure = "NaT is not an instant";
        break;
      }
      const std::int64_t day = floor_div(v, per_day);
      const std::int64_t within = (v - day * per_day) * num;  // < 86400 den
      double off = 0;
      if (!days.offset(day, off, failure)) break;
      const double clock_s =
          static_cast<double>((day - unix_to_epoch_days) * seconds_per_day + within / den) +
          static_cast<double>(within % den) / static_cast<double>(den);
      // As the library ends a reading: the clock less the zone's adjustment.
      o[i] = clock_s - -off;
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

// Epoch times as datetime64[ns] ticks; an instant inside an inserted second
// reads as the second before it, as the library's UTC clock repeats it.
py::array_t<std::int64_t> datetime64_from_epoch(const doubles &t) {
  const auto in = t.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  py::array_t<std::int64_t> out(n);
  std::int64_t *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    utc_days days;
    const auto day_of = [](double clock_s) {
      return static_cast<std::int64_t>(std::floor(clock_s / seconds_per_day)) + unix_to_epoch_days;
    };
    for (py::ssize_t i = 0; i < n; ++i) {
      const double ti = in(i);
      if (!(std::fabs(ti) < 1e11)) {
        char text[96];
        std::snprintf(text, sizeof text, "epoch time %.17g is outside datetime64[ns]", ti);
        failure = text;
        break;
      }
      double off0 = 0, off1 = 0;
      const std::int64_t d0 = day_of(ti);
      if (!days.offset(d0, off0, failure)) break;
      double clock_s = ti - off0;
      std::int64_t d = day_of(clock_s);
      if (d != d0) {
        if (!days.offset(d, off1, failure)) break;
        const double again = ti - off1;
        // Neither day's offset keeps the instant in its day: a leap second.
        clock_s = day_of(again) == d ? again : ti - std::max(off0, off1);
        d = day_of(clock_s);
      }
      const double within_s =
          clock_s - static_cast<double>((d - unix_to_epoch_days) * seconds_per_day);
      std::int64_t ns = std::llround(within_s * 1e9);
      if (d < min_ns_day || d > max_ns_day) {
        char text[96];
        std::snprintf(text, sizeof text, "epoch time %.17g is outside datetime64[ns]", ti);
        failure = text;
        break;
      }
      o[i] = d * seconds_per_day * 1'000'000'000 + ns;
    }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

py::array_t<double> parse_times(const std::vector<std::string> &texts) {
  const py::ssize_t n = static_cast<py::ssize_t>(texts.size());
  py::array_t<double> out(n);
  double *o = out.mutable_data();
  std::string failure;
  {
    py::gil_scoped_release nogil;
    char message[512];
    for (py::ssize_t i = 0; i < n; ++i)
      if (sundisk_parse_time_reason(texts[static_cast<std::size_t>(i)].c_str(), o + i, message,
                                    sizeof message) != 0) {
        failure = message;
        break;
      }
  }
  if (!failure.empty()) throw py::value_error(failure);
  return out;
}

std::vector<std::string> format_times(const doubles &t, const std::string &zone, int precision) {
  if (precision > 1000)
    throw py::value_error("precision " + std::to_string(precision) + " is above 1000");
  const auto in = t.unchecked<1>();
  const py::ssize_t n = in.shape(0);
  std::vector<std::string> out(static_cast<std::size_t>(n));
  std::string failure;
  {
    py::gil_scoped_release nogil;
    std::vector<char> text(32 + static_cast<std::size_t>(std::max(precision, 0)) + zone.size());
    for (py::ssize_t i = 0; i < n; ++i) {
      const int status =
          sundisk_format_time(text.data(), text.size(), zone.c_str(), precision, in(i));
      if (status != 0) {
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

}  // namespace

PYBIND11_MODULE(_sundisk, m) {
  m.doc() = "The compiled core of the sundisk package; use the package, not this module.";

  static py::exception<ephemeris_error> ephemeris_exc(m, "EphemerisError", PyExc_RuntimeError);
  ephemeris_exc.doc() =
      "An ephemeris table could not give a state: the instant lies outside the table's span, "
      "the table is damaged, or it lacks what was asked for.";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const table_error &e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const ephemeris_error &e) {
      ephemeris_exc(e.what());
    }
  });

  py::class_<table>(m, "Table", "An open ephemeris table with a lock of its own.")
      .def(py::init<const std::string &>(), py::arg("path"),
           "Open and check the table at path (OSError with the library's message).")
      .def("close", &table::close, "Close the table; waits for a computation on it to end.")
      .def_property_readonly("closed", &table::closed, "Whether close() was called.")
      .def_property_readonly("path", &table::path, "The path the table was opened with.")
      .def_property_readonly("span", &table::span, "First and last Julian dates (TDB).")
      .def_property_readonly("series", &table::series, "The series number, e.g. 405.");

  m.def("state", &state, py::arg("table"), py::arg("target"), py::arg("centre"), py::arg("km"),
        py::arg("jd"),
        "State of target relative to centre at each Julian date of a 1-D array; shape (n, 6).");
  m.def("observe", &observe, py::arg("table"), py::arg("t"), py::arg("lon"), py::arg("lat"),
        py::arg("alt"), py::arg("model"), py::arg("rsun_km"),
        "Both views at each instant of 1-D arrays; shape (2, 10, n): viewpoint (earth, site), "
        "quantity (in the program's CSV order), instant.");
  m.def("carrington_times", &carrington_times, py::arg("table"), py::arg("rotation"),
        py::arg("model"), "Epoch times at which each Carrington number of a 1-D array is reached.");
  m.def("epoch_from_datetime64", &epoch_from_datetime64, py::arg("ticks"), py::arg("num"),
        py::arg("den"),
        "Epoch times of datetime64 ticks (int64, 1-D) of num/den seconds each, read as UTC.");
  m.def("datetime64_from_epoch", &datetime64_from_epoch, py::arg("t"),
        "datetime64[ns] ticks (int64) of epoch times (1-D).");
  m.def("parse_times", &parse_times, py::arg("texts"),
        "Epoch times of date-time texts (ValueError with the library's reason).");
  m.def("format_times", &format_times, py::arg("t"), py::arg("zone"), py::arg("precision"),
        "Date-time texts of epoch times (1-D) on a zone's clock.");
  m.def(
      "library_default_table", &pleph_default_table,
      "The library's default table: SUNDISK_TABLE, beside the program, or the configured prefix.");
}
