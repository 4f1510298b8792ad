// What the C faces of the time library (time/c_api.cpp, time/reason.cpp)
// share.  For time/ only.
#ifndef SUNDISK_TIME_FACE_H
#define SUNDISK_TIME_FACE_H

#include <sundisk/time.h>

#include "time/parse.h"

namespace sundisk::time_detail {

// The system clock as UTC clock seconds, for 'now'.
double system_utc_clock_s() noexcept;

// The status of a reading for sundisk_parse_time and its reason.
sundisk_time_status status_of(const reading &r) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_FACE_H
