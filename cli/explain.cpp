// quorlane-cli explain ALGORITHM SEMIRING FILE --step K [--cell I,J]
// [--every-cell] [--path] [--decimals] [--format text|json]: the explanation of a cell of
// a step, or of every changed cell of the step, each evaluated again with
// the semiring's own operations before it is shown.
#include "explain.h"

#include "common.h"

#include "import.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.explain.h"
#include "model.h"
#include "model.matrix.h"
#include "model.plugins.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Printed to standard output, whole, by --help or -h; usage errors go through _explainUsage
// instead.
constexpr const char *_usage =
    "Usage: quorlane-cli explain ALGORITHM SEMIRING MATRIX_FILE --step K [--cell I,J]\n"
    "                            [--every-cell] [--path] [--decimals]\n"
    "                            [--format text|json] [--max-size N]\n"
    "\n"
    "Explains how step K of ALGORITHM over SEMIRING made the cells of the matrix:\n"
    "the cells of the step before that the update read, the semiring's operations\n"
    "and their values.  Each explanation is evaluated again and shown only when it\n"
    "gives the cell; otherwise the output says why there is none.  Where the\n"
    "matrix names its nodes, the texts name them (formulas keep the numbers), and\n"
    "the JSON adds \"names\" and each cell's \"row_name\" and \"column_name\".\n"
    "An explanation or a path longer than 2000 characters is cut there, with its\n"
    "length named; the JSON's \"value\" is the cell whole.\n"
    "\n"
    "  --step K        the matrix captioned \"K. step\"; final (or the last number)\n"
    "                  is the one captioned \"Final matrix\"\n"
    "  --cell I,J      the cell in row I, column J, counted from 1; without it every\n"
    "                  cell that changed in the step\n"
    "  --every-cell    every cell of the step, changed or not\n"
    "  --path          under each explanation the path that gives the cell, checked\n"
    "                  by multiplying its edge values (semirings with a selective\n"
    "                  addition)\n"
    "  --decimals      values of fractions as decimals where that is exact with at\n"
    "                  most 6 places (37/4 as 9.25, 1/3 stays); not with json, which\n"
    "                  keeps every value exact\n"
    "  --format F      text (default) or json\n"
    "  --max-size N    the largest matrix size for this run\n";

// Filled by parse and read by explain; arguments holds the operands in the order given, and parse
// insists on exactly three of them (algorithm, semiring, matrix file).
struct Options {
  std::vector<std::string> arguments;
  std::string step;
  // Both stay -1 unless --cell was given, and both are 1-based once set; explain tests row > 0 to
  // pick one cell and row < 0 to decide whether unchanged cells are skipped.
  long row = -1, column = -1;
  bool every = false;
  bool path = false;
  bool decimals = false;
  bool json = false;
  // Kept as the text given and handed to CliRun, which reads it.
  std::string max_size;
};

// The most characters of an explanation or a path: as a page shows them, so
// that the values of long cells are written only as far as anyone reads.
constexpr size_t kTextCharacters = 2000;

// Passed to usage_error and read_max_size so that their messages name this command.
constexpr Usage _explainUsage = {"quorlane-cli explain", "quorlane-cli explain --help"};

// A whole number of at most six digits, or -1.
long whole_number(const std::string &text) {
  // Six digits at most keeps strtol well inside a long; a sign, a space or an empty text fails the
  // digit test, so "-3", " 2" and "" all give -1, while "0" gives 0, which the callers reject as
  // below 1.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return strtol(text.c_str(), nullptr, 10);
}

