/*
 * Draws the solar disk as an SVG document and converts lists of points to text, CSV, JSON or FITS
 * output. run_points opens the ephemeris table and then takes one of two paths: disk_picture for
 * the SVG format, or a loop that converts and records one point at a time. disk_picture makes a
 * viewer, converts the points with it, has the grid drawn and hands the result to disk_svg, which
 * turns arcseconds into pixels through page_map. Once the table is open, both paths report
 * failures on the error stream and close the table before they return.
 */
#include "driver/svg.h"

#include <sundisk/sundisk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/entry.h"
#include "driver/fits_table.h"
#include "driver/help_text.h"
#include "ephemeris/handle.h"

namespace sundisk {

namespace {

constexpr double disk_fraction = 0.4;  // the disk's radius over the page's side

// Escapes text for an XML element or a double-quoted attribute: "A<B" becomes "A&lt;B". An
// apostrophe passes unchanged, so the result does not suit a single-quoted attribute. The unsigned
// cast in the default case matters where char is signed: bytes of UTF-8 from 0x80 up would
// otherwise compare below 0x20 and be dropped. Newlines are dropped, tabs kept.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control bytes are not XML 1.0 characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// Coordinates are kept to a hundredth of a pixel. snprintf is given the buffer's size, so a huge
// value is cut short, never written past the end.
std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

// Maps arcseconds from the disk centre to page pixels. With the centre at 500 and 0.4 pixels per
// arcsecond, (100, 50) gives x = 540 and y = 480, and at() writes "540.00,480.00".
struct page_map {
  svg_layout l;
  double x(double arcsec_x) const { return l.centre_px + l.px_per_arcsec * arcsec_x; }
  // SVG's y runs down the page, north up.
  double y(double arcsec_y) const { return l.centre_px - l.px_per_arcsec * arcsec_y; }
  std::string at(double ax, double ay) const { return number(x(ax)) + "," + number(y(ay)); }
};

// The style goes into the element as it stands, so it must be complete attribute text, already
// quoted.
void circle(std::string &out, double cx, double cy, double r, const char *style) {
  out += "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) + "\" " +
         style + "/>\n";
}

// The words are escaped here, so callers pass them plain; escaping them beforehand would show the
// entities on the page. The style is not escaped.
void text(std::string &out, double x, double y, const std::string &what, const char *style) {
  out += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + style + ">" + escaped(what) +
         "</text>\n";
}

// A scale bar's length: 1, 2 or 5 times a power of ten, about half a radius.
double round_length(double arcsec) {
  // For 480 the decade is 100: 5 × 100 is too long, 2 × 100 fits, and the result is 200. The
  // multiples run downwards so that the first one that fits is the longest.
  const double decade = std::pow(10.0, std::floor(std::log10(arcsec)));
  for (const double m : {5.0, 2.0, 1.0})
    if (m * decade <= arcsec) return m * decade;
  // Reached when rounding in log10 lifts a value just below a power of ten onto it, which leaves
  // even 1 × decade above the length asked for.
  return decade;
}

}  // namespace

// A page of 1000 pixels and a radius of 960 arcsec give a centre of 500 and a scale of 400 / 960,
// about 0.417 pixels per arcsecond. The radius is the divisor, so it must not be zero.
svg_layout svg_layout_of(const disk_drawing &d, const svg_page &page) {
  const double size = page.size_px;
  return {size / 2, disk_fraction * size / d.radius_arcsec};
}

// SVG paints elements in document order, so the order of the blocks decides what covers what:
// background and disk first, then the grid, axis and limb, and the marks, points and captions over
// them.
std::string disk_svg(const disk_drawing &d, const std::vector<svg_point> &points,
                     const svg_page &page) {
  const page_map m{svg_layout_of(d, page)};
  const std::string size = std::to_string(page.size_px);
  const double r_px = disk_fraction * page.size_px;
  // Text and marks are sized from the page's side, so the picture keeps its proportions: at 1000
  // pixels the font is about 16.67 and a mark's radius is 5.
  const double font = page.size_px / 60.0;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + size +
         "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n";
  out += "<title>" + escaped("The solar disk at " + page.instant) + "</title>\n";
  out +=
      "<rect x=\"0\" y=\"0\" width=\"" + size + "\" height=\"" + size + "\" fill=\"#ffffff\"/>\n";
  circle(out, m.x(0), m.y(0), r_px, "fill=\"#fff6d5\" stroke=\"none\"");

  // The grid: each visible run of a meridian or a parallel.
  out += "<g fill=\"none\" stroke=\"#9a9a9a\" stroke-width=\"1\">\n";
  // Every visible run becomes a polyline of its own. Joining two runs would draw a straight stroke
  // across the part of the line that is hidden.
  for (const auto &line : d.grid) {
    out += "<polyline points=\"";
    for (std::size_t k = 0; k < line.x.size(); ++k) {
      if (k) out += ' ';
      out += m.at(line.x[k], line.y[k]);
    }
    out += "\"/>\n";
  }
  out += "</g>\n";
  // With fewer than two points there is no line to draw and no pair of ends to choose the label's
  // place from, so both are left out.
  if (d.meridian_x.size() > 1) {
    out += "<polyline fill=\"none\" stroke=\"#0077cc\" stroke-width=\"2\" points=\"";
    for (std::size_t k = 0; k < d.meridian_x.size(); ++k) {
      if (k) out += ' ';
      out += m.at(d.meridian_x[k], d.meridian_y[k]);
    }
    out += "\"/>\n";
    // L0 beside the meridian, halfway between the disk centre and its
    // northern end, clear of the poles' marks.
    const std::size_t top =
        d.meridian_y.front() > d.meridian_y.back() ? 0 : d.meridian_x.size() - 1;
    // The two bytes after the number are the degree sign in UTF-8, the encoding that the XML
    // declaration names.
    char label[64];
    std::snprintf(label, sizeof label, "L0 %.2f\xc2\xb0", d.l0_deg);
    text(
        out, m.x(d.meridian_x[top] / 2) + 8, m.y(d.meridian_y[top] / 2), label,
        ("font-family=\"sans-serif\" font-size=\"" + number(font) + "\" fill=\"#0077cc\"").c_str());
  }

  // The rotation axis, dashed, past the limb; the poles on it.
  out += "<line x1=\"" + number(m.x(d.axis_end[0][0])) + "\" y1=\"" +
         number(m.y(d.axis_end[0][1])) + "\" x2=\"" + number(m.x(d.axis_end[1][0])) + "\" y2=\"" +
         number(m.y(d.axis_end[1][1])) +
         "\" stroke=\"#444444\" stroke-width=\"1\" stroke-dasharray=\"6,4\"/>\n";
  // The limb over the grid's ends.
  circle(out, m.x(0), m.y(0), r_px, "fill=\"none\" stroke=\"#ff8000\" stroke-width=\"2\"");
  const double mark = page.size_px / 200.0;
  circle(out, m.x(d.pole[0]), m.y(d.pole[1]), mark,
         d.pole_visible ? "fill=\"#ff0000\" stroke=\"none\""
                        : "fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\"");
  circle(out, m.x(d.south[0]), m.y(d.south[1]), mark,
         d.south_visible ? "fill=\"#8000ff\" stroke=\"none\""
                         : "fill=\"none\" stroke=\"#8000ff\" stroke-width=\"2\"");
  const std::string label_style =
      "font-family=\"sans-serif\" font-size=\"" + number(font) + "\" fill=\"#000000\"";
  text(out, m.x(d.axis_end[0][0]) + 4, m.y(d.axis_end[0][1]), "N", label_style.c_str());
  text(out, m.x(d.axis_end[1][0]) + 4, m.y(d.axis_end[1][1]), "S", label_style.c_str());
  circle(out, m.x(0), m.y(0), mark, "fill=\"#00b000\" stroke=\"none\"");
  // A centre that is not finite would be printed as "nan" or "inf", which an SVG coordinate cannot
  // be.
  if (std::isfinite(d.grid_centre[0]))
    circle(out, m.x(d.grid_centre[0]), m.y(d.grid_centre[1]), mark,
           "fill=\"#a000a0\" stroke=\"none\"");

  for (const auto &p : points) {
    // A point without a finite place is left out. The labels were set before this loop, so the
    // points that remain keep their own numbers.
    if (!std::isfinite(p.x_arcsec) || !std::isfinite(p.y_arcsec)) continue;
    circle(out, m.x(p.x_arcsec), m.y(p.y_arcsec), mark * 0.8,
           p.on_disk ? "fill=\"#0000ff\" stroke=\"none\""
                     : "fill=\"none\" stroke=\"#0000ff\" stroke-width=\"1.5\"");
    if (!p.label.empty())
      text(out, m.x(p.x_arcsec) + mark, m.y(p.y_arcsec) - mark, p.label, label_style.c_str());
  }

  // The scale: a round number of arcsec from the apparent radius.
  const double bar = round_length(d.radius_arcsec / 2);
  // The bar starts two font heights from the left and bottom edges. A radius of 960 arcsec gives a
  // bar of 200 arcsec, which is about 83.33 pixels long on a page of 1000.
  const double y0 = page.size_px - 2.0 * font, x0 = 2.0 * font;
  out += "<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" +
         number(x0 + bar * m.l.px_per_arcsec) + "\" y2=\"" + number(y0) +
         "\" stroke=\"#000000\" stroke-width=\"3\"/>\n";
  char scale[64];
  std::snprintf(scale, sizeof scale, "%g\xe2\x80\xb3", bar);
  text(out, x0, y0 - 0.6 * font, scale, label_style.c_str());

  // The caption, and which way north is.
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                "P %.2f\xc2\xb0 \xc2\xb7 B0 %.2f\xc2\xb0 \xc2\xb7 L0 %.2f\xc2\xb0 \xc2\xb7 "
                "radius %.1f\xe2\x80\xb3 \xc2\xb7 grid %s every 15\xc2\xb0",
                d.p_deg, d.b0_deg, d.l0_deg, d.radius_arcsec,
                d.carrington ? "Carrington" : "Stonyhurst");
  // Who and when at the top left, the numbers at the bottom right: the
  // corners the axis's ends reach least.
  const std::string top[] = {page.instant,
                             "viewer: " + page.viewer + " \xc2\xb7 model: " + page.model};
  const std::string bottom[] = {numbers, d.celestial_north ? "celestial north up, east left"
                                                           : "solar north up, solar east left"};
  // The baselines lie 1.6 and 2.9 font heights from the top, and the bottom pair mirrors them. On
  // a page of 1000 pixels they fall at 26.67 and 48.33, then at 951.67 and 973.33.
  for (int k = 0; k < 2; ++k) text(out, font, (1.6 + 1.3 * k) * font, top[k], label_style.c_str());
  for (int k = 0; k < 2; ++k)
    text(out, page.size_px - font, page.size_px - (2.9 - 1.3 * k) * font, bottom[k],
         (label_style + " text-anchor=\"end\"").c_str());
  out += "</svg>\n";
  return out;
}

