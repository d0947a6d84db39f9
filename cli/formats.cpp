// The output formats of quorlane-cli (text, CSV, HTML, SVG, DOT, LaTeX and
// the lesson page) and the helpers they share for escaping and widths.
#include "formats.h"

#include "graph.draw.h"
#include "graph.svg.h"
#include "model.explain.h"
#include "model.graph.h"
#include "model.lesson.h"
#include "scorm.h"
#include "prop.h"

#include <fontconfig/fontconfig.h>

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

size_t display_width(const std::string &text) {
  return g_utf8_validate(text.c_str(), -1, nullptr) ? g_utf8_strlen(text.c_str(), -1) : text.size();
}

size_t display_width(const char *text, size_t size) {
  // Plain ASCII, by far the most common text, takes one column per byte; it
  // is skipped eight bytes at a time.
  size_t ascii = 0;
  for (guint64 word; ascii + sizeof word <= size; ascii += sizeof word) {
    memcpy(&word, text + ascii, sizeof word);
    if ((word & G_GUINT64_CONSTANT(0x8080808080808080)) != 0)
      break;
  }
  while (ascii < size && static_cast<unsigned char>(text[ascii]) < 0x80)
    ascii++;
  if (ascii == size)
    return size;
  const char *rest = text + ascii;
  const size_t rest_size = size - ascii;
  if (!g_utf8_validate(rest, static_cast<gssize>(rest_size), nullptr))
    return size;
  // In valid UTF-8 every character starts with exactly one byte that is not
  // a continuation byte (10xxxxxx).
  size_t width = ascii;
  for (size_t k = 0; k < rest_size; k++)
    width += (static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80;
  return width;
}

namespace {

// The header of node i of a matrix with node names: its number and its
// name ("1 Aston"), or the number alone for a node without a name.  A
// matrix without names keeps its plain numbers (or none) in every format.
std::string node_header(const MMatrix *matrix, guint32 i) {
  const char *name = m_matrix_get_node_name(matrix, i);
  return name != nullptr ? std::to_string(i + 1) + " " + name : std::to_string(i + 1);
}

// One line of the text format, written piece by piece as it is made: a row
// of long cells would otherwise be copied into one string of many
// megabytes.  Spaces at the end of the line are left out, exactly as if the
// whole line had been built and trimmed.
class LineWriter {
public:
  explicit LineWriter(FILE *out) : out_(out) {}
  void spaces(size_t count) { pending_ += count; }
  void text(const char *text, size_t size) {
    size_t kept = size;
    while (kept > 0 && text[kept - 1] == ' ')
      kept--;
    if (kept == 0) {
      pending_ += size;
      return;
    }
    write_pending();
    fwrite(text, 1, kept, out_);
    pending_ = size - kept;
  }
  void text(const char *text) { this->text(text, strlen(text)); }
  void end() {
    pending_ = 0;
    fputc('\n', out_);
  }

private:
  void write_pending() {
    static const char blanks[] = "                                                                ";
    while (pending_ > 0) {
      const size_t count = std::min(pending_, sizeof blanks - 1);
      fwrite(blanks, 1, count, out_);
      pending_ -= count;
    }
  }
  FILE *out_;
  size_t pending_ = 0;
};

// A cell's text between the pass that measures the columns and the one that
// writes the rows.  The text itself is kept only while all kept texts of
// the matrix fit kept_texts_budget; a cell beyond it has its text made again
// when its row is written, so that a matrix of multi-megabyte texts is never
// held whole.
struct MeasuredCell {
  std::unique_ptr<char, decltype(&g_free)> text{nullptr, g_free};
  size_t size = 0;
  size_t width = 0;
};

constexpr size_t kept_texts_budget = 16 << 20;

} // namespace

void print_text(FILE *out, const std::vector<Shown> &all) {
  const bool colour = isatty(fileno(out)) && g_getenv("NO_COLOR") == nullptr;
  bool first = true;
  for (const Shown &m : all) {
    fprintf(out, "%s%s\n", first ? "" : "\n", m.caption.c_str());
    // What the step did comes from the algorithm's description file: its
    // control characters are written out, so that the file cannot drive
    // the terminal.
    if (!m.phrase.empty()) {
      char *phrase = m_text_escape_controls(m.phrase.c_str());
      fprintf(out, "%s\n", phrase);
      g_free(phrase);
    }
    first = false;
    if (m.size() == 0) {
      fprintf(out, "  (empty matrix)\n");
      continue;
    }
    const guint32 n = m.size();
    // Two passes: the column widths first, then the cells.
    std::vector<MeasuredCell> cells(static_cast<size_t>(n) * n);
    std::vector<size_t> widths(n, 0);
    size_t kept = 0;
    for (guint32 i = 0; i < n; i++)
      for (guint32 j = 0; j < n; j++) {
        MeasuredCell &cell = cells[static_cast<size_t>(i) * n + j];
        cell.text.reset(m.new_text(i, j));
        cell.size = cell.text != nullptr ? strlen(cell.text.get()) : 0;
        cell.width = cell.text != nullptr ? display_width(cell.text.get(), cell.size) : 0;
        widths[j] = std::max(widths[j], cell.width);
        if (kept + cell.size <= kept_texts_budget)
          kept += cell.size;
        else
          cell.text.reset();
      }
    // A matrix with node names gets a header row and column ("1 Aston"),
    // aligned by characters as the cells are.
    const bool named = m_matrix_has_node_names(m.matrix) != FALSE;
    std::vector<std::string> headers;
    size_t header_width = 0;
    if (named)
      for (guint32 k = 0; k < n; k++) {
        headers.push_back(node_header(m.matrix, k));
        header_width = std::max(header_width, display_width(headers[k]));
        widths[k] = std::max(widths[k], display_width(headers[k]));
      }
    LineWriter line(out);
    if (named) {
      line.spaces(header_width);
      for (guint32 j = 0; j < n; j++) {
        line.spaces(2 + widths[j] - display_width(headers[j]));
        line.text(headers[j].c_str());
        line.spaces(1);
      }
      line.end();
    }
    for (guint32 i = 0; i < n; i++) {
      if (named) {
        line.text(headers[i].c_str());
        line.spaces(header_width - display_width(headers[i]));
      }
      for (guint32 j = 0; j < n; j++) {
        MeasuredCell &cell = cells[static_cast<size_t>(i) * n + j];
        if (cell.text == nullptr && cell.size > 0) {
          cell.text.reset(m.new_text(i, j));
          cell.size = cell.text != nullptr ? strlen(cell.text.get()) : 0;
        }
        const char *text = cell.text != nullptr ? cell.text.get() : "";
        const size_t size = cell.text != nullptr ? cell.size : 0;
        const bool changed = m.changed(i, j);
        line.spaces(2 + widths[j] - std::min(cell.width, widths[j]));
        if (changed && colour) {
          line.text("\033[1;31m");
          line.text(text, size);
          line.text(TEXT_CHANGE_MARK);
          line.text("\033[0m");
        } else {
          line.text(text, size);
          line.text(changed ? TEXT_CHANGE_MARK : " ");
        }
        cell.text.reset();
      }
      line.end();
    }
  }
}

namespace {

std::string csv_field(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A cell text, freed when it goes; the writers below stream it to standard
// output without copying it, since one text can be many megabytes.
using CellText = std::unique_ptr<char, decltype(&g_free)>;

CellText cell_text(const Shown &m, guint32 i, guint32 j) {
  CellText text(m.new_text(i, j), g_free);
  if (text == nullptr)
    text.reset(g_strdup(""));
  return text;
}

// Writes text as csv_field gives it, in runs between the quotes.
void write_csv_field(FILE *out, const char *text) {
  const size_t size = strlen(text);
  if (strcspn(text, ",\"\r\n") == size) {
    fwrite(text, 1, size, out);
    return;
  }
  fputc('"', out);
  for (const char *run = text;;) {
    const char *quote = strchr(run, '"');
    if (quote == nullptr) {
      fputs(run, out);
      break;
    }
    fwrite(run, 1, static_cast<size_t>(quote - run) + 1, out);
    fputc('"', out);
    run = quote + 1;
  }
  fputc('"', out);
}

} // namespace

void print_csv(FILE *out, const std::vector<Shown> &all) {
  // With node names, every line ends in the names of its row's and its
  // column's nodes (empty for a node without one), after the columns a
  // table without names has, so that scripts reading those keep working.
  const bool named = std::any_of(all.begin(), all.end(), [](const Shown &m) {
    return m_matrix_has_node_names(m.matrix) != FALSE;
  });
  // The header names the numbering: a script written when rows and columns
  // were counted from 0 finds no "row" column and stops, rather than
  // reading the cell beside the one it means.
  fprintf(out, "matrix,row_from_1,column_from_1,value,changed%s\n",
          named ? ",row_name,column_name" : "");
  for (const Shown &m : all) {
    const std::string caption = csv_field(m.caption);
    std::vector<std::string> names;
    for (guint32 k = 0; named && k < m.size(); k++) {
      const char *name = m_matrix_get_node_name(m.matrix, k);
      names.push_back(csv_field(name != nullptr ? name : ""));
    }
    for (guint32 i = 0; i < m.size(); i++)
      for (guint32 j = 0; j < m.size(); j++) {
        fprintf(out, "%s,%u,%u,", caption.c_str(), i + 1, j + 1);
        write_csv_field(out, cell_text(m, i, j).get());
        fprintf(out, ",%d", m.changed(i, j) ? 1 : 0);
        if (named)
          fprintf(out, ",%s,%s", names[i].c_str(), names[j].c_str());
        fputc('\n', out);
      }
  }
}

namespace {

// text as HTML text.  Bytes that are not UTF-8 (a matrix file's name may
// hold them) are replaced, so that the page stays valid UTF-8.
std::string html_escape(const std::string &text) {
  char *valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  char *escaped = g_markup_escape_text(valid, -1);
  g_free(valid);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// Writes text as html_escape gives it: the runs that need no escaping as
// they stand, each other character through GLib's escaper.
void write_html_escaped(FILE *out, const char *text) {
  for (const char *run = text; *run != '\0';) {
    size_t plain = 0;
    for (;; plain++) {
      const auto byte = static_cast<unsigned char>(run[plain]);
      // Markup characters, controls, and the lead byte of U+0080 to U+00BF
      // (among them the C1 controls that GLib writes as references).
      if (byte == '\0' || byte < 0x20 || byte == 0x7F || byte == 0xC2 || byte == '&' ||
          byte == '<' || byte == '>' || byte == '\'' || byte == '"')
        break;
    }
    fwrite(run, 1, plain, out);
    run += plain;
    if (*run == '\0')
      break;
    const gssize length = static_cast<unsigned char>(*run) == 0xC2 && run[1] != '\0' ? 2 : 1;
    char *escaped = g_markup_escape_text(run, length);
    fputs(escaped, out);
    g_free(escaped);
    run += length;
  }
}

} // namespace

std::string css_colour(const char *colour) {
  // Only "#" and hexadecimal digits are written, so no text from the
  // settings reaches the style sheet or the Graphviz file as it stands.
  return graph_colour_hex(graph_highlight_colour_of(colour));
}

namespace {

// Drops cairo's font caches and the font configuration once the drawings
// are made, so that a run ends holding nothing of either (the leak checker of
// the sanitizer build sees the run clean).  No cairo object is alive then.
void release_drawing_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

std::vector<MGraph> graphs_of(const std::vector<Shown> &all, const MGraphFilter &filter) {
  std::vector<MGraph> graphs;
  for (const Shown &m : all)
    graphs.push_back(m_graph_from_matrix(m.matrix, m.previous, m.caption, filter, m.decimals));
  return graphs;
}

// An SVG document as an element of an HTML page: without its XML
// declaration, and with every id (and every reference to one) prefixed, so
// that the drawings of one page do not share the names of their glyphs and
// clips.
std::string inline_svg(std::string svg, const std::string &prefix) {
  if (svg.rfind("<?xml", 0) == 0)
    svg.erase(0, svg.find('\n') + 1);
  for (const char *marker : {"id=\"", "href=\"#", "url(#"}) {
    const std::string from = marker;
    for (size_t at = svg.find(from); at != std::string::npos;
         at = svg.find(from, at + from.size() + prefix.size()))
      svg.insert(at + from.size(), prefix);
  }
  return svg;
}

// text as a page holds an explanation or a path: cut as a tooltip cuts a
// value, with its full length named.
std::string page_cut(const std::string &text) {
  char *cut = m_text_cut(text.c_str(), M_PAGE_VALUE_CHARACTERS);
  std::string result = cut;
  g_free(cut);
  return result;
}

// The explanation of a changed cell as the page holds it, for the title of
// its cell and the list after the table; empty where the matrix has no
// place in the run.
std::string cell_explanation(const Shown &m, const Handout &handout, guint32 i, guint32 j) {
  if (!handout.explain || handout.explainer == nullptr || m.step <= 0 || !m.changed(i, j))
    return "";
  return page_cut(handout.explainer->explain(static_cast<size_t>(m.step), i, j).text());
}

void print_html_table(FILE *out, const Shown &m, const Handout &handout) {
  fprintf(out, "<table>\n<tr><th></th>");
  for (guint32 j = 0; j < m.size(); j++)
    fprintf(out, "<th>%s</th>", html_escape(node_header(m.matrix, j)).c_str());
  fprintf(out, "</tr>\n");
  for (guint32 i = 0; i < m.size(); i++) {
    fprintf(out, "<tr><th>%s</th>", html_escape(node_header(m.matrix, i)).c_str());
    for (guint32 j = 0; j < m.size(); j++) {
      // A title is a tooltip: a readable part of a long explanation.
      std::string title;
      const std::string explanation = cell_explanation(m, handout, i, j);
      if (!explanation.empty())
        title = " title=\"" + html_escape(explanation) + "\"";
      fprintf(out, "<td%s%s>", m.changed(i, j) ? " class=\"changed\"" : "", title.c_str());
      // A page shows a long text cut as a tooltip cuts it, with its length;
      // the text and CSV formats keep it whole for scripts.
      char *shown_text = m_text_for_tooltip(cell_text(m, i, j).get());
      write_html_escaped(out, shown_text);
      g_free(shown_text);
      // The corner mark is drawn by the style; a reader hears the word.
      if (m.changed(i, j))
        fprintf(out, "<span class=\"unseen\"> (%s)</span>", html_escape(_T("changed")).c_str());
      fprintf(out, "</td>");
    }
    fprintf(out, "</tr>\n");
  }
  fprintf(out, "</table>\n");
}

// The list after a step's table: each changed cell's explanation.
void print_html_explanations(FILE *out, const Shown &m, const Handout &handout) {
  bool any = false;
  for (guint32 i = 0; i < m.size(); i++)
    for (guint32 j = 0; j < m.size(); j++) {
      const std::string explanation = cell_explanation(m, handout, i, j);
      if (explanation.empty())
        continue;
      fprintf(out, "%s<li>%s</li>\n", any ? "" : "<ul class=\"explain\">\n",
              html_escape(explanation).c_str());
      any = true;
    }
  if (any)
    fprintf(out, "</ul>\n");
}

// The list after the final table: the path that gives each cell that is not
// the zero, checked by multiplying its edge values; one sentence where the
// semiring's addition does not choose a single path.
void print_html_paths(FILE *out, const Shown &m, const Handout &handout) {
  if (handout.explainer == nullptr || m.step < 0)
    return;
  fprintf(out, "<h3>%s</h3>\n", html_escape(_T("Paths")).c_str());
  if (!handout.selective) {
    fprintf(out, "<p>%s</p>\n",
            html_escape(_T("No single path gives a cell: the semiring's addition does not choose "
                           "one operand, so each cell combines the values of all its paths."))
                .c_str());
    return;
  }
  MSemiring *s = m.matrix->semiring;
  MElement zero = s->zero();
  bool any = false;
  for (guint32 i = 0; i < m.size(); i++)
    for (guint32 j = 0; j < m.size(); j++) {
      if (s->equals(m.matrix->rows[i][j], zero))
        continue;
      const MPathWitness w = handout.explainer->path(static_cast<size_t>(m.step), i, j);
      // With names the cell says which nodes it joins: (1 Aston, 2 Brook).
      const std::string cell = m_matrix_has_node_names(m.matrix)
                                   ? node_header(m.matrix, i) + ", " + node_header(m.matrix, j)
                                   : std::to_string(i + 1) + "," + std::to_string(j + 1);
      fprintf(out, "%s<li>(%s) %s</li>\n", any ? "" : "<ul class=\"paths\">\n",
              html_escape(cell).c_str(), html_escape(page_cut(w.text())).c_str());
      any = true;
    }
  s->release(zero);
  if (any)
    fprintf(out, "</ul>\n");
  else
    fprintf(out, "<p>%s</p>\n",
            html_escape(_T("No cell has a path: every cell is the zero.")).c_str());
}

// The bytes written to out so far, or 0 where out cannot tell (a pipe),
// which then has no bound.
gsize written_to(FILE *out) {
  const off_t at = ftello(out);
  return at > 0 ? static_cast<gsize>(at) : 0;
}

} // namespace

Written print_html(FILE *out, const std::vector<Shown> &all, const Handout &handout,
                   const MGraphFilter &filter, gsize bound) {
  const std::string algorithm = handout.algorithm->name != nullptr ? handout.algorithm->name : "";
  const std::string semiring = handout.semiring->name != nullptr ? handout.semiring->name : "";
  // The handout's own words follow the language file, like the step captions.
  const std::string title = algorithm + " " + _T("over") + " " + semiring + ": " + handout.matrix;
  const std::string colour = css_colour(prop_get_matrix_highlight_color());
  // Text and the corner mark on the highlight: black or white, whichever
  // reads on it.
  const char *ink = graph_white_text_on(graph_highlight_colour()) ? "#fff" : "#000";
  // A changed cell carries a corner mark besides the colour, which survives
  // a grey printout; the word "changed" beside its value is for readers.
  fprintf(out,
          "<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<title>%s</title>\n",
          html_escape(_T("en")).c_str(), html_escape(title).c_str());
  fprintf(
      out,
      "<style>\n"
      "body { font-family: sans-serif; margin: 2em; }\n"
      "h1 { font-size: 1.4em; margin-bottom: 0.2em; }\n"
      "dl { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }\n"
      "dt { font-weight: bold; }\n"
      "dd { margin: 0; }\n"
      "pre { background: #f4f4f4; padding: 0.6em; white-space: pre-wrap; }\n"
      ".swatch { display: inline-block; width: 1.2em; height: 0.9em; background: %s; "
      "border: 1px solid #999; vertical-align: middle; }\n"
      "td.changed { position: relative; color: %s; }\n"
      ".swatch { position: relative; }\n"
      "td.changed::after, .swatch::after { content: \"\"; position: absolute; top: 0; right: 0; "
      "border-style: solid; border-width: 0 0.7em 0.7em 0; "
      "border-color: transparent %s transparent transparent; }\n"
      ".swatch::after { border-width: 0 0.55em 0.55em 0; }\n"
      ".unseen { position: absolute; width: 1px; height: 1px; overflow: hidden; "
      "clip: rect(0 0 0 0); white-space: nowrap; }\n"
      "section { break-inside: avoid; page-break-inside: avoid; margin-top: 1.5em; }\n"
      ".pair { display: flex; flex-wrap: wrap; align-items: center; gap: 2em; }\n"
      "table { border-collapse: collapse; }\n"
      "th { color: #555; font-weight: normal; padding: 2px 6px; }\n"
      "td { border: 1px solid #999; padding: 2px 8px; text-align: right; "
      "font-family: monospace; }\n"
      "td.changed { background: %s; }\n"
      "svg { width: 270pt; height: auto; }\n"
      "p.does { margin-top: 0; color: #333; }\n"
      "ul.explain li, ul.paths li { font-family: monospace; white-space: pre-wrap; }\n"
      "* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
      "@page { margin: 1.5cm; }\n"
      "</style>\n</head>\n<body>\n",
      colour.c_str(), ink, ink, colour.c_str());
  fprintf(out, "<h1>%s</h1>\n<dl>\n", html_escape(title).c_str());
  fprintf(out, "<dt>%s</dt><dd>%s</dd>\n", html_escape(_T("Algorithm")).c_str(),
          html_escape(algorithm).c_str());
  fprintf(out, "<dt>%s</dt><dd>%s</dd>\n", html_escape(_T("Semiring")).c_str(),
          html_escape(semiring).c_str());
  fprintf(out, "<dt>%s</dt><dd>%s</dd>\n</dl>\n", html_escape(_T("Matrix")).c_str(),
          html_escape(handout.matrix).c_str());
  if (handout.algorithm->code != nullptr)
    fprintf(out, "<h2>%s</h2>\n<pre>%s</pre>\n", html_escape(_T("Pseudo-code")).c_str(),
            html_escape(handout.algorithm->code).c_str());
  fprintf(out, "<p class=\"legend\"><span class=\"swatch\" aria-hidden=\"true\"></span> %s</p>\n",
          html_escape(_T("marks the cells and edges that changed from the matrix before; an edge "
                         "i → j stands for the non-zero cell in row i, column j.") +
                      std::string(" ") + graph_change_legend())
              .c_str());
  const GraphColour highlight = graph_highlight_colour();
  bool drawn = true;
  // Each step's section is written whole and then measured; a page beyond
  // its bound is thrown away by the caller, so the section over it does no
  // harm.
  for (size_t k = 0; k < all.size() && written_to(out) <= bound; k++) {
    const Shown &m = all[k];
    fprintf(out, "<section>\n<h2>%s</h2>\n", html_escape(m.caption).c_str());
    if (!m.phrase.empty())
      fprintf(out, "<p class=\"does\">%s</p>\n", html_escape(m.phrase).c_str());
    fprintf(out, "<div class=\"pair\">\n");
    if (m.size() == 0)
      fprintf(out, "<p>(empty matrix)</p>\n");
    else
      print_html_table(out, m, handout);
    const std::string svg = graph_svg(
        {m_graph_from_matrix(m.matrix, m.previous, m.caption, filter, m.decimals)}, highlight);
    drawn = drawn && !svg.empty();
    std::string drawing = inline_svg(svg, "m" + std::to_string(k + 1) + "-");
    // A graph of more nodes is drawn larger, so that its labels keep their
    // size on paper; at most the width of a page's text.
    const double scale = graph_natural_scale(m.size());
    if (scale > 1 && drawing.rfind("<svg ", 0) == 0) {
      char style[64];
      g_snprintf(style, sizeof style, "style=\"width: %dpt\" ",
                 static_cast<int>(std::min(270 * scale, 480.0)));
      drawing.insert(5, style);
    }
    fprintf(out, "%s", drawing.c_str());
    fprintf(out, "</div>\n");
    print_html_explanations(out, m, handout);
    if (handout.paths && k + 1 == all.size())
      print_html_paths(out, m, handout);
    fprintf(out, "</section>\n");
  }
  fprintf(out, "</body>\n</html>\n");
  release_drawing_caches();
  fflush(out);
  if (written_to(out) > bound)
    return {"", true};
  return {drawn ? "" : "a drawing could not be made", false};
}

bool print_lesson(FILE *out, const std::vector<Shown> &all, const Handout &handout, gsize bound) {
  MLesson lesson;
  lesson.algorithm = handout.algorithm;
  lesson.semiring = handout.semiring;
  lesson.matrix_name = handout.matrix;
  lesson.exercises = handout.exercises;
  for (const Shown &m : all) {
    lesson.steps.push_back(m.matrix);
    lesson.captions.push_back(m.caption);
    lesson.decimals = m.decimals;
  }
  const bool whole =
      m_lesson_write(lesson, graph_highlight_colour(), _T("en"), out, bound) != FALSE;
  // The page's drawings were measured with cairo's fonts.
  release_drawing_caches();
  return whole;
}

namespace {

std::string latex_escape(const std::string &text) {
  std::string result;
  for (char c : text) {
    switch (c) {
    case '\\':
      result += "\\textbackslash{}";
      break;
    case '~':
      result += "\\textasciitilde{}";
      break;
    case '^':
      result += "\\textasciicircum{}";
      break;
    case '#':
    case '$':
    case '%':
    case '&':
    case '_':
    case '{':
    case '}':
      result += '\\';
      result += c;
      break;
    default:
      result += c;
    }
  }
  return result;
}

// A node's header as LaTeX sets it in text mode: besides the specials, the
// characters that text mode's default font sets as other glyphs (< > |)
// are written as commands, so a name reads as it is written.
std::string latex_header(const MMatrix *matrix, guint32 node) {
  std::string header;
  for (char c : latex_escape(node_header(matrix, node))) {
    if (c == '<')
      header += "\\textless{}";
    else if (c == '>')
      header += "\\textgreater{}";
    else if (c == '|')
      header += "\\textbar{}";
    else
      header += c;
  }
  return header;
}

// Writes text as latex_escape gives it, in runs between the special
// characters.
void write_latex_escaped(FILE *out, const char *text) {
  for (const char *run = text; *run != '\0';) {
    const size_t plain = strcspn(run, "\\~^#$%&_{}");
    fwrite(run, 1, plain, out);
    run += plain;
    switch (*run) {
    case '\0':
      return;
    case '\\':
      fputs("\\textbackslash{}", out);
      break;
    case '~':
      fputs("\\textasciitilde{}", out);
      break;
    case '^':
      fputs("\\textasciicircum{}", out);
      break;
    default:
      fputc('\\', out);
      fputc(*run, out);
    }
    run++;
  }
}

} // namespace

void print_latex(FILE *out, const std::vector<Shown> &all) {
  fprintf(out, "%% Changed cells are set in bold.\n");
  for (const Shown &m : all) {
    fprintf(out, "\\paragraph{%s}\n", latex_escape(m.caption).c_str());
    if (m.size() == 0) {
      fprintf(out, "(empty matrix)\n\n");
      continue;
    }
    // A matrix with node names gets a header row and column ("1 Aston").
    const bool named = m_matrix_has_node_names(m.matrix) != FALSE;
    fprintf(out, "\\begin{tabular}{%s%s}\n", named ? "l" : "", std::string(m.size(), 'c').c_str());
    if (named) {
      for (guint32 j = 0; j < m.size(); j++)
        fprintf(out, " & %s", latex_header(m.matrix, j).c_str());
      fprintf(out, " \\\\\n\\hline\n");
    }
    for (guint32 i = 0; i < m.size(); i++) {
      if (named)
        fprintf(out, "%s & ", latex_header(m.matrix, i).c_str());
      for (guint32 j = 0; j < m.size(); j++) {
        // \textbf alone leaves math in its normal weight; \boldmath sets it
        // bold too.
        const bool changed = m.changed(i, j);
        fputs(j > 0 ? " & " : "", out);
        fputs(changed ? "\\textbf{\\boldmath$" : "$", out);
        write_latex_escaped(out, cell_text(m, i, j).get());
        fputs(changed ? "$}" : "$", out);
      }
      fprintf(out, " \\\\\n");
    }
    fprintf(out, "\\end{tabular}\n\n");
  }
}

namespace {

// A DOT quoted string: quotes and backslashes escaped, line breaks as \n.
std::string dot_quoted(const std::string &text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      quoted += '\\';
    if (c == '\n')
      quoted += "\\n";
    else if (c != '\r')
      quoted += c;
  }
  return quoted + "\"";
}

} // namespace

void print_dot(FILE *out, const std::vector<Shown> &all, const MGraphFilter &filter) {
  const std::string colour = css_colour(prop_get_matrix_highlight_color());
  const std::vector<MGraph> graphs = graphs_of(all, filter);
  for (size_t k = 0; k < graphs.size(); k++) {
    const MGraph &graph = graphs[k];
    const Shown *shown = &all[k];
    fprintf(out, "digraph %s {\n", dot_quoted(graph.caption).c_str());
    fprintf(out, "  label=%s;\n  labelloc=b;\n  node [shape=circle];\n",
            dot_quoted(graph.caption).c_str());
    // Nodes keep their numbers as IDs; a named node shows its name.
    for (guint32 i = 0; i < graph.size; i++) {
      const char *name = m_matrix_get_node_name(shown->matrix, i);
      if (name != nullptr)
        fprintf(out, "  %u [label=%s];\n", i + 1, dot_quoted(name).c_str());
      else
        fprintf(out, "  %u;\n", i + 1);
    }
    for (const MGraphEdge &edge : graph.edges) {
      fprintf(out, "  %u -> %u [label=%s", edge.from + 1, edge.to + 1,
              dot_quoted(edge.text).c_str());
      if (edge.changed)
        fprintf(out, ", color=%s, penwidth=3", dot_quoted(colour).c_str());
      fprintf(out, "];\n");
    }
    fprintf(out, "}\n");
  }
}

bool print_svg(FILE *out, const std::vector<Shown> &all, const MGraphFilter &filter) {
  const std::string svg = graph_svg(graphs_of(all, filter), graph_highlight_colour());
  release_drawing_caches();
  fprintf(out, "%s", svg.c_str());
  return !svg.empty();
}

namespace {

Written write_text(FILE *out, const Output &output) {
  print_text(out, output.all);
  return {};
}

Written write_csv(FILE *out, const Output &output) {
  print_csv(out, output.all);
  return {};
}

Written write_html(FILE *out, const Output &output) {
  return print_html(out, output.all, output.handout, output.filter, output.page_bound);
}

Written write_lesson(FILE *out, const Output &output) {
  if (print_lesson(out, output.all, output.handout, output.page_bound))
    return {};
  return {"", true};
}

Written write_latex(FILE *out, const Output &output) {
  print_latex(out, output.all);
  return {};
}

Written write_dot(FILE *out, const Output &output) {
  print_dot(out, output.all, output.filter);
  return {};
}

Written write_svg(FILE *out, const Output &output) {
  if (print_svg(out, output.all, output.filter))
    return {};
  return {"a drawing could not be made", false};
}

} // namespace

const std::vector<OutputFormat> &output_formats() {
  static const std::vector<OutputFormat> formats = {
      {"text", write_text, false, false, false, true},
      {"csv", write_csv, false, false, false, false},
      {"html", write_html, true, false, true, true},
      {"lesson", write_lesson, true, true, false, true},
      {"latex", write_latex, false, false, false, true},
      {"dot", write_dot, false, false, false, true},
      {"svg", write_svg, false, false, false, true},
      {"scorm", write_scorm, true, true, false, true},
  };
  return formats;
}

const OutputFormat *output_format(const std::string &name) {
  for (const OutputFormat &format : output_formats())
    if (name == format.name)
      return &format;
  return nullptr;
}

std::string output_format_names(const char *separator, const char *last) {
  const std::vector<OutputFormat> &formats = output_formats();
  std::string names;
  for (size_t k = 0; k < formats.size(); k++)
    names += std::string(k == 0                    ? ""
                         : k + 1 == formats.size() ? last
                                                   : separator) +
             formats[k].name;
  return names;
}
