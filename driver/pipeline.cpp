#include "driver/pipeline.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "driver/batch.h"
#include "driver/list_reader.h"
#include "driver/progress.h"
#include "driver/sink.h"
#include "solar/carrington.h"

namespace sundisk {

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
    io.write(rotation_line(context, options.rotation, single.t));
  }

  batch_runner runner(context, tables, io);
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
  } else {
    const run_options &options = single;
    progress shown(err, options.count);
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
