// quorlane-cli check: the options, the loading of each plug-in file through
// the program's own loader, so that every reason for a refusal is the
// program's, and the two output formats.  The checks themselves are in
// check.laws.cpp and check.runs.cpp.
#include "check.h"

#include "check.internal.h"
#include "model.h"
#include "model.plugin_texts.h"
#include "model.plugins.h"
#include "model.xml.h"

#include <glib.h>

#include <cstdio>

using namespace check;

namespace {

constexpr int kExitPass = 0;
constexpr int kExitFail = 1;
constexpr int kExitUsage = 2;

constexpr const char *_usage =
    "Usage: quorlane-cli check [--format text|json] [--samples TEXT,TEXT,...]\n"
    "                          [--matrix FILE]... [--semiring NAME]... PLUGIN_FILE...\n"
    "\n"
    "Loads each .semiring or .algorithm file as the program does and tells every\n"
    "reason why the program would refuse it.  A semiring is then tried on the\n"
    "semiring laws, an algorithm on random matrices over each semiring.\n"
    "\n"
    "  --format F        text (default, like a compiler's messages) or json\n"
    "  --samples LIST    sample elements, as the plug-in reads them, separated by commas\n"
    "  --matrix FILE     a matrix file whose cells become samples; a file named\n"
    "                    NAME.ID.matrix serves the semiring ID only\n"
    "  --semiring NAME   check an algorithm over this semiring (default: every loaded\n"
    "                    semiring it accepts); may be repeated\n"
    "\n"
    "Exit status: 0 every plug-in passes, 1 a plug-in is refused or fails a check,\n"
    "2 usage.\n";

std::string json_string(const std::string &text) {
  std::string result = "\"";
  for (unsigned char c : text) {
    switch (c) {
    case '"':
      result += "\\\"";
      break;
    case '\\':
      result += "\\\\";
      break;
    case '\n':
      result += "\\n";
      break;
    case '\t':
      result += "\\t";
      break;
    default:
      if (c < 0x20) {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\u%04x", c);
        result += escaped;
      } else {
        result += static_cast<char>(c);
      }
    }
  }
  return result + "\"";
}

bool has_suffix(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Report check_file(const std::string &path, const char *program, const Options &options) {
  Report report;
  report.file = path;
  report.kind = has_suffix(path, ".semiring") ? "semiring" : "algorithm";
  char *id = m_extract_name(path.c_str());
  report.id = id;
  g_free(id);
  // A bare file name would make the library loader search its system
  // directories instead of opening the file the user means.
  char *absolute = g_canonicalize_filename(path.c_str(), nullptr);
  const std::string file = absolute;
  g_free(absolute);
  MPluginProblems problems;
  if (report.kind == "semiring") {
    MSemiring *s = m_plugins_load_semiring(file.c_str(), &problems);
    if (s != nullptr)
      check_semiring_laws(report, s, file, options);
    m_plugins_free_semiring(s);
  } else {
    MAlgorithm *a = m_plugins_load_algorithm(file.c_str(), matrix_functions(), &problems);
    if (a != nullptr)
      check_algorithm_runs(report, a, program, options);
    m_plugins_free_algorithm(a);
  }
  report.refused = !problems.empty();
  for (const std::string &problem : problems)
    report.add("error", "load", problem);
  if (report.refused)
    report.add("note", "load", "the program does not load this plug-in");
  // A language the description has some texts in but not all: the window
  // then mixes that language with the plain texts.
  MXmlNode *root = m_xml_parse((file + ".info").c_str());
  for (const std::string &missing : m_plugin_texts_missing(root, report.kind == "algorithm"))
    report.add("warning", "translation", missing);
  m_xml_free(root);
  return report;
}

void print_text(const std::vector<Report> &reports) {
  for (const Report &r : reports) {
    for (const Diagnostic &d : r.diagnostics)
      printf("%s: %s: %s [%s]\n", r.file.c_str(), d.severity.c_str(), d.message.c_str(),
             d.check.c_str());
    int errors = r.count("error"), warnings = r.count("warning");
    printf("%s: %s: %d error%s, %d warning%s\n", r.file.c_str(),
           r.refused    ? "refused"
           : r.passed() ? "passed"
                        : "failed",
           errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
  }
}

void print_json(const std::vector<Report> &reports) {
  printf("{\"plugins\": [");
  for (size_t i = 0; i < reports.size(); i++) {
    const Report &r = reports[i];
    printf("%s\n  {\"file\": %s, \"kind\": %s, \"id\": %s, \"verdict\": %s,\n", i > 0 ? "," : "",
           json_string(r.file).c_str(), json_string(r.kind).c_str(), json_string(r.id).c_str(),
           json_string(r.refused    ? "refused"
                       : r.passed() ? "passed"
                                    : "failed")
               .c_str());
    printf("   \"outcomes\": {");
    for (size_t k = 0; k < r.outcomes.size(); k++)
      printf("%s%s: %s", k > 0 ? ", " : "", json_string(r.outcomes[k].first).c_str(),
             json_string(r.outcomes[k].second).c_str());
    printf("},\n   \"diagnostics\": [");
    for (size_t k = 0; k < r.diagnostics.size(); k++) {
      const Diagnostic &d = r.diagnostics[k];
      printf("%s\n    {\"severity\": %s, \"check\": %s, \"message\": %s}", k > 0 ? "," : "",
             json_string(d.severity).c_str(), json_string(d.check).c_str(),
             json_string(d.message).c_str());
    }
    printf("]}");
  }
  printf("\n]}\n");
}

int usage_error(const std::string &message) {
  fprintf(stderr, "quorlane-cli check: %s\n", message.c_str());
  fprintf(stderr, "Try 'quorlane-cli check --help'.\n");
  return kExitUsage;
}

// Takes the value of "--name value" or "--name=value"; false when argument
// is not that option.
bool option_value(const std::string &argument, const std::string &name, int &i, int argc,
                  char **argv, std::string &value, bool &missing) {
  if (argument == name) {
    missing = i + 1 >= argc;
    if (!missing)
      value = argv[++i];
    return true;
  }
  if (argument.rfind(name + "=", 0) != 0)
    return false;
  value = argument.substr(name.size() + 1);
  return true;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  bool options_end = false;
  for (int i = 2; i < argc; i++) {
    std::string argument = argv[i], value;
    bool missing = false;
    if (options_end || argument.empty() || argument[0] != '-') {
      if (!has_suffix(argument, ".semiring") && !has_suffix(argument, ".algorithm"))
        return usage_error("'" + argument + "' is neither a .semiring nor an .algorithm file");
      options.files.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      fputs(_usage, stdout);
      return kExitPass;
    } else if (option_value(argument, "--format", i, argc, argv, value, missing)) {
      if (missing || (value != "text" && value != "json"))
        return usage_error("--format takes text or json");
      options.json = value == "json";
    } else if (option_value(argument, "--samples", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--samples needs a value");
      char **parts = g_strsplit(value.c_str(), ",", -1);
      for (char **part = parts; *part != nullptr; part++)
        options.samples.push_back(*part);
      g_strfreev(parts);
    } else if (option_value(argument, "--matrix", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--matrix needs a file");
      if (!g_file_test(value.c_str(), G_FILE_TEST_IS_REGULAR))
        return usage_error("'" + value + "' is not a readable matrix file");
      options.matrices.push_back(value);
    } else if (option_value(argument, "--semiring", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--semiring needs a name");
      options.semirings.push_back(value);
    } else {
      return usage_error("unknown option '" + argument + "'");
    }
  }
  if (options.files.empty())
    return usage_error("no plug-in file given");
  return -1;
}

} // namespace

int cli_check(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  std::vector<Report> reports;
  for (const std::string &file : options.files)
    reports.push_back(check_file(file, argv[0], options));
  if (options.json)
    print_json(reports);
  else
    print_text(reports);
  bool passed =
      std::all_of(reports.begin(), reports.end(), [](const Report &r) { return r.passed(); });
  if (fflush(stdout) != 0)
    return kExitFail;
  return passed ? kExitPass : kExitFail;
}
