/* Kept for programs that include the header by its former name. */
#ifndef SUNDISK_COMPAT_DRIVER_REPORT_H
#define SUNDISK_COMPAT_DRIVER_REPORT_H
#include <sundisk/solar.h>
#endif
