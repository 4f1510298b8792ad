#include "driver/entry.h"
namespace sundisk {
int parse_args(int, char **, double *, double *, double *, double *, char *) { return -1; }
int run(int, char **, std::FILE *, std::FILE *) { return 2; }
}
