// Each model's observation against its floors, in one run: the models
// against the classic one, the classic one against the bare Chebyshev
// evaluation of the Earth, the ERFA calls the models need, and the
// analytic Earth against a table.  The ratios are printed at the end.
// On a busy machine: models_bench --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true (the ratios of medians).
#include <benchmark/benchmark.h>
#include <erfa.h>
#include <erfam.h>
#include <sundisk/sundisk.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "solar/constants.h"
#include "solar/site.h"

namespace {

constexpr double t0 = 725736105.2386;  // 1999.12.31_17:21:13.2386 UT
constexpr double step_s = 60.0;        // the same record, the same interval
constexpr sundisk_site site{-118.0577, 34.2241, 1742};
const double jd0 = sundisk::epoch_jd + (t0 + sundisk::tt_minus_tai_s) / sundisk::seconds_per_day;
const double step_days = step_s / sundisk::seconds_per_day;

struct open_table {
  sundisk_table *t = nullptr;
  explicit open_table(const char *path) {
    if (path || std::filesystem::exists(pleph_default_table()))
      t = sundisk_table_open(path, nullptr, 0);
  }
  ~open_table() { sundisk_table_close(t); }
  open_table(const open_table &) = delete;
  open_table &operator=(const open_table &) = delete;
};

void observe(benchmark::State &st, const char *path, int model) {
  open_table table(path);
  if (!table.t) {
    st.SkipWithError("table absent");
    return;
  }
  const sundisk_options options{model, 0};
  sundisk_view earth, at_site;
  bool other = false;
  for (auto _ : st) {
    sundisk_observe_with(table.t, other ? t0 + step_s : t0, &site, &options, &earth, &at_site,
                         nullptr, 0);
    other = !other;
    benchmark::DoNotOptimize(earth);
    benchmark::DoNotOptimize(at_site);
  }
}
BENCHMARK_CAPTURE(observe, classic, nullptr, SUNDISK_MODEL_CLASSIC);
BENCHMARK_CAPTURE(observe, iau, nullptr, SUNDISK_MODEL_IAU);
BENCHMARK_CAPTURE(observe, almanac, nullptr, SUNDISK_MODEL_ALMANAC);
BENCHMARK_CAPTURE(observe, builtin_classic, "builtin", SUNDISK_MODEL_CLASSIC);
BENCHMARK_CAPTURE(observe, builtin_iau, "builtin", SUNDISK_MODEL_IAU);

// The site alone, as each model places it; the iau one with its nodes
// cached and at the instant itself.
void site_classic(benchmark::State &st) {
  bool other = false;
  for (auto _ : st) {
    double fixed[3];
    const sundisk::site_vectors s = sundisk::rigid_earth_site(
        other ? t0 + step_s : t0, site.lat_deg * sundisk::rad_per_deg,
        site.lon_deg * sundisk::rad_per_deg, site.alt_m, fixed);
    other = !other;
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(fixed);
  }
}
BENCHMARK(site_classic);
template <sundisk::site_vectors (*place)(double, const sundisk_site &, double *)>
void site_wgs84(benchmark::State &st) {
  bool other = false;
  for (auto _ : st) {
    double fixed[3];
    const sundisk::site_vectors s = place(other ? t0 + step_s : t0, site, fixed);
    other = !other;
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(fixed);
  }
}
BENCHMARK(site_wgs84<sundisk::wgs84_site>)->Name("site_iau");
BENCHMARK(site_wgs84<sundisk::wgs84_site_direct>)->Name("site_iau_direct");

// The Earth relative to the Sun alone: a table's Chebyshev evaluation of
// a cached record, or the analytic Earth.
void earth_state(benchmark::State &st, const char *path) {
  open_table table(path);
  if (!table.t) {
    st.SkipWithError("table absent");
    return;
  }
  double out[6];
  bool other = false;
  for (auto _ : st) {
    sundisk_table_state(table.t, SUNDISK_EARTH, SUNDISK_SUN, 0, other ? jd0 + step_days : jd0,
                        out, nullptr, 0);
    other = !other;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(earth_state, table, nullptr);
BENCHMARK_CAPTURE(earth_state, builtin, "builtin");

// The ERFA calls under the models, each on the dates it would be given.
template <class Call>
void erfa(benchmark::State &st, Call call) {
  bool other = false;
  for (auto _ : st) {
    call(other ? jd0 - 2451545.0 + step_days : jd0 - 2451545.0);
    other = !other;
  }
}
void era_c2i06a(benchmark::State &st) {
  erfa(st, [](double d) {
    double r[3][3];
    eraC2i06a(2451545.0, d, r);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(era_c2i06a);
void era_era00(benchmark::State &st) {
  erfa(st, [](double d) { benchmark::DoNotOptimize(eraEra00(2451545.0, d)); });
}
BENCHMARK(era_era00);
void era_pvtob(benchmark::State &st) {
  erfa(st, [](double d) {
    double pv[2][3];
    eraPvtob(site.lon_deg * ERFA_DD2R, site.lat_deg * ERFA_DD2R, site.alt_m, 0, 0,
             eraSp00(2451545.0, d), eraEra00(2451545.0, d), pv);
    benchmark::DoNotOptimize(pv);
  });
}
BENCHMARK(era_pvtob);
void era_pfw06_fw2xy(benchmark::State &st) {
  erfa(st, [](double d) {
    double g, p, s, e, x, y;
    eraPfw06(2451545.0, d, &g, &p, &s, &e);
    eraFw2xy(g, p, s, e, &x, &y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  });
}
BENCHMARK(era_pfw06_fw2xy);
void era_nut00b(benchmark::State &st) {
  erfa(st, [](double d) {
    double dpsi, deps;
    eraNut00b(2451545.0, d, &dpsi, &deps);
    benchmark::DoNotOptimize(dpsi);
    benchmark::DoNotOptimize(deps);
  });
}
BENCHMARK(era_nut00b);
void era_epv00(benchmark::State &st) {
  erfa(st, [](double d) {
    double pvh[2][3], pvb[2][3];
    eraEpv00(2451545.0, d, pvh, pvb);
    benchmark::DoNotOptimize(pvh);
    benchmark::DoNotOptimize(pvb);
  });
}
BENCHMARK(era_epv00);

// Keeps each benchmark's CPU time per iteration for the ratios: the median
// of the repetitions when there are several (--benchmark_repetitions=N,
// best with --benchmark_enable_random_interleaving=true on a busy
// machine), else the one run.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        median[name] = r.GetAdjustedCPUTime();
      else if (r.run_type == Run::RT_Iteration)
        ns[name] = r.GetAdjustedCPUTime();
    }
    for (const auto &[name, t] : median) ns[name] = t;
  }

 private:
  std::map<std::string, double> median;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const struct {
    const char *what, *a, *b, *aim;
  } ratios[] = {
      {"iau against classic", "observe/iau", "observe/classic", "<= 1.5"},
      {"almanac against classic", "observe/almanac", "observe/classic", "<= 1.5"},
      {"classic against the Chebyshev evaluation", "observe/classic", "earth_state/table", ""},
      {"iau site against classic site", "site_iau", "site_classic", ""},
      {"iau site against eraC2i06a at the instant", "site_iau", "site_iau_direct", ""},
      {"eraC2i06a against classic", "era_c2i06a", "observe/classic", ""},
      {"eraEra00 against classic", "era_era00", "observe/classic", ""},
      {"eraPvtob (with eraSp00, eraEra00) against classic", "era_pvtob", "observe/classic", ""},
      {"eraPfw06 + eraFw2xy against classic", "era_pfw06_fw2xy", "observe/classic", ""},
      {"eraNut00b against classic", "era_nut00b", "observe/classic", ""},
      {"builtin state against a table's", "earth_state/builtin", "earth_state/table", "<= 2"},
      {"eraEpv00 against a table's state", "era_epv00", "earth_state/table", ""},
      {"builtin classic against a table's", "observe/builtin_classic", "observe/classic", "<= 2"},
      {"builtin iau against a table's", "observe/builtin_iau", "observe/iau", "<= 2"},
  };
  std::printf("\n%-52s %10s %10s %8s  %s\n", "ratio", "ns", "floor ns", "ratio", "aim");
  for (const auto &r : ratios) {
    const auto a = reporter.ns.find(r.a), b = reporter.ns.find(r.b);
    if (a == reporter.ns.end() || b == reporter.ns.end()) continue;
    std::printf("%-52s %10.1f %10.1f %8.3f  %s\n", r.what, a->second, b->second,
                a->second / b->second, r.aim);
  }
  return 0;
}
