#include <cstdio>

#include "driver/entry.h"

int main(int argc, char **argv) { return sundisk::run(argc, argv, stdout, stderr); }
