// The output streams of a run: every write checked, a reader that went
// away ends the run quietly.
#ifndef SUNDISK_DRIVER_SINK_H
#define SUNDISK_DRIVER_SINK_H

#include <cstdio>
#include <string>

namespace sundisk {

class sink {
 public:
  sink(std::FILE *out, std::FILE *err) : out_(out), err_(err) {}

  // Whether records are still wanted: no write failed, no reader left.
  bool open() const { return !closed_ && write_errno_ == 0; }

  void write(const std::string &text);
  void flush();
  // A message on the error stream, whatever became of the output.
  void message(const std::string &text);

  // The status the output adds: 1 when it could not be written (and
  // says so on the error stream), 0 otherwise.
  int finish();

 private:
  void failed();

  std::FILE *out_, *err_;
  bool closed_ = false;
  int write_errno_ = 0;
};

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_SINK_H
