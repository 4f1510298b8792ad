// Any command line of one instant: the run ends with one of its three
// statuses and writes what that status promises: a whole record in its
// format, the text header alone, or the reason and the usage message and
// nothing else.
//
// The input is split at line breaks into the arguments after the program
// name.  Series and lists are left out: their length is the input's to
// choose, and their grammar has tests of its own.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/entry.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

std::size_t count_lines(const char *s, std::size_t n) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < n; ++i) lines += s[i] == '\n';
  return lines;
}

// An option's name in the program's own spelling; anything else as it is.
std::string canonical(const std::string &name) {
  static const char *const gnu[][2] = {
      {"--table", "-f"},   {"--lon", "-lon"},     {"--lat", "-lat"},   {"--alt", "-alt"},
      {"--to", "-to"},     {"--step", "-step"},   {"--count", "-n"},   {"--format", "-o"},
      {"--jobs", "-j"},    {"--model", "-model"}, {"--rsun", "-rsun"}, {"--carr", "-carr"},
      {"--extended", "-x"},  {"--view", "-view"},   {"--datekey", "-datekey"},
      {"--digits", "-digits"}};
  for (const auto &pair : gnu)
    if (name == pair[0]) return pair[1];
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<std::string> args = {"sundisk"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(arg);
  // The program sees each argument up to its first NUL, as argv holds it.
  std::string format = "text";
  bool informative = false, carrington = false, earth_view = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string a = args[i].c_str();
    if (a == "--") break;
    if (a == "-h" || a == "--help" || a == "--version" || a == "--selftest") informative = true;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string a = args[i].c_str();
    if (a == "-") return 0;
    if (a == "--") {
      // Only operands follow: dates, or standard input.
      for (std::size_t k = i + 1; k < args.size(); ++k)
        if (std::string(args[k].c_str()) == "-") return 0;
      break;
    }
    if (a == "-h" || a == "--help" || a == "--version" || a == "--selftest") informative = true;
    // Both spellings, the value apart or after '='.
    const std::size_t equals = a[0] == '-' ? a.find('=') : std::string::npos;
    const std::string name = canonical(a.substr(0, equals));
    // A list of points reads standard input, as a list of instants does.
    if (name == "-n" || name == "-to" || name == "-step" || name == "-j" || name == "-points" ||
        name == "--points")
      return 0;
    const bool valued = name == "-f" || name == "-lon" || name == "-lat" || name == "-alt" ||
                        name == "-o" || name == "-model" || name == "-rsun" || name == "-carr" ||
                        name == "-view" || name == "-datekey" || name == "-digits";
    if (!valued) continue;
    std::string value;
    if (equals != std::string::npos)
      value = a.substr(equals + 1);
    else if (i + 1 < args.size())
      value = args[++i].c_str();
    else
      continue;
    if (name == "-o") {
      // Format names read in any case.
      format.clear();
      for (char c : value) format += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "-carr") carrington = true;
    if (name == "-view") {
      std::string v;
      for (char c : value) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      earth_view = v == "earth";
    }
  }
  // Runs that read a file besides the table (a header, a trajectory, an
  // Earth-orientation file) write what those files allow; only the
  // statuses and the refusals are checked for them.
  bool from_files = false;
  for (const std::string &a : args)
    for (const char *option : {"-header", "-trajectory", "-check", "-eop"})
      from_files = from_files || a.rfind(option, 0) == 0 || a.rfind(std::string("-") + option, 0) == 0;
  // Points and the picture write a record a point, a FITS file or an SVG
  // document: their statuses, and what each format's whole form needs.
  bool points = format == "svg";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string a = args[i].c_str();
    if (a == "--") break;
    points = points || a.rfind("-point", 0) == 0 || a.rfind("--point", 0) == 0;
  }
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char *out_text = nullptr, *err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE *out = open_memstream(&out_text, &out_size);
  std::FILE *err = open_memstream(&err_text, &err_size);
  if (!out || !err) std::abort();
  const int status = sundisk::run(static_cast<int>(args.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);

  const std::size_t lines = count_lines(out_text, out_size);
  const std::size_t record_lines = format == "csv"    ? 3
                                   : format == "json" ? 1
                                   // One block: the site's, or the Earth's
                                   // centre's without OBSGEO-X/Y/Z.
                                   : format == "fits" ? (earth_view ? 39 : 42)
                                                      : 5;
  if (points && !informative && status != sundisk::exit_usage) {
    check(status == sundisk::exit_ok || status == sundisk::exit_ephemeris_failed);
    if (status == sundisk::exit_ok && format == "fits") check(out_size % 2880 == 0);
    if (status == sundisk::exit_ok && format == "svg")
      check(out_size > 0 && std::strstr(out_text, "</svg>") != nullptr);
    std::free(out_text);
    std::free(err_text);
    return 0;
  }
  if (from_files && status != sundisk::exit_usage) {
    check(status == sundisk::exit_ok || status == sundisk::exit_ephemeris_failed);
    std::free(out_text);
    std::free(err_text);
    return 0;
  }
  switch (status) {
    case sundisk::exit_ok:
      // -carr names its instant on a line of its own before the report.
      check(informative ? out_size > 0
                        : lines == record_lines + (carrington && format == "text" ? 1 : 0));
      break;
    case sundisk::exit_ephemeris_failed:
      check(!informative && lines == (carrington                            ? 0u
                                      : format == "text" || format == "csv" ? 1u
                                                                            : 0u));
      break;
    case sundisk::exit_usage:
      check(out_size == 0 && std::strstr(err_text, "Usage: sundisk ") != nullptr);
      break;
    default:
      check(false);
  }
  std::free(out_text);
  std::free(err_text);
  return 0;
}
