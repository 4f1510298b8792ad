// Speed of one observation through the reentrant API, with the record
// cached and with a new record each call, against the geometry alone (the
// Earth's state given): what is left once the table has answered.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "solar/constants.h"
#include "solar/disk.h"
#include "solar/site.h"
#include <sundisk/sundisk.h>

namespace {

constexpr double t0 = 725736105.2386;  // 1999.12.31_17:21:13.2386 UT
constexpr sundisk_site site{-118.0577, 34.2241, 1742};

struct open_table {
  sundisk_table *t = nullptr;
  open_table() {
    if (std::filesystem::exists(pleph_default_table())) t = sundisk_table_open(nullptr, nullptr, 0);
  }
  ~open_table() { sundisk_table_close(t); }
};

void observe(benchmark::State &st, double step_s, int model = SUNDISK_MODEL_CLASSIC) {
  open_table table;
  if (!table.t) {
    st.SkipWithError("default table absent");
    return;
  }
  sundisk_view earth, at_site;
  bool other = false;
  for (auto _ : st) {
    const sundisk_options options{model, 0};
    sundisk_observe_with(table.t, other ? t0 + step_s : t0, &site, &options, &earth, &at_site,
                         nullptr, 0);
    other = !other;
    benchmark::DoNotOptimize(earth);
    benchmark::DoNotOptimize(at_site);
  }
  st.counters["calls/s"] = benchmark::Counter(static_cast<double>(st.iterations()),
                                              benchmark::Counter::kIsRate);
}

// A minute apart: the same record.
void observe_cached(benchmark::State &st) { observe(st, 60.0); }
BENCHMARK(observe_cached);

// 32 days apart: every call reads another record.
void observe_record_change(benchmark::State &st) { observe(st, 32 * 86400.0); }
BENCHMARK(observe_record_change);

// The iau model: the site's orientation from IAU 2006/2000A.
void observe_iau_cached(benchmark::State &st) { observe(st, 60.0, SUNDISK_MODEL_IAU); }
BENCHMARK(observe_iau_cached);

// One observer's view from a state (Solar Orbiter-like, in hae, with its
// velocity), a body and the Earth's centre: each against
// observe_cached's two views from a site, in the same run.
void observe_from(benchmark::State &st, const sundisk_observer &observer, int model) {
  open_table table;
  if (!table.t) {
    st.SkipWithError("default table absent");
    return;
  }
  sundisk_view view;
  bool other = false;
  const sundisk_options options{model, 0};
  for (auto _ : st) {
    sundisk_observe_from(table.t, other ? t0 + 60.0 : t0, &observer, &options, &view, nullptr, 0);
    other = !other;
    benchmark::DoNotOptimize(view);
  }
  st.counters["calls/s"] = benchmark::Counter(static_cast<double>(st.iterations()),
                                              benchmark::Counter::kIsRate);
}
constexpr sundisk_observer hae_state{SUNDISK_OBSERVER_STATE, {}, 0, SUNDISK_FRAME_HAE,
                                     {-4.1e7, 7.9e7, 3.0e6, -31.0, -13.5, 2.1}, 1, 0};
constexpr sundisk_observer mars{SUNDISK_OBSERVER_BODY, {}, SUNDISK_MARS, 0, {}, 0, 0};
constexpr sundisk_observer earth{SUNDISK_OBSERVER_EARTH, {}, 0, 0, {}, 0, 0};
void observe_from_hae_state(benchmark::State &st) { observe_from(st, hae_state, SUNDISK_MODEL_CLASSIC); }
BENCHMARK(observe_from_hae_state);
void observe_from_hae_state_iau(benchmark::State &st) { observe_from(st, hae_state, SUNDISK_MODEL_IAU); }
BENCHMARK(observe_from_hae_state_iau);
void observe_from_mars(benchmark::State &st) { observe_from(st, mars, SUNDISK_MODEL_CLASSIC); }
BENCHMARK(observe_from_mars);
void observe_from_earth(benchmark::State &st) { observe_from(st, earth, SUNDISK_MODEL_CLASSIC); }
BENCHMARK(observe_from_earth);

// The site, the time quantities and both views from a given Earth state.
void geometry_alone(benchmark::State &st) {
  using namespace sundisk;
  double centre[6] = {-2.6e10, 1.33e11, 5.77e10, -29800, -5000, -2200};
  double t = t0;
  for (auto _ : st) {
    const report_times q = times_of(t);
    const site_vectors s =
        rigid_earth_site(t, site.lat_deg * rad_per_deg, site.lon_deg * rad_per_deg, site.alt_m);
    double at[6];
    for (int k = 0; k < 3; ++k) {
      at[k] = centre[k] + s.pos[k];
      at[k + 3] = centre[k + 3] + s.vel[k];
    }
    sundisk_view a = sun_disk_centre(centre, centre + 3, q.carr0, q.meridian);
    sundisk_view b = sun_disk_centre(at, at + 3, q.carr0, q.meridian);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    t += 1e-3;
  }
}
BENCHMARK(geometry_alone);

}  // namespace

BENCHMARK_MAIN();
