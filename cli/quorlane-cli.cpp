// quorlane-cli: closures from the command line.  It loads the plug-ins and
// settings of its program directory through the program's own core and
// never touches the matrices directory: the core is pointed at a directory
// that cannot exist, the matrix file named on the command line is only read,
// and the computation runs on it directly.
#include "check.h"
#include "common.h"
#include "course.h"
#include "explain.h"
#include "formats.h"
#include "grade.h"
#include "import.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.diagonal.h"
#include "model.explain.h"
#include "model.h"
#include "model.lesson.h"
#include "model.matrix.h"
#include "model.plugin_texts.h"
#include "model.plugins.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *_version = "0.1.0";

// The help; "@FORMATS@" stands for the formats' names as a choice
// ("text|csv"), "@FORMAT_LIST@" for them as a list ("text, csv or svg").
constexpr const char *_usage =
    "Usage: quorlane-cli list\n"
    "       quorlane-cli compute [--steps] [--max-page-size MIB]\n"
    "                            [--format @FORMATS@] [--pass N]\n"
    "                            [--max-size N] [--strict] [--loops] [--changed-only]\n"
    "                            [--explain] [--paths] [--decimals] [--exercises K]\n"
    "                            ALGORITHM SEMIRING MATRIX_FILE\n"
    "       quorlane-cli exercise --seed S --size N [--steps] [--format F]\n"
    "                             ALGORITHM SEMIRING\n"
    "       quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]\n"
    "                           [--undirected] [--reflexive] [--max-size N]\n"
    "                           INPUT OUTPUT.matrix\n"
    "       quorlane-cli check [OPTIONS] PLUGIN_FILE...\n"
    "       quorlane-cli explain ALGORITHM SEMIRING MATRIX_FILE --step K [--cell I,J]\n"
    "                            [--path] [--format text|json]\n"
    "       quorlane-cli grade LESSON RESULTS...\n"
    "       quorlane-cli course [--pass N] COURSE\n"
    "       quorlane-cli --help | --version\n"
    "\n"
    "Computes the closure of a matrix over a semiring with the plug-ins and settings\n"
    "beside the program, as the desktop program does.\n"
    "\n"
    "  list            the loaded algorithms (with the semirings they accept) and\n"
    "                  the loaded semirings\n"
    "  compute         reads MATRIX_FILE and prints the result of ALGORITHM over\n"
    "                  SEMIRING\n"
    "  import          makes a matrix file from an edge list, a CSV table or a DOT\n"
    "                  graph (see 'quorlane-cli import --help')\n"
    "  check           checks plug-in files against the semiring laws and the\n"
    "                  description format (see 'quorlane-cli check --help')\n"
    "  explain         says why a cell of a step has its value and along which path\n"
    "                  (see 'quorlane-cli explain --help')\n"
    "  grade           judges again the answers in results files saved from the\n"
    "                  lesson page or package LESSON and prints one CSV line per\n"
    "                  student (see 'quorlane-cli grade --help')\n"
    "  course          writes the lessons of a course file as one SCORM package\n"
    "                  (see 'quorlane-cli course --help')\n"
    "  exercise        prints the practice exercise of seed S and size N (2 to 6)\n"
    "                  over SEMIRING, as the window's \"New exercise\" and a lesson\n"
    "                  page's exercises make it, and with --steps its steps\n"
    "  --steps         print every step with its caption instead of the result only\n"
    "  --format F      @FORMAT_LIST@; changed\n"
    "                  cells and edges are marked; html is a printable handout with\n"
    "                  pictures; lesson is one HTML page that pages through every\n"
    "                  step, explains cells and checks a student's answers; a\n"
    "                  matrix with node names gets them as row and column headers\n"
    "                  (text, html, latex), name columns (csv) or node labels (dot);\n"
    "                  scorm is the lesson page as a SCORM 1.2 package (a zip) that\n"
    "                  a course platform imports and that reports to it\n"
    "  --pass N        scorm: the pass mark, a whole percentage from 0 to 100 of\n"
    "                  the cells right at the first try; without it a finished\n"
    "                  lesson reports \"completed\", with it \"passed\" or \"failed\"\n"
    "  --max-size N    the largest matrix size for this run, bounded like the setting\n"
    "  --max-page-size MIB\n"
    "                  the most a page (html, lesson) may take, in MiB (default 32);\n"
    "                  a value, explanation or path of more than 2000 characters\n"
    "                  is cut there with its length named, and a page that would\n"
    "                  still be larger is not written at all (exit status 1)\n"
    "  --strict        a cell whose text the semiring does not read whole, or a size\n"
    "                  that is more than a number, is an error, not a warning\n"
    "  --loops         graphs (html, dot, svg) also draw the loops that hold the\n"
    "                  semiring's one, which are left out by default\n"
    "  --changed-only  graphs draw only the initial matrix's edges and the edges\n"
    "                  that changed in the step\n"
    "  --explain       html: each changed cell's explanation, as the title of its\n"
    "                  cell and in a list after its step's table (implies --steps)\n"
    "  --exercises K   lesson: the page also carries K fresh exercises (0 to 20,\n"
    "                  default 5) of rising size over the same semiring and\n"
    "                  algorithm, each with its seed; they count towards the page's\n"
    "                  bound\n"
    "  --paths         html: after the final matrix the path that gives each of its\n"
    "                  cells, checked by multiplying its edge values (semirings with\n"
    "                  a selective addition; a sentence otherwise)\n"
    "  --decimals      values of fractions are shown as decimals where that is exact\n"
    "                  with at most 6 places (37/4 as 9.25, 1/3 stays); not with\n"
    "                  csv, which keeps every value exactly as the semiring writes it\n"
    "\n"
    "With --steps, text output names under each caption what the step did\n"
    "(\"pivot 3\", \"identity added\"), as html does beside it.  CSV counts rows and\n"
    "columns from 1, as every other output and explain --cell do.\n"
    "\n"
    "Exit status: 0 success, 1 the output could not be written or the run failed,\n"
    "2 usage, 3 unknown algorithm or semiring, 4 semiring not accepted by the\n"
    "algorithm, 5 unreadable or invalid matrix file (with --strict also a size or\n"
    "cell that did not read whole), 6 invalid import input, 7 import output exists\n"
    "or cannot be written.\n";

