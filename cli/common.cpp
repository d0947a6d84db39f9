// What the commands of quorlane-cli share: usage errors, option reading, the
// maximum size remarks, plug-in lookup by name and the run of the core.
#include "common.h"

#include "model.algorithms.h"
#include "model.h"
#include "model.plugin_texts.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"

#include <cstdio>
#include <cstring>

namespace {

// For a maximum size given as text, when the settings lowered it to the
// largest size: "N, more than the largest size L, so L was used" with N as
// written but for blanks and leading zeros; empty otherwise.
std::string max_size_above_limit(const char *text) {
  if (text == nullptr || !prop_max_matrix_size_was_lowered())
    return "";
  const char *digits = text + strspn(text, " \t\n\r\f\v");
  digits += strspn(digits, "0");
  const std::string shown = text_head(digits, 20);
  return shown + ", more than the largest size " + std::to_string(PROP_MAX_MATRIX_SIZE_LIMIT) +
         ", so " + std::to_string(prop_get_max_matrix_size()) + " was used";
}

// When max_matrix_size in settings.xml is there but no whole number, or a
// number above the largest size, a clause that says so, with the value
// (escaped and cut to fit a line) and the size used instead; empty
// otherwise.
std::string max_size_setting_unread() {
  const char *setting = prop_get(PROP_SETTINGS, "max_matrix_size");
  if (setting == nullptr)
    return "";
  if (!prop_max_matrix_size_fell_back()) {
    const std::string above = max_size_above_limit(setting);
    return above.empty() ? "" : "max_matrix_size in settings.xml is " + above;
  }
  // Line breaks and other control characters shown as escapes, the bytes of
  // non-ASCII characters kept.
  static const std::string kept = [] {
    std::string bytes;
    for (int b = 0x80; b <= 0xff; b++)
      bytes += static_cast<char>(b);
    return bytes;
  }();
  char *escaped = g_strescape(setting, kept.c_str());
  std::string shown = escaped;
  g_free(escaped);
  shown = text_head(shown.c_str(), 60);
  return "max_matrix_size in settings.xml is '" + shown + "', not a whole number, so the size " +
         std::to_string(prop_get_max_matrix_size()) + " was used instead";
}

// The (id, display name) pairs of every loaded semiring.
std::vector<std::pair<std::string, std::string>> semiring_names() {
  std::vector<std::pair<std::string, std::string>> names;
  for (guint i = 0; i < m_semirings_all_length(); i++) {
    MSemiring *semiring = m_semirings_all_get(i);
    names.emplace_back(semiring->id, semiring->name != nullptr ? semiring->name : "");
  }
  return names;
}

} // namespace

int usage_error(const Usage &usage, const std::string &message) {
  // The message may quote what the user typed or a file holds.
  char *shown = m_text_escape_controls(message.c_str());
  fprintf(stderr, "%s: %s\n", usage.prefix, shown);
  g_free(shown);
  fprintf(stderr, "Try '%s'.\n", usage.help);
  return EXIT_USAGE;
}

int read_arguments(int argc, char **argv, int first, const std::function<int(int &i)> &option,
                   const std::function<int(const std::string &operand)> &operand) {
  bool options_end = false;
  for (int i = first; i < argc; i++) {
    const std::string argument = argv[i];
    int status = -1;
    if (!options_end && argument == "--")
      options_end = true;
    else if (!options_end && argument.size() > 1 && argument[0] == '-')
      status = option(i);
    else
      status = operand(argument);
    if (status >= 0)
      return status;
  }
  return -1;
}

OptionMatch option_value(int argc, char **argv, int &i, const char *name, std::string &value) {
  const char *argument = argv[i];
  const size_t length = strlen(name);
  if (strcmp(argument, name) == 0) {
    if (i + 1 >= argc)
      return OptionMatch::Missing;
    value = argv[++i];
    return OptionMatch::Value;
  }
  if (strncmp(argument, name, length) != 0 || argument[length] != '=')
    return OptionMatch::No;
  value = argument + length + 1;
  return OptionMatch::Value;
}

int read_max_size(const Usage &usage, OptionMatch match, const std::string &value,
                  std::string &max_size) {
  if (match == OptionMatch::Missing)
    return usage_error(usage, "--max-size needs a value");
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
    return usage_error(usage, "--max-size takes a whole number, not '" + value + "'");
  max_size = value;
  return -1;
}

std::string max_size_remark(const std::string &option) {
  if (option.empty())
    return max_size_setting_unread();
  const std::string above = max_size_above_limit(option.c_str());
  return above.empty() ? "" : "--max-size is " + above;
}

std::string unknown_plugin_hint(const std::string &given,
                                const std::vector<std::pair<std::string, std::string>> &plugins) {
  char *folded = g_utf8_casefold(given.c_str(), -1);
  std::string match;
  for (const auto &[id, name] : plugins) {
    char *folded_id = g_utf8_casefold(id.c_str(), -1);
    char *folded_name = g_utf8_casefold(name.c_str(), -1);
    if (strcmp(folded, folded_id) == 0 || strcmp(folded, folded_name) == 0)
      match = id;
    g_free(folded_id);
    g_free(folded_name);
  }
  g_free(folded);
  if (match.empty())
    return " (see 'quorlane-cli list')";
  char *id = m_text_escape_controls(match.c_str());
  const std::string hint = std::string("; did you mean '") + id + "'?";
  g_free(id);
  return hint;
}

int find_algorithm(const std::string &id) {
  std::vector<std::pair<std::string, std::string>> algorithms;
  for (guint i = 0; i < m_algorithms_length(); i++) {
    MAlgorithm *algorithm = m_algorithms_get(i);
    if (id == algorithm->id)
      return static_cast<int>(i);
    algorithms.emplace_back(algorithm->id, algorithm->name);
  }
  // The id is what the user typed; it may hold any byte.
  char *typed = m_text_escape_controls(id.c_str());
  fprintf(stderr, "quorlane-cli: unknown algorithm '%s'%s\n", typed,
          unknown_plugin_hint(id, algorithms).c_str());
  g_free(typed);
  return -1;
}

bool semiring_is_known(const std::string &id) {
  for (guint i = 0; i < m_semirings_all_length(); i++)
    if (id == m_semirings_all_get(i)->id)
      return true;
  char *typed = m_text_escape_controls(id.c_str());
  fprintf(stderr, "quorlane-cli: unknown semiring '%s'%s\n", typed,
          unknown_plugin_hint(id, semiring_names()).c_str());
  g_free(typed);
  return false;
}

std::string text_head(const char *text, glong limit) {
  char *head = m_text_head(text, limit);
  std::string result = head;
  g_free(head);
  return result;
}

CliRun::CliRun(const char *program_path, const std::string &max_size, bool user_matrices) {
  if (!max_size.empty())
    prop_set_override("max_matrix_size", max_size.c_str());
  // The plug-ins alone: a command has no selections, and so no matrix
  // collection and no computation of the window's.
  prop_defer_matrices_directory();
  m_initialize_plugins(program_path);
  prop_initialize();
  m_plugin_texts_use_language(prop_get_language());
  if (user_matrices)
    prop_get_matrices_directory();
}

CliRun::~CliRun() {
  m_clean_up();
  prop_clean_up();
}

std::string shown(const char *text) {
  char *escaped = m_text_escape_controls(text);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

std::string shown(const std::string &text) {
  return shown(text.c_str());
}
