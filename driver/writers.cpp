/*
 * Formats observations as text, CSV, JSON Lines or FITS header cards, and builds the program's
 * report and warning lines. A record_writer prepares in its constructor the parts that stay the
 * same through a run, and append then picks the format for each record. The text, CSV and JSON
 * paths build their rows in a row_buffer, which empties into the caller's string; the FITS path
 * appends cards directly. The writer changes its scratch strings, clock and number memos as it
 * goes, so calls on one writer must not overlap. CSV needs preamble first, since append adds no
 * column names.
 */
#include "driver/writers.h"

#include <sundisk/ephemeris.h>
#include <sundisk/time.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "driver/help_text.h"
#include "driver/list_reader.h"
#include "driver/numbers.h"
#include "solar/constants.h"

namespace sundisk {

namespace {

// ---- CSV -------------------------------------------------------------------

std::string csv_columns(const run_context &run) {
  // The names must stand in the order in which append_csv writes its parts. A list puts the line
  // and input in front and the error before leap_expired.
  std::string header = run.list ? "line,input,time_utc,viewpoint" : "time_utc,viewpoint";
  for (const sundisk_field &f : view_fields()) {
    header += ',';
    header += f.name;
  }
  header += run.list ? ",model,table,error,leap_expired\n" : ",model,table,leap_expired\n";
  return header;
}

// The decimals of a record's time: the run's, more when its input gave
// more.
int record_digits(const run_context &run, const record &r) {
  // With 0 decimals for the run, an input that gave 3 is shown with 3; with 6 for the run it is
  // shown with 6. What the input asks for counts up to 9.
  return std::max(run.digits, std::min(r.digits, 9));
}

// Declared here because record_writer::append calls it, while its body stands further down beside
// the card helpers it uses.
void append_fits(const run_context &run, const record &r, std::string &out);

}  // namespace

// ---- The writer of a run's records -------------------------------------------

// A row built in one buffer and appended to the output at once: a row is
// mostly numbers, and appending each to a string costs as much again.
class record_writer::row_buffer {
 public:
  // The output string holds the whole row only after the last flush, which the destructor makes.
  // Code that reads the string must wait until the row_buffer has gone out of scope.
  explicit row_buffer(std::string &out) : out_(out) {}
  row_buffer(const row_buffer &) = delete;
  row_buffer &operator=(const row_buffer &) = delete;
  ~row_buffer() { flush(); }