// The help with the formats named.
std::string usage_text() {
  std::string text = _usage;
  for (const auto &[marker, names] :
       {std::pair<std::string, std::string>{"@FORMATS@", output_format_names("|", "|")},
        {"@FORMAT_LIST@", output_format_names(", ", " or ")
                              .insert(strlen(output_formats()[0].name), " (default)")}}) {
    const size_t at = text.find(marker);
    text.replace(at, marker.size(), names);
  }
  return text;
}

// The largest value of --max-page-size, in MiB: a page of gigabytes is no
// page a browser opens.
constexpr guint64 _pageBoundLimitMib = 1024;

struct Options {
  std::string command;
  bool steps = false;
  bool strict = false;
  bool loops = false;
  bool changed_only = false;
  bool explain = false;
  bool paths = false;
  bool decimals = false;
  const OutputFormat *format = &output_formats()[0];
  gsize page_bound = M_PAGE_BOUND;
  int pass_mark = -1;
  std::string max_size;
  // --exercises as given, or empty.
  std::string exercises;
  // --seed and --size of the exercise command, or empty.
  std::string seed;
  std::string size;
  std::vector<std::string> arguments;
};

constexpr Usage _programUsage = {"quorlane-cli", "quorlane-cli --help"};

// Reads the value of --format; -1 when it names a format, otherwise the
// status of the usage error.
int read_format(OptionMatch match, const std::string &value, const OutputFormat *&format) {
  if (match == OptionMatch::Missing)
    return usage_error(_programUsage, "--format needs a value");
  format = output_format(value);
  if (format != nullptr)
    return -1;
  return usage_error(_programUsage,
                     "unknown format '" + value + "' (" + output_format_names(", ", " or ") + ")");
}

// Reads the value of --max-page-size, whole MiB from 1 on; -1 when it is
// one, otherwise the status of the usage error.
int read_page_bound(OptionMatch match, const std::string &value, gsize &bound) {
  guint64 mib = 0;
  if (match == OptionMatch::Missing || value.empty() ||
      value.find_first_not_of("0123456789") != std::string::npos ||
      !g_ascii_string_to_unsigned(value.c_str(), 10, 1, _pageBoundLimitMib, &mib, nullptr))
    return usage_error(_programUsage, "--max-page-size takes a whole number of MiB from 1 to " +
                                          std::to_string(_pageBoundLimitMib));
  bound = static_cast<gsize>(mib) << 20;
  return -1;
}

