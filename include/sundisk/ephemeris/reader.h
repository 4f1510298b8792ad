/* Kept for programs that include the header by its former name. */
#ifndef SUNDISK_COMPAT_EPHEMERIS_READER_H
#define SUNDISK_COMPAT_EPHEMERIS_READER_H
#include <sundisk/ephemeris.h>
#endif
