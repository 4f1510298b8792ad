#include "driver/svg.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string_view>

namespace sundisk {

namespace {

constexpr double disk_fraction = 0.4;  // the disk's radius over the page's side

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes are not XML 1.0 characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

struct page_map {
  svg_layout l;
  double x(double arcsec_x) const { return l.centre_px + l.px_per_arcsec * arcsec_x; }
  // SVG's y runs down the page, north up.
  double y(double arcsec_y) const { return l.centre_px - l.px_per_arcsec * arcsec_y; }
  std::string at(double ax, double ay) const { return number(x(ax)) + "," + number(y(ay)); }
};

void circle(std::string &out, double cx, double cy, double r, const char *style) {
  out += "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) + "\" " +
         style + "/>\n";
}

void text(std::string &out, double x, double y, const std::string &what, const char *style) {
  out += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + style + ">" + escaped(what) +
         "</text>\n";
}

// A scale bar's length: 1, 2 or 5 times a power of ten, about half a radius.
double round_length(double arcsec) {
  const double decade = std::pow(10.0, std::floor(std::log10(arcsec)));
  for (const double m : {5.0, 2.0, 1.0})
    if (m * decade <= arcsec) return m * decade;
  return decade;
}

}  // namespace

svg_layout svg_layout_of(const disk_drawing &d, const svg_page &page) {
  const double size = page.size_px;
  return {size / 2, disk_fraction * size / d.radius_arcsec};
}

std::string disk_svg(const disk_drawing &d, const std::vector<svg_point> &points,
                     const svg_page &page) {
  const page_map m{svg_layout_of(d, page)};
  const std::string size = std::to_string(page.size_px);
  const double r_px = disk_fraction * page.size_px;
  const double font = page.size_px / 60.0;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + size +
         "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n";
  out += "<title>" + escaped("The solar disk at " + page.instant) + "</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + size + "\" height=\"" + size + "\" fill=\"#ffffff\"/>\n";
  circle(out, m.x(0), m.y(0), r_px, "fill=\"#fff6d5\" stroke=\"none\"");

  // The grid: each visible run of a meridian or a parallel.
  out += "<g fill=\"none\" stroke=\"#9a9a9a\" stroke-width=\"1\">\n";
  for (const auto &line : d.grid) {
    out += "<polyline points=\"";
    for (std::size_t k = 0; k < line.x.size(); ++k) {
      if (k) out += ' ';
      out += m.at(line.x[k], line.y[k]);
    }
    out += "\"/>\n";
  }
  out += "</g>\n";
  if (d.meridian_x.size() > 1) {
    out += "<polyline fill=\"none\" stroke=\"#0077cc\" stroke-width=\"2\" points=\"";
    for (std::size_t k = 0; k < d.meridian_x.size(); ++k) {
      if (k) out += ' ';
      out += m.at(d.meridian_x[k], d.meridian_y[k]);
    }
    out += "\"/>\n";
    // L0 beside the meridian, halfway between the disk centre and its
    // northern end, clear of the poles' marks.
    const std::size_t top = d.meridian_y.front() > d.meridian_y.back() ? 0 : d.meridian_x.size() - 1;
    char label[64];
    std::snprintf(label, sizeof label, "L0 %.2f\xc2\xb0", d.l0_deg);
    text(out, m.x(d.meridian_x[top] / 2) + 8, m.y(d.meridian_y[top] / 2), label,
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
  if (std::isfinite(d.grid_centre[0]))
    circle(out, m.x(d.grid_centre[0]), m.y(d.grid_centre[1]), mark,
           "fill=\"#a000a0\" stroke=\"none\"");

  for (const auto &p : points) {
    if (!std::isfinite(p.x_arcsec) || !std::isfinite(p.y_arcsec)) continue;
    circle(out, m.x(p.x_arcsec), m.y(p.y_arcsec), mark * 0.8,
           p.on_disk ? "fill=\"#0000ff\" stroke=\"none\""
                     : "fill=\"none\" stroke=\"#0000ff\" stroke-width=\"1.5\"");
    if (!p.label.empty())
      text(out, m.x(p.x_arcsec) + mark, m.y(p.y_arcsec) - mark, p.label, label_style.c_str());
  }

  // The scale: a round number of arcsec from the apparent radius.
  const double bar = round_length(d.radius_arcsec / 2);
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
  const std::string lines[] = {page.instant,
                               "viewer: " + page.viewer + " \xc2\xb7 model: " + page.model,
                               numbers,
                               d.celestial_north ? "celestial north up, east left"
                                                 : "solar north up, solar east left"};
  double y = 1.6 * font;
  for (const std::string &line : lines) {
    text(out, font, y, line, label_style.c_str());
    y += 1.3 * font;
  }
  out += "</svg>\n";
  return out;
}

int disk_picture(ephemeris::source &table, const picture_request &request, std::string &svg,
                 std::string &message) {
  svg.clear();
  sundisk_points_viewer viewer;
  if (const int status =
          points_viewer(table, request.t, request.observer, request.options, viewer, message))
    return status;
  const int flags = request.celestial_north ? SUNDISK_POINTS_CELESTIAL_NORTH : 0;
  const std::size_t n = std::min(request.a.size(), request.b.size());
  std::vector<sundisk_point> p(n);
  if (const int status = convert_points(viewer, request.from_frame, n, request.a.data(),
                                        request.b.data(), nullptr, flags, p.data(), message))
    return status;
  std::vector<svg_point> drawn;
  for (std::size_t k = 0; k < n; ++k)
    drawn.push_back({p[k].hpc_x_arcsec, p[k].hpc_y_arcsec, p[k].on_disk == 1,
                     std::to_string(k + 1)});
  const disk_drawing d = draw_disk(viewer, request.carrington, request.celestial_north, 15);
  svg = disk_svg(d, drawn, request.page);
  return SUNDISK_OK;
}

}  // namespace sundisk
