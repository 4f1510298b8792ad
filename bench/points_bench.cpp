// Points converted per second on one thread, the viewer set up once: the
// figure docs/performance.md compares with sunpy's frames.
#include <benchmark/benchmark.h>
#include <sundisk/sundisk.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "solar/points.h"

namespace {

constexpr double t0 = 1491675457.0;  // 2024-04-08T18:17Z, epoch time

// Times the conversion alone: the table, the viewer and the input points are made before the loop.
// A path other than best passes over the public function, which takes no path argument.
void convert(benchmark::State &st, int from, int flags = 0,
             sundisk::point_path path = sundisk::point_path::best) {
  if (!std::filesystem::exists(pleph_default_table())) {
    st.SkipWithError("default table absent");
    return;
  }
  sundisk_table *table = sundisk_table_open(nullptr, nullptr, 0);
  sundisk_points_viewer viewer;
  const sundisk_options options{SUNDISK_MODEL_IAU, 0};
  sundisk_points_viewer_at(table, t0, nullptr, &options, &viewer, nullptr, 0);
  constexpr std::size_t n = 1 << 16;
  // The fixed seed repeats the same points from run to run, so timings stay comparable. The two
  // draws per point share this generator, so reordering them changes the input.
  std::mt19937_64 rng(1);
  // Arcseconds for hpc, degrees for the other two. The hpc square reaches about 1273 arcsec at its
  // corners (900 times the root of 2), past the solar limb near 960, so the input mixes points on
  // and off the disk.
  std::uniform_real_distribution<double> hpc(-900, 900), lon(-89, 89), lat(-80, 80);
  std::vector<double> a(n), b(n);
  for (std::size_t k = 0; k < n; ++k) {
    a[k] = from == SUNDISK_POINTS_HPC ? hpc(rng) : lon(rng);
    b[k] = from == SUNDISK_POINTS_HPC ? hpc(rng) : lat(rng);
  }
  std::vector<sundisk_point> out(n);
  std::string why;
  for (auto _ : st) {
    if (path == sundisk::point_path::best)
      sundisk_points_convert(&viewer, from, n, a.data(), b.data(), nullptr, flags, out.data(),
                             nullptr, 0);
    else
      sundisk::convert_points(viewer, from, n, a.data(), b.data(), nullptr, flags, out.data(), why,
                              path);
    benchmark::DoNotOptimize(out.data());
  }
  // One iteration converts 65536 points, so 100 iterations count as 6553600 items and the reported
  // rate is in points, not in calls.
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
  sundisk_table_close(table);
}

void from_hpc(benchmark::State &st) { convert(st, SUNDISK_POINTS_HPC); }
void from_hgs(benchmark::State &st) { convert(st, SUNDISK_POINTS_HGS); }
// Without the limb distance and the position angle.
void from_hpc_coordinates(benchmark::State &st) {
  convert(st, SUNDISK_POINTS_HPC, SUNDISK_POINTS_COORDINATES_ONLY);
}
void from_hgs_coordinates(benchmark::State &st) {
  convert(st, SUNDISK_POINTS_HGS, SUNDISK_POINTS_COORDINATES_ONLY);
}
// Each point alone: the path of a processor without AVX2.
void from_hpc_single(benchmark::State &st) {
  convert(st, SUNDISK_POINTS_HPC, 0, sundisk::point_path::single);
}
void from_hgs_single(benchmark::State &st) {
  convert(st, SUNDISK_POINTS_HGS, 0, sundisk::point_path::single);
}
BENCHMARK(from_hpc);
BENCHMARK(from_hgs);
BENCHMARK(from_hpc_coordinates);
BENCHMARK(from_hgs_coordinates);
BENCHMARK(from_hpc_single);
BENCHMARK(from_hgs_single);

}  // namespace

BENCHMARK_MAIN();