// Reads one option at argv[i]; -1 when it was read, otherwise the exit
// status (after --help or --version, or a usage error).
int parse_option(int argc, char **argv, int &i, Options &options) {
  const std::string argument = argv[i];
  if (argument == "--help" || argument == "-h") {
    fputs(usage_text().c_str(), stdout);
    return EXIT_OK;
  }
  if (argument == "--version") {
    printf("quorlane-cli %s\n", _version);
    return EXIT_OK;
  }
  for (auto [name, flag] : {std::pair{"--steps", &options.steps},
                            {"--strict", &options.strict},
                            {"--loops", &options.loops},
                            {"--changed-only", &options.changed_only},
                            {"--explain", &options.explain},
                            {"--paths", &options.paths},
                            {"--decimals", &options.decimals}}) {
    if (argument == name) {
      *flag = true;
      return -1;
    }
  }
  std::string value;
  OptionMatch found = option_value(argc, argv, i, "--format", value);
  if (found != OptionMatch::No)
    return read_format(found, value, options.format);
  if ((found = option_value(argc, argv, i, "--max-size", value)) != OptionMatch::No)
    return read_max_size(_programUsage, found, value, options.max_size);
  if ((found = option_value(argc, argv, i, "--max-page-size", value)) != OptionMatch::No)
    return read_page_bound(found, value, options.page_bound);
  if ((found = option_value(argc, argv, i, "--pass", value)) != OptionMatch::No)
    return scorm_read_pass_mark(_programUsage, found, value, options.pass_mark);
  for (auto [name, field] : {std::pair{"--exercises", &options.exercises},
                             {"--seed", &options.seed},
                             {"--size", &options.size}}) {
    if ((found = option_value(argc, argv, i, name, value)) == OptionMatch::No)
      continue;
    if (found == OptionMatch::Missing || value.empty())
      return usage_error(_programUsage, std::string(name) + " needs a value");
    *field = value;
    return -1;
  }
  return usage_error(_programUsage, "unknown option '" + argument + "'");
}

// Checks the options of exercises: --exercises with a lesson of compute,
// --seed and --size with exercise, each in its range.  Returns -1 when they
// fit, otherwise the status of the usage error.
int parse_exercises(Options &options) {
  if (!options.exercises.empty()) {
    guint64 count = 0;
    if (options.command != "compute" ||
        (strcmp(options.format->name, "lesson") != 0 && strcmp(options.format->name, "scorm") != 0))
      return usage_error(_programUsage, "--exercises goes with compute --format lesson or scorm");
    if (options.exercises.find_first_not_of("0123456789") != std::string::npos ||
        !g_ascii_string_to_unsigned(options.exercises.c_str(), 10, 0, M_LESSON_EXERCISES_MAX,
                                    &count, nullptr))
      return usage_error(_programUsage, "--exercises takes a whole number from 0 to " +
                                            std::to_string(M_LESSON_EXERCISES_MAX));
  }
  const bool exercise = options.command == "exercise";
  if (!exercise && (!options.seed.empty() || !options.size.empty()))
    return usage_error(_programUsage, "--seed and --size go with 'exercise'");
  if (!exercise)
    return -1;
  std::uint64_t seed = 0;
  guint64 size = 0;
  if (options.seed.empty() || options.size.empty())
    return usage_error(_programUsage, "'exercise' needs --seed S and --size N");
  if (!m_practice_parse_seed(options.seed.c_str(), &seed))
    return usage_error(_programUsage, "--seed takes a whole number from 0 to 18446744073709551615");
  if (options.size.find_first_not_of("0123456789") != std::string::npos ||
      !g_ascii_string_to_unsigned(options.size.c_str(), 10, M_PRACTICE_MIN_SIZE,
                                  M_PRACTICE_MAX_SIZE, &size, nullptr))
    return usage_error(_programUsage, "--size takes a whole number from " +
                                          std::to_string(M_PRACTICE_MIN_SIZE) + " to " +
                                          std::to_string(M_PRACTICE_MAX_SIZE));
  return -1;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  const int status = read_arguments(
      argc, argv, 1, [&](int &i) { return parse_option(argc, argv, i, options); },
      [&](const std::string &argument) {
        if (options.command.empty())
          options.command = argument;
        else
          options.arguments.push_back(argument);
        return -1;
      });
  if (status >= 0)
    return status;
  if (options.command.empty())
    return usage_error(_programUsage, "no command given");
  if (options.command == "list") {
    if (!options.arguments.empty())
      return usage_error(_programUsage, "'list' takes no arguments");
    return -1;
  }
  if (options.command != "compute" && options.command != "exercise")
    return usage_error(_programUsage, "unknown command '" + options.command + "'");
  if (options.command == "compute" && options.arguments.size() != 3)
    return usage_error(_programUsage, "'compute' needs ALGORITHM SEMIRING MATRIX_FILE");
  if (options.command == "exercise" && options.arguments.size() != 2)
    return usage_error(_programUsage, "'exercise' needs ALGORITHM SEMIRING");
  if ((options.explain || options.paths) && !options.format->explains)
    return usage_error(_programUsage, "--explain and --paths go with --format html");
  if (options.pass_mark >= 0 && strcmp(options.format->name, "scorm") != 0)
    return usage_error(_programUsage, "--pass goes with --format scorm");
  if (options.decimals && !options.format->decimals)
    return usage_error(_programUsage, std::string("--decimals does not go with --format ") +
                                          options.format->name + ", which keeps every value exact");
  return parse_exercises(options);
}

