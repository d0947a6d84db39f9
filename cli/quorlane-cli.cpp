// quorlane-cli: closures from the command line.  It loads the plug-ins and
// settings of its program directory through the program's own core and
// never touches the matrices directory: the core is pointed at a private,
// empty directory for the run, and the matrix file named on the command line
// is only read.
#include "check.h"
#include "explain.h"
#include "formats.h"
#include "import.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.h"
#include "model.lesson.h"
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
    "       quorlane-cli compute [--steps] [--format text|csv|html|lesson|latex|dot|svg] "
    "[--max-size N]\n"
    "                            [--strict] ALGORITHM SEMIRING MATRIX_FILE\n"
    "       quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]\n"
    "                           [--max-size N] INPUT OUTPUT.matrix\n"
    "       quorlane-cli check [OPTIONS] PLUGIN_FILE...  (see 'quorlane-cli check --help')\n"
    "       quorlane-cli explain ALGORITHM SEMIRING MATRIX_FILE --step K [--cell I,J]\n"
    "                            [--path] [--format text|json]  (see 'quorlane-cli explain "
    "--help')\n"
    "       quorlane-cli --help | --version\n"
    "\n"
    "Computes the closure of a matrix over a semiring with the plug-ins and settings\n"
    "beside the program, as the desktop program does.\n"
    "\n"
    "  list            the loaded algorithms (with the semirings they accept) and semirings\n"
    "  compute         reads MATRIX_FILE and prints the result of ALGORITHM over SEMIRING\n"
    "  import          makes a matrix file from an edge list, a CSV table or a DOT\n"
    "                  digraph (see 'quorlane-cli import --help')\n"
    "  --steps         print every step with its caption instead of the result only\n"
    "  --format F      text (default), csv, html, lesson, latex, dot or svg; changed\n"
    "                  cells and edges are marked; html is a printable handout with\n"
    "                  pictures; lesson is one HTML page that pages through every\n"
    "                  step, explains cells and checks a student's answers\n"
    "  --max-size N    the largest matrix size for this run, bounded like the setting\n"
    "  --strict        a cell whose text the semiring does not read whole is an error,\n"
    "                  not a warning\n"
    "\n"
    "Exit status: 0 success, 2 usage, 3 unknown algorithm or semiring, 4 semiring not\n"
    "accepted by the algorithm, 5 unreadable or invalid matrix file (with --strict also\n"
    "a cell that did not read whole), 6 invalid import input, 7 import output exists or\n"
    "cannot be written.\n";

enum class Format { Text, Csv, Html, Lesson, Latex, Dot, Svg };

struct Options {
  std::string command;
  bool steps = false;
  bool strict = false;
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
    if (!options_end && argument == "--strict") {
      options.strict = true;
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
      else if (value == "lesson")
        options.format = Format::Lesson;
      else if (value == "latex")
        options.format = Format::Latex;
      else if (value == "dot")
        options.format = Format::Dot;
      else if (value == "svg")
        options.format = Format::Svg;
      else
        return usage_error("unknown format '" + value +
                           "' (text, csv, html, lesson, latex, dot or svg)");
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

int find_algorithm(const std::string &id) {
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (id == m_algorithms_get(i)->id)
      return static_cast<int>(i);
  return -1;
}

// Where the maximum matrix size of this run comes from, for messages.  A
// setting that is no whole number is named, since the size used instead is
// not the one the user wrote.
std::string max_size_origin(const Options &options) {
  const std::string remark = max_size_remark(options.max_size);
  if (!options.max_size.empty())
    return remark.empty() ? "set by --max-size" : remark;
  if (!remark.empty())
    return remark + "; --max-size N sets it for a run";
  if (prop_get(PROP_SETTINGS, "max_matrix_size") != nullptr)
    return "set by max_matrix_size in settings.xml";
  if (const char *problem = prop_get_settings_problem())
    return std::string("settings.xml beside the program could not be read (") + problem +
           "); --max-size N sets it for a run";
  if (!prop_settings_were_read())
    return "no settings.xml could be read beside the program; --max-size N sets it for a run";
  return "settings.xml sets no max_matrix_size; --max-size N sets it for a run";
}

// A cell text cut to a length that fits a message line.
std::string shortened(const char *text) {
  constexpr glong shown = 60;
  if (!g_utf8_validate(text, -1, nullptr) || g_utf8_strlen(text, -1) <= shown)
    return text;
  const char *end = g_utf8_offset_to_pointer(text, shown);
  return std::string(text, static_cast<size_t>(end - text)) + "\u2026";
}

// The id of a loaded semiring that a file name NAME.ID.matrix names, or
// empty.
std::string semiring_named_by(const std::string &path) {
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    const std::string id = m_semirings_all_get(i)->id;
    if (g_str_has_suffix(path.c_str(), ("." + id + ".matrix").c_str()))
      return id;
  }
  return "";
}

// Reads the matrix file, saying precisely what is wrong with it.  A cell
// that does not read whole is a warning, or with --strict an error.
MMatrix *load_matrix(const std::string &path, const Options &options) {
  GPtrArray *cells = nullptr;
  GError *error = nullptr;
  MMatrix *matrix = m_matrix_load_checked(path.c_str(), &cells, &error);
  if (matrix == nullptr) {
    if (error->domain == M_MATRIX_ERROR && error->code == M_MATRIX_ERROR_SIZE)
      fprintf(stderr, "quorlane-cli: %s (%s)\n", error->message, max_size_origin(options).c_str());
    else
      fprintf(stderr, "quorlane-cli: %s\n", error->message);
    g_error_free(error);
    return nullptr;
  }
  for (guint k = 0; k < cells->len; k++) {
    auto *cell = static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, k));
    fprintf(stderr,
            "quorlane-cli: %s'%s': row %u, column %u: '%s' did not read whole; read as '%s'\n",
            options.strict ? "" : "warning: ", path.c_str(), cell->row + 1, cell->column + 1,
            shortened(cell->text).c_str(), shortened(cell->read_as).c_str());
  }
  if (cells->len > 0) {
    // The likeliest cause: a file of another semiring, as its name says.
    const std::string named = semiring_named_by(path);
    if (!named.empty() && named != matrix->semiring->id)
      fprintf(stderr, "quorlane-cli: note: '%s' is named for semiring '%s', not '%s'\n",
              path.c_str(), named.c_str(), matrix->semiring->id);
  }
  const bool refused = options.strict && cells->len > 0;
  g_ptr_array_unref(cells);
  if (refused) {
    m_matrix_free(matrix);
    return nullptr;
  }
  return matrix;
}

