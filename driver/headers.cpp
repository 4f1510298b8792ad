/*
 * Turns each FITS header listed in the options into one output record or, when checking, into a
 * rendered report, with one ephemeris table opened for the whole run. A path's bytes go through
 * slurp and then header::read, which fills in the instant and observer; from there either
 * header::check or observe_from does the computing. A header that fails gets a message and the
 * loop moves on, the failure kept for the exit status, while a table that cannot be opened ends
 * the run at once.
 */
#include "driver/headers.h"

#include <sundisk/header.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "driver/batch.h"
#include "driver/sink.h"
#include "ephemeris/handle.h"
#include "solar/header.h"

namespace sundisk {

namespace {

// A header is read whole; a FITS file's data is skipped by its size, so
// only a file this large is refused.
constexpr std::size_t header_file_max = std::size_t{1} << 30;

// The bytes of a file, or of standard input for "-"; false with the
// system's reason.
bool slurp(const std::string &path, std::FILE *in, std::string &bytes, std::string &reason) {
  std::FILE *f = path == "-" ? in : std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  char buffer[1 << 16];
  bool ok = true;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    bytes.append(buffer, got);
    // Tested after the append, so bytes can pass the limit by at most one 64 KiB buffer; a file of
    // exactly 1 GiB is still accepted.
    if (bytes.size() > header_file_max) {
      reason = path + ": larger than 1 GiB";
      ok = false;
      break;
    }
  }
  // fread gives 0 both at the end and on an error, and only ferror tells them apart; EIO stands in
  // where errno is 0.
  if (ok && std::ferror(f)) {
    reason = path + ": " + std::strerror(errno ? errno : EIO);
    ok = false;
  }
  // The caller's stream stays open; only a file opened here is closed.
  if (f != in) std::fclose(f);
  return ok;
}

// Which model a check's status follows: the one named, else any.
bool passed(const run_options &options, const header::check_report &report) {
  // With a model named, the others' results don't count; with none, a single passing model is
  // enough.
  if (options.model_given) return report.passed[options.model.model];
  for (const bool p : report.passed)
    if (p) return true;
  return false;
}

}  // namespace

int run_headers(const run_options &options, const run_context &context, std::FILE *in,
                std::FILE *out, std::FILE *err) {
  sink io(out, err);
  char text[4352];
  table_ptr table(sundisk_table_open(context.table.c_str(), text, sizeof text));
  if (!table) {
    io.message(std::string(text) + "\n");
    io.finish();
    return 1;
  }
  if (!options.check) io.write(preamble(context));
  bool failed = false;
  std::string bytes, reason, message;
  for (const std::string &path : options.headers) {
    if (!io.open()) break;
    header::header_info info;
    if (!slurp(path, in, bytes, reason)) {
      io.message("sundisk: " + reason + "\n");
      failed = true;
      continue;
    }
    if (header::read(bytes, options.header_choice, info, message) != SUNDISK_OK) {
      io.message("sundisk: " + path + ": " + message + "\n");
      failed = true;
      continue;
    }
    const std::string chosen = info.chosen == SUNDISK_HEADER_EARTH
                                   ? std::string("earth")
                                   : std::string(header::set_name(info.chosen));
    if (options.check) {
      header::tolerances limits;
      // A tolerance of zero or below leaves the default that header::tolerances starts with.
      if (options.tolerance[0] > 0) limits.position_km = options.tolerance[0];
      if (options.tolerance[1] > 0) limits.angle_arcsec = options.tolerance[1];
      if (options.tolerance[2] > 0) limits.velocity_m_s = options.tolerance[2];
      header::check_report report;
      const int status = header::check(ephemeris::core_of(*table), info, context.options.rsun_km,
                                       limits, report, message);
      std::string heading = path + ": the instant from " + info.time_cards + " ('" +
                            info.time_text + "'), the observer " + info.why + "\n";
      if (status != SUNDISK_OK) {
        io.message("sundisk: " + path + ": " + message + "\n");
        failed = true;
        continue;
      }
      io.write(heading + header::render(report));
      // Once set, failed stays set: a later header that passes cannot clear it.
      failed = failed || !passed(options, report);
      continue;
    }
    // A copy for each header, so its observer never reaches the next one; "a.fits" with "earth"
    // chosen is labelled "a.fits:earth".
    run_context one = context;
    one.observer = path + ":" + chosen;
    one.vantage_ = info.observer;
    observation o;
    const int status = observe_from(ephemeris::core_of(*table), info.t, info.observer,
                                    context.options, o.site, nullptr, message, &o.earth);
    if (status != SUNDISK_OK) {
      append_failed(one, info.t, bytes);
      io.write(one.format == output_format::text ? bytes : std::string());
      io.message("sundisk: " + path + ": " + message + "\n");
      failed = true;
      continue;
    }
    std::string record;
    append_record(one, info.t, o, record);
    io.write(record);
  }
  // A nonzero result from finish makes the exit status 1 even when every header succeeded.
  const int written = io.finish();
  return failed || written != 0 ? 1 : 0;
}

}  // namespace sundisk
