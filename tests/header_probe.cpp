// Reads a FITS header and prints what tests/python/test_headers_sunpy.py
// holds against sunpy, one "key value" a line:
//   status, time_cards, instant (ISO 8601 UTC, 6 digits), chosen, why,
//   t (epoch time), earth (the table's Earth from the Sun, m, m/s),
//   hgs LON LAT R (the chosen observer in hgs, iau model; deg, deg, km),
//   set NAME LON LAT R (each set present, the same),
// then, with -check, the check's rows as the program prints them.
//   header_probe FILE [-set NAME] [-check]
#include <sundisk/sundisk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool to_hgs(sundisk_table *table, double t, const sundisk_observer &o, double out[6]) {
  double in[6] = {0, 0, 0, 0, 0, 0};
  int frame = SUNDISK_FRAME_GCRS;  // the Earth's centre
  int has_velocity = 0;
  if (o.kind == SUNDISK_OBSERVER_STATE) {
    frame = o.frame;
    std::memcpy(in, o.state, sizeof in);
    has_velocity = o.has_velocity;
  }
  const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  char message[256];
  const int status = sundisk_frame_convert(table, t, frame, in, has_velocity, SUNDISK_FRAME_HGS,
                                           &iau, out, message, sizeof message);
  if (status) std::fprintf(stderr, "%s\n", message);
  return status == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: header_probe FILE [-set NAME] [-check]\n");
    return 2;
  }
  int choice = SUNDISK_HEADER_PREFERRED;
  bool check = false;
  for (int k = 2; k < argc; ++k) {
    if (!std::strcmp(argv[k], "-check")) check = true;
    else if (!std::strcmp(argv[k], "-set") && k + 1 < argc)
      sundisk_header_set_from_name(argv[++k], &choice);
  }
  std::FILE *f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<char> bytes;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);

  char message[512];
  sundisk_header_info info;
  const int status =
      sundisk_header_read(bytes.data(), bytes.size(), choice, &info, message, sizeof message);
  std::printf("status %d\n", status);
  if (status) {
    std::printf("message %s\n", message);
    return 1;
  }
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) {
    std::fprintf(stderr, "%s\n", message);
    return 2;
  }
  char iso[64];
  sundisk_format_iso(info.t, "UTC", 6, iso, sizeof iso);
  std::printf("time_cards %s\ninstant %s\nchosen %s\nwhy %s\n", info.time_cards, iso,
              info.chosen == SUNDISK_HEADER_EARTH ? "earth" : sundisk_header_set_name(info.chosen),
              info.why);
  std::printf("t %.17g\n", info.t);
  double earth[6];
  const double jd = sundisk::epoch_jd + (info.t + sundisk::tt_minus_tai_s) / sundisk::seconds_per_day;
  if (sundisk_table_state(table, SUNDISK_EARTH, SUNDISK_SUN, 1, jd, earth, message, sizeof message) == 0)
    std::printf("earth %.17g %.17g %.17g %.17g %.17g %.17g\n", earth[0] * 1e3, earth[1] * 1e3,
                earth[2] * 1e3, earth[3] * 1e3, earth[4] * 1e3, earth[5] * 1e3);
  double hgs[6];
  int code = 0;
  if (to_hgs(table, info.t, info.observer, hgs))
    std::printf("hgs %.12f %.12f %.6f\n", hgs[0], hgs[1], hgs[2]);
  else
    code = 1;
  for (int s = 0; s < SUNDISK_HEADER_SET_COUNT; ++s) {
    if (!info.sets[s].present) continue;
    if (to_hgs(table, info.t, info.sets[s].observer, hgs))
      std::printf("set %s %.12f %.12f %.6f\n", sundisk_header_set_name(s), hgs[0], hgs[1], hgs[2]);
    else
      code = 1;
  }
  if (check) {
    sundisk_header_row rows[SUNDISK_HEADER_MAX_ROWS];
    std::size_t count = 0;
    int passed[SUNDISK_HEADER_MODELS];
    const int s = sundisk_header_check(table, bytes.data(), bytes.size(), choice, nullptr, nullptr,
                                       nullptr, rows, SUNDISK_HEADER_MAX_ROWS, &count, passed,
                                       message, sizeof message);
    if (s) {
      std::printf("check %d %s\n", s, message);
      code = 1;
    } else {
      std::string text(200 * count + 400, '\0');
      sundisk_header_format_check(rows, count, text.data(), text.size());
      std::fputs(text.c_str(), stdout);
    }
  }
  sundisk_table_close(table);
  return code;
}
