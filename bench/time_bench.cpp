// Reading and writing a date-time text against one sscanf / snprintf of the
// same text: the yardsticks the time library is held to (3x and 2x); the
// historical functions, the reentrant pair and ISO 8601 from numbers alike.  ISO 8601 readings
// cost no more than the field notation's; a region's name, once the tz
// database is loaded, costs a lookup and an offset per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <sundisk/time.h>

namespace {

const char *const reading = "1999.12.31_17:21:13.2386_UT";
const char *const iso_reading = "1999-12-31T17:21:13.2386Z";
const char *const region_reading = "1999.12.31_09:21:13.2386_America/Los_Angeles";
// Read through volatiles so nothing is folded at compile time; doubles and
// DoNotOptimize do not mix well with this compiler.
volatile double instant_source = 725736105.2386;
volatile double second_source = 13.2386;
volatile int year_source = 1999;

void bm_sscan_time(benchmark::State &state) {
  for (auto _ : state) {
    const char *text = reading;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sscan_time(text));
  }
}
BENCHMARK(bm_sscan_time);

void bm_sscan_time_iso(benchmark::State &state) {
  for (auto _ : state) {
    const char *text = iso_reading;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sscan_time(text));
  }
  if (sscan_time(iso_reading) != sscan_time(reading)) state.SkipWithError("unexpected instant");
}
BENCHMARK(bm_sscan_time_iso);

// The modern reading of the same text (after 1972: the classic
// conversion behind one more test), and of a text of 1967 (eraDat twice)
// and of 1613 (Delta T).
void bm_parse_modern(benchmark::State &state, const char *text) {
  const std::size_t length = std::strlen(text);
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(
        sundisk_parse_time_with(text, length, SUNDISK_READ_MODERN, &t, nullptr, 0));
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK_CAPTURE(bm_parse_modern, 1999, "1999-12-31T17:21:13.2386Z");
BENCHMARK_CAPTURE(bm_parse_modern, 1967, "1967-12-31T10:46:42.995Z");
BENCHMARK_CAPTURE(bm_parse_modern, 1613, "1613-06-03T12:00:00Z");

// Writing back in the modern reading: 1967 inverts the day's rule, 1613
// iterates Delta T.
void bm_format_iso_modern(benchmark::State &state, const char *text) {
  double t = 0;
  sundisk_parse_time_with(text, std::strlen(text), SUNDISK_READ_MODERN, &t, nullptr, 0);
  char out[48];
  for (auto _ : state) {
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(sundisk_format_iso_with(t, "UTC", 3, SUNDISK_READ_MODERN, out, sizeof out));
  }
}
BENCHMARK_CAPTURE(bm_format_iso_modern, 1999, "1999-12-31T17:21:13.2386Z");
BENCHMARK_CAPTURE(bm_format_iso_modern, 1967, "1967-12-31T10:46:42.995Z");
BENCHMARK_CAPTURE(bm_format_iso_modern, 1613, "1613-06-03T12:00:00Z");

void bm_sundisk_parse_time_region(benchmark::State &state) {
  double t = 0;
  sundisk_parse_time(region_reading, &t);  // loads the tz database
  for (auto _ : state) {
    const char *text = region_reading;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sundisk_parse_time(text, &t));
    benchmark::DoNotOptimize(t);
  }
  if (t != sscan_time(reading)) state.SkipWithError("unexpected instant");
}
BENCHMARK(bm_sundisk_parse_time_region);

// A stream of region names that name no file, each new, far past any
// count a cache of unknown names might keep: each costs lookups in the
// folders' listings, made once, and no scan of a folder.
void bm_sundisk_parse_time_unknown_regions(benchmark::State &state) {
  char text[64];
  double t = 0;
  long k = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "1999.12.31_09:21:13_Europe/Junk%ld", k++);
    benchmark::DoNotOptimize(sundisk_parse_time(text, &t));
  }
  if (sundisk_parse_time("1999.12.31_09:21:13_Europe/Junk0", &t) != SUNDISK_TIME_UNKNOWN_ZONE)
    state.SkipWithError("a junk name read as a region");
}
BENCHMARK(bm_sundisk_parse_time_unknown_regions)->Threads(1)->Threads(8);

