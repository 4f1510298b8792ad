/* The time library's window on the system's tz database: a small shared
 * module (time/tz_shim.cpp, libsundisk_tz.so) over Hinnant's date library,
 * loaded by time/region.cpp on the first region name.  Loading it at need
 * keeps the C++ runtime and the tz library out of every program's start;
 * its C functions let nothing but numbers and pointers cross, and no
 * exception.  For the time library only. */
#ifndef SUNDISK_TIME_TZ_SHIM_H
#define SUNDISK_TIME_TZ_SHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The region of that name (with a '/', any case), or null: none, or the
 * database cannot be read.  The pointer stays valid for the process. */
const void *sundisk_tz_find(const char *name, size_t length);

/* The region's offset from UTC, seconds east, at seconds since
 * 1970.01.01_00:00:00 UTC (every day 86400 s); 0 and the offset set on
 * success. */
int sundisk_tz_offset_at_utc(const void *region, long long unix_s, long long *offset_s);

/* The same for a reading of the region's clock (its seconds since
 * 1970.01.01_00:00:00 local): a time skipped when summer time begins, and
 * one that occurs twice when it ends, take the offset before the change. */
int sundisk_tz_offset_at_local(const void *region, long long local_s, long long *offset_s);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_TIME_TZ_SHIM_H */
