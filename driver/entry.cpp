/*
 * Turns one command line into an exit status. Options are read first; help, version and selftest
 * then answer at once, while other runs fill a run_context step by step and hand it to
 * run_headers, run_points or run_instants. A step that fails writes its reason to err and returns,
 * so no later step starts on a half-filled context. The context only borrows the Earth orientation
 * handle, which run owns until the chosen function has returned.
 */
#include "driver/entry.h"

#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>
#include <sundisk/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"
#include "driver/headers.h"
#include "driver/help_text.h"
#include "driver/list_reader.h"
#include "driver/options.h"
#include "driver/pipeline.h"
#include "driver/svg.h"
#include "driver/writers.h"

namespace sundisk {

namespace {

// The program's name as its user typed it, without the folders.
std::string program_name(int argc, char **argv) {
  // argc may be 0 and argv[0] null or empty; the usage text still needs a name.
  const std::string_view path = argc > 0 && argv[0] && *argv[0] ? argv[0] : "sundisk";
  const auto slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A path that ends in '/' leaves nothing after the slash and also falls back to "sundisk".
  return std::string(base.empty() ? "sundisk" : base);
}

// Output is buffered, so a full disk may show only at the flush; ferror also catches a write that
// failed before it.
int print(std::FILE *out, std::FILE *err, const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return exit_ok;
  std::fprintf(err, "sundisk: cannot write the output: %s\n", std::strerror(errno));
  return exit_ephemeris_failed;
}

std::string version() {
  const char *path = pleph_default_table();
  char message[4352];
  sundisk_table *table = sundisk_table_open(path, message, sizeof message);
  std::string text;
  // A table that cannot be opened does not fail the report: the null span tells version_report so.
  if (!table) {
    text = version_report(path, nullptr);
  } else {
    table_span span;
    sundisk_table_span(table, &span.first_jd, &span.last_jd, &span.series);
    sundisk_table_close(table);
    text = version_report(path, &span);
  }
  sundisk_leap_info leaps{};
  // The call's status and the list file's are separate: a refused file still leaves a table to
  // describe, with the refusal indented below it.
  if (sundisk_leap_table(&leaps) == SUNDISK_OK) {
    text += leap_table_line(leaps);
    if (leaps.file_status != SUNDISK_OK) text += "  " + escaped(leaps.message) + "\n";
  }
  return text;
}

// The reference cases on the default table: status 0 when every one
// passes, 1 with each failure named.
int selftest(std::FILE *out, std::FILE *err) {
  char message[4352];
  table_ptr table(sundisk_table_open(nullptr, message, sizeof message));
  if (!table) {
    std::fprintf(err, "sundisk: selftest: %s\n", message);
    return exit_ephemeris_failed;
  }
  std::vector<char> report(1 << 16);
  int failures = 0;
  sundisk_selftest(table.get(), &failures, report.data(), report.size());
  const int written = print(out, err, report.data());
  if (failures > 0)
    std::fprintf(err, "sundisk: selftest: %d case%s failed\n", failures, failures == 1 ? "" : "s");
  // A report that could not be written fails the run even when each case passed.
  return failures > 0 || written != exit_ok ? exit_ephemeris_failed : exit_ok;
}

// A leap-second list refused, and a run reaching past the expiry of the
// table in use (computed all the same), are said once.
void warn_of_leap_table(const run_options &options, const sundisk_leap_info &leaps,
                        std::FILE *err) {
  const char *named = std::getenv("SUNDISK_LEAPS");
  // The system's list may be absent; one the user names may not.
  if (leaps.file_status == SUNDISK_TABLE_DAMAGED ||
      (leaps.file_status != SUNDISK_OK && named != nullptr && *named != '\0'))
    std::fprintf(err, "sundisk: warning: %s\n", escaped(leaps.message).c_str());
  // Without a date there is no last instant to compare; for a list, batch_runner gives this
  // warning when a batch reaches the expiry.
  if (!options.have_date) return;
  double last = options.t;
  // count instants span count - 1 steps: 3 instants 60 s apart end at t + 120.
  if (options.series) last += static_cast<double>(options.count - 1) * options.step_s;
  // The expiry itself counts as past, as in the batches' own test; the negated form also returns
  // quietly on a NaN.
  if (!(last >= leaps.expiry_t)) return;
  std::fputs(leap_expiry_warning().c_str(), err);
}

}  // namespace

int run(int argc, char **argv, std::FILE *in, std::FILE *out, std::FILE *err) {
  run_options options;
  std::string reason;
  if (!read_options(argc, argv, std::getenv("SUNDISK_SITE"), options, reason)) {
    // read_options may refuse without a reason; the usage lines are then the whole answer.
    if (!reason.empty()) std::fprintf(err, "sundisk: %s\n", escaped(reason).c_str());
    const std::string name = program_name(argc, argv);
    std::fprintf(err, "Usage: %s [OPTION]... DATE_TIME\nTry '%s --help' for more information.\n",
                 name.c_str(), name.c_str());
    return exit_usage;
  }
  for (const std::string &warning : options.warnings)
    std::fprintf(err, "sundisk: warning: %s\n", escaped(warning).c_str());
  if (options.kind == run_kind::help) return print(out, err, help_text);
  if (options.kind == run_kind::version) return print(out, err, version());
  if (options.kind == run_kind::selftest) return selftest(out, err);
  sundisk_leap_info leaps{};
  // Kept for later: without a leap table the context keeps its default expiry.
  const bool have_leaps = sundisk_leap_table(&leaps) == SUNDISK_OK;
  warn_of_leap_table(options, leaps, err);

  run_context context;
  context.format = options.format;
  context.site = options.site;
  context.table = options.table.empty() ? pleph_default_table() : options.table;
  context.options = options.model;
  context.extended = options.extended;
  // Earth orientation for the precise models' site.
  const char *eop_path = !options.eop.empty() ? options.eop.c_str() : std::getenv("SUNDISK_EOP");
  // Owns the handle for the rest of the run, early returns included; context.options.eop is a
  // plain pointer into it, null when no file is used.
  std::unique_ptr<sundisk_eop, void (*)(sundisk_eop *)> eop(nullptr, sundisk_eop_close);
  // The classic model opens no file even when one is named, and an empty SUNDISK_EOP counts as
  // unset.
  if (eop_path && *eop_path && options.model.model != SUNDISK_MODEL_CLASSIC) {
    sundisk_eop *opened = nullptr;
    char message[4352];
    if (sundisk_eop_open(eop_path, &opened, message, sizeof message) != SUNDISK_OK) {
      std::fprintf(err, "sundisk: %s\n", escaped(message).c_str());
      return exit_ephemeris_failed;
    }
    eop.reset(opened);
  }
  context.options.eop = eop.get();
  context.view = options.view;
  context.date_key = options.date_key;
  context.digits = options.digits;
  context.list = options.list;
  if (have_leaps) context.leap_expiry_t = leaps.expiry_t;
  // Left empty, context.observer makes the batches observe from the site instead of the vantage.
  if (options.have_observer) {
    context.observer = options.observer_name;
    context.vantage_ = options.observer;
  }
  if (!options.trajectory.empty()) {
    trajectory_options read;
    if (!options.trajectory_frame.empty())
      sundisk_frame_from_name(options.trajectory_frame.c_str(), &read.frame);
    if (!options.trajectory_units.empty() &&
        !trajectory_units_from_name(options.trajectory_units, read.units)) {
      std::fprintf(err, "sundisk: -obs-units: '%s' is not km, m or au (with km/s, m/s, au/day)\n",
                   options.trajectory_units.c_str());
      return exit_usage;
    }
    // Tells the reader whether read.units was named by the user or is merely the default.
    read.has_units = !options.trajectory_units.empty();
    auto states = std::make_shared<trajectory>();
    std::string message;
    if (trajectory_read_file(options.trajectory, read, *states, message) != SUNDISK_OK) {
      std::fprintf(err, "sundisk: %s\n", message.c_str());
      return exit_ephemeris_failed;
    }
    // This can be judged only after reading, since the file decides whether velocities are given
    // or can be derived. It counts as a usage error because the model and the file do not fit
    // together.
    if (!states->has_velocity && !states->derive_velocity &&
        options.model.model == SUNDISK_MODEL_ALMANAC) {
      std::fprintf(err,
                   "sundisk: -model almanac aberrates by the observer's velocity, which %s "
                   "does not give\n",
                   options.trajectory.c_str());
      return exit_usage;
    }
    // With states set, the batches recompute the vantage from the trajectory at each instant.
    context.states = std::move(states);
  }
  // The order decides: headers win over points, and SVG output goes to run_points even with no
  // point given.
  if (!options.headers.empty()) return run_headers(options, context, in, out, err);
  if (!options.points.empty() || options.points_stdin || options.format == output_format::svg)
    return run_points(options, context, in, out, err);
  return run_instants(options, context, in, out, err);
}

int run(int argc, char **argv, std::FILE *out, std::FILE *err) {
  return run(argc, argv, stdin, out, err);
}

}  // namespace sundisk
