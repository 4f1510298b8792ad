// Any bytes as a trajectory file: the reader ends with a status of its
// list and a message, NUL-terminated, that is empty exactly on success;
// an open trajectory has a span of finite instants in order, and every
// instant (inside the span, at its ends, beyond them, not finite) gives a
// status of the documented set, six zeros on failure, and at a sample's
// epoch the position that sample holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sundisk/trajectory.h>

#include "solar/trajectory.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool one_of(int status, std::initializer_list<int> allowed) {
  for (int s : allowed)
    if (s == status) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The options from the input's length, so that seeds are plain files.
  const char *const frames[] = {nullptr, "hci", "HGS", "nowhere"};
  const char *const units[] = {nullptr, "au, au/day", "m", "lightyears"};
  const sundisk_trajectory_options options{frames[size % 4], units[(size / 4) % 4],
                                           static_cast<int>(size & 16), static_cast<int>(size & 32)};
  sundisk_trajectory *t = nullptr;
  char message[256];
  const int status = sundisk_trajectory_read(reinterpret_cast<const char *>(data), size, "fuzz",
                                             &options, &t, message, sizeof message);
  require(one_of(status, {SUNDISK_OK, SUNDISK_TABLE_DAMAGED, SUNDISK_BAD_OPTION}));
  require(std::memchr(message, '\0', sizeof message) != nullptr);
  require((status == SUNDISK_OK) == (message[0] == '\0'));
  require((status == SUNDISK_OK) == (t != nullptr));
  if (t == nullptr) return 0;

  double first = 0, last = 0;
  require(sundisk_trajectory_span(t, &first, &last) == SUNDISK_OK);
  require(std::isfinite(first) && std::isfinite(last) && first <= last);
  sundisk_trajectory_info info;
  require(sundisk_trajectory_describe(t, &info) == SUNDISK_OK);
  require(info.segments >= 1 && info.samples >= info.segments);

  // Instants: the ends, beyond them, not finite, and spread inside.
  std::uint64_t seed = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ull;
  double instants[40] = {first, last, first - 1, last + 1, NAN, INFINITY, -INFINITY, 0};
  for (int k = 8; k < 40; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
    instants[k] = first + (last - first) * (k < 36 ? u : 2 * u - 0.5);
  }
  for (double at : instants) {
    double state[6];
    int velocity = -1;
    const int s = sundisk_trajectory_state(t, at, state, &velocity, message, sizeof message);
    require(one_of(s, {SUNDISK_OK, SUNDISK_OUTSIDE_TABLE, SUNDISK_BAD_TIME}));
    require((s == SUNDISK_OK) == (message[0] == '\0'));
    if (s != SUNDISK_OK) {
      for (double x : state) require(x == 0);
      require(velocity == 0);
    } else {
      require(velocity == 0 || velocity == 1);
    }
    sundisk_observer o;
    const int so = sundisk_trajectory_observer(t, at, &o, message, sizeof message);
    require(one_of(so, {SUNDISK_OK, SUNDISK_OUTSIDE_TABLE, SUNDISK_BAD_TIME, SUNDISK_BAD_OPTION}));
    require(so == SUNDISK_OK ? o.kind == SUNDISK_OBSERVER_STATE : o.kind == SUNDISK_OBSERVER_EARTH);
  }
  sundisk_trajectory_close(t);

  // At each sample's epoch, the sample's own position.
  sundisk::trajectory core;
  std::string text;
  sundisk::trajectory_options o;
  o.frame = -1;
  if (sundisk::trajectory_read(std::string_view(reinterpret_cast<const char *>(data), size), "fuzz",
                               o, core, text) == SUNDISK_OK) {
    sundisk::trajectory_cursor cursor;
    for (size_t s = 0; s < core.segments.size(); ++s) {
      const auto &segment = core.segments[s];
      for (size_t k = 0; k < segment.t.size() && k < 64; ++k) {
        double state[6];
        bool velocity = false;
        const double at = segment.t[k];
        // An instant two segments share is the earlier one's.
        if (at < segment.first || at > segment.last ||
            (s > 0 && at == core.segments[s - 1].last))
          continue;
        require(sundisk::trajectory_state(core, at, cursor, state, velocity, text) == SUNDISK_OK);
        for (int c = 0; c < 3; ++c) require(state[c] == segment.state[k * 6 + c]);
      }
    }
  }
  return 0;
}
