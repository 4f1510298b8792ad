// A progress line on a terminal, for runs that take more than a second.
#ifndef SUNDISK_DRIVER_PROGRESS_H
#define SUNDISK_DRIVER_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace sundisk {

class progress {
 public:
  // total: the instants the run will compute; 0 when unknown (a list).
  // Nothing is drawn unless err is a terminal.
  progress(std::FILE *err, std::int64_t total);
  progress(const progress &) = delete;
  progress &operator=(const progress &) = delete;
  // Clears the line it drew.
  ~progress();

  void update(std::int64_t done);

 private:
  using clock = std::chrono::steady_clock;
  std::FILE *err_;
  std::int64_t total_;
  clock::time_point start_;
  bool shown_, drawn_ = false;
};

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_PROGRESS_H