int disk_picture(ephemeris::source &table, const picture_request &request, std::string &svg,
                 std::string &message) {
  // Cleared first and filled only after both calls that can fail have succeeded, so an early
  // return leaves no earlier picture in a string the caller uses again.
  svg.clear();
  sundisk_points_viewer viewer;
  if (const int status =
          points_viewer(table, request.t, request.observer, request.options, viewer, message))
    return status;
  const int flags = request.celestial_north ? SUNDISK_POINTS_CELESTIAL_NORTH : 0;
  // The shorter list sets the count, so neither vector is read past its end and a value without a
  // partner is ignored.
  const std::size_t n = std::min(request.a.size(), request.b.size());
  std::vector<sundisk_point> p(n);
  if (const int status = convert_points(viewer, request.from_frame, n, request.a.data(),
                                        request.b.data(), nullptr, flags, p.data(), message))
    return status;
  std::vector<svg_point> drawn;
  // Labels count from 1 in the order of the input. Only an on_disk of exactly 1 draws a filled
  // mark; any other value draws a ring.
  for (std::size_t k = 0; k < n; ++k)
    drawn.push_back(
        {p[k].hpc_x_arcsec, p[k].hpc_y_arcsec, p[k].on_disk == 1, std::to_string(k + 1)});
  // The drawing takes the same orientation as the flags given to convert_points; if they differed,
  // the points would be turned against the grid. The step of 15 is also written out in disk_svg's
  // caption, so the two must change together.
  const disk_drawing d = draw_disk(viewer, request.carrington, request.celestial_north, 15);
  svg = disk_svg(d, drawn, request.page);
  return SUNDISK_OK;
}

