// Batches of instants computed on one or more threads, each thread on a
// table handle of its own, and written in their order.
#ifndef SUNDISK_DRIVER_BATCH_H
#define SUNDISK_DRIVER_BATCH_H

#include <sundisk/ephemeris.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "driver/sink.h"
#include "driver/writers.h"

namespace sundisk {

struct table_closer {
  void operator()(sundisk_table *t) const { sundisk_table_close(t); }
};
using table_ptr = std::unique_ptr<sundisk_table, table_closer>;

// One instant to compute, or the reason its line was not one.
struct item {
  double t = 0;
  long line = 0;      // its line of a list; 0 otherwise
  std::string input;  // its line's text, blanks around it removed
  std::string error;  // set: not an instant
  int digits = 0;     // the decimals of a second its text gave
};

// Instants per thread and batch: large enough that starting threads costs
// nothing, small enough that memory stays flat.
inline constexpr std::size_t batch_per_thread = 8192;

// A handle on the table at `path`; null with the reader's message and,
// when the file itself cannot be opened, the system's reason ("Too many
// open files").
table_ptr open_table(const std::string &path, std::string &message);

class batch_runner {
 public:
  // One thread per table at most, `threads` at most, the tables beyond
  // the first opened (on context.table) as batches need them; the tables
  // and the sink outlive the runner.
  batch_runner(const run_context &context, std::vector<table_ptr> &tables, std::size_t threads,
               sink &io)
      : context_(context), tables_(tables), most_threads_(threads), io_(io) {}

  // Whether an instant of any batch so far failed.
  bool failed() const { return failed_; }

  // Computes the items and writes their records, and the messages of
  // those that failed, in the items' order.
  void run(const std::vector<item> &items);

  // What a slice of a batch wrote.
  struct slice_output {
    std::string out, err;
    bool failed = false;
    bool past_leap_expiry = false;  // an instant computed at or after it
  };

 private:
  const run_context &context_;
  std::vector<table_ptr> &tables_;
  std::size_t most_threads_;
  sink &io_;
  std::vector<slice_output> results_;
  bool failed_ = false;
  // A list's instants come one by one: its warning, once, with the first
  // batch that reaches past the leap table's expiry.  A run of dates
  // warns before it starts.
  bool leap_warned_ = false;
};

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_BATCH_H
