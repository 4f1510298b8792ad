// A FITS file holding one binary table: the form a list of points takes
// in FITS, which astropy.io.fits, fitsio and fv read as they are.
#ifndef SUNDISK_DRIVER_FITS_TABLE_H
#define SUNDISK_DRIVER_FITS_TABLE_H

#include <string>
#include <vector>

namespace sundisk {

struct fits_column {
  std::string name;  // TTYPEn
  std::string unit;  // TUNITn; "" for none
  char form;         // 'D' a double, 'L' a logical (0 false, else true), 'A' text
  int width = 1;     // characters of an 'A' column
};

// A table's cells, row after row: every column's value for 'D' and 'L',
// its text (cut or padded to the width) for 'A'.
struct fits_cells {
  std::vector<double> numbers;    // the 'D' and 'L' cells, in order
  std::vector<std::string> texts;  // the 'A' cells, in order
};

// The file: an empty primary HDU, then the BINTABLE extension with the
// columns, `cards` (whole 80-character cards, no line breaks) after the
// table's own keywords, and the rows; each unit padded to 2880 bytes.
std::string fits_binary_table(const std::string &extname, const std::vector<fits_column> &columns,
                              const std::vector<std::string> &cards, const fits_cells &cells,
                              long rows);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_FITS_TABLE_H