std::string accepted_list(MAlgorithm *algorithm) {
  if (algorithm->accepts == nullptr || algorithm->accepts[0] == nullptr)
    return "all";
  std::string list;
  for (char **id = algorithm->accepts; *id != nullptr; id++)
    list += (list.empty() ? "" : ", ") + shown(*id);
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
    rows.push_back({shown(a->id), shown(a->name), accepted_list(a)});
  }
  // In the registries' order: by name, numbers by value.
  std::vector<std::vector<std::string>> semirings;
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    MSemiring *s = m_semirings_all_get(i);
    semirings.push_back({shown(s->id), shown(s->name)});
  }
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

// The caption of the matrix at position in a list of count matrices that
// starts with the initial one.
std::string step_caption(guint position, guint count) {
  char *text = m_computation_caption(position, count);
  std::string caption = text;
  g_free(text);
  return caption;
}

// The matrices to print, as the window pages through them: with steps the
// initial matrix and each step, each measured against the one before;
// otherwise the result alone, measured against the initial matrix.
std::vector<Shown> collect(MMatrix *initial, const MSteps &computed, bool steps) {
  std::vector<Shown> all;
  const guint count = static_cast<guint>(computed.size()) + 1;
  if (!steps) {
    all.push_back({step_caption(count - 1, count), computed.back().get(), initial});
    return all;
  }
  all.push_back({step_caption(0, count), initial, nullptr});
  for (guint k = 0; k < computed.size(); k++)
    all.push_back(
        {step_caption(k + 1, count), computed[k].get(), k > 0 ? computed[k - 1].get() : initial});
  return all;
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
  return text_head(text, 60);
}

// The id of a loaded semiring that a file name NAME.ID.matrix names, or
// empty.
std::string semiring_named_by(const std::string &path) {
  char *named = m_matrix_semiring_of_file(path.c_str());
  std::string id;
  for (guint i = 0; named != nullptr && i < m_semirings_all_length(); i++)
    if (strcmp(named, m_semirings_all_get(i)->id) == 0)
      id = named;
  g_free(named);
  return id;
}

