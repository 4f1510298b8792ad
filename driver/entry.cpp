#include "driver/entry.h"

#include <cstdio>
#include <memory>
#include <string>

#include "driver/options.h"
#include "driver/text_writer.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

constexpr const char *usage = "Usage: %s DATE_TIME [-f TABLE] [-lat LAT] [-lon LON] [-alt ALT]\n";

struct table_closer {
  void operator()(sundisk_table *t) const { sundisk_table_close(t); }
};
using table_ptr = std::unique_ptr<sundisk_table, table_closer>;

}  // namespace

int run(int argc, char **argv, std::FILE *out, std::FILE *err) {
  run_options options;
  if (!read_options(argc, argv, options)) {
    std::fprintf(err, usage, argc > 0 && argv[0] ? argv[0] : "sundisk");
    return exit_usage;
  }
  write_header(out, options.site, options.t);

  // Room for a message that names a path of PATH_MAX bytes.
  char text[4352];
  const table_ptr table(sundisk_table_open(options.table.c_str(), text, sizeof text));
  if (!table) {
    std::fprintf(err, "%s\n", text);
    return exit_ephemeris_failed;
  }
  observation o;
  std::string message;
  if (!observe(*table, options.t, options.site, o, message)) {
    std::fprintf(err, "%s\n", message.c_str());
    return exit_ephemeris_failed;
  }
  write_views(out, o);
  return exit_ok;
}

}  // namespace sundisk