  void add(char c) {
    room(1);
    *end_++ = c;
  }
  void add(std::string_view s) {
    if (s.empty()) return;
    // Flushing cannot make room for a text longer than the buffer. The pending bytes go out first
    // to keep the order, then the text goes straight to the output.
    if (s.size() > sizeof text_) {
      flush();
      out_.append(s);
      return;
    }
    room(s.size());
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // A number, or `absent` for a quantity the view does not have (NaN:
  // the velocity of a viewer whose motion is not known).
  void add_number(double x, std::string_view absent = {}) {
    if (std::isnan(x)) return add(absent);
    // write_shortest is given no limit, so the room for the longest number must be there before
    // the call.
    room(shortest_size);
    end_ = write_shortest(end_, x);
  }
  // The same, the text of the column's last value again when x is that
  // value, bit for bit (a site's Earth-fixed place through a series).
  void add_number(double x, shortest_memo &memo, std::string_view absent = {}) {
    if (std::isnan(x)) return add(absent);
    room(shortest_size);
    const std::string_view none;
    end_ = write_shortest_fields(end_, &x, 1, &none, absent, &memo);
  }
  // Room for n bytes (n <= capacity) at the returned end, filled up to
  // the end given to commit: a row's bytes without a check for each.
  char *reserve(std::size_t n) {
    // The caller writes at most n bytes from the pointer and then calls commit. An add in between
    // would write to the same place, because the end has not moved yet.
    room(n);
    return end_;
  }
  void commit(char *end) { end_ = end; }
  static constexpr std::size_t capacity = 2048;
  // snprintf's "%W.Pf" of x.
  void add_fixed(double x, int precision, int width) {
    // A finite number below 1e17 takes fixed_size; anything else is
    // snprintf's, up to some 330 bytes.
    room(std::fabs(x) < 1e17 ? fixed_size : 512);
    end_ = write_fixed(end_, x, precision, width);
  }
  void add_instant(instant_text &clock, double t, int digits) {
    room(instant_size);
    end_ = clock.iso_utc(end_, t, digits);
  }
  void add_report_instant(instant_text &clock, double t) {
    room(instant_size);
    end_ = clock.report_ut(end_, t);
  }

 private:
  void room(std::size_t n) {
    // A flush empties the whole buffer, so a request up to capacity fits afterwards. A larger one
    // would not, which is why n must not exceed it.
    if (static_cast<std::size_t>(text_ + sizeof text_ - end_) < n) flush();
  }
  void flush() {
    out_.append(text_, end_);
    end_ = text_;
  }

  std::string &out_;
  char text_[capacity];
  // The bytes from text_ up to end_ are those not yet in the output string.
  char *end_ = text_;
};

// The prepared strings serve each format differently. For text, head_ and tail_ surround the
// instant of the header line; for CSV, tail_ holds the closing columns and second_ the name of the
// second viewpoint; for JSON, head_ holds the members before the views and second_ the key of the
// second view.
record_writer::record_writer(const run_context &run) : run_(run), clock_(reading_of(run)) {
  const auto fields = view_fields();
  // The first half belongs to the Earth's view and the second to the other viewpoint, so a column
  // is compared with its own last value and not with that of the other row.
  memos_.resize(2 * fields.size());
  switch (run.format) {
    case output_format::text: {
      const std::string model = run.options.model != SUNDISK_MODEL_CLASSIC
                                    ? std::string(" (") + model_name(run.options.model) + " model)"
                                    : std::string();
      if (run.observer.empty()) {
        char line[512];
        const int n = std::snprintf(line, sizeof line, "Local ephemeris for lon %.2f lat %.2f alt %.0f at ",
                                    run.site.lon_deg, run.site.lat_deg, run.site.alt_m);
        // A line that header_line would cut short is left to it.
        fast_header_ = n > 0 && n + instant_size < sizeof line;
        if (fast_header_) head_.assign(line, static_cast<std::size_t>(n));
      } else {
        head_ = "Ephemeris from " + escaped(run.observer) + " at ";
        fast_header_ = true;
      }
      tail_ = model + "\n";
      break;
    }
    case output_format::csv:
      tail_ = ",";
      tail_ += model_name(run.options.model);
      tail_ += ',';
      append_csv_text(tail_, run.table);
      // A list's error column stands before leap_expired: its tail is
      // made per record from tail_.
      if (!run.list) {
        // The expired tail must be made before ",0" is added to tail_, or it would carry both
        // flags.
        tail_expired_ = tail_ + ",1";
        tail_ += ",0";
      }
      // An observer's name may hold a path, so it is quoted as CSV needs.
      append_csv_text(second_, run.observer.empty() ? std::string_view("site") : run.observer);
      prefixes_.assign(fields.size(), ",");
      break;
    case output_format::json: {
      std::string &mid = head_;
      if (run.observer.empty()) {
        mid += "\"site_location\":{\"lon_deg\":";
        append_number(mid, run.site.lon_deg);
        mid += ",\"lat_deg\":";
        append_number(mid, run.site.lat_deg);
        mid += ",\"alt_m\":";
        append_number(mid, run.site.alt_m);
        mid += "},";
      } else {
        mid += "\"observer_name\":";
        append_json_string(mid, run.observer);
        mid += ',';
      }
      mid += "\"table\":";
      append_json_string(mid, run.table);
      mid += ",\"model\":";
      append_json_string(mid, model_name(run.options.model));
      mid += ",\"rsun_km\":";
      append_number(mid, run.options.rsun_km);
      char sep = '{';
      for (const sundisk_field &f : fields) {
        // The first key carries the opening brace and the others a comma, so writing the keys and
        // values in turn gives an object that lacks only its closing brace.
        keys_.push_back(std::string(1, sep) + '"' + f.name + "\":");
        keys_size_ += keys_.back().size();
        sep = ',';
      }
      // The prefixes are views into the strings of keys_. They are taken after the last push_back,
      // because growth of the vector could move the strings and leave the views dangling.
      prefixes_.assign(keys_.begin(), keys_.end());
      second_ = run.observer.empty() ? ",\"site\":" : ",\"observer\":";
      break;
    }
    case output_format::fits:
    case output_format::svg:
      break;
  }
}

// In the text format, a record without an observation gives only its header line, or nothing at
// all when it carries an error; the message itself is not written here.
void record_writer::append(const record &r, std::string &out) {
  switch (run_.format) {
    case output_format::text:
      if (r.o)
        append_text(r.t, *r.o, out);
      else if (r.error.empty())
        out += header_line(run_, r.t);
      break;
    case output_format::csv:
      append_csv(r, out);
      break;
    case output_format::json:
      append_json(r, out);
      break;
    case output_format::fits:
      append_fits(run_, r, out);
      break;
    case output_format::svg:
      break;  // a picture, drawn by driver/svg.cpp, never a record
  }
}

// ---- Text: the report as people read it ------------------------------------

void record_writer::append_text(double t, const observation &o, std::string &out) {
  // The ending of both heading lines. Its two extra titles must be present exactly when the
  // numbers lambda adds the matching two columns.
  const char *more = run_.extended ? "   P (deg) R (arcsec)\n" : "\n";
  row_buffer row(out);
  if (fast_header_) {
    row.add(head_);
    row.add_report_instant(clock_, t);
    row.add(tail_);
  } else {
    // Taken when the prepared start of the line would not fit its buffer together with an instant.
    // The text is then made anew for each record.
    row.add(header_line(run_, t));
  }
  const auto numbers = [&](const sundisk_view &v) {
    // "%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f", then " %9.4f %10.3f".
    row.add_fixed(v.dist_au, 10, 0);
    row.add("  ");
    row.add_fixed(v.l0_deg, 3, 8);
    row.add(' ');
    row.add_fixed(v.b0_deg, 4, 9);
    row.add(' ');
    row.add_fixed(v.vr_m_s, 2, 8);
    row.add(' ');
    row.add_fixed(v.vn_m_s, 2, 8);
    row.add(' ');
    row.add_fixed(v.vw_m_s, 1, 7);
    row.add(' ');
    row.add_fixed(v.carrington, 6, 0);
    if (run_.extended) {
      row.add(' ');
      row.add_fixed(v.p_deg, 4, 9);
      row.add(' ');
      row.add_fixed(v.radius_arcsec, 3, 10);
    }
    row.add('\n');
  };
  row.add("EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot");
  row.add(more);
  numbers(o.earth);
  row.add("OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot");
  row.add(more);
  numbers(o.site);
}

// ---- CSV -------------------------------------------------------------------

void record_writer::append_csv(const record &r, std::string &out) {
  // The scratch strings are members and keep their memory from one record to the next, so a long
  // list seldom has to allocate for them.
  lead_.clear();
  if (run_.list) {
    lead_ = std::to_string(r.line);
    lead_ += ',';
    append_csv_text(lead_, r.input);
    lead_ += ',';
  }
  char when[instant_size];
  // A view of the local buffer, valid until the function ends. Without an observation its length
  // is 0 and the time column stays empty.
  const std::string_view when_text(
      when, r.o ? static_cast<std::size_t>(clock_.iso_utc(when, r.t, record_digits(run_, r)) - when) : 0);
  std::string_view tail = r.o && r.t >= run_.leap_expiry_t ? tail_expired_ : tail_;
  if (run_.list) {
    // For a list, tail_ ends after the table's name, so the error and then the leap flag are added
    // here. A failed record leaves the flag empty, as nothing was computed for it.
    error_.assign(tail_);
    error_ += ',';
    append_csv_text(error_, r.error);
    error_ += ',';
    if (r.o) error_ += leap_expired_text(run_, r.t);
    tail = error_;
  }
  const auto fields = view_fields();
  const std::string_view viewpoints[2] = {"earth", second_};
  row_buffer row(out);
  // A failed record still gets both rows, with its quantities empty, so each record of the run has
  // the same number of rows and columns.
  for (int k = 0; k < 2; ++k) {
    const sundisk_view *v = r.o ? (k == 0 ? &r.o->earth : &r.o->site) : nullptr;
    // An upper bound for the row: the texts at their true sizes, a comma and the longest number
    // for each field, one comma after the time and one newline.
    const std::size_t most = lead_.size() + when_text.size() + 1 + viewpoints[k].size() +
                             fields.size() * (1 + shortest_size) + tail.size() + 1;
    if (most > row_buffer::capacity || fields.size() > shortest_batch) {
      // A table's path too long for the buffer: each part checked.
      row.add(lead_);
      row.add(when_text);
      row.add(',');
      row.add(viewpoints[k]);
      shortest_memo *memo = memos_.data() + k * fields.size();
      for (const sundisk_field &f : fields) {
        row.add(',');
        if (v) row.add_number(field_value(*v, f), *memo);
        ++memo;
      }
      row.add(tail);
      row.add('\n');
      continue;
    }
    // One check covers the whole row, so the writes below go through a bare pointer. Anything
    // added to them must also be counted in most.
    char *p = row.reserve(most);
    const auto put = [&p](std::string_view text) { p = put_text(p, text); };
    put(lead_);
    put(when_text);
    *p++ = ',';
    put(viewpoints[k]);
    // NaN: a quantity the view does not have, an empty field.
    double x[shortest_batch];
    for (std::size_t i = 0; i < fields.size(); ++i)
      x[i] = v ? field_value(*v, fields[i]) : std::numeric_limits<double>::quiet_NaN();
    // Writes each value after its prefix, here a comma, and may repeat a column's last text
    // through the memo. NaN gives the empty text passed as the absent value.
    p = write_shortest_fields(p, x, fields.size(), prefixes_.data(), {},
                              memos_.data() + k * fields.size());
    put(tail);
    *p++ = '\n';
    row.commit(p);
  }
}

// ---- JSON Lines ------------------------------------------------------------

void record_writer::append_json(const record &r, std::string &out) {
  row_buffer row(out);
  // The object is built in a fixed order: a list's line and input, the time members if there is an
  // observation, the members common to the run, then the two views or the error. Each part
  // supplies its own commas, so moving one means changing its neighbours' commas.
  row.add('{');
  if (run_.list) {
    lead_ = "\"line\":";
    lead_ += std::to_string(r.line);
    lead_ += ",\"input\":";
    append_json_string(lead_, r.input);
    lead_ += ',';
    row.add(lead_);
  }
  if (r.o) {
    // An ISO 8601 text holds nothing JSON escapes.
    row.add("\"time_utc\":\"");
    row.add_instant(clock_, r.t, record_digits(run_, r));
    row.add("\",\"epoch_s\":");
    row.add_number(r.t);
    row.add(r.t >= run_.leap_expiry_t ? std::string_view(",\"leap_expired\":1,")
                                      : std::string_view(",\"leap_expired\":0,"));
  }
  // head_ starts without a comma and ends without one. What comes before it ends in a comma or the
  // opening brace, and what follows starts with a comma.
  row.add(head_);
  if (r.o) {
    const auto fields = view_fields();
    for (int k = 0; k < 2; ++k) {
      const sundisk_view &v = k == 0 ? r.o->earth : r.o->site;
      row.add(k == 0 ? std::string_view(",\"earth\":") : std::string_view(second_));
      shortest_memo *memo = memos_.data() + k * fields.size();
      // The keys are short and the view's size is known: its object takes
      // under a fixed room, checked once (or, past the buffer, each part).
      const std::size_t most = keys_size_ + fields.size() * shortest_size + 1;
      if (most > row_buffer::capacity || fields.size() > shortest_batch) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          row.add(keys_[i]);
          row.add_number(field_value(v, fields[i]), memo[i], "null");
        }
        row.add('}');
        continue;
      }
      char *p = row.reserve(most);
      double x[shortest_batch];
      for (std::size_t i = 0; i < fields.size(); ++i) x[i] = field_value(v, fields[i]);
      // A quantity the view lacks is written as null, so each view has the same keys in every
      // record.
      p = write_shortest_fields(p, x, fields.size(), prefixes_.data(), "null", memo);
      row.commit(p);
      row.add('}');
    }
  } else {
    // A failed record has no time and no views; this member closes the object in their place.
    error_ = ",\"error\":";
    append_json_string(error_, r.error);
    row.add(error_);
  }
  row.add("}\n");
}

