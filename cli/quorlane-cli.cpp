// quorlane-cli: closures from the command line.  It loads the plug-ins and
// settings of its program directory through the program's own core and
// never touches the matrices directory: the core is pointed at a private,
// empty directory for the run, and the matrix file named on the command line
// is only read.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *_version = "0.1.0";

enum ExitStatus {
  EXIT_OK = 0,
  EXIT_USAGE = 2,
  EXIT_UNKNOWN = 3,
  EXIT_NOT_ACCEPTED = 4,
  EXIT_BAD_MATRIX = 5,
};

constexpr const char *_usage =
    "Usage: quorlane-cli list\n"
    "       quorlane-cli compute [--steps] [--format text|csv|html|latex] [--max-size N]\n"
    "                            ALGORITHM SEMIRING MATRIX_FILE\n"
    "       quorlane-cli --help | --version\n"
    "\n"
    "Computes the closure of a matrix over a semiring with the plug-ins and settings\n"
    "beside the program, as the desktop program does.\n"
    "\n"
    "  list            the loaded algorithms (with the semirings they accept) and semirings\n"
    "  compute         reads MATRIX_FILE and prints the result of ALGORITHM over SEMIRING\n"
    "  --steps         print every step with its caption instead of the result only\n"
    "  --format F      text (default), csv, html or latex; changed cells are marked\n"
    "  --max-size N    the largest matrix size for this run, bounded like the setting\n"
    "\n"
    "Exit status: 0 success, 2 usage, 3 unknown algorithm or semiring, 4 semiring not\n"
    "accepted by the algorithm, 5 unreadable or invalid matrix file.\n";

enum class Format { Text, Csv, Html, Latex };

struct Options {
  std::string command;
  bool steps = false;
  Format format = Format::Text;
  std::string max_size;
  std::vector<std::string> arguments;
};

int usage_error(const std::string &message) {
  fprintf(stderr, "quorlane-cli: %s\n", message.c_str());
  fprintf(stderr, "Try 'quorlane-cli --help'.\n");
  return EXIT_USAGE;
}

