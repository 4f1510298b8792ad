// The default table as the tests meet it: whether the build made it, and a
// handle closed at the end of its scope.
#ifndef SUNDISK_TESTS_TABLE_HANDLE_H
#define SUNDISK_TESTS_TABLE_HANDLE_H

#include <sundisk/ephemeris.h>

#include <cstdio>

#include <gtest/gtest.h>

inline bool have_default_table() {
  std::FILE *f = std::fopen(pleph_default_table(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// A table opened at path (null: the default), or a failed expectation.
struct table_handle {
  sundisk_table *t;
  explicit table_handle(const char *path = nullptr) {
    char message[512];
    t = sundisk_table_open(path, message, sizeof message);
    EXPECT_NE(t, nullptr) << message;
  }
  ~table_handle() { sundisk_table_close(t); }
  table_handle(const table_handle &) = delete;
  table_handle &operator=(const table_handle &) = delete;
};

#endif  // SUNDISK_TESTS_TABLE_HANDLE_H
