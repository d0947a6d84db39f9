#include "formats.h"

#include "prop.h"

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
  return plain ? value : "#ffaa88";
}

} // namespace

void print_html(const std::vector<Shown> &all, const std::string &title) {
  printf("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n",
         html_escape(title).c_str());
  printf("<style>\n"
         "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
         "td { border: 1px solid #999; padding: 2px 8px; text-align: right; "
         "font-family: monospace; }\n"
         "td.changed { background: %s; }\n"
         "</style>\n</head>\n<body>\n",
         css_colour(prop_get_matrix_highlight_color()).c_str());
  for (const Shown &m : all) {
    printf("<h2>%s</h2>\n<table>\n", html_escape(m.caption).c_str());
    for (guint32 i = 0; i < m.size(); i++) {
      printf("<tr>");
      for (guint32 j = 0; j < m.size(); j++)
        printf("<td%s>%s</td>", m.changed(i, j) ? " class=\"changed\"" : "",
               html_escape(m.text(i, j)).c_str());
      printf("</tr>\n");
    }
    printf("</table>\n");
  }
  printf("</body>\n</html>\n");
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