void bm_sscanf_fields(benchmark::State &state) {
  for (auto _ : state) {
    const char *text = reading;
    benchmark::DoNotOptimize(text);
    int year, month, day, hour, minute;
    double second;
    char zone[8];
    benchmark::DoNotOptimize(std::sscanf(text, "%d.%d.%d_%d:%d:%lf_%7s", &year, &month, &day, &hour,
                                         &minute, &second, zone));
    benchmark::DoNotOptimize(second);
    benchmark::DoNotOptimize(zone[0]);
  }
}
BENCHMARK(bm_sscanf_fields);

void bm_sprint_time_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    char zone[] = "UT";
    sprint_time(out, zone, 3, instant_source);
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999.12.31_17:21:13.239_UT") != 0) state.SkipWithError("unexpected text");
}
BENCHMARK(bm_sprint_time_p3);

void bm_sundisk_parse_time(benchmark::State &state) {
  double t = 0;
  for (auto _ : state) {
    const char *text = reading;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(sundisk_parse_time(text, &t));
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(bm_sundisk_parse_time);

void bm_sundisk_format_time_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(sundisk_format_time(out, sizeof out, "UT", 3, instant_source));
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999.12.31_17:21:13.239_UT") != 0) state.SkipWithError("unexpected text");
}
BENCHMARK(bm_sundisk_format_time_p3);

void bm_sundisk_format_time_region_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sundisk_format_time(out, sizeof out, "America/Los_Angeles", 3, instant_source));
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999.12.31_09:21:13.239_AMERICA/LOS_ANGELES") != 0)
    state.SkipWithError("unexpected text");
}
BENCHMARK(bm_sundisk_format_time_region_p3);

// The numbers: an ISO 8601 text from fields, against sundisk_format_time
// and snprintf; a POSIX time read without text.
void bm_sundisk_format_iso_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(sundisk_format_iso(instant_source, "UTC", 3, out, sizeof out));
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999-12-31T17:21:13.239Z") != 0) state.SkipWithError("unexpected text");
}
BENCHMARK(bm_sundisk_format_iso_p3);

void bm_sundisk_format_iso_region_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sundisk_format_iso(instant_source, "America/Los_Angeles", 3, out, sizeof out));
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999-12-31T09:21:13.239-08:00") != 0)
    state.SkipWithError("unexpected text");
}
BENCHMARK(bm_sundisk_format_iso_region_p3);

volatile double unix_source = 946660873.2386;  // 1999-12-31T17:21:13.2386Z

void bm_sundisk_time_from_unix(benchmark::State &state) {
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sundisk_time_from_unix(unix_source, &t));
    benchmark::DoNotOptimize(t);
  }
  if (std::fabs(t - 725736105.2386) > 1e-6) state.SkipWithError("unexpected instant");
}
BENCHMARK(bm_sundisk_time_from_unix);

void bm_sundisk_time_to_jd_tt(benchmark::State &state) {
  double jd1 = 0, jd2 = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sundisk_time_to_jd(instant_source, SUNDISK_TT, &jd1, &jd2));
    benchmark::DoNotOptimize(jd2);
  }
}
BENCHMARK(bm_sundisk_time_to_jd_tt);

void bm_snprintf_p3(benchmark::State &state) {
  char out[64];
  for (auto _ : state) {
    std::snprintf(out, sizeof out, "%04d.%02d.%02d_%02d:%02d:%06.3f_%s", year_source, 12, 31, 17,
                  21, second_source, "UT");
    benchmark::DoNotOptimize(out[0]);
  }
  if (std::strcmp(out, "1999.12.31_17:21:13.239_UT") != 0) state.SkipWithError("unexpected text");
}
BENCHMARK(bm_snprintf_p3);

}  // namespace

BENCHMARK_MAIN();
