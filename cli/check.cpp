// quorlane-cli check: the options, the loading of each plug-in file through
// the program's own loader, so that every reason for a refusal is the
// program's, and the two output formats.  The checks themselves are in
// check.laws.cpp and check.runs.cpp.
#include "check.h"

#include "check.internal.h"
#include "check.isolate.h"
#include "common.h"
#include "model.descriptions.h"
#include "model.h"
#include "model.plugin_texts.h"
#include "model.plugins.h"
#include "model.text.h"
#include "model.xml.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace check;

namespace {

constexpr const char *_usage =
    "Usage: quorlane-cli check [--format text|json] [--samples TEXT,TEXT,...]\n"
    "                          [--matrix FILE]... [--semiring NAME]...\n"
    "                          [--time-limit SECONDS] PLUGIN_FILE...\n"
    "\n"
    "Loads each .semiring or .algorithm file as the program does and tells every\n"
    "reason why the program would refuse it.  A semiring is then tried on the\n"
    "semiring laws, an algorithm on random matrices over each semiring.  Each file\n"
    "is checked in a process of its own, and its report printed when it is done: a\n"
    "plug-in that crashes, aborts, hangs or ends the process is reported with the\n"
    "call it was in, and the files after it are still checked.\n"
    "\n"
    "  --format F        text (default, like a compiler's messages) or json\n"
    "  --samples LIST    sample elements, as the plug-in reads them, separated by\n"
    "                    commas\n"
    "  --matrix FILE     a matrix file whose cells become samples; a file named\n"
    "                    NAME.ID.matrix serves the semiring ID only\n"
    "  --semiring NAME   check an algorithm over this semiring (default: every loaded\n"
    "                    semiring it accepts); may be repeated\n"
    "  --time-limit S    seconds one plug-in call may take before it counts as hung\n"
    "                    (default 5; a fraction such as 0.5 is allowed)\n"
    "\n"
    "Exit status: 0 every plug-in passes, 1 a plug-in is refused or fails a check,\n"
    "2 usage, or a --matrix file that does not read as a matrix.\n";

bool has_suffix(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The checks of one plug-in file, made in the child process: loading
// through the program's loader (every reason for a refusal), then the laws
// or the runs.
Report check_loaded(const Report &blank, const std::string &file, const char *program,
                    const Options &options) {
  Report report = blank;
  MPluginProblems problems;
  note_context("while the plug-in was loaded");
  if (report.kind == "semiring") {
    MSemiring *s = nullptr;
    {
      NotedLoading loading;
      s = m_plugins_load_semiring(file.c_str(), &problems);
    }
    if (s != nullptr) {
      guard_semiring(s);
      check_semiring_laws(report, s, file, options);
      check_declared_values(report, s, file);
    }
    m_plugins_free_semiring(s);
  } else {
    MAlgorithm *a = nullptr;
    {
      NotedLoading loading;
      a = m_plugins_load_algorithm(file.c_str(), matrix_functions(), &problems);
    }
    if (a != nullptr) {
      guard_algorithm(a);
      check_algorithm_runs(report, a, program, options);
    }
    m_plugins_free_algorithm(a);
  }
  for (const std::string &fault : take_faults())
    report.add("error", "no-text", fault);
  report.refused = !problems.empty();
  for (const std::string &problem : problems)
    report.add("error", "load", problem);
  if (report.refused)
    report.add("note", "load", "the program does not load this plug-in");
  return report;
}

Report check_file(const std::string &path, const char *program, const Options &options) {
  Report blank;
  blank.file = path;
  blank.kind = has_suffix(path, ".semiring") ? "semiring" : "algorithm";
  char *id = m_extract_name(path.c_str());
  blank.id = id;
  g_free(id);
  // A bare file name would make the library loader search its system
  // directories instead of opening the file the user means.
  char *absolute = g_canonicalize_filename(path.c_str(), nullptr);
  const std::string file = absolute;
  g_free(absolute);
  // The description's own checks are made here, not in the child, so that
  // they are reported however the child ended: reading the description runs
  // no plug-in code.  Why a description does not read is the loader's to
  // say, in the child.
  const bool algorithm = blank.kind == "algorithm";
  std::unique_ptr<MDescription> description =
      m_plugins_read_description(file.c_str(), algorithm, nullptr);
  Report report = run_isolated(
      blank, [&] { return check_loaded(blank, file, program, options); }, options.call_seconds);
  if (description != nullptr) {
    // A language the description has some texts in but not all: the window
    // then mixes that language with the plain texts.
    for (const std::string &missing : m_plugin_texts_missing(description->tree, algorithm))
      report.add("warning", "translation", missing);
    for (const std::string &name : m_plugins_unknown_info_names(*description, report.kind.c_str()))
      report.add("warning", "description", name);
  }
  return report;
}

void print_text(const Report &r) {
  const std::string file = shown(r.file);
  for (const Diagnostic &d : r.diagnostics)
    printf("%s: %s: %s [%s]\n", file.c_str(), d.severity.c_str(), shown(d.message).c_str(),
           d.check.c_str());
  int errors = r.count("error"), warnings = r.count("warning");
  printf("%s: %s: %d error%s, %d warning%s\n", file.c_str(),
         r.refused    ? "refused"
         : r.passed() ? "passed"
                      : "failed",
         errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
}

// One entry of the json list; first tells whether one came before it.
void print_json(const Report &r, bool first) {
  printf("%s\n  {\"file\": %s, \"kind\": %s, \"id\": %s, \"verdict\": %s,\n", first ? "" : ",",
         m_text_json_string(r.file).c_str(), m_text_json_string(r.kind).c_str(),
         m_text_json_string(r.id).c_str(),
         m_text_json_string(r.refused    ? "refused"
                            : r.passed() ? "passed"
                                         : "failed")
             .c_str());
  printf("   \"outcomes\": {");
  for (size_t k = 0; k < r.outcomes.size(); k++)
    printf("%s%s: %s", k > 0 ? ", " : "", m_text_json_string(r.outcomes[k].first).c_str(),
           m_text_json_string(r.outcomes[k].second).c_str());
  printf("},\n   \"diagnostics\": [");
  for (size_t k = 0; k < r.diagnostics.size(); k++) {
    const Diagnostic &d = r.diagnostics[k];
    printf("%s\n    {\"severity\": %s, \"check\": %s, \"message\": %s}", k > 0 ? "," : "",
           m_text_json_string(d.severity).c_str(), m_text_json_string(d.check).c_str(),
           m_text_json_string(d.message).c_str());
  }
  printf("]}");
}

constexpr Usage _checkUsage = {"quorlane-cli check", "quorlane-cli check --help"};

// Why the file at path does not serve as a --matrix file, or "" when it
// reads as a matrix: well-formed XML whose root element is matrix.
std::string matrix_file_problem(const std::string &path) {
  const std::string named = "'" + shown(path) + "'";
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
    return named + " is not a readable matrix file";
  GError *error = nullptr;
  MXmlNode *root = m_xml_parse_checked(path.c_str(), &error);
  std::string problem;
  if (root == nullptr)
    problem = named + " does not read as a matrix: " +
              shown(error != nullptr ? error->message : "unknown reason");
  else if (g_ascii_strcasecmp(m_xml_get_name(root), "matrix") != 0)
    problem = named + " does not read as a matrix: its root element is '" +
              shown(m_xml_get_name(root)) + "', not 'matrix'";
  g_clear_error(&error);
  m_xml_free(root);
  return problem;
}

// Reads one option at argv[i]; -1 when it was read, otherwise the exit
// status (after --help, or a usage error).
int parse_option(int argc, char **argv, int &i, Options &options) {
  const std::string argument = argv[i];
  std::string value;
  OptionMatch found = OptionMatch::No;
  if (argument == "--help" || argument == "-h") {
    fputs(_usage, stdout);
    return EXIT_OK;
  } else if ((found = option_value(argc, argv, i, "--format", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing || (value != "text" && value != "json"))
      return usage_error(_checkUsage, "--format takes text or json");
    options.json = value == "json";
  } else if ((found = option_value(argc, argv, i, "--samples", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing)
      return usage_error(_checkUsage, "--samples needs a value");
    char **parts = g_strsplit(value.c_str(), ",", -1);
    for (char **part = parts; *part != nullptr; part++)
      options.samples.push_back(*part);
    g_strfreev(parts);
  } else if ((found = option_value(argc, argv, i, "--matrix", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing)
      return usage_error(_checkUsage, "--matrix needs a file");
    const std::string problem = matrix_file_problem(value);
    if (!problem.empty())
      return usage_error(_checkUsage, problem);
    options.matrices.push_back(value);
  } else if ((found = option_value(argc, argv, i, "--time-limit", value)) != OptionMatch::No) {
    char *end = nullptr;
    const double seconds = found == OptionMatch::Missing ? 0 : g_ascii_strtod(value.c_str(), &end);
    if (found == OptionMatch::Missing || end == value.c_str() || *end != '\0' ||
        !(seconds > 0 && seconds <= 3600))
      return usage_error(_checkUsage,
                         "--time-limit takes a number of seconds above 0, at most 3600");
    options.call_seconds = seconds;
  } else if ((found = option_value(argc, argv, i, "--semiring", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing)
      return usage_error(_checkUsage, "--semiring needs a name");
    options.semirings.push_back(value);
  } else {
    return usage_error(_checkUsage, "unknown option '" + argument + "'");
  }
  return -1;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  const int status = read_arguments(
      argc, argv, 2, [&](int &i) { return parse_option(argc, argv, i, options); },
      [&](const std::string &file) {
        if (!has_suffix(file, ".semiring") && !has_suffix(file, ".algorithm"))
          return usage_error(_checkUsage,
                             "'" + file + "' is neither a .semiring nor an .algorithm file");
        options.files.push_back(file);
        return -1;
      });
  if (status >= 0)
    return status;
  if (options.files.empty())
    return usage_error(_checkUsage, "no plug-in file given");
  return -1;
}

} // namespace

int cli_check(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  // Each report is printed as soon as its check is done, so that a long
  // run shows its progress and nothing found is lost.
  bool passed = true;
  if (options.json)
    printf("{\"plugins\": [");
  for (size_t i = 0; i < options.files.size(); i++) {
    Report report = check_file(options.files[i], argv[0], options);
    if (options.json)
      print_json(report, i == 0);
    else
      print_text(report);
    fflush(stdout);
    passed = passed && report.passed();
  }
  if (options.json)
    printf("\n]}\n");
  if (fflush(stdout) != 0 || ferror(stdout))
    return EXIT_FAILED;
  return passed ? EXIT_OK : EXIT_FAILED;
}