namespace {

// ---- FITS header cards -------------------------------------------------------

constexpr std::size_t card_width = 80;

// One card: the keyword in columns 1-8, "= " and the value from column 11
// (numbers right-justified to column 30, as the fixed format has them),
// then the comment, the whole padded or cut to 80 columns.
void append_card(std::string &out, std::string_view key, std::string_view value, bool numeric,
                 std::string_view comment) {
  // The output may already hold earlier cards, so the columns are counted from here and not from
  // the start of the string.
  const std::size_t start = out.size();
  out += key;
  // Pads a short keyword and would cut one longer than eight characters.
  out.resize(start + 8, ' ');
  out += "= ";
  // Ten characters come before the value, so padding it to 20 ends it in column 30. The comment
  // then starts in column 34, which leaves 47 characters for it.
  if (numeric && value.size() < 20) out.append(20 - value.size(), ' ');
  out += value;
  out += " / ";
  const std::size_t used = out.size() - start;
  const std::size_t room = card_width > used ? card_width - used : 0;
  if (comment.size() <= room)
    out += comment;
  else
    out += fitted_comment(comment, room);
  // Makes the card exactly 80 characters, whatever its parts took. The newline after it is the
  // separator of this text output and not part of the card.
  out.resize(start + card_width, ' ');
  out += '\n';
}

// Gives "960.0" for the shortest text "960", and "1E-05" for "1e-05", which needs no point because
// the exponent already marks it as real.
std::string fits_number(double x) {
  std::string s;
  append_number(s, x);
  // A FITS real needs a decimal point or an exponent, and writes E.
  bool real = false;
  for (char &c : s) {
    if (c == 'e') c = 'E';
    if (c == '.' || c == 'E') real = true;
  }
  if (!real) s += ".0";
  return s;
}

// A FITS text holds printable ASCII only: anything else shows as '?'.
std::string fits_text(std::string_view s) {
  std::string t(s);
  for (char &c : t)
    if (c < 0x20 || c > 0x7E) c = '?';
  return t;
}

// A FITS string value: quoted, a quote doubled, at most 68 characters.
std::string fits_string(std::string_view s) {
  std::string t = "'";
  // The text is cut to 60 characters before quotes are doubled, so the cut cannot fall between the
  // two halves of a doubled quote.
  for (const char c : fits_text(s.substr(0, 60))) {
    if (c == '\'') t += '\'';
    t += c;
  }
  // A string of fewer than 8 characters is padded to 8 (the standard's
  // fixed format).
  if (t.size() < 9) t.resize(9, ' ');
  return t + "'";
}

// COMMENT cards of a text, cut at blanks to fit.
void append_comment(std::string &out, std::string_view text) {
  const std::string t = fits_text(text);
  std::string_view rest = t;
  // The keyword and its blank take 8 of the 80 columns, which leaves 72 for the text on each card.
  constexpr std::size_t room = card_width - 8;
  do {
    std::size_t n = rest.size();
    if (n > room) {
      // One character more than fits is searched, so a blank just after the 72nd lets a full
      // card's worth stand. With no blank, or only one at the very start, the text is cut hard at
      // 72, so each pass still moves forward.
      const auto space = rest.substr(0, room + 1).rfind(' ');
      n = space == std::string_view::npos || space == 0 ? room : space;
    }
    std::string card = "COMMENT " + std::string(rest.substr(0, n));
    card.resize(card_width, ' ');
    out += card;
    out += '\n';
    // The blank at the cut is dropped with those that follow it, so the next card starts with a
    // word. An empty text still gives one blank card, since the test comes last.
    rest.remove_prefix(n);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  } while (!rest.empty());
}

// "[unit] meaning" of a field of the view, as the table of fields has it.
std::string field_comment(std::string_view name) {
  for (const sundisk_field &f : view_fields())
    if (name == f.name) {
      // A field with an empty unit gets no brackets.
      std::string comment = *f.unit ? "[" + std::string(f.unit) + "] " : "";
      return comment + f.meaning;
    }
  // The names come from the list in comments(), so reaching this means that a name there and the
  // table of fields no longer agree.
  throw std::logic_error("no quantity " + std::string(name) + " in a view");
}

// The comments of the cards from the view, made once.
struct view_comments {
  std::string vr, vw, vn, p0, b0, radius, surface, itrs[3];
};
const view_comments &comments() {
  // Built at the first call and then shared. The language makes this initialisation safe between
  // threads, and if a lookup throws, the next call tries again.
  static const view_comments c = [] {
    view_comments v;
    v.vr = field_comment("vr_m_s");
    v.vw = field_comment("vw_m_s");
    v.vn = field_comment("vn_m_s");
    v.p0 = field_comment("p_deg");
    v.b0 = field_comment("b0_deg");
    v.radius = field_comment("radius_arcsec");
    v.surface = field_comment("light_time_s");
    v.itrs[0] = field_comment("itrs_x_m");
    v.itrs[1] = field_comment("itrs_y_m");
    v.itrs[2] = field_comment("itrs_z_m");
    return v;
  }();
  return c;
}

void number_card(std::string &out, std::string_view key, double x, std::string_view comment) {
  // No card for what the viewer does not have (a velocity not known, an
  // Earth-fixed place off the Earth): a reader takes a missing card as
  // unknown, never a made-up one.
  if (std::isnan(x)) return;
  append_card(out, key, fits_number(x), true, comment);
}

void cartesian_cards(std::string &out, const char *frame, const double (&m)[3], const char *name) {
  // A frame of three letters, an axis letter and "_OBS" fill the keyword's eight columns exactly,
  // as in HAEX_OBS; a longer frame name would be cut.
  for (int k = 0; k < 3; ++k) {
    const std::string key = std::string(frame) + "XYZ"[k] + "_OBS";
    number_card(out, key, m[k], "[m] " + std::string(name) + " " + "xyz"[k]);
  }
}

// Metres per light second (the defined speed of light).
constexpr double light_m_per_s = 299792458.0;

std::string table_file(const std::string &path) {
  // An empty path stands for the default table, whose name is then shown. Only the part after the
  // last slash is kept, so the card names the file and not where it lies.
  const std::string p = path.empty() ? std::string(pleph_default_table()) : path;
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

void append_fits(const run_context &run, const record &r, std::string &out) {
  const bool earth = run.view == viewpoint::earth;
  // iso_utc returns an empty text when it cannot format the instant, so the length is checked
  // before the last character is removed.
  std::string date = iso_utc(r.t, record_digits(run, r), reading_of(run));
  if (!date.empty()) date.pop_back();  // FITS dates carry no zone letter: UTC is their default
  // Written before the test for an observation, so the cards of a list can be matched to their
  // input line even when it failed.
  if (run.list)
    append_comment(out, "sundisk: line " + std::to_string(r.line) + ": " + escaped(r.input));
  if (!r.o) {
    append_comment(out, "sundisk: no record: " + escaped(r.error));
    return;
  }
  append_comment(out,
                 "sundisk: " + date + " UTC seen from " +
                     (earth                  ? std::string("the Earth's centre")
                      : run.observer.empty() ? std::string("the site")
                                             : "the observer (" + fits_text(run.observer) + ")"));
  const sundisk_view &v = earth ? r.o->earth : r.o->site;
  const viewer_place &p = r.place;
  const view_comments &c = comments();
  // The date is quoted by hand because the run chooses the keyword; the text holds digits and
  // separators, so there is no quote to double.
  append_card(out, run.date_key, "'" + date + "'", false, "[UTC] instant of the observation");
  append_card(out, "TIMESYS", fits_string("UTC"), false, "time scale of the dates");
  number_card(out, "DSUN_OBS", p.dsun_m, "[m] distance from the Sun's centre");
  number_card(out, "DSUN_REF", metres_per_au, "[m] reference distance, 1 au");
  number_card(out, "HGLN_OBS", p.hgln_deg, "[deg] Stonyhurst longitude of the viewer");
  number_card(out, "HGLT_OBS", p.hglt_deg, "[deg] Stonyhurst latitude of the viewer");
  number_card(out, "CRLN_OBS", p.crln_deg, "[deg] Carrington longitude of the viewer");
  number_card(out, "CRLT_OBS", p.crlt_deg, "[deg] Carrington latitude of the viewer");
  char rotation[32];
  // Rounds down to the whole rotation: 2270.35 gives 2270. The value is printed without a decimal
  // point, as an integer card needs, so it does not go through number_card.
  std::snprintf(rotation, sizeof rotation, "%.0f", std::floor(p.carrington));
  append_card(out, "CAR_ROT", rotation, true, "Carrington rotation of CRLN_OBS");
  cartesian_cards(out, "HAE", p.hae_m, "Heliocentric Aries Ecliptic");
  cartesian_cards(out, "HEE", p.hee_m, "Heliocentric Earth Ecliptic");
  cartesian_cards(out, "HEQ", p.heeq_m, "Heliocentric Earth Equatorial");
  cartesian_cards(out, "HCI", p.hci_m, "Heliocentric Inertial");
  // The Earth's centre has no site, so these cards are left out for it. For other viewers a NaN
  // still drops them inside number_card.
  if (!earth) {
    number_card(out, "OBSGEO-X", v.itrs_x_m, c.itrs[0]);
    number_card(out, "OBSGEO-Y", v.itrs_y_m, c.itrs[1]);
    number_card(out, "OBSGEO-Z", v.itrs_z_m, c.itrs[2]);
  }
  number_card(out, "OBS_VR", v.vr_m_s, c.vr);
  number_card(out, "OBS_VW", v.vw_m_s, c.vw);
  number_card(out, "OBS_VN", v.vn_m_s, c.vn);
  number_card(out, "SOLAR_P0", v.p_deg, c.p0);
  number_card(out, "SOLAR_B0", v.b0_deg, c.b0);
  // The option is in kilometres and the card in metres: 695700 km becomes 695700000 m.
  number_card(out, "RSUN_REF", run.options.rsun_km * 1000.0, "[m] radius of the Sun");
  number_card(out, "RSUN_OBS", v.radius_arcsec, c.radius);
  number_card(out, "RSUN_ARC", v.radius_arcsec, c.radius);
  // Distance over the speed of light: 149597870700 m gives about 499 s.
  number_card(out, "SUN_TIME", p.dsun_m / light_m_per_s, "[s] light time from the Sun's centre");
  number_card(out, "SURF_LT", v.light_time_s, "[s] light time from the nearest surface point");
  append_card(out, "CREATOR", fits_string(std::string("sundisk ") + version_text), false,
              "program that computed these cards");
  append_card(out, "EPHEMFIL", fits_string(table_file(run.table)), false, "ephemeris table");
  append_card(out, "SD_MODEL", fits_string(model_name(run.options.model)), false,
              "sundisk model of L0, B0 and the site");
  append_comment(out,
                 "sundisk: DSUN, HGLN, HGLT, CRLN, CRLT and the Cartesian positions are "
                 "geometric (Thompson 2006, no aberration); CRLN with the viewer's own light "
                 "time in iau and almanac (sunpy's observer convention); SOLAR_B0, SOLAR_P0 "
                 "and RSUN_OBS are the model's.");
}

}  // namespace

void append_csv_text(std::string &out, std::string_view s) {
  // Quotes are added only where a comma, a quote or a line break would split the field, or where a
  // blank at either end might be trimmed by a reader. An inner quote is doubled: a"b becomes
  // "a""b".
  const bool quote = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!quote) {
    out += s;
    return;
  }
  out += '"';
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string leap_expiry_warning() {
  sundisk_leap_info leaps{};
  sundisk_leap_table(&leaps);
  return std::string("sundisk: warning: the leap-second table (") + leaps.source + ") expires on " +
         leaps.expiry +
         "; instants after it are computed as if no second were inserted (update tzdata, or "
         "name a newer IERS leap-seconds.list in SUNDISK_LEAPS)\n";
}

namespace {

// The report's instant, to the second, in the run's reading.
std::string report_when(double t, int reading) {
  std::string text;
  // The modern reading is tried first; when it declines the instant, the library's own UT text is
  // used.
  if (modern_report_ut(t, reading, text)) return text;
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  return when;
}

}  // namespace

std::string header_line(const sundisk_site &site, double t, int reading) {
  const std::string when = report_when(t, reading);
  char line[512];
  const int n =
      std::snprintf(line, sizeof line, "Local ephemeris for lon %.2f lat %.2f alt %.0f at %s\n",
                    site.lon_deg, site.lat_deg, site.alt_m, when.c_str());
  // snprintf returns the length the whole text would have had, so a longer line is limited to the
  // 511 characters that were stored.
  return std::string(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

std::string header_line(const run_context &run, double t) {
  std::string line;
  if (run.observer.empty()) {
    line = header_line(run.site, t, reading_of(run));
  } else {
    line = "Ephemeris from " + escaped(run.observer) + " at " + report_when(t, reading_of(run)) +
           "\n";
  }
  // The default model's report stays as it always was.
  if (run.options.model != SUNDISK_MODEL_CLASSIC) {
    // The line already ends in a newline, which is taken off so that the model can follow the
    // instant on the same line.
    line.pop_back();
    line += std::string(" (") + model_name(run.options.model) + " model)\n";
  }
  return line;
}

bool viewpoint_from_name(std::string_view name, viewpoint &view) {
  for (const viewpoint v : {viewpoint::site, viewpoint::earth}) {
    const std::string_view known = viewpoint_name(v);
    // Compares without regard to case, so "Earth" matches, but only at full length: "ear" does
    // not. The view is changed only on a match, so a caller's default survives an unknown name.
    if (name.size() != known.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i)
      same = same && std::tolower(static_cast<unsigned char>(name[i])) == known[i];
    if (same) {
      view = v;
      return true;
    }
  }
  return false;
}

const char *viewpoint_name(viewpoint view) { return view == viewpoint::earth ? "earth" : "site"; }

std::span<const sundisk_field> view_fields() {
  // The span refers to the library's table and copies nothing; the order of that table sets the
  // order of the columns and keys in the records.
  const sundisk_field *fields = nullptr;
  const std::size_t n = sundisk_view_fields(&fields);
  return {fields, n};
}

std::string preamble(const run_context &run) {
  return run.format == output_format::csv ? csv_columns(run) : std::string();
}

void append_record(const run_context &run, const record &r, std::string &out) {
  // Builds a whole writer for a single record, which repeats the constructor's work each time. For
  // a series, keep one record_writer and call append on it.
  record_writer(run).append(r, out);
}

void append_record(const run_context &run, double t, const observation &o, std::string &out) {
  record r;
  r.t = t;
  r.o = &o;
  // The place is taken from the same viewpoint as the run's cards, since append_fits reads both
  // the view and the place.
  r.place = place_of_view(run.view == viewpoint::earth ? o.earth : o.site);
  append_record(run, r, out);
}

// Derives the viewer's place from a view alone. Both latitudes are the view's B0 and the
// Carrington longitude is its L0; the Cartesian positions are not set here.
viewer_place place_of_view(const sundisk_view &v) {
  viewer_place p;
  p.dsun_m = v.dist_au * metres_per_au;
  p.hgln_deg = v.hgln_deg;
  p.hglt_deg = v.b0_deg;
  p.crln_deg = v.l0_deg;
  p.crlt_deg = v.b0_deg;
  p.carrington = v.carrington;
  return p;
}

void append_failed(const run_context &run, double t, std::string &out) {
  if (run.format == output_format::text) out += header_line(run, t);
}

std::string rotation_line(const run_context &run, double rotation, double t) {
  // Other formats get an empty string, so the caller can append the result without testing the
  // format.
  if (run.format != output_format::text) return {};
  char when[64], line[160];
  sundisk_format_time(when, sizeof when, "UT", 3, t);
  std::snprintf(line, sizeof line,
                "Carrington rotation %.6f reaches the Earth's disk centre at %s (%s model)\n",
                rotation, when, model_name(run.options.model));
  return line;
}

std::string ut_instant(double t, int reading) {
  // An instant that is not finite skips the modern reading. What cannot be shown as a date is
  // described in words, so a message always has something to print.
  if (std::string modern; std::isfinite(t) && modern_report_ut(t, reading, modern)) return modern;
  char when[64];
  if (sundisk_format_time(when, sizeof when, "UT", 0, t) == SUNDISK_OK && std::isfinite(t) &&
      std::fabs(t) < 3.2e13)
    return when;
  return t > 0 ? "an instant after the year 999999" : "an instant before the year -999999";
}

std::string outside_table_note(const std::string &path, double t, double first_jd, double last_jd,
                               int reading) {
  // The ends to the second, inward: an instant past an end never prints as
  // that end.
  double first = 0, last = 0;
  std::string span = "?";
  // A first end at 100.4 s is shown as 101 and a last end at 200.7 s as 200, so the span printed
  // lies within the real one. If either end cannot be converted, the span stays "?".
  if (sundisk_time_from_jd(first_jd, 0, SUNDISK_TT, &first) == SUNDISK_OK &&
      sundisk_time_from_jd(last_jd, 0, SUNDISK_TT, &last) == SUNDISK_OK)
    span = ut_instant(std::ceil(first), reading) + " to " + ut_instant(std::floor(last), reading);
  return "sundisk: " + ut_instant(t, reading) + " is outside the table " +
         (path.empty() ? std::string(pleph_default_table()) : path) + " (" + span + ")\n";
}

std::string version_report(const std::string &path, const table_span *span) {
  std::string text = std::string("sundisk ") + version_text + "\ndefault table: " + path;
  // A null span means the table could not be opened; the path is still shown so the user can see
  // which one was tried.
  if (!span) return text + ": cannot be opened\n";
  return text + ", DE" + std::to_string(span->series) + ", " + table_date(span->first_jd) + " to " +
         table_date(span->last_jd) + "\n";
}

std::string table_date(double jd_tt) {
  double t = 0;
  sundisk_civil c{};
  // The date of the nearest minute: an end a hair before midnight names
  // the midnight, as the tables' own headers do.
  if (sundisk_time_from_jd(jd_tt, 0, SUNDISK_TT, &t) != SUNDISK_OK ||
      sundisk_time_civil(t + 30, "TT", &c) != SUNDISK_OK)
    return "?";
  char text[48];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", c.year, c.month, c.day);
  return text;
}

std::string iso_utc(double t, int digits, int reading) {
  if (std::string modern; modern_iso_utc(t, digits, reading, modern)) return modern;
  char text[48];
  // An empty text is the sign of failure, which callers must allow for.
  if (sundisk_format_iso(t, "UTC", digits, text, sizeof text) != SUNDISK_OK) return {};
  return text;
}

void append_number(std::string &out, double x) {
  char text[shortest_size];
  // write_shortest returns the end of what it wrote, so the number is appended as a range and
  // needs no terminator.
  out.append(text, write_shortest(text, x));
}

void append_json_string(std::string &out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A whole, shortest UTF-8 sequence passes; anything else is U+FFFD.
      // Lead bytes C0, C1 and F5-FF begin no shortest sequence.
      const int n = c >= 0xF0 && c <= 0xF4   ? 4
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xC2 && c <= 0xDF ? 2
                                             : 0;
      // The length is checked before the following bytes are read, so a sequence cut off by the
      // end of the text is not read past it. Each following byte must have the form 10xxxxxx.
      bool whole = n > 0 && i + n <= s.size();
      for (int k = 1; whole && k < n; ++k)
        whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      if (whole && n == 3) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        whole = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);  // overlong, surrogate
      }
      if (whole && n == 4) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        // After F0 a second byte below 0x90 would be an overlong form; after F4 one from 0x90 up
        // would pass U+10FFFF, the last code point.
        whole = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
      }
      if (whole) {
        out.append(s.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
      } else {
        // Only one byte is skipped, so a good character right after a broken one is kept. The
        // three bytes ED A0 80, a surrogate, thus give three replacement characters.
        out += "\\ufffd";
        ++i;
      }
    }
  }
  out += '"';
}

