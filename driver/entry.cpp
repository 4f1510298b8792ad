#include "driver/entry.h"

#include <sundisk/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "driver/help_text.h"
#include "driver/options.h"
#include "driver/pipeline.h"
#include "driver/writers.h"
#include "solar/constants.h"

namespace sundisk {

namespace {

constexpr const char *usage = "Usage: %s DATE_TIME [-f TABLE] [-lat LAT] [-lon LON] [-alt ALT]\n";

int print(std::FILE *out, std::FILE *err, const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return exit_ok;
  std::fprintf(err, "sundisk: cannot write the output: %s\n", std::strerror(errno));
  return exit_ephemeris_failed;
}

std::string version(const char *table_path) {
  std::string text = std::string("sundisk ") + version_text + "\n";
  char message[4352];
  sundisk_table *table = sundisk_table_open(table_path, message, sizeof message);
  const std::string path = *table_path ? table_path : pleph_default_table();
  if (!table) return text + "default table: " + path + ": cannot be opened\n";
  double first = 0, last = 0;
  int series = 0;
  sundisk_table_span(table, &first, &last, &series);
  sundisk_table_close(table);
  return text + "default table: " + path + ", DE" + std::to_string(series) + ", " +
         table_date(first) + " to " + table_date(last) + "\n";
}

}  // namespace

int run(int argc, char **argv, std::FILE *in, std::FILE *out, std::FILE *err) {
  run_options options;
  std::string reason;
  if (!read_options(argc, argv, std::getenv("SUNDISK_SITE"), options, reason)) {
    if (!reason.empty()) std::fprintf(err, "sundisk: %s\n", reason.c_str());
    std::fprintf(err, usage, argc > 0 && argv[0] ? argv[0] : "sundisk");
    return exit_usage;
  }
  if (options.kind == run_kind::help) return print(out, err, help_text);
  if (options.kind == run_kind::version) return print(out, err, version(""));

  run_context context;
  context.format = options.format;
  context.site = options.site;
  context.table = options.table.empty() ? pleph_default_table() : options.table;
  context.options = options.model;
  context.extended = options.extended;
  return run_instants(options, context, in, out, err);
}

int run(int argc, char **argv, std::FILE *out, std::FILE *err) {
  return run(argc, argv, stdin, out, err);
}

}  // namespace sundisk
