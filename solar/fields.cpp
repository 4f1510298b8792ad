// The quantities of a view, listed once: every face (the writers, the
// Python module, the man page) takes names, units and meanings from here.
#include <sundisk/solar.h>

#include <cstddef>
#include <iterator>

namespace {

#define SUNDISK_FIELD(member, unit, meaning) \
  { #member, unit, meaning, offsetof(sundisk_view, member) }

constexpr sundisk_field view_fields[] = {
    SUNDISK_FIELD(dist_au, "au", "distance from the Sun's centre"),
    SUNDISK_FIELD(l0_deg, "deg", "heliographic (Carrington) longitude of the disk centre"),
    SUNDISK_FIELD(b0_deg, "deg", "heliographic latitude of the disk centre"),
    SUNDISK_FIELD(vr_m_s, "m/s", "viewer's velocity away from the Sun"),
    SUNDISK_FIELD(vn_m_s, "m/s", "viewer's velocity toward solar north"),
    SUNDISK_FIELD(vw_m_s, "m/s", "viewer's velocity toward solar west"),
    SUNDISK_FIELD(carrington, "", "Carrington rotation number, fraction 1 - L0/360"),
    SUNDISK_FIELD(p_deg, "deg", "position angle of solar north, east of celestial north"),
    SUNDISK_FIELD(radius_arcsec, "arcsec", "apparent radius of the Sun"),
    SUNDISK_FIELD(light_time_s, "s", "light time from the nearest point of the solar surface"),
    SUNDISK_FIELD(hgln_deg, "deg", "viewer's Stonyhurst longitude"),
    SUNDISK_FIELD(itrs_x_m, "m", "viewer's Earth-fixed (ITRS) x"),
    SUNDISK_FIELD(itrs_y_m, "m", "viewer's Earth-fixed (ITRS) y"),
    SUNDISK_FIELD(itrs_z_m, "m", "viewer's Earth-fixed (ITRS) z"),
};

#undef SUNDISK_FIELD

// Every member listed once, in order, with nothing else in the struct.
constexpr bool covers_the_view() {
  std::size_t next = 0;
  for (const auto &f : view_fields) {
    if (f.offset != next) return false;
    next += sizeof(double);
  }
  return next == sizeof(sundisk_view);
}
static_assert(covers_the_view(), "view_fields must list every member of sundisk_view in order");

}  // namespace

extern "C" std::size_t sundisk_view_fields(const sundisk_field **fields) noexcept {
  if (fields != nullptr) *fields = view_fields;
  return std::size(view_fields);
}