std::string fitted_comment(std::string_view comment, std::size_t room) {
  if (comment.size() <= room) return std::string(comment);
  // A remark in parentheses can go, then a clause after a comma, which
  // qualifies the quantity: what the card must still say is the quantity.
  std::string plain;
  // Copies the text without its remarks: "[m] height (mean), at noon" becomes "[m] height, at
  // noon". The blank before the parenthesis goes with it. A parenthesis that is never closed is
  // kept with all that follows.
  for (std::size_t i = 0; i < comment.size();) {
    const auto open = comment.find(" (", i);
    const auto close = open == std::string_view::npos ? open : comment.find(')', open);
    if (close == std::string_view::npos) {
      plain.append(comment.substr(i));
      break;
    }
    plain.append(comment.substr(i, open - i));
    i = close + 1;
  }
  if (plain.size() <= room) return plain;
  // With room for 12, the same example is cut at its comma and leaves "[m] height".
  const auto comma = plain.find(',');
  if (comma != std::string::npos && comma <= room) return plain.substr(0, comma);
  // The last resort is the last blank within reach, or a hard cut when there is none.
  const auto space = plain.substr(0, room + 1).rfind(' ');
  return plain.substr(0, space == std::string::npos ? room : space);
}

std::string leap_table_line(const sundisk_leap_info &leaps) {
  return "leap seconds: " + escaped(leaps.source) + ", TAI - UTC " +
         std::to_string(leaps.tai_minus_utc_s) + " s from " + leaps.last_step + ", expires " +
         leaps.expiry + "\n";
}

std::string fits_card(std::string_view key, std::string_view value, bool numeric,
                      std::string_view comment) {
  std::string card;
  // Without a comment the card ends after the value, with no slash; append_card would always write
  // one.
  if (comment.empty()) {
    card = key;
    card.resize(8, ' ');
    card += "= ";
    if (numeric && value.size() < 20) card.append(20 - value.size(), ' ');
    card += value;
    card.resize(card_width, ' ');
    return card;
  }
  append_card(card, key, value, numeric, comment);
  // append_card ends the card with a newline for the text output. A card for a table must be
  // exactly 80 characters, so it is removed.
  card.pop_back();
  return card;
}

std::string fits_real(double x) { return fits_number(x); }

std::string fits_quoted(std::string_view s) { return fits_string(s); }

}  // namespace sundisk
