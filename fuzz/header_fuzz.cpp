// Any bytes as a FITS header: sundisk_header_read ends with a status of its
// list and a NUL-terminated message, which is "" exactly on success; on
// failure the info is the documented zero (the Earth's centre); on success
// the chosen set is present and the observer is its state; the same bytes
// give the same answer again; and the check, on the default table, ends
// with a status and at most SUNDISK_HEADER_MAX_ROWS rows, which format.
#include <sundisk/sundisk.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

sundisk_table *table() {
  static sundisk_table *t = [] {
    char message[256];
    return sundisk_table_open(nullptr, message, sizeof message);
  }();
  return t;
}

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  sundisk_header_info info, again;
  char message[128], second[128];
  std::memset(message, 'x', sizeof message);
  const int status =
      sundisk_header_read(bytes, size, SUNDISK_HEADER_PREFERRED, &info, message, sizeof message);
  require(std::memchr(message, '\0', sizeof message) != nullptr);
  require(status == SUNDISK_OK || status == SUNDISK_TABLE_DAMAGED || status == SUNDISK_NOT_A_DATE ||
          status == SUNDISK_BAD_OPTION || status == SUNDISK_BAD_SITE);
  require((status == SUNDISK_OK) == (message[0] == '\0'));
  if (status != SUNDISK_OK) {
    require(info.t == 0 && info.chosen == SUNDISK_HEADER_EARTH && info.card_count == 0);
  } else if (info.chosen != SUNDISK_HEADER_EARTH) {
    require(info.chosen >= 0 && info.chosen < SUNDISK_HEADER_SET_COUNT);
    require(info.sets[info.chosen].present);
    require(std::memcmp(&info.observer, &info.sets[info.chosen].observer, sizeof info.observer) ==
            0);
  }
  require(sundisk_header_read(bytes, size, SUNDISK_HEADER_PREFERRED, &again, second,
                              sizeof second) == status);
  require(std::strcmp(message, second) == 0);
  require(again.t == info.t || (info.t != info.t && again.t != again.t));

  if (status == SUNDISK_OK && table()) {
    static sundisk_header_row rows[SUNDISK_HEADER_MAX_ROWS];
    std::size_t count = 0;
    int passed[SUNDISK_HEADER_MODELS];
    const int checked =
        sundisk_header_check(table(), bytes, size, SUNDISK_HEADER_PREFERRED, nullptr, nullptr,
                             nullptr, rows, SUNDISK_HEADER_MAX_ROWS, &count, passed, message,
                             sizeof message);
    require(std::memchr(message, '\0', sizeof message) != nullptr);
    require(checked != SUNDISK_BUFFER_TOO_SMALL && count <= SUNDISK_HEADER_MAX_ROWS);
    if (checked == SUNDISK_OK) {
      std::string text(256 * count + 600, '\0');
      require(sundisk_header_format_check(rows, count, text.data(), text.size()) == SUNDISK_OK);
    } else {
      require(count == 0);
    }
  }
  return 0;
}
