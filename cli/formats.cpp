#include "formats.h"

#include "graph.draw.h"
#include "model.graph.h"
#include "prop.h"

#include <fontconfig/fontconfig.h>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

size_t display_width(const std::string &text) {
  return g_utf8_validate(text.c_str(), -1, nullptr) ? g_utf8_strlen(text.c_str(), -1) : text.size();
}

void print_text(const std::vector<Shown> &all) {
  const bool colour = isatty(STDOUT_FILENO) && g_getenv("NO_COLOR") == nullptr;
  bool first = true;
  for (const Shown &m : all) {
    printf("%s%s\n", first ? "" : "\n", m.caption.c_str());
    first = false;
    if (m.size() == 0) {
      printf("  (empty matrix)\n");
      continue;
    }
    // Two passes: the column widths first, then the cells.
    std::vector<size_t> widths(m.size(), 0);
    for (guint32 i = 0; i < m.size(); i++)
      for (guint32 j = 0; j < m.size(); j++)
        widths[j] = std::max(widths[j], display_width(m.text(i, j)));
    for (guint32 i = 0; i < m.size(); i++) {
      std::string line;
      for (guint32 j = 0; j < m.size(); j++) {
        const std::string text = m.text(i, j);
        std::string padding(widths[j] - display_width(text), ' ');
        bool changed = m.changed(i, j);
        line += "  " + padding;
        line += changed && colour ? "\033[1;31m" + text + "*\033[0m" : text + (changed ? "*" : " ");
      }
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      printf("%s\n", line.c_str());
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

} // namespace

void print_csv(const std::vector<Shown> &all) {
  printf("matrix,row,column,value,changed\n");
  for (const Shown &m : all)
    for (guint32 i = 0; i < m.size(); i++)
      for (guint32 j = 0; j < m.size(); j++)
        printf("%s,%u,%u,%s,%d\n", csv_field(m.caption).c_str(), i, j,
               csv_field(m.text(i, j)).c_str(), m.changed(i, j) ? 1 : 0);
}

namespace {

std::string html_escape(const std::string &text) {
  char *escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// The highlight colour goes into a style sheet: only a colour name or a
// hexadecimal form is accepted, anything else gets the default.
std::string css_colour(const char *colour) {
  std::string value = colour != nullptr ? colour : "";
  bool plain = !value.empty() && value.size() < 32 &&
               std::all_of(value.begin(), value.end(),
                           [](char c) { return g_ascii_isalnum(c) || c == '#'; });
  return plain ? value : PROP_DEFAULT_HIGHLIGHT_COLOR;
}

} // namespace

namespace {

// Drops cairo's font caches and the font configuration once the drawings
// are made, so that a run ends holding nothing of either (the leak checker of
// the sanitizer build sees the run clean).  No cairo object is alive then.
void release_drawing_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

GraphColour highlight_colour() {
  return graph_parse_colour(prop_get_matrix_highlight_color(), GraphColour{});
}

std::vector<MGraph> graphs_of(const std::vector<Shown> &all) {
  std::vector<MGraph> graphs;
  for (const Shown &m : all)
    graphs.push_back(m_graph_from_matrix(m.matrix, m.previous, m.caption));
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

void print_html_table(const Shown &m) {
  printf("<table>\n<tr><th></th>");
  for (guint32 j = 0; j < m.size(); j++)
    printf("<th>%u</th>", j + 1);
  printf("</tr>\n");
  for (guint32 i = 0; i < m.size(); i++) {
    printf("<tr><th>%u</th>", i + 1);
    for (guint32 j = 0; j < m.size(); j++)
      printf("<td%s>%s</td>", m.changed(i, j) ? " class=\"changed\"" : "",
             html_escape(m.text(i, j)).c_str());
    printf("</tr>\n");
  }
  printf("</table>\n");
}

} // namespace

bool print_html(const std::vector<Shown> &all, const Handout &handout) {
  const std::string algorithm = handout.algorithm->name != nullptr ? handout.algorithm->name : "";
  const std::string semiring = handout.semiring->name != nullptr ? handout.semiring->name : "";
  // The handout's own words follow the language file, like the step captions.
  const std::string title = algorithm + " " + _T("over") + " " + semiring + ": " + handout.matrix;
  const std::string colour = css_colour(prop_get_matrix_highlight_color());
  printf("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n",
         html_escape(title).c_str());
  printf("<style>\n"
         "body { font-family: sans-serif; margin: 2em; }\n"
         "h1 { font-size: 1.4em; margin-bottom: 0.2em; }\n"
         "dl { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }\n"
         "dt { font-weight: bold; }\n"
         "dd { margin: 0; }\n"
         "pre { background: #f4f4f4; padding: 0.6em; white-space: pre-wrap; }\n"
         ".swatch { display: inline-block; width: 1.2em; height: 0.9em; background: %s; "
         "border: 1px solid #999; vertical-align: middle; }\n"
         "section { break-inside: avoid; page-break-inside: avoid; margin-top: 1.5em; }\n"
         ".pair { display: flex; flex-wrap: wrap; align-items: center; gap: 2em; }\n"
         "table { border-collapse: collapse; }\n"
         "th { color: #555; font-weight: normal; padding: 2px 6px; }\n"
         "td { border: 1px solid #999; padding: 2px 8px; text-align: right; "
         "font-family: monospace; }\n"
         "td.changed { background: %s; }\n"
         "svg { width: 270pt; height: auto; }\n"
         "* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
         "@page { margin: 1.5cm; }\n"
         "</style>\n</head>\n<body>\n",
         colour.c_str(), colour.c_str());
  printf("<h1>%s</h1>\n<dl>\n", html_escape(title).c_str());
  printf("<dt>%s</dt><dd>%s</dd>\n", html_escape(_T("Algorithm")).c_str(),
         html_escape(algorithm).c_str());
  printf("<dt>%s</dt><dd>%s</dd>\n", html_escape(_T("Semiring")).c_str(),
         html_escape(semiring).c_str());
  printf("<dt>%s</dt><dd>%s</dd>\n</dl>\n", html_escape(_T("Matrix")).c_str(),
         html_escape(handout.matrix).c_str());
  if (handout.algorithm->code != nullptr)
    printf("<h2>%s</h2>\n<pre>%s</pre>\n", html_escape(_T("Pseudo-code")).c_str(),
           html_escape(handout.algorithm->code).c_str());
  printf("<p class=\"legend\"><span class=\"swatch\"></span> %s</p>\n",
         html_escape(_T("marks the cells and edges that changed from the matrix before; an edge "
                        "i → j stands for the non-zero cell in row i, column j."))
             .c_str());
  const GraphColour highlight = highlight_colour();
  bool drawn = true;
  for (size_t k = 0; k < all.size(); k++) {
    const Shown &m = all[k];
    printf("<section>\n<h2>%s</h2>\n<div class=\"pair\">\n", html_escape(m.caption).c_str());
    if (m.size() == 0)
      printf("<p>(empty matrix)</p>\n");
    else
      print_html_table(m);
    const std::string svg =
        graph_svg({m_graph_from_matrix(m.matrix, m.previous, m.caption)}, highlight);
    drawn = drawn && !svg.empty();
    printf("%s", inline_svg(svg, "m" + std::to_string(k + 1) + "-").c_str());
    printf("</div>\n</section>\n");
  }
  printf("</body>\n</html>\n");
  release_drawing_caches();
  return drawn;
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

} // namespace

void print_latex(const std::vector<Shown> &all) {
  printf("%% Changed cells are set in bold.\n");
  for (const Shown &m : all) {
    printf("\\paragraph{%s}\n", latex_escape(m.caption).c_str());
    if (m.size() == 0) {
      printf("(empty matrix)\n\n");
      continue;
    }
    printf("\\begin{tabular}{%s}\n", std::string(m.size(), 'c').c_str());
    for (guint32 i = 0; i < m.size(); i++) {
      for (guint32 j = 0; j < m.size(); j++) {
        std::string cell = "$" + latex_escape(m.text(i, j)) + "$";
        printf("%s%s", j > 0 ? " & " : "",
               m.changed(i, j) ? ("\\textbf{" + cell + "}").c_str() : cell.c_str());
      }
      printf(" \\\\\n");
    }
    printf("\\end{tabular}\n\n");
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

void print_dot(const std::vector<Shown> &all) {
  const std::string colour = css_colour(prop_get_matrix_highlight_color());
  for (const MGraph &graph : graphs_of(all)) {
    printf("digraph %s {\n", dot_quoted(graph.caption).c_str());
    printf("  label=%s;\n  labelloc=b;\n  node [shape=circle];\n",
           dot_quoted(graph.caption).c_str());
    for (guint32 i = 0; i < graph.size; i++)
      printf("  %u;\n", i + 1);
    for (const MGraphEdge &edge : graph.edges) {
      printf("  %u -> %u [label=%s", edge.from + 1, edge.to + 1, dot_quoted(edge.text).c_str());
      if (edge.changed)
        printf(", color=%s, penwidth=3", dot_quoted(colour).c_str());
      printf("];\n");
    }
    printf("}\n");
  }
}

bool print_svg(const std::vector<Shown> &all) {
  const std::string svg = graph_svg(graphs_of(all), highlight_colour());
  release_drawing_caches();
  printf("%s", svg.c_str());
  return !svg.empty();
}
