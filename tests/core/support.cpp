// Test support: temporary directories, file helpers and a running core on a
// program directory of built plug-ins.
#include "support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// Throws when no directory can be made, so every TempDir that exists has a path.
TempDir::TempDir() {
  // The six X are replaced to give a fresh directory under the system's temporary directory; the
  // returned glib string is copied into path_ and freed at once.
  char *made = g_dir_make_tmp("quorlane-test-XXXXXX", nullptr);
  if (made == nullptr)
    throw std::runtime_error("no temporary directory");
  path_ = made;
  g_free(made);
}

// Every step takes an error_code and ignores it: a destructor that threw would end the program,
// and a directory that is already partly gone must not stop the rest being removed.
TempDir::~TempDir() {
  std::error_code ignored;
  // Restore permissions that a test may have taken away before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator does not visit the root itself, so the root gets its own call before remove_all.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string &name) const {
  // Plain joining: name may hold slashes, as in "matrices/Chain.boolean.matrix", which write and
  // mkdir depend on.
  return path_ + "/" + name;
}

std::string TempDir::write(const std::string &name, const std::string &content) const {
  std::string full = file(name);
  // Missing parent directories are made first, so a file under "matrices" can be written before
  // that directory exists.
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out << content;
  return full;
}

std::string TempDir::mkdir(const std::string &name) const {
  std::string full = file(name);
  fs::create_directories(full);
  return full;
}

// A file that cannot be opened gives an empty string rather than an error.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

bool exists(const std::string &path) {
  return fs::exists(path);
}

// Sorted, so that tests can compare with a fixed vector; a missing directory gives an empty list,
// since the error is ignored.
std::vector<std::string> list_dir(const std::string &path) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto &entry : fs::directory_iterator(path, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The environment variable, when set, wins over the build directory compiled in.
std::string build_dir() {
  const char *dir = g_getenv("QUORLANE_BUILD_DIR");
  return dir != nullptr ? dir : QUORLANE_BUILD_DIR;
}

// Example: "second=boolean" as a semiring copies build/semirings/boolean.semiring and its .info to
// dir/semirings/second.semiring and second.semiring.info.
void install_plugin(const TempDir &dir, const std::string &kind, const std::string &name) {
  // "alias=source" installs the built plug-in source under another name.
  std::string installed = name;
  std::string source = name;
  if (auto equals = name.find('='); equals != std::string::npos) {
    installed = name.substr(0, equals);
    source = name.substr(equals + 1);
  }
  std::string from = build_dir() + "/" + kind + "s/" + source + "." + kind;
  // rfind at position 0 below is a prefix test, so only names that begin with "fixture_" take the
  // fixture's directory.
  if (kind == "algorithm" && source == "fixture")
    from = QUORLANE_FIXTURE_ALGORITHM;
  // The misbehaving fixtures lie beside it: "fixture_endless", ...
  if (kind == "algorithm" && source.rfind("fixture_", 0) == 0)
    from = fs::path(QUORLANE_FIXTURE_ALGORITHM).parent_path().string() + "/" + source + "." + kind;
  std::string to = dir.mkdir(kind + "s") + "/" + installed + "." + kind;
  // Overwriting lets a second install of one name replace the first; the .info file must exist
  // beside the plug-in, or copy_file throws.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::copy_file(from + ".info", to + ".info", fs::copy_options::overwrite_existing);
}

} // namespace testsupport

#include "model.algorithms.h"
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

namespace testsupport {

Program::Program(guint32 max_size, const std::vector<std::string> &semirings,
                 const std::vector<std::string> &algorithms, const std::string &extra_items) {
  // "$matrices" puts matrices beside the settings; extra_items lands inside the settings element,
  // after the maximum size.
  dir.write("settings.xml", "<settings><item key=\"matrices_directory\">$matrices</item>"
                            "<item key=\"max_matrix_size\">" +
                                std::to_string(max_size) + "</item>" + extra_items + "</settings>");
  dir.mkdir("algorithms");
  dir.mkdir("semirings");
  for (const auto &id : semirings)
    install_plugin(dir, "semiring", id);
  for (const auto &id : algorithms)
    install_plugin(dir, "algorithm", id);
  m_initialize((dir.path() + "/quorlane").c_str());
  prop_initialize();
  // Set only after both initializations, so stop cleans up only a started core; after an explicit
  // stop the destructor's call returns at once.
  running = true;
}

Program::~Program() {
  stop();
}

void Program::stop() {
  if (!running)
    return;
  m_clean_up();
  prop_clean_up();
  running = false;
}

// Linear search by id; when nothing matches, no selection is made and the previous one stands.
bool Program::select_algorithm(const std::string &id) {
  for (guint i = 0; i < m_algorithms_length(); i++) {
    if (id == m_algorithms_get(i)->id) {
      m_algorithms_select(static_cast<gint32>(i));
      return true;
    }
  }
  return false;
}

bool Program::select_semiring(const std::string &id) {
  for (guint i = 0; i < m_semirings_length(); i++) {
    if (id == m_semirings_get(i)->id) {
      m_semirings_select(static_cast<gint32>(i));
      return true;
    }
  }
  return false;
}

// Only size by size cells are read; each text from to_string is freed once copied into the string.
std::vector<std::vector<std::string>> rows_of(const MMatrix *matrix) {
  std::vector<std::vector<std::string>> rows;
  for (guint i = 0; i < matrix->size; i++) {
    rows.emplace_back();
    for (guint j = 0; j < matrix->size; j++) {
      char *text = matrix->semiring->to_string(matrix->rows[i][j]);
      rows.back().push_back(text);
      g_free(text);
    }
  }
  return rows;
}

MMatrix *load_as_selected(const std::string &path, GPtrArray **cells, GError **error) {
  // The maximum size comes from the loaded settings, the value settings.xml was written with.
  return m_matrix_load_for(path.c_str(), m_semirings_get_selected(), prop_get_max_matrix_size(),
                           cells, error);
}

MMatrix *load_recovering_as_selected(const std::string &path, char **restored_from,
                                     GError **error) {
  // No cell list is asked for here.
  return m_matrix_load_recovering_for(path.c_str(), m_semirings_get_selected(),
                                      prop_get_max_matrix_size(), nullptr, restored_from, error);
}

// Example: {{"1"}} gives the header, <matrix size="1">, one <row> with <item>1</item>, then
// </matrix>; size counts rows only, so {{"1","1","1","1"},{},{},{}} claims size 4 with three empty
// rows.
std::string matrix_text(const std::vector<std::vector<std::string>> &rows) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n\n<matrix size=\"" +
                     std::to_string(rows.size()) + "\">\n";
  for (const auto &row : rows) {
    text += "<row>\n";
    for (const auto &cell : row)
      text += "<item>" + cell + "</item>\n";
    text += "</row>\n";
  }
  return text + "</matrix>\n";
}

} // namespace testsupport
