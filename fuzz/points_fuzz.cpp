// Any bytes as points on the disk: the input is read as doubles (the
// points' values, raw bit patterns, NaNs and infinities among them) with a
// frame, flags and a viewer chosen by its first bytes.  The four-lane path
// and the single-point path give the same status and the same bits for
// every point; a refusal names itself; the flags are 0 or 1; a point that
// is converted has its angles in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sundisk/sundisk.h>

#include "solar/points.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// Viewers of one instant: the Earth's centre in the classic and the iau
// model, and a spacecraft 0.3 au from the Sun well off the ecliptic.
std::vector<sundisk_points_viewer> make_viewers() {
  char message[512];
  sundisk_table *table = sundisk_table_open("builtin", message, sizeof message);
  require(table != nullptr);
  double t = 0;
  require(sundisk_parse_time("2024-04-08T18:17Z", &t) == SUNDISK_OK);
  std::vector<sundisk_points_viewer> out;
  sundisk_observer near_sun{};
  near_sun.kind = SUNDISK_OBSERVER_STATE;
  near_sun.frame = SUNDISK_FRAME_HGS;
  near_sun.state[0] = 40;
  near_sun.state[1] = -25;
  near_sun.state[2] = 0.3 * 149597870.7;
  for (const auto &[observer, model] :
       {std::pair<const sundisk_observer *, int>{nullptr, SUNDISK_MODEL_CLASSIC},
        {nullptr, SUNDISK_MODEL_IAU},
        {&near_sun, SUNDISK_MODEL_IAU}}) {
    const sundisk_options options{model, SUNDISK_NOMINAL_RSUN_KM, nullptr};
    sundisk_points_viewer v;
    require(sundisk_points_viewer_at(table, t, observer, &options, &v, message, sizeof message) ==
            SUNDISK_OK);
    out.push_back(v);
  }
  sundisk_table_close(table);
  return out;
}

bool in(double x, double lo, double hi) { return x >= lo && x <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<sundisk_points_viewer> viewers = make_viewers();
  if (size < 2) return 0;
  const sundisk_points_viewer &viewer = viewers[data[0] % viewers.size()];
  const int from = (data[0] / 4) % 5;  // 4: an unknown frame
  const int flags = data[1] % 5;       // 4: an unknown flag
  const bool third = data[1] & 8;
  // Doubles as given, and scaled to where points lie, in turn.
  std::vector<double> values((size - 2) / 8);
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::memcpy(&values[k], data + 2 + 8 * k, 8);
    if (data[1] & 16 && std::isfinite(values[k]))
      values[k] = std::fmod(values[k], from == SUNDISK_POINTS_HPC ? 3000.0 : 200.0);
  }
  const std::size_t per = third ? 3 : 2;
  const std::size_t n = values.size() / per;
  std::vector<double> a(n), b(n), c(n);
  for (std::size_t k = 0; k < n; ++k) {
    a[k] = values[per * k];
    b[k] = values[per * k + 1];
    c[k] = third ? values[per * k + 2] : 0;
  }
  std::vector<sundisk_point> best(n), single(n);
  std::string said_best, said_single;
  const int status = sundisk::convert_points(viewer, from, n, a.data(), b.data(),
                                             third ? c.data() : nullptr, flags, best.data(),
                                             said_best, sundisk::point_path::best);
  const int again = sundisk::convert_points(viewer, from, n, a.data(), b.data(),
                                            third ? c.data() : nullptr, flags, single.data(),
                                            said_single, sundisk::point_path::single);
  require(status == again && said_best == said_single);
  require(n == 0 || std::memcmp(best.data(), single.data(), n * sizeof(sundisk_point)) == 0);
  require(status == SUNDISK_OK || status == SUNDISK_BAD_OPTION || status == SUNDISK_BAD_SITE);
  require((status == SUNDISK_OK) == said_best.empty());
  if (status == SUNDISK_BAD_OPTION) return 0;
  for (const sundisk_point &p : best) {
    require(p.on_disk == 0 || p.on_disk == 1);
    require(p.missed == 0 || p.missed == 1);
    if (p.missed == 1) require(p.on_disk == 0 && std::isnan(p.hgs_lon_deg));
    if (std::isfinite(p.hgs_lon_deg)) require(in(p.hgs_lon_deg, -180, 180) && in(p.hgs_lat_deg, -90, 90));
    if (std::isfinite(p.hgc_lon_deg)) require(in(p.hgc_lon_deg, 0, 360));
    if (std::isfinite(p.pa_deg)) require(in(p.pa_deg, 0, 360));
    if (std::isfinite(p.mu)) require(in(p.mu, -1 - 1e-12, 1 + 1e-12));
  }
  // The C face agrees with the core.
  std::vector<sundisk_point> face(n);
  char message[256];
  require(sundisk_points_convert(&viewer, from, n, a.data(), b.data(), third ? c.data() : nullptr,
                                 flags, face.data(), message, sizeof message) == status);
  require(n == 0 || std::memcmp(face.data(), best.data(), n * sizeof(sundisk_point)) == 0);
  return 0;
}
