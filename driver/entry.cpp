#include "driver/entry.h"

#include <cstdio>
#include <memory>
#include <string>

#include "driver/options.h"
#include "driver/writers.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

constexpr const char *usage = "Usage: %s DATE_TIME [-f TABLE] [-lat LAT] [-lon LON] [-alt ALT]\n";

struct table_closer {
  void operator()(sundisk_table *t) const { sundisk_table_close(t); }
};
using table_ptr = std::unique_ptr<sundisk_table, table_closer>;

void put(std::FILE *out, const std::string &text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

int run(int argc, char **argv, std::FILE *out, std::FILE *err) {
  run_options options;
  if (!read_options(argc, argv, options)) {
    std::fprintf(err, usage, argc > 0 && argv[0] ? argv[0] : "sundisk");
    return exit_usage;
  }
  run_context context;
  context.site = options.site;
  context.table = options.table;

  // Room for a message that names a path of PATH_MAX bytes.
  char text[4352];
  const table_ptr table(sundisk_table_open(options.table.c_str(), text, sizeof text));
  observation o;
  std::string message = text;
  std::string record;
  const bool ok = table && observe(*table, options.t, options.site, o, message);
  if (ok)
    append_record(context, options.t, o, record);
  else
    append_failed(context, options.t, record);
  put(out, record);
  if (!ok) {
    std::fprintf(err, "%s\n", message.c_str());
    return exit_ephemeris_failed;
  }
  return exit_ok;
}

}  // namespace sundisk