// Reads one option at argv[i]; -1 when it was read, otherwise the exit
// status (after --help, or a usage error).
int parse_option(int argc, char **argv, int &i, Options &options) {
  const std::string argument = argv[i];
  if (argument == "--help" || argument == "-h") {
    fputs(_usage, stdout);
    return EXIT_OK;
  }
  // The three flags take no value: each just sets its bool, and repeating one changes nothing.
  for (auto [name, flag] : {std::pair{"--path", &options.path},
                            {"--every-cell", &options.every},
                            {"--decimals", &options.decimals}}) {
    if (argument == name) {
      *flag = true;
      return -1;
    }
  }
  std::string value;
  OptionMatch found = OptionMatch::No;
  // Options are tried in turn and the first that matches returns; Missing means the option came
  // without a value, which is a usage error just like a value other than text or json.
  if ((found = option_value(argc, argv, i, "--format", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing || (value != "text" && value != "json"))
      return usage_error(_explainUsage, "--format takes text or json");
    options.json = value == "json";
    return -1;
  }
  if ((found = option_value(argc, argv, i, "--step", value)) != OptionMatch::No) {
    // "final" is taken as it stands; any other value must be a whole number from 1, so "0" and "x"
    // are refused here, while a number past the last step is only found out in explain, once the
    // steps are run.
    if (found == OptionMatch::Missing || (value != "final" && whole_number(value) < 1))
      return usage_error(_explainUsage, "--step takes a step number from 1, or final");
    options.step = value;
    return -1;
  }
  if ((found = option_value(argc, argv, i, "--cell", value)) != OptionMatch::No) {
    // A missing value is treated as a value without a comma, so one message covers both.
    const size_t comma = found == OptionMatch::Missing ? std::string::npos : value.find(',');
    if (comma == std::string::npos)
      return usage_error(_explainUsage, "--cell takes ROW,COLUMN, counted from 1");
    // "2,3" gives row 2, column 3; "2,3,4" leaves "3,4" for the column, which is not all digits
    // and so gives -1, as does the empty column of "2,".
    options.row = whole_number(value.substr(0, comma));
    options.column = whole_number(value.substr(comma + 1));
    if (options.row < 1 || options.column < 1)
      return usage_error(_explainUsage,
                         "--cell takes ROW,COLUMN, counted from 1, not '" + value + "'");
    return -1;
  }
  // The result of read_max_size is returned as it stands, under the same -1-or-status rule.
  if ((found = option_value(argc, argv, i, "--max-size", value)) != OptionMatch::No)
    return read_max_size(_explainUsage, found, value, options.max_size);
  return usage_error(_explainUsage, "unknown option '" + argument + "'");
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  // Scanning starts at index 2, past the program and "explain"; options go to parse_option and
  // operands are appended in order; a status of 0 or more ends the run with that status.
  const int status = read_arguments(
      argc, argv, 2, [&](int &i) { return parse_option(argc, argv, i, options); },
      [&](const std::string &operand) {
        options.arguments.push_back(operand);
        return -1;
      });
  if (status >= 0)
    return status;
  if (options.arguments.size() != 3)
    return usage_error(_explainUsage, "'explain' needs ALGORITHM SEMIRING MATRIX_FILE");
  if (options.step.empty())
    return usage_error(_explainUsage, "--step K is needed");
  // --decimals changes how values are written, and the JSON keeps every value exact.
  if (options.decimals && options.json)
    return usage_error(_explainUsage,
                       "--decimals does not go with --format json, which keeps every value exact");
  return -1;
}

// The caption of position k of a run of count matrices, as the window
// writes it.
std::string caption(size_t k, size_t count) {
  // The caption comes back allocated by GLib; it is copied into the string and then freed.
  char *text = m_computation_caption(static_cast<guint>(k), static_cast<guint>(count));
  std::string caption = text;
  g_free(text);
  return caption;
}

// Any source that is neither Previous nor Initial is written as "identity".
const char *matrix_key(MSourceMatrix matrix) {
  return matrix == MSourceMatrix::Previous  ? "previous"
         : matrix == MSourceMatrix::Initial ? "initial"
                                            : "identity";
}

// The name of node in matrix as JSON: a string, or null when it has none.
std::string name_json(const MMatrix *matrix, uint32_t node) {
  const char *name = m_matrix_get_node_name(matrix, node);
  return name != nullptr ? m_text_json_string(name) : "null";
}

// The members a cell of a matrix with node names adds after the others, so
// that the fields of a matrix without names stay as they are.
std::string cell_names_json(const MMatrix *matrix, uint32_t row, uint32_t column) {
  // An empty result leaves the cell object with exactly the members it has without names.
  if (!m_matrix_has_node_names(matrix))
    return "";
  return ", \"row_name\": " + name_json(matrix, row) +
         ", \"column_name\": " + name_json(matrix, column);
}

// ",\n \"names\": [...]" with the name of every node (null for a node
// without one), or nothing for a matrix without names.
std::string names_json(const MMatrix *matrix) {
  if (!m_matrix_has_node_names(matrix))
    return "";
  std::string text = ",\n \"names\": [";
  // One entry per node, in node order, so the list has matrix->size entries.
  for (uint32_t node = 0; node < matrix->size; node++)
    text += (node > 0 ? ", " : "") + name_json(matrix, node);
  return text + "]";
}

// Builds one cell's JSON object with row and column written 1-based; "formula" and "values" appear
// only for an explained cell, "path" only when w is given (--path), and the names come from the
// initial matrix.
std::string cell_json(const MExplanation &e, const MPathWitness *w, const MMatrix *initial,
                      uint32_t row, uint32_t column) {
  std::string text = "{\"row\": " + std::to_string(row + 1) +
                     ", \"column\": " + std::to_string(column + 1) +
                     ", \"value\": " + m_text_json_string(e.value) +
                     ", \"changed\": " + (e.changed ? "true" : "false") +
                     ", \"explained\": " + (e.explained ? "true" : "false");
  if (e.explained)
    text +=
        ", \"formula\": " + m_text_json_string(e.formula) + ", \"values\": " +
        m_text_json_string(m_explain_cut(e.values, e.bound, e.values_characters, e.values_partial));
  if (!e.reason.empty())
    text += ", \"reason\": " + m_text_json_string(e.reason);
  text += ", \"sources\": [";
  // Each cell the update read, with its matrix and its 1-based position.
  for (size_t k = 0; k < e.sources.size(); k++)
    text += std::string(k > 0 ? ", " : "") + "{\"matrix\": \"" + matrix_key(e.sources[k].matrix) +
            "\", \"row\": " + std::to_string(e.sources[k].row + 1) +
            ", \"column\": " + std::to_string(e.sources[k].column + 1) + "}";
  text += "], \"text\": " + m_text_json_string(e.text());
  if (w != nullptr) {
    text += ", \"path\": {\"found\": " + std::string(w->found ? "true" : "false");
    if (w->found) {
      text += ", \"nodes\": [";
      for (size_t k = 0; k < w->nodes.size(); k++)
        text += (k > 0 ? ", " : "") + std::to_string(w->nodes[k] + 1);
      text += "], \"product\": " +
              m_text_json_string(
                  m_explain_cut(w->product, w->bound, w->product_characters, w->product_partial));
    }
    text += ", \"text\": " + m_text_json_string(w->text()) + "}";
  }
  return text + cell_names_json(initial, row, column) + "}";
}

// text for the terminal: each of its lines with its control characters
// written out, as messages write them, since the notation and the step
// phrases come from description files.
std::string terminal_lines(const std::string &text) {
  std::string result;
  // Each line is escaped on its own and rejoined with a plain newline, so line breaks survive
  // while other control characters are written out; for "a\nb" the loop escapes "a", then "b", and
  // returns when find reaches npos.
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    char *line = m_text_escape_controls(text.substr(start, end - start).c_str());
    result += line;
    g_free(line);
    if (end == std::string::npos)
      return result;
    result += '\n';
    start = end + 1;
  }
}

