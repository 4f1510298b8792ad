/*
 * Keeps one status line on a terminal, redrawn in place from the average rate since construction
 * and erased by the destructor.
 */
#include "driver/progress.h"

#include <unistd.h>

namespace sundisk {

progress::progress(std::FILE *err, std::int64_t total)
    : err_(err), total_(total), start_(clock::now()), shown_(::isatty(::fileno(err)) != 0) {}

void progress::update(std::int64_t done) {
  if (!shown_) return;
  const double s = std::chrono::duration<double>(clock::now() - start_).count();
  // Short runs draw nothing, and the division below is by at least 1.
  if (s < 1.0) return;
  const double rate = done / s;
  // 200 of 1000 after 2 s gives 100/s, 8 s left.
  if (total_ > 0)
    std::fprintf(err_, "\rsundisk: %lld of %lld instants, %.0f/s, %.0f s left\033[K",
                 static_cast<long long>(done), static_cast<long long>(total_), rate,
                 (total_ - done) / rate);
  else
    std::fprintf(err_, "\rsundisk: %lld instants, %.0f/s\033[K", static_cast<long long>(done),
                 rate);
  drawn_ = true;
}

progress::~progress() {
  if (drawn_) std::fputs("\r\033[K", err_);
}

}  // namespace sundisk
