#include "driver/pipeline.h"

#include <sundisk/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/batch.h"
#include "driver/list_reader.h"
#include "driver/progress.h"
#include "driver/sink.h"
#include "solar/carrington.h"
#include "solar/constants.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

// Near t, the first instant at which the site's Carrington number reaches
// `rotation` (before or after the Earth's centre's, by up to some
// seconds): steps of the mean rate to within the core search's tolerance,
// back by that, then nudges finer than it, as the core's search ends.
int site_reaching(sundisk_table &table, const sundisk_site &site, const sundisk_options &options,
                  double rotation, double &t, std::string &message) {
  constexpr double tolerance_s = 1e-4, nudge_s = 2e-5;
  observation o;
  for (int step = 0; step < 30; ++step) {
    if (const int status = observe(table, t, site, options, o, message)) return status;
    const double dt = (rotation - o.site.carrington) / carrington_per_s;
    if (std::fabs(dt) < tolerance_s) {
      t -= tolerance_s;
      for (int nudge = 0; nudge < 30; ++nudge) {
        if (const int status = observe(table, t, site, options, o, message)) return status;
        if (o.site.carrington >= rotation) return SUNDISK_OK;
        t += std::max(nudge_s, (rotation - o.site.carrington) / carrington_per_s);
      }
      break;
    }
    t += dt;
  }
  message = "no instant found for Carrington rotation " + std::to_string(rotation) + " at the site";
  return SUNDISK_INTERNAL;
}

}  // namespace

int run_instants(const run_options &options, const run_context &context, std::FILE *in,
                 std::FILE *out, std::FILE *err) {
  std::size_t threads = options.threads > 0 ? static_cast<std::size_t>(options.threads)
                                            : std::max(1u, std::thread::hardware_concurrency());
  if (!options.series && !options.list) threads = 1;
  sink io(out, err);

  // One handle to begin with; the runner opens more as batches need them.
  std::vector<table_ptr> tables;
  std::string opened;
  tables.push_back(open_table(context.table, opened));
  if (!tables.back()) {
    // The output begins as it always does (the CSV header), and a single
    // report still shows what it was asked for; a rotation time has no
    // instant yet.
    if (!options.carrington) {
      std::string record = preamble(context);
      if (!options.series && !options.list) append_failed(context, options.t, record);
      io.write(record);
    }
    io.message(opened + "\n");
    io.finish();
    return 1;
  }
  if (options.list && !in) {
    io.message("sundisk: '-': standard input is closed\n");
    io.finish();
    return 1;
  }

  run_options single = options;
  if (options.carrington) {
    std::string message;
    // FITS cards carry the geometric number, which the almanac model's
    // aberration shifts by some 40 s: the rotation starts where the cards
    // say it does.
    sundisk_options search = context.options;
    if (context.format == output_format::fits && search.model == SUNDISK_MODEL_ALMANAC)
      search.model = SUNDISK_MODEL_IAU;
    if (carrington_time(*tables[0], options.rotation, search, single.t, message) != 0) {
      io.message(message + "\n");
      io.finish();
      return 1;
    }
    // A FITS block is one viewpoint's: at a site the rotation begins a
    // fraction of a second after it does at the Earth's centre, and the
    // block's first instant of it is that one.
    if (context.format == output_format::fits && context.view == viewpoint::site &&
        site_reaching(*tables[0], context.site, search, options.rotation, single.t, message) != 0) {
      io.message(message + "\n");
      io.finish();
      return 1;
    }
    io.write(rotation_line(context, options.rotation, single.t));
  }

  batch_runner runner(context, tables, threads, io);
  io.write(preamble(context));
  const std::size_t batch_max = batch_per_thread * threads;
  std::vector<item> items;
  if (options.list) {
    progress shown(err, 0);
    list_reader list(::fileno(in));
    // What is written before the first line (the CSV header) must not wait
    // for it.
    io.flush();
    std::int64_t done = 0;
    while (io.open() && list.next(items, batch_max)) {
      runner.run(items);
      done += static_cast<std::int64_t>(items.size());
      io.flush();
      shown.update(done);
    }
    if (list.error() != 0) {
      io.message(std::string("sundisk: '-': cannot read standard input: ") +
                 std::strerror(list.error()) + "\n");
      io.finish();
      return 1;
    }
  } else {
    const run_options &options = single;
    progress shown(err, options.count);
    double start_unix = 0;
    const bool utc_start =
        options.step_on_utc && sundisk_time_to_unix(options.t, &start_unix) == SUNDISK_OK;
    for (std::int64_t k = 0; k < options.count && io.open();) {
      items.clear();
      for (; k < options.count && items.size() < batch_max; ++k) {
        item i;
        // Each instant from the start, so that no rounding accumulates;
        // a step of minutes or more on the UTC clock, whose minutes an
        // inserted second lengthens.
        if (utc_start)
          sundisk_time_from_unix(start_unix + static_cast<double>(k) * options.step_s, &i.t);
        else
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
