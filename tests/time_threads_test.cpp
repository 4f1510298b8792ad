// The reentrant functions share nothing: four threads formatting and
// parsing at once get what one thread gets.  (Run under ThreadSanitizer
// with -fsanitize=thread.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sundisk/time.h>

namespace {

struct work_item {
  double t;
  const char *zone;
  int precision;
};

struct result {
  std::string text;
  int format_status;
  double back;
  int parse_status;
};

std::vector<work_item> work() {
  const char *const zones[] = {"UT", "pst", "NZDT", "+0530", "TAI", "tt", "GPS", "Z", "j"};
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> spread(-6e8, 1.6e9);
  std::vector<work_item> items;
  for (int i = 0; i < 6000; ++i)
    items.push_back({spread(rng), zones[i % std::size(zones)], i % 11 - 1});
  // Every inserted second, inside and at its edges.
  for (double step : {1262304037.0, 1009843234.0, -142127989.0, 16.0})
    for (double dt : {-1.5, -1.0, -0.5, -1e-6, 0.0})
      for (int precision = -1; precision <= 9; ++precision)
        items.push_back({step + dt, "UTC", precision});
  return items;
}

result run_one(const work_item &w) {
  char text[64];
  result r;
  r.format_status = sundisk_format_time(text, sizeof text, w.zone, w.precision, w.t);
  r.text = text;
  r.parse_status = sundisk_parse_time(text, &r.back);
  return r;
}

TEST(time_threads_test, four_threads_agree_with_one) {
  const std::vector<work_item> items = work();
  std::vector<result> expected;
  for (const work_item &w : items) expected.push_back(run_one(w));

  constexpr int threads = 4;
  std::vector<std::vector<result>> got(threads);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k)
    pool.emplace_back([&items, &got, k] {
      // Each thread walks the items from its own start, so that different
      // instants are in flight at once.
      const std::size_t n = items.size();
      got[k].resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + k * n / threads) % n;
        got[k][j] = run_one(items[j]);
      }
    });
  for (std::thread &t : pool) t.join();

  for (int k = 0; k < threads; ++k) {
    SCOPED_TRACE(k);
    int failures = 0;
    for (std::size_t i = 0; i < items.size() && failures < 5; ++i) {
      const result &a = expected[i], &b = got[k][i];
      if (a.text != b.text || a.format_status != b.format_status ||
          a.parse_status != b.parse_status || std::memcmp(&a.back, &b.back, sizeof a.back) != 0) {
        ADD_FAILURE() << items[i].t << " " << items[i].zone << ": " << b.text << " vs " << a.text;
        ++failures;
      }
    }
  }
}

// Region names from four threads at once, the first use of the tz
// database among them: each thread gets what one thread gets.
TEST(time_threads_test, regions_in_four_threads) {
  const char *const zones[] = {"Europe/Paris", "america/los_angeles", "Australia/Sydney",
                               "Asia/Kolkata", "Europe/London"};
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> spread(1.2e9, 1.6e9);
  std::vector<work_item> items;
  for (int i = 0; i < 3000; ++i) items.push_back({spread(rng), zones[i % std::size(zones)], i % 4});

  std::vector<std::vector<result>> got(4);
  std::vector<std::thread> pool;
  for (int k = 0; k < 4; ++k)
    pool.emplace_back([&items, &got, k] {
      for (const work_item &w : items) got[k].push_back(run_one(w));
    });
  for (std::thread &t : pool) t.join();

  for (std::size_t i = 0; i < items.size(); ++i) {
    const result expected = run_one(items[i]);
    for (int k = 0; k < 4; ++k)
      if (got[k][i].text != expected.text || got[k][i].parse_status != expected.parse_status ||
          std::memcmp(&got[k][i].back, &expected.back, sizeof expected.back) != 0) {
        ADD_FAILURE() << items[i].t << " " << items[i].zone << ": " << got[k][i].text << " vs "
                      << expected.text;
        return;
      }
    EXPECT_EQ(0, expected.parse_status);
  }
}

}  // namespace