// Reads the matrix file over semiring at the maximum size, saying precisely
// what is wrong with it.  A cell that does not read whole is a warning, or
// with --strict an error.
MMatrix *load_matrix(const std::string &path, MSemiring *semiring, const Options &options) {
  GPtrArray *cells = nullptr;
  GError *error = nullptr;
  char *copy = nullptr;
  MMatrix *matrix = m_matrix_load_recovering_for(path.c_str(), semiring, prop_get_max_matrix_size(),
                                                 &cells, &copy, &error);
  if (copy != nullptr) {
    fprintf(stderr,
            "quorlane-cli: '%s' was cut off while being written; its content was put back from "
            "the copy '%s'\n",
            shown(path.c_str()).c_str(), shown(copy).c_str());
    g_free(copy);
  }
  if (matrix == nullptr) {
    if (error->domain == M_MATRIX_ERROR && error->code == M_MATRIX_ERROR_SIZE)
      fprintf(stderr, "quorlane-cli: %s (%s)\n", shown(error->message).c_str(),
              shown(max_size_origin(options).c_str()).c_str());
    else
      fprintf(stderr, "quorlane-cli: %s\n", shown(error->message).c_str());
    g_error_free(error);
    return nullptr;
  }
  const std::string file = shown(path.c_str());
  guint unread = 0;
  for (guint k = 0; k < cells->len; k++) {
    auto *cell = static_cast<MMatrixCellNote *>(g_ptr_array_index(cells, k));
    if (cell->name) {
      // A name left out never refuses the file: the node shows its number.
      fprintf(stderr, "quorlane-cli: warning: '%s': node %u: the name '%s' is left out: %s\n",
              file.c_str(), cell->row + 1, shown(shortened(cell->text).c_str()).c_str(),
              shown(cell->reason).c_str());
      continue;
    }
    unread++;
    char *where = cell->size
                      ? g_strdup("size")
                      : g_strdup_printf("row %u, column %u", cell->row + 1, cell->column + 1);
    fprintf(stderr, "quorlane-cli: %s'%s': %s: '%s' did not read whole; read as '%s'\n",
            options.strict ? "" : "warning: ", file.c_str(), where,
            shown(shortened(cell->text).c_str()).c_str(),
            shown(shortened(cell->read_as).c_str()).c_str());
    g_free(where);
  }
  if (unread > 0) {
    // The likeliest cause: a file of another semiring, as its name says.
    const std::string named = semiring_named_by(path);
    if (!named.empty() && named != matrix->semiring->id)
      fprintf(stderr, "quorlane-cli: note: '%s' is named for semiring '%s', not '%s'\n",
              file.c_str(), shown(named.c_str()).c_str(), shown(matrix->semiring->id).c_str());
  }
  const bool refused = options.strict && unread > 0;
  g_ptr_array_unref(cells);
  if (refused) {
    m_matrix_free(matrix);
    return nullptr;
  }
  return matrix;
}

// A run's progress on standard error while it lasts: from a few seconds
// on, one line rewritten in place with the step and the time so far, and
// wiped when the run ends.  Only on a terminal, where nobody reads the
// stream as a log.
class ProgressLine {
public:
  ProgressLine() : shown_(isatty(STDERR_FILENO) != 0) {}
  // Whether the line can appear at all; a run that should report its
  // progress goes step by step, since one call of compute says nothing
  // until it returns.
  bool shown() const { return shown_; }
  ~ProgressLine() {
    if (written_)
      fputs("\r\033[K", stderr);
  }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  static gboolean report(guint64 steps_done, guint64, gpointer data) {
    auto *line = static_cast<ProgressLine *>(data);
    const gint64 now = g_get_monotonic_time();
    if (!line->shown_ || now - line->started_ < 3 * G_USEC_PER_SEC ||
        now - line->last_ < G_USEC_PER_SEC / 4)
      return TRUE;
    line->last_ = now;
    line->written_ = true;
    fprintf(stderr, "\rquorlane-cli: computing, step %" G_GUINT64_FORMAT ", %" G_GINT64_FORMAT " s",
            steps_done + 1, (now - line->started_) / G_USEC_PER_SEC);
    return TRUE;
  }

private:
  bool shown_;
  bool written_ = false;
  gint64 started_ = g_get_monotonic_time();
  gint64 last_ = 0;
};

// Copies the page in page (read from its start) to standard output; false
// when it could not be read back.
bool copy_page(FILE *page) {
  if (fflush(page) != 0 || fseeko(page, 0, SEEK_SET) != 0)
    return false;
  char buffer[1 << 16];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, page)) > 0;)
    fwrite(buffer, 1, read, stdout);
  return ferror(page) == 0;
}

