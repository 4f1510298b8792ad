// The self-test passes on the default table and names the cases a cut
// table fails; its report is cut to fit.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <string>

#include "tests/table_handle.h"

namespace {

// Runs the library's self-test through its C call and reads its verdict from the status, the
// failure count and the text report. A failing case is not an error of the call: the status stays
// SUNDISK_OK and the count tells. Cases are looked up in the report by their "pass" or "FAIL"
// lines.
TEST(selftest_test, the_default_table_passes_every_case) {
  table_handle table(nullptr);
  int failures = -1;
  char report[8192];
  ASSERT_EQ(sundisk_selftest(table.t, &failures, report, sizeof report), SUNDISK_OK);
  EXPECT_EQ(failures, 0) << report;
  const std::string r = report;
  for (const char *name : {"JPL 1988.01.01 3 from 11", "iau L0", "almanac L0",
                           "reads and writes 2016-12-31T23:59:60Z"})
    EXPECT_NE(r.find(std::string("pass  ") + name), std::string::npos) << name << "\n" << r;
}

TEST(selftest_test, a_cut_table_fails_the_cases_it_cannot_answer_by_name) {
  table_handle table(SUNDISK_TABLE_DIR "/de405_cut.405");
  int failures = 0;
  char report[8192];
  ASSERT_EQ(sundisk_selftest(table.t, &failures, report, sizeof report), SUNDISK_OK);
  const std::string r = report;
  // A lower bound, so that adding a case the cut table cannot answer does not break the test.
  EXPECT_GE(failures, 5) << r;
  EXPECT_NE(r.find("FAIL  JPL 1988.01.01 3 from 11, coordinate 1"), std::string::npos) << r;
  EXPECT_NE(r.find("not within ephemeris limits"), std::string::npos) << r;
  EXPECT_NE(r.find("FAIL  iau L0 2024-04-08T18:17Z"), std::string::npos) << r;
  // The time cases need no table.
  EXPECT_NE(r.find("pass  reads and writes 2016-12-31T23:59:60Z"), std::string::npos) << r;
}

TEST(selftest_test, arguments_and_a_short_report) {
  table_handle table(nullptr);
  int failures = -1;
  char report[16];
  EXPECT_EQ(sundisk_selftest(table.t, &failures, report, sizeof report), SUNDISK_BUFFER_TOO_SMALL);
  // Fifteen characters and the NUL fill the 16 bytes. The count is still written when the text is
  // cut, as the next check shows.
  EXPECT_EQ(std::string(report), "pass  JPL 1988.");
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(sundisk_selftest(nullptr, &failures, report, sizeof report), SUNDISK_NULL_ARGUMENT);
  // A refused call empties the report, so the text of the call before cannot be taken for its own.
  EXPECT_EQ(std::string(report), "");
  EXPECT_EQ(sundisk_selftest(table.t, nullptr, nullptr, 0), SUNDISK_NULL_ARGUMENT);
}

}  // namespace
