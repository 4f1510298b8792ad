// What a CSV series costs beyond its observations, part by part, per
// instant of `sundisk 2000.01.01 -n N -step 1m -o csv` (classic, the site
// of bench/observe_loop), each the best of several runs over the same
// views, against the bare sundisk_observe_with loop measured here too:
//   the shortest digits' search alone (Dragonbox, on the numbers the
//   writer searches: neither zeros nor a column's repeated value),
//   the row writer's numbers (write_shortest_fields, both rows),
//   the whole records (record_writer: instant, texts, numbers).
// Usage: writer_bench [N] [REPEATS]
#include <sundisk/sundisk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/numbers.h"
#include "driver/writers.h"
#include "solar/observe.h"

// The search alone, as the writer calls it: {fmt}'s header-only build,
// here as in driver/numbers.cpp.
#define FMT_HEADER_ONLY
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

namespace {

using sundisk::observation;

template <typename F>
double best_ns(int repeats, long n, F &&f) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(b - a).count() / n);
  }
  return best;
}

volatile unsigned long long sink;

}  // namespace

int main(int argc, char **argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 200000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  if (n <= 0 || repeats <= 0) return std::fprintf(stderr, "usage: writer_bench [N] [REPEATS]\n"), 2;
  char message[512];
  double t0 = 0;
  if (sundisk_parse_time("2000.01.01", &t0) != 0) return 2;
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) return std::fprintf(stderr, "%s\n", message), 1;
  sundisk_options options{};
  options.rsun_km = SUNDISK_NOMINAL_RSUN_KM;
  const sundisk_site site = {-118.0577, 34.2241, 1742};
  std::vector<observation> views(static_cast<std::size_t>(n));
  std::vector<double> instants(static_cast<std::size_t>(n));
  const auto observe_all = [&] {
    for (long k = 0; k < n; ++k) {
      instants[k] = t0 + 60.0 * k;
      if (sundisk_observe_with(table, instants[k], &site, &options, &views[k].earth, &views[k].site,
                               message, sizeof message) != SUNDISK_OK) {
        std::fprintf(stderr, "%s\n", message);
        std::exit(1);
      }
    }
  };
  const double loop = best_ns(repeats, n, observe_all);

  const auto fields = sundisk::view_fields();
  const std::size_t columns = fields.size();
  std::vector<double> values(static_cast<std::size_t>(n) * 2 * columns);
  for (long k = 0; k < n; ++k)
    for (int v = 0; v < 2; ++v)
      for (std::size_t i = 0; i < columns; ++i)
        values[(k * 2 + v) * columns + i] =
            sundisk::field_value(v == 0 ? views[k].earth : views[k].site, fields[i]);

  // The values the writer searches: the repeated ones it copies.
  std::vector<double> searched;
  {
    std::vector<double> last(2 * columns, 0.0);
    for (long k = 0; k < n; ++k)
      for (std::size_t c = 0; c < 2 * columns; ++c) {
        const double x = values[k * 2 * columns + c];
        if (x != 0 && !(k > 0 && x == last[c])) searched.push_back(x);
        last[c] = x;
      }
  }
  const double search = best_ns(repeats, n, [&] {
    unsigned long long s = 0;
    for (const double x : searched) {
      const auto d = fmt::detail::dragonbox::to_decimal(x);
      s += d.significand + static_cast<unsigned>(d.exponent);
    }
    sink = s;
  });

  // The search of the numbers whose digits are seventeen, and of the
  // others, each apart: the two take different paths.
  std::vector<double> longest, shorter;
  for (const double x : searched) {
    const auto d = fmt::detail::dragonbox::to_decimal(x);
    (d.significand >= 10000000000000000ULL ? longest : shorter).push_back(x);
  }
  const auto search_of = [&](const std::vector<double> &xs) {
    return best_ns(repeats, static_cast<long>(xs.size()), [&] {
      unsigned long long s = 0;
      for (const double x : xs) {
        const auto d = fmt::detail::dragonbox::to_decimal(x);
        s += d.significand + static_cast<unsigned>(d.exponent);
      }
      sink = s;
    });
  };
  const double search_longest = longest.empty() ? 0 : search_of(longest);
  const double search_shorter = shorter.empty() ? 0 : search_of(shorter);

  std::vector<char> text(4 * columns * (sundisk::shortest_size + 1));
  const std::vector<std::string_view> commas(columns, ",");
  std::vector<sundisk::shortest_memo> memo(2 * columns);
  const double numbers = best_ns(repeats, n, [&] {
    unsigned long long s = 0;
    for (long k = 0; k < n; ++k)
      for (int v = 0; v < 2; ++v) {
        const char *end = sundisk::write_shortest_fields(text.data(), &values[(k * 2 + v) * columns],
                                                         columns, commas.data(), {},
                                                         memo.data() + v * columns);
        s += static_cast<unsigned long long>(end - text.data());
      }
    sink = s;
  });

  sundisk::run_context run;
  run.format = sundisk::output_format::csv;
  run.site = site;
  run.table = "unxp2000.405";
  std::string out;
  const double records = best_ns(repeats, n, [&] {
    sundisk::record_writer writer(run);
    unsigned long long s = 0;
    for (long k = 0; k < n; ++k) {
      sundisk::record r;
      r.t = instants[k];
      r.o = &views[k];
      out.clear();
      writer.append(r, out);
      s += out.size();
    }
    sink = s;
  });

  const auto line = [loop](const std::string &what, double ns) {
    std::printf("  %-52s %7.1f ns  %.2fx the loop\n", what.c_str(), ns, ns / loop);
  };
  char searched_label[96];
  std::snprintf(searched_label, sizeof searched_label, "the shortest digits' search alone (%.1f numbers)",
                static_cast<double>(searched.size()) / n);
  std::printf("per instant of a classic CSV series, %ld instants (best of %d):\n", n, repeats);
  line("sundisk_observe_with, the bare loop", loop);
  line(searched_label, search);
  std::printf("    a number of seventeen digits %.1f ns, of fewer %.1f ns, alone\n", search_longest,
              search_shorter);
  line("the rows' numbers (write_shortest_fields)", numbers);
  line("the whole records (record_writer)", records);
  std::printf("  loop + records: %.2fx the loop (the aim: 1.5x)\n", (loop + records) / loop);
  sundisk_table_close(table);
  return 0;
}