// Writes output in the chosen format.  A page is written to a temporary
// file first and reaches standard output only once it is whole and within
// its bound, so that no page is left half-written as if complete.
int write_output(const Options &options, const Output &output) {
  const OutputFormat &format = *options.format;
  if (!format.page) {
    const Written written = format.write(stdout, output);
    if (!written.problem.empty())
      fprintf(stderr, "quorlane-cli: %s\n", written.problem.c_str());
    return written.problem.empty() ? EXIT_OK : EXIT_FAILED;
  }
  FILE *page = tmpfile();
  if (page == nullptr) {
    fprintf(stderr, "quorlane-cli: no temporary file for the page: %s\n", g_strerror(errno));
    return EXIT_FAILED;
  }
  const Written written = format.write(page, output);
  int status = EXIT_OK;
  if (written.too_large) {
    fprintf(stderr,
            "quorlane-cli: the %s page would be larger than %s, the bound of a page, so nothing "
            "was written; a page of fewer steps (the result alone, without --steps, or a "
            "smaller matrix) may fit, --max-page-size MIB sets another bound, and --format "
            "text writes every value whole with no bound\n",
            format.name, m_page_bound_text(output.page_bound).c_str());
    status = EXIT_FAILED;
  } else if (ferror(page) != 0 || !copy_page(page)) {
    fprintf(stderr, "quorlane-cli: the page could not be written to a temporary file, so "
                    "nothing was written\n");
    status = EXIT_FAILED;
  } else if (!written.problem.empty()) {
    fprintf(stderr, "quorlane-cli: %s\n", written.problem.c_str());
    status = EXIT_FAILED;
  }
  fclose(page);
  return status;
}

// The algorithm and semiring that the first two arguments name, when the
// one accepts the other; otherwise the exit status.
int find_pair(const Options &options, MAlgorithm *&chosen, MSemiring *&semiring) {
  const std::string &algorithm_id = options.arguments[0];
  const std::string &semiring_id = options.arguments[1];
  int algorithm = find_algorithm(algorithm_id);
  if (algorithm < 0)
    return EXIT_UNKNOWN;
  if (!semiring_is_known(semiring_id))
    return EXIT_UNKNOWN;
  semiring = nullptr;
  for (guint i = 0; i < m_semirings_all_length(); i++)
    if (semiring_id == m_semirings_all_get(i)->id)
      semiring = m_semirings_all_get(i);
  chosen = m_algorithms_get(static_cast<guint>(algorithm));
  if (!m_plugins_accepts(chosen, semiring->id)) {
    fprintf(stderr, "quorlane-cli: algorithm '%s' does not accept semiring '%s'\n",
            shown(algorithm_id.c_str()).c_str(), shown(semiring_id.c_str()).c_str());
    return EXIT_NOT_ACCEPTED;
  }
  return -1;
}

// Runs chosen on loaded and writes what the options ask for.
int run_and_write(const Options &options, MAlgorithm *chosen, MSemiring *semiring,
                  MMatrixPointer loaded) {
  GError *error = nullptr;
  // A lesson pages through every step, with or without --steps; so do
  // explanations, which need each step.
  const bool steps = options.steps || options.explain || options.format->all_steps;
  const bool stepwise = steps || options.paths;
  MSteps computed;
  {
    ProgressLine progress;
    if (stepwise)
      computed = m_computation_run(chosen, loaded.get(), M_COMPUTATION_ALL_STEPS, &error,
                                   ProgressLine::report, &progress);
    else if (progress.shown())
      // The last step is the result (check holds every algorithm to that).
      computed = m_computation_run_last_step(chosen, loaded.get(), &error, ProgressLine::report,
                                             &progress);
    else
      computed = m_computation_run(chosen, loaded.get(), M_COMPUTATION_RESULT, &error);
  }
  if (computed.empty()) {
    fprintf(stderr, "quorlane-cli: %s\n", shown(error->message).c_str());
    g_error_free(error);
    return EXIT_FAILED;
  }

  // Which edges the pictures draw.
  MGraphFilter filter = M_GRAPH_READABLE;
  filter.oneLoops = options.loops;
  if (options.changed_only)
    filter.initial = loaded.get();
  std::vector<Shown> all = collect(loaded.get(), computed, steps);
  // The explainer of a step-wise run: what each step did, and for the
  // handout the explanations and paths of its cells.
  std::vector<MMatrix *> run_steps = {loaded.get()};
  for (const MMatrixPointer &step : computed)
    run_steps.push_back(step.get());
  std::string problem;
  auto updates = stepwise ? m_updates_for_algorithm(chosen, &problem)
                          : std::unique_ptr<MUpdates, void (*)(MUpdates *)>(nullptr, nullptr);
  if (!problem.empty())
    fprintf(stderr, "quorlane-cli: warning: the declared updates of '%s' cannot be read: %s\n",
            chosen->id, problem.c_str());
  MNotation notation = m_notation_for_semiring(semiring);
  notation.decimals = options.decimals;
  MExplainer explainer(updates.get(), notation, run_steps);
  for (Shown &m : all)
    m.decimals = options.decimals;
  // A handout shows explanations and paths cut at this bound; the explainer
  // stops writing them there.
  explainer.set_bound(M_PAGE_VALUE_CHARACTERS);
  if (stepwise) {
    for (size_t k = 0; k < all.size(); k++) {
      all[k].step = static_cast<long>(steps ? k : run_steps.size() - 1);
      all[k].phrase = explainer.step_phrase(static_cast<size_t>(all[k].step));
    }
    // The result alone is measured against the initial matrix: no one step
    // made it, so it says none.
    if (!steps)
      all.back().phrase.clear();
  }
  Handout handout = {chosen, semiring, loaded->name != nullptr ? loaded->name : ""};
  handout.explainer = &explainer;
  handout.explain = options.explain;
  handout.paths = options.paths;
  handout.selective = notation.selective;
  if (!options.exercises.empty())
    handout.exercises = static_cast<guint>(std::stoul(options.exercises));
  return write_output(options, {all, handout, filter, options.page_bound, options.pass_mark});
}

int compute(const Options &options) {
  MAlgorithm *chosen = nullptr;
  MSemiring *semiring = nullptr;
  const int found = find_pair(options, chosen, semiring);
  if (found >= 0)
    return found;
  MMatrixPointer loaded(load_matrix(options.arguments[2], semiring, options));
  if (loaded == nullptr)
    return EXIT_BAD_MATRIX;
  m_diagonal_warn("quorlane-cli", chosen, loaded.get());
  return run_and_write(options, chosen, semiring, std::move(loaded));
}

// The exercise of --seed and --size, made as the window and the lesson page
// make it: the instance alone, or with --steps (or a format that pages
// through the steps) every step of it.
int exercise(const Options &options) {
  MAlgorithm *chosen = nullptr;
  MSemiring *semiring = nullptr;
  const int found = find_pair(options, chosen, semiring);
  if (found >= 0)
    return found;
  std::uint64_t seed = 0;
  m_practice_parse_seed(options.seed.c_str(), &seed);
  const auto size = static_cast<std::uint32_t>(std::stoul(options.size));
  MMatrixPointer made(m_matrix_new_for(semiring, size));
  m_practice_fill_exercise(made.get(), size, seed);
  if (options.steps || options.format->all_steps)
    return run_and_write(options, chosen, semiring, std::move(made));
  const std::vector<Shown> all = {{step_caption(0, 1), made.get(), nullptr}};
  Handout handout = {chosen, semiring, ""};
  return write_output(options, {all, handout, M_GRAPH_READABLE, options.page_bound});
}
} // namespace

namespace {

// Runs the command that argv names and returns its exit status.
int run(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "import") == 0)
    return import_main(argc, argv);
  if (argc > 1 && strcmp(argv[1], "check") == 0)
    return cli_check(argc, argv);
  if (argc > 1 && strcmp(argv[1], "explain") == 0)
    return explain_main(argc, argv);
  if (argc > 1 && strcmp(argv[1], "grade") == 0)
    return grade_main(argc, argv);
  if (argc > 1 && strcmp(argv[1], "course") == 0)
    return course_main(argc, argv);
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  CliRun session(argv[0], options.max_size, false);
  if (options.command == "list")
    return list_plugins();
  return options.command == "exercise" ? exercise(options) : compute(options);
}

} // namespace

int main(int argc, char **argv) {
  int status = EXIT_FAILED;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc &) {
    // A run of very long values may need more memory than the system gives;
    // that ends the run with a message, not an abort.
    fprintf(stderr, "quorlane-cli: out of memory: the values of this run are too long for the "
                    "memory available; a smaller matrix, the result alone (without --steps) or "
                    "--format text may fit\n");
    status = EXIT_FAILED;
  }
  // Every command and format writes through standard output; a write that
  // failed on the way (a full disk, a closed pipe) leaves the stream's error
  // flag set even when the last flush succeeds.
  errno = 0;
  const bool flushed = fflush(stdout) == 0;
  const int flush_error = errno;
  if (flushed && !ferror(stdout))
    return status;
  fprintf(stderr, "quorlane-cli: the output could not be written%s%s\n",
          flush_error != 0 ? ": " : "", flush_error != 0 ? g_strerror(flush_error) : "");
  return status == EXIT_OK ? EXIT_FAILED : status;
}
