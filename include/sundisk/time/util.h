/* Kept for programs that include the header by its former name. */
#ifndef SUNDISK_COMPAT_TIME_UTIL_H
#define SUNDISK_COMPAT_TIME_UTIL_H
#include <sundisk/time.h>
#endif
