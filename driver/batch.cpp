#include "driver/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "solar/frames.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

// The view a FITS block gives.
const sundisk_view &viewed(const run_context &context, const observation &o) {
  return context.view == viewpoint::earth ? o.earth : o.site;
}

// The viewer's geometric place in the frames FITS names, from where the
// core put it.  The angles are the view's own, which are geometric in the
// classic and iau models (and agree there with the frames core's hgs and
// hgc to 1e-8 deg, a test pins it); the almanac model's are apparent, so
// its cards take the iau model's, the same model less the aberration.
bool place_viewer(const run_context &context, ephemeris::source &table, double t,
                  const vantage &viewer, const observation &o, const observer_where &where,
                  viewer_place &place, std::string &message) {
  if (context.options.model == SUNDISK_MODEL_ALMANAC) {
    sundisk_options geometric = context.options;
    geometric.model = SUNDISK_MODEL_IAU;
    observation g;
    const int status =
        context.observer.empty()
            ? observe(table, t, context.site, geometric, g, message)
            : observe_from(table, t, viewer, geometric, g.site, nullptr, message, &g.earth);
    if (status != SUNDISK_OK) return false;
    place = place_of_view(viewed(context, g));
  } else {
    place = place_of_view(viewed(context, o));
  }
  const double *at = context.view == viewpoint::earth ? where.earth : where.at;
  place.dsun_m = std::hypot(at[0], at[1], at[2]);
  frame_epoch epoch{t,
                    {where.earth[0], where.earth[1], where.earth[2]},
                    {where.earth[3], where.earth[4], where.earth[5]},
                    context.options.model,
                    context.options.rsun_km,
                    0};
  frame_state in{{at[0] / 1000, at[1] / 1000, at[2] / 1000}, {0, 0, 0}};
  const struct {
    int frame;
    double *m;
  } frames[] = {{SUNDISK_FRAME_HAE, place.hae_m},
                {SUNDISK_FRAME_HEE, place.hee_m},
                {SUNDISK_FRAME_HEEQ, place.heeq_m},
                {SUNDISK_FRAME_HCI, place.hci_m}};
  for (const auto &f : frames) {
    frame_state out;
    if (convert_state(SUNDISK_FRAME_ICRF, f.frame, in, false, epoch, out, message) != SUNDISK_OK)
      return false;
    for (int k = 0; k < 3; ++k) f.m[k] = out.pos[k] * 1000;
  }
  place.known = true;
  return true;
}

void compute(const run_context &context, sundisk_table &handle, const item *first, const item *last,
             batch_runner::slice_output &result) {
  ephemeris::source &table = ephemeris::core_of(handle);
  observation o;
  observer_where where;
  std::string message;
  trajectory_cursor cursor;
  vantage viewer = context.vantage_;
  const bool fits = context.format == output_format::fits;
  record_writer writer(context);
  for (const item *i = first; i != last; ++i) {
    record r;
    r.t = i->t;
    r.line = i->line;
    r.input = i->input;
    r.digits = i->digits;
    if (!i->error.empty()) {
      result.err += "sundisk: line " + std::to_string(i->line) + ": " + i->error + "\n";
      result.failed = true;
      r.error = i->error;
      if (context.list) writer.append(r, result.out);
      continue;
    }
    int status = SUNDISK_OK;
    if (context.states)
      status = trajectory_observer(*context.states, i->t, cursor, viewer, message);
    if (status == SUNDISK_OK)
      status = context.observer.empty() ? observe(table, i->t, context.site, context.options, o,
                                                  message, fits ? &where : nullptr)
                                        : observe_from(table, i->t, viewer, context.options, o.site,
                                                       fits ? &where : nullptr, message, &o.earth);
    if (status == SUNDISK_OK && fits &&
        !place_viewer(context, table, i->t, viewer, o, where, r.place, message))
      status = SUNDISK_INTERNAL;
    if (status == SUNDISK_OK) {
      r.o = &o;
      result.past_leap_expiry = result.past_leap_expiry || i->t >= context.leap_expiry_t;
      writer.append(r, result.out);
      continue;
    }
    double first_jd = 0, last_jd = 0;
    std::string reason = message;
    // The reader's own words name the instant as a Julian date of any
    // length; the note names it in the calendar.  A trajectory names its
    // own span, and an Earth orientation file its rows.
    double first = 0, last = 0;
    if (status == SUNDISK_OUTSIDE_TABLE && !context.states &&
        sundisk_table_span(&handle, &first_jd, &last_jd, nullptr) == 0 &&
        sundisk_time_from_jd(first_jd, 0, SUNDISK_TT, &first) == SUNDISK_OK &&
        sundisk_time_from_jd(last_jd, 0, SUNDISK_TT, &last) == SUNDISK_OK &&
        !(i->t >= first && i->t <= last)) {
      const std::string note =
          outside_table_note(context.table, i->t, first_jd, last_jd, reading_of(context));
      reason = note.substr(9, note.size() - 10);  // without "sundisk: " and the line break
    }
    result.err += i->line ? "sundisk: line " + std::to_string(i->line) + ": " : "sundisk: ";
    result.err += reason;
    result.err += '\n';
    result.failed = true;
    r.error = reason;
    if (context.list)
      writer.append(r, result.out);
    else
      append_failed(context, i->t, result.out);
  }
}

}  // namespace

table_ptr open_table(const std::string &path, std::string &message) {
  // Room for a message that names a path of PATH_MAX bytes.
  char text[4352];
  table_ptr table(sundisk_table_open(path.c_str(), text, sizeof text));
  if (table) return table;
  message = text;
  // The reader says what it could not do; the system says why.
  // Without blocking: a FIFO would wait for a writer that never comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    message += std::string(": ") + std::strerror(errno);
  else
    ::close(fd);
  return table;
}

namespace {
constexpr int spare_descriptors = 4;
}  // namespace

void batch_runner::run(const std::vector<item> &items) {
  const std::size_t n = items.size();
  // A short batch is not worth a thread.
  std::size_t threads = std::min(most_threads_, std::max<std::size_t>(1, n / 256));
  // Handles are opened as the batches need them: a short run with many
  // threads allowed opens one.
  while (tables_.size() < threads) {
    std::string message;
    table_ptr table = open_table(context_.table, message);
    if (!table) {
      // A few descriptors are given back: the process still needs some
      // now and then (the system's libraries, a sanitizer's pipe).
      for (int k = 0; k < spare_descriptors && tables_.size() > 1; ++k) tables_.pop_back();
      io_.message("sundisk: warning: -j " + std::to_string(most_threads_) +
                  ": no more table handles (" + message + "); going on with " +
                  std::to_string(tables_.size()) + "\n");
      most_threads_ = tables_.size();
      break;
    }
    tables_.push_back(std::move(table));
  }
  threads = std::min(threads, tables_.size());
  // The slices' buffers live as long as the run: each batch reuses the
  // memory of the one before instead of growing it anew.
  if (results_.size() < threads) results_.resize(threads);
  for (std::size_t k = 0; k < threads; ++k) {
    results_[k].out.clear();
    results_[k].err.clear();
    results_[k].failed = false;
    results_[k].past_leap_expiry = false;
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
    if (context_.list && results[k].past_leap_expiry && !leap_warned_) {
      io_.message(leap_expiry_warning());
      leap_warned_ = true;
    }
  }
}

}  // namespace sundisk
