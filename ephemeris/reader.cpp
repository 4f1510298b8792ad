// Placeholder: replaced by the ephemeris reader.
#include "ephemeris/reader.h"
extern "C" int pleph_ext_status(int, int, int, double *out, const char *, double) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  return 1;
}
extern "C" int pleph_status(int t, int c, double *out, double jd) {
  return pleph_ext_status(t, c, 0, out, pleph_default_table(), jd);
}
extern "C" void pleph_ext(int t, int c, int km, double *out, const char *p, double jd) {
  pleph_ext_status(t, c, km, out, p, jd);
}
extern "C" void pleph(int t, int c, double *out, double jd) { pleph_status(t, c, out, jd); }
