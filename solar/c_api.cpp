// The C faces of the solar part: the historical site and Earth functions
// and the reentrant observation.
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>

#include <cstring>
#include <string>

#include "ephemeris/handle.h"
#include "solar/carrington.h"
#include "solar/constants.h"
#include "solar/observe.h"
#include "solar/site.h"

namespace {

// Copies at most size - 1 bytes and always adds the terminator, so a long text is cut rather than
// overrun: with size 4, "no site" (7 characters) arrives as "no ". A null buffer or a size of 0
// means the caller wants no message.
void put_message(char *message, std::size_t size, const char *text, std::size_t length) noexcept {
  if (message == nullptr || size == 0) return;
  // The return above has ruled out size 0, so size - 1 cannot wrap round to a huge count.
  const std::size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(message, text, n);
  message[n] = '\0';
}

void put_message(char *message, std::size_t size, const std::string &text) noexcept {
  put_message(message, size, text.data(), text.size());
}

}  // namespace

extern "C" void gc_observer_ephem(double *pos, double *vel, double t, double lat, double lon,
                                  double alt) noexcept {
  // Nowhere to write is nothing to do, not a crash.
  if (pos == nullptr || vel == nullptr) return;
  const sundisk::site_vectors s = sundisk::rigid_earth_site(t, lat, lon, alt);
  for (int k = 0; k < 3; ++k) {
    pos[k] = s.pos[k];
    vel[k] = s.vel[k];
  }
}

extern "C" void hc_earth_ephem(double *state, const char *table_path, double jd) noexcept {
  constexpr int earth = SUNDISK_EARTH, sun = SUNDISK_SUN;
  if (!state) return;
  // A null path reads as "", the default table, rather than through it.
  if (table_path && table_path[0] != '\0')
    pleph_ext_status(earth, sun, 0, state, table_path, jd);
  else
    pleph_status(earth, sun, state, jd);
  // Converted in place: elements 0 to 2 go from au to metres and 3 to 5 from au per day to m/s, so
  // the caller's array must hold six doubles.
  for (int k = 0; k < 3; ++k) {
    state[k] *= sundisk::metres_per_au;
    state[k + 3] *= sundisk::mps_per_au_per_day;
  }
}

extern "C" int sundisk_observe(sundisk_table *table, double t, const sundisk_site *site,
                               sundisk_view *earth, sundisk_view *at_site, char *message,
                               std::size_t size) noexcept {
  return sundisk_observe_with(table, t, site, nullptr, earth, at_site, message, size);
}

// Works on a local observation and copies it out at the end, so either view pointer may be null.
// The views are written whatever the status: zeros for a null table or an exception, otherwise
// whatever observe left in them.
extern "C" int sundisk_observe_with(sundisk_table *table, double t, const sundisk_site *site,
                                    const sundisk_options *options, sundisk_view *earth,
                                    sundisk_view *at_site, char *message,
                                    std::size_t size) noexcept {
  sundisk::observation o{};
  int status = SUNDISK_INTERNAL;
  try {
    std::string text;
    if (table == nullptr) {
      text = "no ephemeris table";
      status = SUNDISK_NULL_ARGUMENT;
    } else {
      // A null site selects the default one; a given site is copied before use.
      const sundisk_site where = site
                                     ? *site
                                     : sundisk_site{SUNDISK_DEFAULT_LON_DEG,
                                                    SUNDISK_DEFAULT_LAT_DEG, SUNDISK_DEFAULT_ALT_M};
      status = sundisk::observe(sundisk::ephemeris::core_of(*table), t, where,
                                sundisk::resolved(options), o, text);
    }
    // Success writes an empty string, so a reused buffer does not keep the message of an earlier
    // failure.
    put_message(message, size, status == SUNDISK_OK ? std::string() : text);
  } catch (...) {
    // Only allocation can throw here.
    o = {};
    status = SUNDISK_NO_MEMORY;
    // A plain array needs no allocation; building a std::string here could throw again, and an
    // exception leaving a noexcept function ends the program. sizeof counts the terminator, hence
    // the - 1: 13 characters are passed.
    constexpr char text[] = "out of memory";
    put_message(message, size, text, sizeof text - 1);
  }
  if (earth) *earth = o.earth;
  if (at_site) *at_site = o.site;
  return status;
}

