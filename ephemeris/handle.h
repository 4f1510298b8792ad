// What a sundisk_table handle holds: a source of the core, which the
// library's other parts reach through core_of.  Only the library's parts
// and their tests include this.
#ifndef SUNDISK_EPHEMERIS_HANDLE_H
#define SUNDISK_EPHEMERIS_HANDLE_H

#include <sundisk/ephemeris.h>

#include "ephemeris/source.h"

namespace sundisk::ephemeris {

// The source an open handle holds.
source &core_of(sundisk_table &table);
const source &core_of(const sundisk_table &table);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_HANDLE_H