int compute(const Options &options) {
  const std::string &algorithm_id = options.arguments[0];
  const std::string &semiring_id = options.arguments[1];
  const std::string &path = options.arguments[2];

  int algorithm = find_algorithm(algorithm_id);
  if (algorithm < 0) {
    std::vector<std::pair<std::string, std::string>> algorithms;
    for (guint i = 0; i < m_algorithms_length(); i++)
      algorithms.emplace_back(m_algorithms_get(i)->id, m_algorithms_get(i)->name);
    fprintf(stderr, "quorlane-cli: unknown algorithm '%s'%s\n", algorithm_id.c_str(),
            unknown_plugin_hint(algorithm_id, algorithms).c_str());
    return EXIT_UNKNOWN;
  }
  bool known = false;
  for (guint i = 0; i < m_semirings_all_length(); i++)
    known = known || semiring_id == m_semirings_all_get(i)->id;
  if (!known) {
    fprintf(stderr, "quorlane-cli: unknown semiring '%s'%s\n", semiring_id.c_str(),
            unknown_plugin_hint(semiring_id, semiring_names()).c_str());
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

  MMatrix *loaded = load_matrix(path, options);
  if (loaded == nullptr)
    return EXIT_BAD_MATRIX;
  // The matrix becomes the selected matrix of the (private) collection, so
  // that the computation runs exactly as in the window.
  m_matrices_add_new_matrix();
  MMatrix *selected = m_matrices_get(m_matrices_length() - 1);
  m_matrix_copy(selected, loaded);
  m_matrix_free(loaded);
  m_matrices_select(static_cast<gint32>(m_matrices_length() - 1));
  // A lesson pages through every step, with or without --steps.
  const bool steps = options.steps || options.format == Format::Lesson;
  m_computation_execute(steps ? M_COMPUTATION_ALL_STEPS : M_COMPUTATION_RESULT);

  std::vector<Shown> all = collect(steps);
  bool drawn = true; // whether the pictures of html and svg could be made
  switch (options.format) {
  case Format::Text:
    print_text(all);
    break;
  case Format::Csv:
    print_csv(all);
    break;
  case Format::Html:
    drawn = print_html(all, {m_algorithms_get(algorithm), m_semirings_get(semiring),
                             selected->name != nullptr ? selected->name : ""});
    break;
  case Format::Lesson:
    print_lesson(all, {m_algorithms_get(algorithm), m_semirings_get(semiring),
                       selected->name != nullptr ? selected->name : ""});
    break;
  case Format::Latex:
    print_latex(all);
    break;
  case Format::Dot:
    print_dot(all);
    break;
  case Format::Svg:
    drawn = print_svg(all);
    break;
  }
  if (!drawn)
    fprintf(stderr, "quorlane-cli: a drawing could not be made\n");
  return fflush(stdout) == 0 && drawn ? EXIT_OK : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "import") == 0)
    return import_main(argc, argv);
  if (argc > 1 && strcmp(argv[1], "check") == 0)
    return cli_check(argc, argv);
  if (argc > 1 && strcmp(argv[1], "explain") == 0)
    return explain_main(argc, argv);
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  Session session(argv[0], options);
  return options.command == "list" ? list_plugins() : compute(options);
}
