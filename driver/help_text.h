// The program's help (also its man page) and version.
#ifndef SUNDISK_DRIVER_HELP_TEXT_H
#define SUNDISK_DRIVER_HELP_TEXT_H

namespace sundisk {

extern const char *const help_text;
extern const char *const version_text;

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_HELP_TEXT_H
