// Speed of the ephemeris reader: the program's own request with the record
// cached, through the historical function and through a handle, against
// the bare arithmetic of the three Chebyshev series it needs (Sun,
// Earth-Moon barycentre, Moon); and the cost of a record change.
#include <benchmark/benchmark.h>
#include <sundisk/ephemeris.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "ephemeris/hooks.h"
#include "ephemeris/table.h"

namespace {

namespace eph = sundisk::ephemeris;
namespace rd = sundisk::ephemeris::historical;

constexpr double jd = 2451545.0;

bool have_table() { return std::filesystem::exists(pleph_default_table()); }

void pleph_cached(benchmark::State &st) {
  if (!have_table()) {
    st.SkipWithError("default table absent");
    return;
  }
  double out[6];
  // Opens the table and loads the record before the counts are sampled, so the loop starts with
  // the record held. In JPL's numbering 3 is the Earth and 11 the Sun.
  pleph_ext(3, 11, 0, out, pleph_default_table(), jd);
  const long opened = rd::openings(), read = rd::record_reads();
  for (auto _ : st) {
    pleph_ext(3, 11, 0, out, pleph_default_table(), jd);
    benchmark::DoNotOptimize(out);
  }
  st.counters["calls/s"] = benchmark::Counter(static_cast<double>(st.iterations()),
                                              benchmark::Counter::kIsRate);
  // The counts run on across calls of this function, hence the differences. Both should stay 0
  // here; anything else means the loop timed file access as well as arithmetic.
  st.counters["openings"] = static_cast<double>(rd::openings() - opened);
  st.counters["reads"] = static_cast<double>(rd::record_reads() - read);
}
BENCHMARK(pleph_cached);

// One series: sub-interval, T_j and T'_j from scratch, positions and rates.
void chebyshev(const double *block, int ncf, int na, double t, double intv, double *out) {
  // t is the fraction of the record, 0 to 1. With t = 0.3 and na = 4, u is 1.2, so k is 1 and tc
  // is 2 * 0.2 - 1 = -0.6, within the -1 to 1 that Chebyshev polynomials need.
  const double u = na * t;
  int k = static_cast<int>(u);
  // At t = 1 the product gives k = na, one past the last sub-interval. Stepping back makes tc = 1,
  // the end of the last one.
  if (k == na) k = na - 1;
  const double tc = 2 * (u - k) - 1;
  // Room for 18 coefficients per component; a table with a larger ncf needs larger arrays.
  double pc[18], vc[18];
  pc[0] = 1;
  pc[1] = tc;
  vc[0] = 0;
  vc[1] = 1;
  for (int j = 2; j < ncf; ++j) {
    pc[j] = 2 * tc * pc[j - 1] - pc[j - 2];
    vc[j] = 2 * tc * vc[j - 1] + 2 * pc[j - 1] - vc[j - 2];
  }
  // The chain rule from tc back to time: tc covers 2 units in intv / na days. With na = 2 and intv
  // = 32 the factor is 0.125 per day.
  const double vfac = 2.0 * na / intv;
  for (int i = 0; i < 3; ++i) {
    // A sub-interval holds its three components one after another, ncf coefficients each. For k =
    // 1, i = 2 and ncf = 10 the offset is 50.
    const double *c = block + (k * 3 + i) * ncf;
    double p = 0, v = 0;
    // Summed from the highest order down, so that the usually smaller terms are added first. The
    // rate's sum stops at j = 1 because vc[0] is 0.
    for (int j = ncf - 1; j >= 0; --j) p += pc[j] * c[j];
    for (int j = ncf - 1; j >= 1; --j) v += vc[j] * c[j];
    out[i] = p;
    out[3 + i] = v * vfac;
  }
}

void bare_arithmetic(benchmark::State &st) {
  if (!have_table()) {
    st.SkipWithError("default table absent");
    return;
  }
  double out[6];
  pleph_ext(3, 11, 0, out, pleph_default_table(), jd);  // opens: header and record number
  const eph::table_header h = *rd::open_header();
  std::vector<double> rec(static_cast<std::size_t>(h.coeffs));
  std::FILE *f = std::fopen(pleph_default_table(), "rb");
  // Record numbers count from 0 at the start of the file, with the header and the constants in
  // records 0 and 1, so the number times the record size is the offset.
  std::fseek(f, static_cast<long>(rd::held_record()) * h.recsize, SEEK_SET);
  if (std::fread(rec.data(), sizeof(double), rec.size(), f) != rec.size()) {
    // After this call the timing loop below runs no iteration, so a partly filled record is not
    // evaluated.
    st.SkipWithError("short read");
  }
  std::fclose(f);
  if (h.reorder) eph::bytereorder(rec.data(), 8, h.coeffs);
  // Data records begin at number 2, hence the - 2. If jd lies 8 days into a 32-day record, t is
  // 0.25.
  const double t = (jd - (h.tstart + (rd::held_record() - 2) * h.tstep)) / h.tstep;

  double sun[6], emb[6], moon[6];
  for (auto _ : st) {
    // The three states are not combined into the Earth relative to the Sun, so that last step is
    // outside this floor.
    for (auto [which, res] :
         {std::pair{eph::series::sun, sun}, std::pair{eph::series::earth_moon_barycentre, emb},
          std::pair{eph::series::geocentric_moon, moon}}) {
      const eph::series_block &b = h.block(which);
      // b.first counts from 1, hence the - 1.
      chebyshev(rec.data() + b.first - 1, b.coefficients, b.sub_intervals, t, h.tstep, res);
    }
    benchmark::DoNotOptimize(sun);
    benchmark::DoNotOptimize(emb);
    benchmark::DoNotOptimize(moon);
  }
  st.counters["calls/s"] = benchmark::Counter(static_cast<double>(st.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(bare_arithmetic);

// Every call in another record: one seek and one read of a record each.
void pleph_record_change(benchmark::State &st) {
  if (!have_table()) {
    st.SkipWithError("default table absent");
    return;
  }
  double out[6];
  pleph_ext(3, 11, 0, out, pleph_default_table(), jd);
  const long read = rd::record_reads();
  bool other = false;
  for (auto _ : st) {
    // Dates 32 days apart fall in different records as long as a record spans no more than 32
    // days. The first pass asks for jd, which the call above has already loaded, so with one
    // record held 1000 iterations make 999 reads.
    pleph_ext(3, 11, 0, out, pleph_default_table(), other ? jd + 32 : jd);
    other = !other;
    benchmark::DoNotOptimize(out);
  }
  st.counters["reads/call"] =
      static_cast<double>(rd::record_reads() - read) / static_cast<double>(st.iterations());
}
BENCHMARK(pleph_record_change);

// The same two requests on a handle of the caller's own.
void table_state_cached(benchmark::State &st) {
  sundisk_table *table = sundisk_table_open(nullptr, nullptr, 0);
  if (table == nullptr) {
    st.SkipWithError("default table absent");
    return;
  }
  double out[6];
  char message[256];
  sundisk_table_state(table, 3, 11, 0, jd, out, message, sizeof message);
  // Counted on this handle, after the first request has loaded the record.
  const long read = eph::record_reads_of(*table);
  for (auto _ : st) {
    sundisk_table_state(table, 3, 11, 0, jd, out, message, sizeof message);
    benchmark::DoNotOptimize(out);
  }
  st.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["reads"] = static_cast<double>(eph::record_reads_of(*table) - read);
  // Closed last, since the read count above is taken from the handle.
  sundisk_table_close(table);
}
BENCHMARK(table_state_cached);

void table_state_record_change(benchmark::State &st) {
  sundisk_table *table = sundisk_table_open(nullptr, nullptr, 0);
  if (table == nullptr) {
    st.SkipWithError("default table absent");
    return;
  }
  double out[6];
  char message[256];
  sundisk_table_state(table, 3, 11, 0, jd, out, message, sizeof message);
  const long read = eph::record_reads_of(*table);
  bool other = false;
  for (auto _ : st) {
    // Alternates as pleph_record_change does, so the two differ in the interface they go through
    // and not in the dates requested.
    sundisk_table_state(table, 3, 11, 0, other ? jd + 32 : jd, out, message, sizeof message);
    other = !other;
    benchmark::DoNotOptimize(out);
  }
  st.counters["reads/call"] = static_cast<double>(eph::record_reads_of(*table) - read) /
                              static_cast<double>(st.iterations());
  sundisk_table_close(table);
}
BENCHMARK(table_state_record_change);

}  // namespace

BENCHMARK_MAIN();