// The algorithm and the semiring named; 0 or the exit status.
int find_plugins(const std::string &algorithm_id, const std::string &semiring_id,
                 MAlgorithm **algorithm, MSemiring **semiring) {
  // A negative index means no such algorithm; both that and an unknown semiring give EXIT_UNKNOWN,
  // with no message printed here.
  const int index = find_algorithm(algorithm_id);
  if (index < 0 || !semiring_is_known(semiring_id))
    return EXIT_UNKNOWN;
  *algorithm = m_algorithms_get(static_cast<guint>(index));
  // Matched by id; if two semirings shared one, the last would be kept.
  for (guint i = 0; i < m_semirings_all_length(); i++)
    if (semiring_id == m_semirings_all_get(i)->id)
      *semiring = m_semirings_all_get(i);
  if (!m_plugins_accepts(*algorithm, semiring_id.c_str())) {
    fprintf(stderr, "quorlane-cli: algorithm '%s' does not accept semiring '%s'\n",
            algorithm_id.c_str(), semiring_id.c_str());
    return EXIT_NOT_ACCEPTED;
  }
  return 0;
}

MMatrix *load(const std::string &path, MSemiring *semiring) {
  GError *error = nullptr;
  // The size limit is read from the settings at the time of the call, so CliRun must already exist
  // (explain_main builds it before explain).
  MMatrix *matrix =
      m_matrix_load_for(path.c_str(), semiring, prop_get_max_matrix_size(), nullptr, &error);
  // The message is printed and freed here; the caller turns nullptr into EXIT_BAD_MATRIX.
  if (matrix == nullptr) {
    fprintf(stderr, "quorlane-cli: %s\n", error->message);
    g_error_free(error);
  }
  return matrix;
}

