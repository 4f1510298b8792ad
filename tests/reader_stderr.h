// What a call printed on standard error: file descriptor 2 points at a
// temporary file while it runs, so that the bytes the historical functions
// write there are read back exactly.
#ifndef SUNDISK_TESTS_READER_STDERR_H
#define SUNDISK_TESTS_READER_STDERR_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

template <class F>
std::string stderr_of(F &&call) {
  std::fflush(stderr);
  std::FILE *into = std::tmpfile();
  const int saved = ::dup(2);
  if (into == nullptr || saved < 0 || ::dup2(::fileno(into), 2) < 0) std::abort();
  call();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::rewind(into);
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, into)) > 0;) text.append(buf, n);
  std::fclose(into);
  return text;
}

#endif  // SUNDISK_TESTS_READER_STDERR_H
