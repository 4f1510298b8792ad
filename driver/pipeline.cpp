#include "driver/pipeline.h"

#include <sundisk/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "solar/carrington.h"
#include "solar/constants.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

struct table_closer {
  void operator()(sundisk_table *t) const { sundisk_table_close(t); }
};
using table_ptr = std::unique_ptr<sundisk_table, table_closer>;

// One instant to compute, or the reason its line was not one.
struct item {
  double t = 0;
  long line = 0;      // its line of a list; 0 otherwise
  std::string error;  // set: not an instant
};

// What a slice of a batch wrote.
struct slice_output {
  std::string out, err;
  bool failed = false;
};

// Instants per thread and batch: large enough that starting threads costs
// nothing, small enough that memory stays flat.
constexpr std::size_t batch_per_thread = 8192;

void compute(const run_context &context, sundisk_table &table, const item *first, const item *last,
             slice_output &result) {
  observation o;
  std::string message;
  for (const item *i = first; i != last; ++i) {
    if (!i->error.empty()) {
      result.err += "sundisk: line " + std::to_string(i->line) + ": " + i->error + "\n";
      result.failed = true;
      continue;
    }
    if (observe(table, i->t, context.site, context.options, o, message) == SUNDISK_OK) {
      append_record(context, i->t, o, result.out);
      continue;
    }
    append_failed(context, i->t, result.out);
    result.err += message;
    result.err += '\n';
    const std::string note = outside_table_note(table, context.table, i->t);
    if (!note.empty()) result.err += note + "\n";
    result.failed = true;
  }
}

// The output streams of a run: every write checked, a reader that went
// away ends the run quietly.
class sink {
 public:
  sink(std::FILE *out, std::FILE *err) : out_(out), err_(err) {}

  bool open() const { return !closed_ && write_errno_ == 0; }

  void write(const std::string &text) {
    if (!open() || text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed();
  }

  void flush() {
    if (open() && std::fflush(out_) != 0) failed();
  }

  void message(const std::string &text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), err_);
  }

  // The status the output adds: 1 when it could not be written.
  int finish() {
    flush();
    if (write_errno_ == 0) return 0;
    std::fprintf(err_, "sundisk: cannot write the output: %s\n", std::strerror(write_errno_));
    return 1;
  }

 private:
  void failed() {
    if (errno == EPIPE)
      closed_ = true;
    else
      write_errno_ = errno ? errno : EIO;
  }

  std::FILE *out_, *err_;
  bool closed_ = false;
  int write_errno_ = 0;
};

// A progress line on a terminal, for runs that take more than a second.
class progress {
 public:
  progress(std::FILE *err, std::int64_t total)
      : err_(err), total_(total), start_(clock::now()), shown_(::isatty(::fileno(err)) != 0) {}

  void update(std::int64_t done) {
    if (!shown_) return;
    const double s = std::chrono::duration<double>(clock::now() - start_).count();
    if (s < 1.0) return;
    const double rate = done / s;
    if (total_ > 0)
      std::fprintf(err_, "\rsundisk: %lld of %lld instants, %.0f/s, %.0f s left\033[K",
                   static_cast<long long>(done), static_cast<long long>(total_), rate,
                   (total_ - done) / rate);
    else
      std::fprintf(err_, "\rsundisk: %lld instants, %.0f/s\033[K", static_cast<long long>(done),
                   rate);
    drawn_ = true;
  }

  ~progress() {
    if (drawn_) std::fputs("\r\033[K", err_);
  }

 private:
  using clock = std::chrono::steady_clock;
  std::FILE *err_;
  std::int64_t total_;
  clock::time_point start_;
  bool shown_, drawn_ = false;
};

// Computes a batch on the threads' tables and writes it in order.
class batch_runner {
 public:
  batch_runner(const run_context &context, std::vector<table_ptr> &tables, sink &io)
      : context_(context), tables_(tables), io_(io) {}

  bool failed() const { return failed_; }

  void run(const std::vector<item> &items) {
    const std::size_t n = items.size();
    // A short batch is not worth a thread.
    const std::size_t threads = std::min(tables_.size(), std::max<std::size_t>(1, n / 256));
    // The slices' buffers live as long as the run: each batch reuses the
    // memory of the one before instead of growing it anew.
    if (results_.size() < threads) results_.resize(threads);
    for (std::size_t k = 0; k < threads; ++k) {
      results_[k].out.clear();
      results_[k].err.clear();
      results_[k].failed = false;
    }
    auto &results = results_;
    const item *base = items.data();
    if (threads == 1) {
      compute(context_, *tables_[0], base, base + n, results[0]);
    } else {
      std::vector<std::thread> workers;
      for (std::size_t k = 0; k < threads; ++k) {
        const std::size_t from = n * k / threads, to = n * (k + 1) / threads;
        workers.emplace_back([&, k, from, to] {
          compute(context_, *tables_[k], base + from, base + to, results[k]);
        });
      }
      for (auto &w : workers) w.join();
    }
    for (std::size_t k = 0; k < threads; ++k) {
      io_.write(results[k].out);
      io_.message(results[k].err);
      failed_ = failed_ || results[k].failed;
    }
  }