namespace {

// The values a record of points holds: every field, or -to-frame's with
// the ones every frame shares.
std::vector<const sundisk_field *> point_columns(int to_frame) {
  // Columns come out in the order of the library's field table, not of the name lists below. A
  // negative to_frame keeps every field; otherwise it indexes frame_fields and must lie from 0 to
  // 3. The pointers returned refer to the library's table, so nothing is copied.
  const sundisk_field *f = nullptr;
  const std::size_t n = sundisk_point_fields(&f);
  const char *const frame_fields[4][3] = {{"hpc_x_arcsec", "hpc_y_arcsec", "hpc_distance_km"},
                                          {"hgs_lon_deg", "hgs_lat_deg", "radius_km"},
                                          {"hgc_lon_deg", "hgc_lat_deg", "radius_km"},
                                          {"hcc_x_km", "hcc_y_km", "hcc_z_km"}};
  const char *const shared[] = {"mu", "limb_arcsec", "pa_deg", "on_disk", "missed"};
  std::vector<const sundisk_field *> out;
  for (std::size_t k = 0; k < n; ++k) {
    bool wanted = to_frame < 0;
    if (!wanted) {
      for (const char *name : frame_fields[to_frame])
        wanted = wanted || !std::strcmp(name, f[k].name);
      for (const char *name : shared) wanted = wanted || !std::strcmp(name, f[k].name);
    }
    if (wanted) out.push_back(f + k);
  }
  return out;
}

// Reads a field through its byte offset in the struct. It copies the size of a double whatever the
// field is, so every field described by the table must be a double.
double member(const sundisk_point &p, const sundisk_field &f) {
  double x;
  std::memcpy(&x, reinterpret_cast<const unsigned char *>(&p) + f.offset, sizeof x);
  return x;
}

// A point still to be converted: its instant and its two or three coordinates. read_point_line
// accepts no other number of them.
struct point_line {
  double t;
  std::vector<double> p;
};

// -points -: "A,B[,C]" or "INSTANT A,B[,C]" a line; false with the reason.
bool read_point_line(const std::string &line, bool have_date, double date, point_line &out,
                     std::string &reason) {
  // A carriage return is trimmed with the blanks, so lines ending in CR LF read the same. A blank
  // line returns false and leaves the reason alone; the caller takes an empty reason as a line to
  // skip, not an error.
  const auto last = line.find_last_not_of(" \t\r");
  if (last == std::string::npos) return false;
  const std::string text = line.substr(0, last + 1);
  // The split is at the last blank because an instant may hold blanks itself: "2024-05-01 12:00
  // 10,20" gives the point "10,20" and leaves the rest as the instant. The point therefore cannot
  // have a blank after its comma.
  const auto space = text.find_last_of(" \t");
  const std::string point = space == std::string::npos ? text : text.substr(space + 1);
  out.p.clear();
  std::string_view rest = point;
  while (true) {
    const auto comma = rest.find(',');
    const std::string field(rest.substr(0, comma));
    char *end = nullptr;
    const double x = std::strtod(field.c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over, as in "12x", is
    // refused. An empty field needs its own test, since strtod then leaves end at the terminator,
    // as it does after a full number.
    if (field.empty() || *end != '\0') {
      reason = "'" + text + "': " + "the point is not A,B or A,B,C";
      return false;
    }
    out.p.push_back(x);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the rest is empty, and the next pass refuses that empty field.
    rest.remove_prefix(comma + 1);
  }
  if (out.p.size() != 2 && out.p.size() != 3) {
    reason = "'" + text + "': the point is not A,B or A,B,C";
    return false;
  }
  if (space == std::string::npos) {
    if (!have_date) {
      reason = "'" + text + "': no instant on the line and no date given";
      return false;
    }
    out.t = date;
    return true;
  }
  // The search runs backwards from the last blank, so several blanks between the instant and the
  // point are all dropped.
  const std::string when = text.substr(0, text.find_last_not_of(" \t", space) + 1);
  return read_instant(when.c_str(), out.t, reason);
}

// Appends one point in the run's format. A value that is not finite is an empty field in CSV and
// null in JSON, which has no such numbers; the plain text prints whatever snprintf makes of it.
void append_point_record(const run_context &run, const std::vector<const sundisk_field *> &cols,
                         double t, const sundisk_point &p, std::string &out) {
  const std::string when = iso_utc(t, run.digits, reading_of(run));
  switch (run.format) {
    case output_format::csv:
      out += when;
      // Empty where a value is not a number, as the records of views.
      for (const sundisk_field *f : cols) {
        out += ',';
        if (std::isfinite(member(p, *f))) append_number(out, member(p, *f));
      }
      out += ',';
      out += model_name(run.options.model);
      out += ',';
      append_csv_text(out, run.table);
      out += ',';
      out += leap_expired_text(run, t);
      out += '\n';
      break;
    case output_format::json:
      out += "{\"time_utc\":";
      append_json_string(out, when);
      out += ",\"leap_expired\":";
      out += leap_expired_text(run, t);
      for (const sundisk_field *f : cols) {
        out += ",\"";
        out += f->name;
        out += "\":";
        const double x = member(p, *f);
        if (std::isfinite(x))
          append_number(out, x);
        else
          out += "null";
      }
      out += ",\"model\":";
      append_json_string(out, model_name(run.options.model));
      out += "}\n";
      break;
    default: {
      out += when;
      for (const sundisk_field *f : cols) {
        // Arcseconds get three decimals and other units six. snprintf bounds each piece to the
        // buffer.
        char text[96];
        std::snprintf(text, sizeof text, "  %s %.*f", f->name,
                      std::strcmp(f->unit, "arcsec") == 0 ? 3 : 6, member(p, *f));
        out += text;
      }
      out += '\n';
    }
  }
}

struct point_result {
  double t;
  sundisk_point p;
};

// The points as a FITS binary table: a row a point, the columns as CSV's
// (model and table as cards), the flags logical, NaN where CSV is empty.
std::string points_fits(const run_context &run, const std::vector<const sundisk_field *> &cols,
                        const std::vector<point_result> &rows) {
  std::vector<fits_column> columns;
  fits_cells cells;
  // A text column has one width for the whole table, so the longest time decides it. Starting at 1
  // keeps the width above zero when there are no rows.
  int width = 1;
  for (const point_result &r : rows) {
    cells.texts.push_back(iso_utc(r.t, run.digits, reading_of(run)));
    width = std::max(width, static_cast<int>(cells.texts.back().size()));
  }
  columns.push_back({"time_utc", "", 'A', width});
  for (const sundisk_field *f : cols) {
    const bool flag = !std::strcmp(f->name, "on_disk") || !std::strcmp(f->name, "missed");
    columns.push_back({f->name, f->unit, flag ? 'L' : 'D'});
  }
  columns.push_back({"leap_expired", "", 'L'});
  for (const point_result &r : rows) {
    // The numbers are laid out row by row, the chosen fields first and the leap flag last, in the
    // order the columns were declared above. A change to one order needs the same change to the
    // other.
    for (const sundisk_field *f : cols) cells.numbers.push_back(member(r.p, *f));
    cells.numbers.push_back(r.t >= run.leap_expiry_t);
  }
  const std::vector<std::string> cards = {
      fits_card("TIMESYS", fits_quoted("UTC"), false, "time scale of time_utc"),
      fits_card("CREATOR", fits_quoted(std::string("sundisk ") + version_text), false,
                "software that wrote the table"),
      fits_card("EPHEMFIL", fits_quoted(run.table.substr(run.table.find_last_of('/') + 1)), false,
                "ephemeris table"),
      fits_card("SD_MODEL", fits_quoted(model_name(run.options.model)), false,
                "sundisk model of the viewer's view"),
  };
  return fits_binary_table("POINTS", columns, cards, cells, static_cast<long>(rows.size()));
}

}  // namespace

// A point that cannot be read or converted is reported on err and skipped; the others still run,
// and the status returned is then exit_ephemeris_failed. The records gather in one string and
// reach out at the end, after the messages.
int run_points(const run_options &options, const run_context &context, std::FILE *in,
               std::FILE *out, std::FILE *err) {
  char text[4352];
  sundisk_table *table = sundisk_table_open(context.table.c_str(), text, sizeof text);
  if (!table) {
    std::fprintf(err, "sundisk: %s\n", text);
    return exit_ephemeris_failed;
  }
  vantage who;  // the Earth's centre, as sunpy's observer="earth"
  std::string viewer_name = "the Earth's centre";
  if (options.have_observer) {
    who = options.observer;
    viewer_name = context.observer;
  }
  ephemeris::source &source = ephemeris::core_of(*table);
  std::string message;
  int status = exit_ok;

  if (options.format == output_format::svg) {
    picture_request request;
    request.t = options.t;
    request.observer = who;
    request.options = context.options;
    request.carrington = options.grid_carrington;
    // Only 2 turns the picture to solar north, while the records further down test for 1. A value
    // that is neither thus gives each output its own default.
    request.celestial_north = options.north != 2;
    request.from_frame = options.from_frame;
    for (const auto &p : options.points) {
      request.a.push_back(p[0]);
      request.b.push_back(p[1]);
    }
    request.page = {1000, iso_utc(options.t, context.digits, reading_of(context)), viewer_name,
                    model_name(context.options.model)};
    std::string svg;
    if (disk_picture(source, request, svg, message) != SUNDISK_OK) {
      std::fprintf(err, "sundisk: %s\n", message.c_str());
      status = exit_ephemeris_failed;
    } else {
      std::fwrite(svg.data(), 1, svg.size(), out);
    }
    sundisk_table_close(table);
    return status;
  }

  std::vector<point_line> lines;
  // Points from the command line come first and share its date; those read from standard input
  // follow in their own order.
  for (const auto &p : options.points) lines.push_back({options.t, p});
  if (options.points_stdin) {
    std::string line;
    // The second condition lets the body run once more at the end of the input while text is still
    // held, so a last line without a newline is read too.
    for (int c; (c = std::fgetc(in)) != EOF || !line.empty();) {
      if (c != '\n' && c != EOF) {
        line += static_cast<char>(c);
        continue;
      }
      point_line read;
      std::string reason;
      if (read_point_line(line, options.have_date, options.t, read, reason))
        lines.push_back(read);
      else if (!reason.empty()) {
        std::fprintf(err, "sundisk: %s\n", reason.c_str());
        status = exit_ephemeris_failed;
      }
      line.clear();
      if (c == EOF) break;
    }
  }

  // The list's own instants are warned of here, unless the command line's
  // date already was, before the run: once a run.
  const bool warned = options.have_date && options.t >= context.leap_expiry_t;
  for (const point_line &line : lines)
    if (options.points_stdin && !warned && line.t >= context.leap_expiry_t) {
      std::fputs(leap_expiry_warning().c_str(), err);
      break;
    }
  const auto cols = point_columns(options.to_frame);
  std::string record;
  if (context.format == output_format::csv) {
    record += "time_utc";
    for (const sundisk_field *f : cols) record += std::string(",") + f->name;
    record += ",model,table,leap_expired\n";
  }
  // Points are solar north up unless -north celestial says otherwise; the
  // picture celestial north up unless -north solar does.
  const int flags = options.north == 1 ? SUNDISK_POINTS_CELESTIAL_NORTH : 0;
  std::vector<point_result> done;  // FITS: the table is written whole
  for (const point_line &line : lines) {
    sundisk_points_viewer first, second;
    // Each later step runs only while s is still SUNDISK_OK, so the message printed is that of the
    // first step that failed.
    int s = points_viewer(source, line.t, who, context.options, first, message);
    // rotate_t is one instant for all points, while rotate_s counts from the line's own: a line at
    // 1000 with a rotate_s of 3600 is turned to 4600.
    const double later = options.rotate_to ? options.rotate_t : line.t + options.rotate_s;
    if (s == SUNDISK_OK && options.rotate)
      s = points_viewer(source, later, who, context.options, second, message);
    sundisk_point p;
    // NaN stands for a third coordinate that was not given, so points of two and of three numbers
    // go through the same calls.
    const double third = line.p.size() > 2 ? line.p[2] : std::nan("");
    if (s == SUNDISK_OK)
      s = options.rotate ? rotate_points(first, second, options.rate, options.from_frame, 1,
                                         &line.p[0], &line.p[1], &third, flags, &p, message)
                         : convert_points(first, options.from_frame, 1, &line.p[0], &line.p[1],
                                          &third, flags, &p, message);
    if (s != SUNDISK_OK) {
      std::fprintf(err, "sundisk: %s\n", message.c_str());
      status = exit_ephemeris_failed;
      continue;
    }
    // A turned point is recorded under the instant it was turned to, not the one it was given for.
    if (context.format == output_format::fits)
      done.push_back({options.rotate ? later : line.t, p});
    else
      append_point_record(context, cols, options.rotate ? later : line.t, p, record);
  }
  // Only CSV puts a heading in record beforehand, so this assignment discards nothing.
  if (context.format == output_format::fits) record = points_fits(context, cols, done);
  std::fwrite(record.data(), 1, record.size(), out);
  sundisk_table_close(table);
  return status;
}

}  // namespace sundisk
