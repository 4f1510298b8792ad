// Placeholder: replaced by the time library.
#include "time/util.h"
extern "C" double sscan_time(const char *) { return -211087684800.0; }
extern "C" void sprint_time(char *out, char *, int, double) { out[0] = 0; }
extern "C" double zone_adjustment(const char *) { return 0; }
extern "C" double utc_adjustment(char *, double) { return 0; }
extern "C" double tai_adjustment(char *, double) { return 0; }
