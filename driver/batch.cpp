#include "driver/batch.h"

#include <algorithm>
#include <thread>

#include "solar/observe.h"

namespace sundisk {

namespace {

void compute(const run_context &context, sundisk_table &table, const item *first, const item *last,
             batch_runner::slice_output &result) {
  observation o;
  std::string message;
  for (const item *i = first; i != last; ++i) {
    if (!i->error.empty()) {
      result.err += "sundisk: line " + std::to_string(i->line) + ": " + i->error + "\n";
      result.failed = true;
      continue;
    }
    const int status = context.observer.empty()
                           ? observe(table, i->t, context.site, context.options, o, message)
                           : observe_from(ephemeris::core_of(table), i->t, context.observer_spec_,
                                          context.options, o.site, nullptr, message, &o.earth);
    if (status == SUNDISK_OK) {
      append_record(context, i->t, o, result.out);
      continue;
    }
    append_failed(context, i->t, result.out);
    result.err += message;
    result.err += '\n';
    double first_jd = 0, last_jd = 0;
    if (status == SUNDISK_OUTSIDE_TABLE &&
        sundisk_table_span(&table, &first_jd, &last_jd, nullptr) == 0)
      result.err += outside_table_note(context.table, i->t, first_jd, last_jd);
    result.failed = true;
  }
}

}  // namespace

void batch_runner::run(const std::vector<item> &items) {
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
      workers.emplace_back(
          [&, k, from, to] { compute(context_, *tables_[k], base + from, base + to, results[k]); });
    }
    for (auto &w : workers) w.join();
  }
  for (std::size_t k = 0; k < threads; ++k) {
    io_.write(results[k].out);
    io_.message(results[k].err);
    failed_ = failed_ || results[k].failed;
  }
}

}  // namespace sundisk