int explain(const Options &options) {
  MAlgorithm *algorithm = nullptr;
  MSemiring *semiring = nullptr;
  int status = find_plugins(options.arguments[0], options.arguments[1], &algorithm, &semiring);
  if (status != 0)
    return status;
  MMatrixPointer initial(load(options.arguments[2], semiring));
  if (initial == nullptr)
    return EXIT_BAD_MATRIX;
  GError *error = nullptr;
  // An empty result is how the run reports failure, and error is read only then.
  const MSteps computed =
      m_computation_run(algorithm, initial.get(), M_COMPUTATION_ALL_STEPS, &error);
  if (computed.empty()) {
    fprintf(stderr, "quorlane-cli: %s\n", error->message);
    g_error_free(error);
    return EXIT_FAILED;
  }
  // The initial matrix first, then every step.
  std::vector<MMatrix *> all = {initial.get()};
  for (const MMatrixPointer &step : computed)
    all.push_back(step.get());
  // all[0] is the initial matrix, so all[k] is step k and last equals the number of steps; with 3
  // steps, all has 4 entries, last is 3, and "final" picks all[3].
  const size_t last = all.size() - 1;
  const size_t step =
      options.step == "final" ? last : static_cast<size_t>(whole_number(options.step));
  // --step 5 with 3 steps ends here, naming step 3 and its caption.
  if (step > last) {
    fprintf(stderr, "quorlane-cli explain: there is no step %zu; the last is step %zu (%s)\n", step,
            last, caption(last, all.size()).c_str());
    return EXIT_USAGE;
  }
  const uint32_t size = all[step]->size;
  // Without --cell both are -1 and pass; with a size of 4, --cell 5,1 is refused here.
  if (options.row > size || options.column > size) {
    fprintf(stderr, "quorlane-cli explain: there is no cell (%ld,%ld) in a matrix of size %u\n",
            options.row, options.column, size);
    return EXIT_USAGE;
  }
  std::string problem;
  // An unreadable declaration only warns, and the explainer is built with whatever updates came
  // back.
  auto updates = m_updates_for_algorithm(algorithm, &problem);
  if (!problem.empty())
    fprintf(stderr, "quorlane-cli: warning: the declared updates of '%s' cannot be read: %s\n",
            algorithm->id, problem.c_str());
  MNotation notation = m_notation_for_semiring(semiring);
  notation.decimals = options.decimals;
  MExplainer explainer(updates.get(), notation, all);
  // Explanations and paths longer than kTextCharacters are cut, with their full length named.
  explainer.set_bound(kTextCharacters);

  // With --cell only that cell is listed; otherwise every cell, row by row.
  std::vector<std::pair<uint32_t, uint32_t>> cells;
  for (uint32_t i = 0; i < size; i++)
    for (uint32_t j = 0; j < size; j++)
      if (options.row > 0 ? i + 1 == options.row && j + 1 == options.column : true)
        cells.push_back({i, j});
  const std::string phrase = explainer.step_phrase(step);
  bool any = false;
  // Each cell is written as it is explained, so that no more than one
  // cell's explanation is held at a time.
  if (options.json) {
    // The JSON header is written before any cell; the array is closed after the loop, where the
    // names are added.
    printf("{\"algorithm\": %s, \"semiring\": %s, \"step\": %zu, \"caption\": %s, \"does\": %s,\n"
           " \"cells\": [",
           m_text_json_string(algorithm->id).c_str(), m_text_json_string(semiring->id).c_str(),
           step, m_text_json_string(caption(step, all.size())).c_str(),
           m_text_json_string(phrase).c_str());
  } else {
    printf("%s\n", caption(step, all.size()).c_str());
    if (!phrase.empty())
      printf("%s\n", terminal_lines(phrase).c_str());
  }
  for (auto [i, j] : cells) {
    MExplanation e = explainer.explain(step, i, j);
    // An unchanged cell is still shown when it was asked for with --cell, or with --every-cell.
    if (!e.changed && options.row < 0 && !options.every)
      continue;
    // Left default when --path is absent, and then cell_json gets nullptr.
    MPathWitness w;
    if (options.path)
      w = explainer.path(step, i, j);
    if (options.json) {
      // The first cell follows "\n  " and every later one ",\n  ", so no comma ever trails the
      // last cell.
      printf("%s%s", any ? ",\n  " : "\n  ",
             cell_json(e, options.path ? &w : nullptr, initial.get(), i, j).c_str());
    } else {
      printf("%s\n", terminal_lines(e.text()).c_str());
      if (options.path)
        printf("%s\n", terminal_lines(w.text()).c_str());
    }
    // Set only for cells actually written; the text-mode notice below then appears only when none
    // was, which with --every-cell happens only for a matrix of size 0.
    any = true;
  }
  if (options.json) {
    printf("]%s}\n", names_json(initial.get()).c_str());
  } else if (!any) {
    printf("no cell changed in this step\n");
  }
  // A failed flush of standard output turns a successful run into EXIT_FAILED.
  return fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int explain_main(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  // Built after parsing succeeds and kept alive until explain returns.
  CliRun run(argv[0], options.max_size, false);
  return explain(options);
}
