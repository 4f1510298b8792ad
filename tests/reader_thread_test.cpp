// Handles in threads: four threads, each with its own sundisk_table on the
// same file, evaluate the same random requests across the whole table and
// get the single-thread answers bit for bit.  Run under ThreadSanitizer to
// show that separate handles share nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sundisk/ephemeris.h>

namespace {

struct request {
  int target, centre, km;
  double jd;
};

struct answer {
  int rc = -1;
  std::array<double, 6> out{};
  std::string message;
};

std::vector<request> random_requests(std::size_t n, double first, double last) {
  std::mt19937_64 gen(20240611);
  std::uniform_int_distribution<int> body(1, 15), centre(1, 13), km(0, 1);
  std::uniform_real_distribution<double> jd(first, last);
  std::vector<request> requests(n);
  for (request &r : requests) r = {body(gen), centre(gen), km(gen), jd(gen)};
  // A few requests that fail, so that messages are compared too.
  requests[n / 3].jd = last + 10;
  requests[n / 2].target = 0;
  return requests;
}

// Every request from `start` on, round to the one before it.
std::vector<answer> evaluate(sundisk_table *table, const std::vector<request> &requests,
                             std::size_t start) {
  std::vector<answer> answers(requests.size());
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::size_t i = (start + k) % requests.size();
    const request &r = requests[i];
    char message[256];
    answers[i].rc = sundisk_table_state(table, r.target, r.centre, r.km, r.jd,
                                        answers[i].out.data(), message, sizeof message);
    answers[i].message = message;
  }
  return answers;
}

TEST(reader_thread_test, handles_in_threads_give_the_single_thread_answers) {
  const char *path = pleph_default_table();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  sundisk_table *one = sundisk_table_open(path, nullptr, 0);
  ASSERT_NE(one, nullptr);
  double first, last;
  ASSERT_EQ(sundisk_table_span(one, &first, &last, nullptr), 0);
  const std::vector<request> requests = random_requests(4000, first, last);
  const std::vector<answer> expected = evaluate(one, requests, 0);
  sundisk_table_close(one);

  constexpr int threads = 4;
  std::vector<answer> got[threads];
  bool opened[threads] = {};
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    // Each starts elsewhere in the list, so that the threads are in
    // different records at any one time.
    workers.emplace_back([&, w] {
      sundisk_table *own = sundisk_table_open(path, nullptr, 0);
      opened[w] = own != nullptr;
      if (own == nullptr) return;
      got[w] = evaluate(own, requests, w * requests.size() / threads);
      sundisk_table_close(own);
    });
  }
  for (std::thread &t : workers) t.join();

  int failures = 0;
  for (const answer &a : expected) failures += a.rc != 0;
  EXPECT_GE(failures, 2);
  for (int w = 0; w < threads; ++w) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(opened[w]);
    ASSERT_EQ(got[w].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const request &r = requests[i];
      ASSERT_EQ(got[w][i].rc, expected[i].rc)
          << "request " << i << ": " << r.target << " " << r.centre << " at " << r.jd;
      ASSERT_EQ(std::memcmp(got[w][i].out.data(), expected[i].out.data(), sizeof expected[i].out),
                0)
          << "request " << i << ": " << r.target << " " << r.centre << " at " << r.jd;
      ASSERT_EQ(got[w][i].message, expected[i].message) << "request " << i;
    }
  }
}

}  // namespace
