// Which implementation a path names.
#include "ephemeris/source.h"

#include <sundisk/common.h>

#include <cstring>
#include <optional>
#include <utility>

#include "ephemeris/builtin.h"
#include "ephemeris/table.h"

namespace sundisk::ephemeris {

// Compares the whole path before trying any file, so a table file named builtin needs another
// spelling, such as ./builtin.
int open(const char *path, std::unique_ptr<source> &out, std::string &message) {
  out.reset();
  if (path != nullptr && std::strcmp(path, builtin_path) == 0) {
    out = std::make_unique<analytic_earth>();
    return SUNDISK_OK;
  }
  std::optional<table> t;
  // Null lands here too and fails with a message, out staying empty.
  if (const int status = table::open(path, t, message)) return status;
  // The move takes the descriptor, so t's destructor closes nothing.
  out = std::make_unique<table>(std::move(*t));
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris
