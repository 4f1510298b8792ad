/*
 * Builds a whole FITS file in memory: a primary header without data, then a binary table
 * extension's header and its rows. Each of these parts is padded to a full block before the next
 * begins, so the order of the appends is the file's layout. Cells arrive as two flat sequences,
 * numbers and texts, consumed row by row in column order.
 */
#include "driver/fits_table.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "driver/writers.h"

namespace sundisk {

namespace {

// FITS files are made of 2880-byte blocks, which hold 36 cards of 80 characters.
constexpr std::size_t block = 2880;

void pad(std::string &out, char fill) {
  // Five cards make 400 bytes, so 2480 are added; the outer remainder adds none when the size is
  // already a multiple.
  out.append((block - out.size() % block) % block, fill);
}

void add(std::string &out, const std::string &card) {
  // Every card must fill exactly 80 characters, or those after it would be misread; longer ones
  // are cut.
  std::string whole = card.substr(0, 80);
  whole.resize(80, ' ');
  out += whole;
}

std::string logical(bool value) { return value ? "T" : "F"; }

// FITS stores numbers big-endian.
void append_double(std::string &out, double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
  char bytes[8];
  std::memcpy(bytes, &bits, sizeof bytes);
  out.append(bytes, sizeof bytes);
}

}  // namespace

// cells must hold, for each row, one number per 'D' or 'L' column and one text per other column.
std::string fits_binary_table(const std::string &extname, const std::vector<fits_column> &columns,
                              const std::vector<std::string> &cards, const fits_cells &cells,
                              long rows) {
  std::string out;
  add(out, fits_card("SIMPLE", logical(true), true, "a FITS file"));
  add(out, fits_card("BITPIX", "8", true, "no primary data"));
  add(out, fits_card("NAXIS", "0", true, ""));
  add(out, fits_card("EXTEND", logical(true), true, "a binary table follows"));
  add(out, "END");
  pad(out, ' ');

  long row_bytes = 0;
  // Must agree with what the row loop appends: two 'D', one 'L' and a text of width 20 give 37
  // bytes.
  for (const fits_column &c : columns) row_bytes += c.form == 'D' ? 8 : c.form == 'L' ? 1 : c.width;
  add(out, fits_card("XTENSION", fits_quoted("BINTABLE"), false, "binary table"));
  add(out, fits_card("BITPIX", "8", true, ""));
  add(out, fits_card("NAXIS", "2", true, ""));
  add(out, fits_card("NAXIS1", std::to_string(row_bytes), true, "bytes a row"));
  add(out, fits_card("NAXIS2", std::to_string(rows), true, "rows"));
  add(out, fits_card("PCOUNT", "0", true, ""));
  add(out, fits_card("GCOUNT", "1", true, ""));
  add(out, fits_card("TFIELDS", std::to_string(columns.size()), true, "columns"));
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const fits_column &c = columns[k];
    const std::string n = std::to_string(k + 1);
    add(out, fits_card("TTYPE" + n, fits_quoted(c.name), false, ""));
    // Only text columns carry a repeat count, their width: "20A" against "1D" or "1L".
    const std::string form = c.form == 'A' ? std::to_string(c.width) + "A" : std::string("1") + c.form;
    add(out, fits_card("TFORM" + n, fits_quoted(form), false, ""));
    if (!c.unit.empty()) add(out, fits_card("TUNIT" + n, fits_quoted(c.unit), false, ""));
  }
  add(out, fits_card("EXTNAME", fits_quoted(extname), false, ""));
  for (const std::string &card : cards) add(out, card);
  add(out, "END");
  pad(out, ' ');

  // These run on across rows and are not reset, since the sequences are flat.
  std::size_t number = 0, text = 0;
  for (long r = 0; r < rows; ++r) {
    for (const fits_column &c : columns) {
      if (c.form == 'D') {
        append_double(out, cells.numbers[number++]);
      } else if (c.form == 'L') {
        out += cells.numbers[number++] != 0 ? 'T' : 'F';
      } else {
        std::string s = cells.texts[text++];
        // Cut or filled with blanks to the declared width, so that each row keeps row_bytes.
        s.resize(static_cast<std::size_t>(c.width), ' ');
        out += s;
      }
    }
  }
  // Data is filled with zero bytes where headers take blanks; with no rows nothing is added.
  pad(out, '\0');
  return out;
}

}  // namespace sundisk