 private:
  const run_context &context_;
  std::vector<table_ptr> &tables_;
  sink &io_;
  std::vector<slice_output> results_;
  bool failed_ = false;
};

std::string trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return std::string(line.substr(first, last - first + 1));
}

item read_line(const std::string &text, long line) {
  item i;
  i.line = line;
  read_instant(text.c_str(), i.t, i.error);
  return i;
}

// Reads a list from fd, running each batch of whole lines as soon as it is
// read: a pipe is answered line by line, a file in large batches.
void run_list(int fd, batch_runner &runner, sink &io, progress &shown, std::size_t batch_max) {
  std::string pending;
  std::vector<item> items;
  long line = 0;
  std::int64_t done = 0;
  char buffer[1 << 16];
  // What is written before the first line (the CSV header) must not wait
  // for it.
  io.flush();
  for (bool end = false; !end && io.open();) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    end = got <= 0;
    if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos ||
                         (end && start < pending.size());) {
      if (nl == std::string::npos) nl = pending.size();
      ++line;
      const std::string text = trimmed(std::string_view(pending).substr(start, nl - start));
      start = nl + 1;
      if (text.empty() || text[0] == '#') continue;
      items.push_back(read_line(text, line));
      if (items.size() >= batch_max) {
        runner.run(items);
        done += static_cast<std::int64_t>(items.size());
        items.clear();
      }
    }
    pending.erase(0, std::min(start, pending.size()));
    if (!items.empty()) {
      runner.run(items);
      done += static_cast<std::int64_t>(items.size());
      items.clear();
    }
    io.flush();
    shown.update(done);
  }
}

}  // namespace

std::string table_date(double jd_tt) {
  char text[64];
  sundisk_format_time(text, sizeof text, "TT", -1,
                      (jd_tt - epoch_jd) * seconds_per_day - tt_minus_tai_s);
  const std::string s = text;
  return s.substr(0, s.find('_'));
}

std::string outside_table_note(sundisk_table &table, const std::string &path, double t) {
  double first = 0, last = 0;
  if (sundisk_table_span(&table, &first, &last, nullptr) != 0) return {};
  const double jd = (t + tt_minus_tai_s) / seconds_per_day + epoch_jd;
  if (jd >= first && jd <= last) return {};
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  return "sundisk: " + std::string(when) + " is outside the table " +
         (path.empty() ? std::string(pleph_default_table()) : path) + " (" + table_date(first) +
         " to " + table_date(last) + ")";
}

int run_instants(const run_options &options, const run_context &context, std::FILE *in,
                 std::FILE *out, std::FILE *err) {
  std::size_t threads = options.threads > 0 ? static_cast<std::size_t>(options.threads)
                                            : std::max(1u, std::thread::hardware_concurrency());
  if (!options.series && !options.list) threads = 1;
  sink io(out, err);

  // Room for a message that names a path of PATH_MAX bytes.
  char text[4352];
  std::vector<table_ptr> tables;
  for (std::size_t k = 0; k < threads; ++k) {
    tables.emplace_back(sundisk_table_open(context.table.c_str(), text, sizeof text));
    if (!tables.back()) {
      // The output begins as it always does (the CSV header), and a single
      // report still shows what it was asked for; a rotation time has no
      // instant yet.
      if (!options.carrington) {
        std::string record = preamble(context);
        if (!options.series && !options.list) append_failed(context, options.t, record);
        io.write(record);
      }
      io.message(std::string(text) + "\n");
      io.finish();
      return 1;
    }
  }

  run_options single = options;
  if (options.carrington) {
    std::string message;
    if (carrington_time(*tables[0], options.rotation, context.options, single.t, message) != 0) {
      io.message(message + "\n");
      io.finish();
      return 1;
    }
    if (context.format == output_format::text) {
      char when[64], line[160];
      sundisk_format_time(when, sizeof when, "UT", 3, single.t);
      std::snprintf(line, sizeof line,
                    "Carrington rotation %.6f reaches the Earth's disk centre at %s (%s model)\n",
                    options.rotation, when, model_name(context.options.model));
      io.write(line);
    }
  }

  batch_runner runner(context, tables, io);
  io.write(preamble(context));
  const std::size_t batch_max = batch_per_thread * threads;
  if (options.list) {
    progress shown(err, 0);
    run_list(::fileno(in), runner, io, shown, batch_max);
  } else {
    const run_options &options = single;
    progress shown(err, options.count);
    std::vector<item> items;
    for (std::int64_t k = 0; k < options.count && io.open();) {
      items.clear();
      for (; k < options.count && items.size() < batch_max; ++k) {
        item i;
        // Each instant from the start, so that no rounding accumulates.
        i.t = options.t + static_cast<double>(k) * options.step_s;
        items.push_back(i);
      }
      runner.run(items);
      shown.update(k);
    }
  }
  const int written = io.finish();
  return runner.failed() || written != 0 ? 1 : 0;
}

}  // namespace sundisk
