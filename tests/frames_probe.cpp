// Converts states read from standard input, for the tests that hold the
// frames against sunpy and astropy.  One request a line:
//   earth T                             the Earth relative to the Sun, m, m/s
//   convert T MODEL FROM TO HASVEL A B C VA VB VC
// answered by one line: the status, then six numbers.
#include <sundisk/sundisk.h>

#include <cstdio>
#include <cstring>

int main() {
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) {
    std::fprintf(stderr, "%s\n", message);
    return 2;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, stdin)) {
    double t, in[6], out[6] = {0, 0, 0, 0, 0, 0};
    char model[32], from[32], to[32];
    int has_velocity, status;
    if (std::sscanf(line, "earth %lf", &t) == 1) {
      const double jd =
          sundisk::epoch_jd + (t + sundisk::tt_minus_tai_s) / sundisk::seconds_per_day;
      status = sundisk_table_state(table, SUNDISK_EARTH, SUNDISK_SUN, 1, jd, out, message,
                                   sizeof message);
      for (double &x : out) x *= 1000;
    } else if (std::sscanf(line, "convert %lf %31s %31s %31s %d %lf %lf %lf %lf %lf %lf", &t, model,
                           from, to, &has_velocity, &in[0], &in[1], &in[2], &in[3], &in[4],
                           &in[5]) == 11) {
      sundisk_options options{SUNDISK_MODEL_CLASSIC, 0};
      int f = -1, g = -1;
      sundisk_model_from_name(model, &options.model);
      sundisk_frame_from_name(from, &f);
      sundisk_frame_from_name(to, &g);
      status = sundisk_frame_convert(table, t, f, in, has_velocity, g, &options, out, message,
                                     sizeof message);
    } else {
      std::fprintf(stderr, "unread request: %s", line);
      sundisk_table_close(table);
      return 2;
    }
    std::printf("%d %.17g %.17g %.17g %.17g %.17g %.17g\n", status, out[0], out[1], out[2], out[3],
                out[4], out[5]);
  }
  sundisk_table_close(table);
  return 0;
}
