// The frames of solar physics and the conversion of a state between any
// two of them: a pure computation from what the caller gives (the instant,
// the Earth's state, the model); sundisk/frames.h defines each frame.
#ifndef SUNDISK_SOLAR_FRAMES_H
#define SUNDISK_SOLAR_FRAMES_H

#include <sundisk/frames.h>

#include <string>
#include <string_view>

namespace sundisk {

// A frame's name ("hgs", any case) and back; false or null for a name or
// value no frame has.
bool frame_from_name(std::string_view name, int &frame);
const char *frame_name(int frame);

// Whether a frame is spherical (longitude deg, latitude deg, distance km).
bool frame_is_spherical(int frame);

// Everything a conversion at one instant depends on.
struct frame_epoch {
  double t;             // epoch time, TAI seconds since 1977.01.01_00:00:00 TAI
  double earth_m[3];    // the Earth's centre relative to the Sun's, ICRF, m
  double earth_m_s[3];  // its velocity, m/s
  int model;            // enum sundisk_model: the Carrington meridian of hgc
  double rsun_km;       // where the hgc light time starts (iau, almanac)
  // The distance from the Sun of the observer whose Carrington frame hgc
  // is (sunpy's HeliographicCarrington(observer=...)), km; 0: each point's
  // own distance (observer="self"), the reading of a header's CRLN_OBS.
  double hgc_observer_km;
};

// A position and a velocity in one frame's units (sundisk/frames.h).
struct frame_state {
  double pos[3];
  double vel[3];
};

// Whether both frames exist and `in` is a state of `from`: finite, and for
// hgs and hgc a latitude within +-90 deg and a distance not negative.
int check_state(int from, int to, const frame_state &in, bool has_velocity, std::string &message);

// The state `in` of frame `from` in frame `to`: a sundisk_status, with the
// reason in message.  Without a velocity (has_velocity false) the output
// velocity is NaN; on failure out is zeros.
int convert_state(int from, int to, const frame_state &in, bool has_velocity,
                  const frame_epoch &epoch, frame_state &out, std::string &message);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_FRAMES_H
