// Speed of a trajectory at an instant: a series in time order (the
// handle's cursor steps from one interval to the next) and instants in no
// order (a binary search), Hermite with velocities and Lagrange on
// positions alone; then a whole view from the trajectory's observer
// against sundisk_observe's at a site, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sundisk/sundisk.h>

namespace {

constexpr double t0 = 1325376037.0;  // 2019-01-01T00:00:00Z
constexpr double cadence_s = 3600;
constexpr int samples = 24 * 60;     // 60 days
constexpr double km_per_au = 149597870.7;

// A 1-au circle in hae, hourly, as a CSV text.
std::string circle_csv(bool velocity) {
  std::string text = velocity ? "# frame: hae\ntime,x,y,z,vx,vy,vz\n" : "# frame: hae\ntime,x,y,z\n";
  const double n = 2 * M_PI / (365.25 * 86400);
  char line[256];
  for (int k = 0; k < samples; ++k) {
    const double t = t0 + k * cadence_s, a = n * k * cadence_s;
    char when[64];
    sundisk_format_iso(t, "UTC", 3, when, sizeof when);
    if (velocity)
      std::snprintf(line, sizeof line, "%s,%.17g,%.17g,0,%.17g,%.17g,0\n", when,
                    km_per_au * std::cos(a), km_per_au * std::sin(a),
                    -km_per_au * n * std::sin(a), km_per_au * n * std::cos(a));
    else
      std::snprintf(line, sizeof line, "%s,%.17g,%.17g,0\n", when, km_per_au * std::cos(a),
                    km_per_au * std::sin(a));
    text += line;
  }
  return text;
}

sundisk_trajectory *open_circle(bool velocity) {
  const std::string csv = circle_csv(velocity);
  sundisk_trajectory *t = nullptr;
  sundisk_trajectory_read(csv.data(), csv.size(), nullptr, nullptr, &t, nullptr, 0);
  return t;
}

// Instants 10 s apart through the span (a series), or scattered over it.
void state_at(benchmark::State &st, bool velocity, bool in_order) {
  sundisk_trajectory *t = open_circle(velocity);
  if (!t) {
    st.SkipWithError("trajectory not read");
    return;
  }
  const double span = (samples - 1) * cadence_s;
  double state[6];
  double at = 0;
  std::uint64_t seed = 1;
  for (auto _ : st) {
    if (in_order) {
      at += 10;
      if (at > span) at = 0;
    } else {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      at = span * static_cast<double>(seed >> 11) / 9007199254740992.0;
    }
    sundisk_trajectory_state(t, t0 + at, state, nullptr, nullptr, 0);
    benchmark::DoNotOptimize(state);
  }
  st.SetItemsProcessed(st.iterations());
  sundisk_trajectory_close(t);
}
BENCHMARK_CAPTURE(state_at, hermite_series, true, true);
BENCHMARK_CAPTURE(state_at, hermite_scattered, true, false);
BENCHMARK_CAPTURE(state_at, lagrange_series, false, true);
BENCHMARK_CAPTURE(state_at, lagrange_scattered, false, false);

struct open_table {
  sundisk_table *t = nullptr;
  open_table() {
    if (std::filesystem::exists(pleph_default_table())) t = sundisk_table_open(nullptr, nullptr, 0);
  }
  ~open_table() { sundisk_table_close(t); }
};

// A series of views, 10 s apart: from the trajectory's observer, and from
// a site (sundisk_observe), the yardstick.
void view_series(benchmark::State &st, bool trajectory) {
  open_table table;
  sundisk_trajectory *t = open_circle(true);
  if (!table.t || !t) {
    st.SkipWithError("default table absent");
    sundisk_trajectory_close(t);
    return;
  }
  const sundisk_site site{-118.0577, 34.2241, 1742};
  const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  sundisk_view view, earth;
  sundisk_observer o;
  double at = 0;
  for (auto _ : st) {
    at += 10;
    if (at > (samples - 1) * cadence_s) at = 0;
    if (trajectory) {
      sundisk_trajectory_observer(t, t0 + at, &o, nullptr, 0);
      sundisk_observe_from(table.t, t0 + at, &o, &iau, &view, nullptr, 0);
    } else {
      sundisk_observe_with(table.t, t0 + at, &site, &iau, &earth, &view, nullptr, 0);
    }
    benchmark::DoNotOptimize(view);
  }
  st.SetItemsProcessed(st.iterations());
  sundisk_trajectory_close(t);
}
BENCHMARK_CAPTURE(view_series, from_trajectory, true);
BENCHMARK_CAPTURE(view_series, sundisk_observe_site, false);

}  // namespace

BENCHMARK_MAIN();