extern "C" int sundisk_carrington_time(sundisk_table *table, double rotation,
                                       const sundisk_options *options, double *t, char *message,
                                       std::size_t size) noexcept {
  double found = 0;
  int status = SUNDISK_INTERNAL;
  try {
    std::string text;
    if (table == nullptr) {
      text = "no ephemeris table";
      status = SUNDISK_NULL_ARGUMENT;
    } else {
      status = sundisk::carrington_time(sundisk::ephemeris::core_of(*table), rotation,
                                        sundisk::resolved(options), found, text);
    }
    put_message(message, size, status == SUNDISK_OK ? std::string() : text);
  } catch (...) {
    found = 0;
    status = SUNDISK_NO_MEMORY;
    constexpr char text[] = "out of memory";
    put_message(message, size, text, sizeof text - 1);
  }
  // 0 is itself a valid instant, the epoch, so a caller has to read the status to tell a failure
  // from an answer.
  if (t) *t = status == SUNDISK_OK ? found : 0;
  return status;
}

extern "C" const char *sundisk_model_name(int model) noexcept { return sundisk::model_name(model); }

// There is no message here; the status alone separates a null argument from a name that is not
// recognised.
extern "C" int sundisk_model_from_name(const char *name, int *model) noexcept {
  if (name == nullptr || model == nullptr) return SUNDISK_NULL_ARGUMENT;
  return sundisk::model_from_name(name, *model) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

extern "C" int sundisk_check_site(const sundisk_site *site, char *message,
                                  std::size_t size) noexcept {
  // Cleared before any check, so the paths that return without writing a message, success among
  // them, leave an empty string.
  put_message(message, size, "", 0);
  if (site == nullptr) {
    // This runs outside the try block, so it uses a plain array rather than a std::string that
    // might throw.
    constexpr char text[] = "no site";
    put_message(message, size, text, sizeof text - 1);
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    std::string reason;
    if (sundisk::check_site(*site, reason)) return SUNDISK_OK;
    put_message(message, size, reason);
    return SUNDISK_BAD_SITE;
  } catch (...) {
    return SUNDISK_NO_MEMORY;
  }
}

extern "C" int sundisk_observe_from(sundisk_table *table, double t,
                                    const sundisk_observer *observer,
                                    const sundisk_options *options, sundisk_view *view,
                                    char *message, std::size_t size) noexcept {
  sundisk_view v{};
  int status = SUNDISK_INTERNAL;
  try {
    std::string text;
    // Stays default-constructed when the observer is null, and is passed on in that state.
    sundisk::vantage viewer;
    if (table == nullptr) {
      text = "no ephemeris table";
      // The range test relies on the kinds being consecutive from EARTH to STATE, and it comes
      // before vantage_of so that no other kind reaches the conversion.
      status = SUNDISK_NULL_ARGUMENT;
    } else if (observer != nullptr && (observer->kind < SUNDISK_OBSERVER_EARTH ||
                                       observer->kind > SUNDISK_OBSERVER_STATE)) {
      text = "unknown kind of observer " + std::to_string(observer->kind);
      status = SUNDISK_BAD_OPTION;
    } else {
      if (observer != nullptr) {
        viewer = sundisk::vantage_of(*observer);
      }
      status = sundisk::observe_from(sundisk::ephemeris::core_of(*table), t, viewer,
                                     sundisk::resolved(options), v, text);
    }
    put_message(message, size, status == SUNDISK_OK ? std::string() : text);
  } catch (...) {
    v = {};
    status = SUNDISK_NO_MEMORY;
    constexpr char text[] = "out of memory";
    put_message(message, size, text, sizeof text - 1);
  }
  // Unlike sundisk_observe_with, any failure yields a zeroed view, even if observe_from had
  // already filled part of v.
  if (view) *view = status == SUNDISK_OK ? v : sundisk_view{};
  return status;
}
