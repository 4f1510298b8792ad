/*
 * Reads counts and state from the shared source or a handle by downcasting to a table; only
 * table_for can open or close anything.
 */
#include "ephemeris/hooks.h"

#include <utility>

#include "ephemeris/handle.h"

namespace sundisk::ephemeris {

void bytereorder(void *items, int size, int count) {
  if (size < 2) return;
  auto *p = static_cast<unsigned char *>(items);
  for (int i = 0; i < count; ++i, p += size) {
    // Swaps inward from both ends: size 8 pairs 0-7, 1-6, 2-5, 3-4.
    for (int a = 0, b = size - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
  }
}

long record_reads_of(const sundisk_table &handle) {
  const auto *t = dynamic_cast<const table *>(&core_of(handle));
  return t != nullptr ? t->record_reads() : 0;
}

}  // namespace sundisk::ephemeris

namespace sundisk::ephemeris::historical {

namespace {

const table *open_table() { return dynamic_cast<const table *>(shared().open.get()); }

}  // namespace

table *table_for(const char *path, std::string &message) {
  source *s = nullptr;
  if (source_for(path, s, message) != 0) return nullptr;
  // Null here means the opening succeeded but gave no table file; that source stays open.
  return dynamic_cast<table *>(s);
}

const table_header *open_header() {
  const table *t = open_table();
  return t != nullptr ? &t->header() : nullptr;
}

int held_record() {
  const table *t = open_table();
  return t != nullptr ? t->held_record() : 0;
}

long openings() { return shared().openings; }

long record_reads() {
  const table *t = open_table();
  // close_table moves a table's count into reads_before, so nothing counts twice: 3 closed plus 2
  // open gives 5.
  return shared().reads_before + (t != nullptr ? t->record_reads() : 0);
}

}  // namespace sundisk::ephemeris::historical