// Takes the value of an option given as "--name value" or "--name=value".
bool option_value(const std::string &argument, const char *name, int &i, int argc, char **argv,
                  std::string &value, bool &missing) {
  std::string prefix = std::string(name) + "=";
  if (argument == name) {
    if (i + 1 >= argc) {
      missing = true;
      return true;
    }
    value = argv[++i];
    return true;
  }
  if (argument.rfind(prefix, 0) == 0) {
    value = argument.substr(prefix.size());
    return true;
  }
  return false;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  bool options_end = false;
  for (int i = 1; i < argc; i++) {
    std::string argument = argv[i];
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    if (!options_end && (argument == "--help" || argument == "-h")) {
      fputs(_usage, stdout);
      return EXIT_OK;
    }
    if (!options_end && argument == "--version") {
      printf("quorlane-cli %s\n", _version);
      return EXIT_OK;
    }
    if (!options_end && argument == "--steps") {
      options.steps = true;
      continue;
    }
    std::string value;
    bool missing = false;
    if (!options_end && option_value(argument, "--format", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--format needs a value");
      if (value == "text")
        options.format = Format::Text;
      else if (value == "csv")
        options.format = Format::Csv;
      else if (value == "html")
        options.format = Format::Html;
      else if (value == "latex")
        options.format = Format::Latex;
      else
        return usage_error("unknown format '" + value + "' (text, csv, html or latex)");
      continue;
    }
    if (!options_end && option_value(argument, "--max-size", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--max-size needs a value");
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
        return usage_error("--max-size takes a whole number, not '" + value + "'");
      options.max_size = value;
      continue;
    }
    if (!options_end && argument.size() > 1 && argument[0] == '-')
      return usage_error("unknown option '" + argument + "'");
    if (options.command.empty())
      options.command = argument;
    else
      options.arguments.push_back(argument);
  }
  if (options.command.empty())
    return usage_error("no command given");
  if (options.command == "list") {
    if (!options.arguments.empty())
      return usage_error("'list' takes no arguments");
    return -1;
  }
  if (options.command == "compute") {
    if (options.arguments.size() != 3)
      return usage_error("'compute' needs ALGORITHM SEMIRING MATRIX_FILE");
    return -1;
  }
  return usage_error("unknown command '" + options.command + "'");
}

// The core and the settings for one run, on a private matrices directory.
class Session {
public:
  Session(const char *program_path, const Options &options) {
    char *made = g_dir_make_tmp("quorlane-cli-XXXXXX", nullptr);
    if (made != nullptr) {
      scratch_ = made;
      g_free(made);
    }
    // With no private directory the matrices directory is one that cannot
    // exist, so that the user's matrices are never listed or written.
    prop_set_override("matrices_directory",
                      !scratch_.empty() ? scratch_.c_str() : "/nonexistent/quorlane-cli");
    if (!options.max_size.empty())
      prop_set_override("max_matrix_size", options.max_size.c_str());
    m_initialize(program_path);
    prop_initialize();
  }
  ~Session() {
    m_clean_up();
    prop_clean_up();
    if (scratch_.empty())
      return;
    // The core wrote the matrix of the run here at its clean-up.
    if (GDir *dir = g_dir_open(scratch_.c_str(), 0, nullptr)) {
      while (const char *entry = g_dir_read_name(dir)) {
        char *path = g_build_filename(scratch_.c_str(), entry, nullptr);
        g_unlink(path);
        g_free(path);
      }
      g_dir_close(dir);
    }
    g_rmdir(scratch_.c_str());
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

private:
  std::string scratch_;
};

std::string accepted_list(MAlgorithm *algorithm) {
  if (algorithm->accepts == nullptr || algorithm->accepts[0] == nullptr)
    return "all";
  std::string list;
  for (char **id = algorithm->accepts; *id != nullptr; id++)
    list += (list.empty() ? "" : ", ") + std::string(*id);
  return list;
}

size_t display_width(const std::string &text) {
  return g_utf8_validate(text.c_str(), -1, nullptr) ? g_utf8_strlen(text.c_str(), -1) : text.size();
}

std::string pad(const std::string &text, size_t width) {
  size_t shown = display_width(text);
  return text + std::string(width > shown ? width - shown : 0, ' ');
}

int list_plugins() {
  std::vector<std::vector<std::string>> rows;
  size_t widths[2] = {0, 0};
  for (guint i = 0; i < m_algorithms_length(); i++) {
    MAlgorithm *a = m_algorithms_get(i);
    rows.push_back({a->id, a->name, accepted_list(a)});
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::vector<std::string>> semirings;
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    MSemiring *s = m_semirings_all_get(i);
    semirings.push_back({s->id, s->name});
  }
  std::sort(semirings.begin(), semirings.end());
  for (const auto *table : {&rows, &semirings})
    for (const auto &row : *table)
      for (size_t c = 0; c < 2; c++)
        widths[c] = std::max(widths[c], display_width(row[c]));

  printf("Algorithms:\n");
  if (rows.empty())
    printf("  (none)\n");
  for (const auto &row : rows)
    printf("  %s  %s  accepts: %s\n", pad(row[0], widths[0]).c_str(),
           pad(row[1], widths[1]).c_str(), row[2].c_str());
  printf("Semirings:\n");
  if (semirings.empty())
    printf("  (none)\n");
  for (const auto &row : semirings)
    printf("  %s  %s\n", pad(row[0], widths[0]).c_str(), row[1].c_str());
  return EXIT_OK;
}

// One matrix to print: its caption, the matrix (owned by the computation)
// and the matrix its changed cells are measured against, if any.
//
// Cell texts are made one at a time and freed at once: some semirings'
// texts grow to megabytes per cell, so a whole matrix of them must never be
// held at once.
struct Shown {
  std::string caption;
  MMatrix *matrix;
  MMatrix *previous;

  guint32 size() const { return matrix->size; }
  std::string text(guint32 i, guint32 j) const {
    char *text = matrix->semiring->to_string(matrix->rows[i][j]);
    std::string result = text;
    g_free(text);
    return result;
  }
  bool changed(guint32 i, guint32 j) const {
    return previous != nullptr && i < previous->size && j < previous->size &&
           !matrix->semiring->equals(matrix->rows[i][j], previous->rows[i][j]);
  }
};

// The caption of the matrix at position in the computation's list.
std::string step_caption(gint32 position) {
  char *text = m_computation_get_caption(position);
  std::string caption = text;
  g_free(text);
  return caption;
}

// The matrices of the computation in order, as the window pages through
// them: the initial matrix, each step and the final matrix.
std::vector<Shown> collect(bool steps) {
  std::vector<Shown> all;
  MMatrix *initial = m_computation_get_selected();
  if (steps)
    all.push_back({step_caption(0), initial, nullptr});
  for (;;) {
    MMatrix *left = m_computation_get_selected();
    MMatrix *right = m_computation_get_2nd_selected();
    if (right == nullptr)
      break;
    gint32 index = m_computation_get_selected_index() + 1;
    bool last = !m_computation_has_next();
    if (steps || last)
      all.push_back({step_caption(index), right, steps ? left : initial});
    if (last)
      break;
    m_computation_select_next();
  }
  return all;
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

std::string csv_field(const std::string &text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void print_csv(const std::vector<Shown> &all) {
  printf("matrix,row,column,value,changed\n");
  for (const Shown &m : all)
    for (guint32 i = 0; i < m.size(); i++)
      for (guint32 j = 0; j < m.size(); j++)
        printf("%s,%u,%u,%s,%d\n", csv_field(m.caption).c_str(), i, j,
               csv_field(m.text(i, j)).c_str(), m.changed(i, j) ? 1 : 0);
}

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

int find_algorithm(const std::string &id) {
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (id == m_algorithms_get(i)->id)
      return static_cast<int>(i);
  return -1;
}

int compute(const Options &options) {
  const std::string &algorithm_id = options.arguments[0];
  const std::string &semiring_id = options.arguments[1];
  const std::string &path = options.arguments[2];

  int algorithm = find_algorithm(algorithm_id);
  if (algorithm < 0) {
    fprintf(stderr, "quorlane-cli: unknown algorithm '%s' (see 'quorlane-cli list')\n",
            algorithm_id.c_str());
    return EXIT_UNKNOWN;
  }
  bool known = false;
  for (guint i = 0; i < m_semirings_all_length(); i++)
    known = known || semiring_id == m_semirings_all_get(i)->id;
  if (!known) {
    fprintf(stderr, "quorlane-cli: unknown semiring '%s' (see 'quorlane-cli list')\n",
            semiring_id.c_str());
    return EXIT_UNKNOWN;
  }
  m_algorithms_select(algorithm);
  gint32 semiring = -1;
  for (guint i = 0; i < m_semirings_length(); i++)
    if (semiring_id == m_semirings_get(i)->id)
      semiring = static_cast<gint32>(i);
  if (semiring < 0) {
    fprintf(stderr, "quorlane-cli: algorithm '%s' does not accept semiring '%s'\n",
            algorithm_id.c_str(), semiring_id.c_str());
    return EXIT_NOT_ACCEPTED;
  }
  m_semirings_select(semiring);

  MMatrix *loaded =
      g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ? m_matrix_load(path.c_str()) : nullptr;
  if (loaded == nullptr) {
    fprintf(stderr, "quorlane-cli: '%s' is not a readable matrix file of size at most %u\n",
            path.c_str(), prop_get_max_matrix_size());
    return EXIT_BAD_MATRIX;
  }
  // The matrix becomes the selected matrix of the (private) collection, so
  // that the computation runs exactly as in the window.
  m_matrices_add_new_matrix();
  MMatrix *selected = m_matrices_get(m_matrices_length() - 1);
  m_matrix_copy(selected, loaded);
  m_matrix_free(loaded);
  m_matrices_select(static_cast<gint32>(m_matrices_length() - 1));
  m_computation_execute(options.steps ? M_COMPUTATION_ALL_STEPS : M_COMPUTATION_RESULT);

  std::vector<Shown> all = collect(options.steps);
  switch (options.format) {
  case Format::Text:
    print_text(all);
    break;
  case Format::Csv:
    print_csv(all);
    break;
  case Format::Html:
    print_html(all, std::string(m_algorithms_get(algorithm)->name) + " over " +
                        m_semirings_get(semiring)->name + ": " +
                        (selected->name != nullptr ? selected->name : ""));
    break;
  case Format::Latex:
    print_latex(all);
    break;
  }
  return fflush(stdout) == 0 ? EXIT_OK : 1;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  Session session(argv[0], options);
  return options.command == "list" ? list_plugins() : compute(options);
}
