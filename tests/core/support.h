// Test support: temporary directories, file helpers and a program directory
// made of the real built plug-ins.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>

#include "quorlane-plugin.h"

#include <string>
#include <vector>

namespace testsupport {

// A temporary directory, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const;
  // Writes content to name (relative to the directory) and returns the path.
  std::string write(const std::string &name, const std::string &content) const;
  std::string mkdir(const std::string &name) const;

private:
  std::string path_;
};

std::string read_file(const std::string &path);
bool exists(const std::string &path);
std::vector<std::string> list_dir(const std::string &path);

// Copies a built plug-in and its description file from the build directory
// into dir/kind+"s".  "alias=source" installs source under the name alias;
// the algorithm sources "fixture", "fixture_endless" and "fixture_oversize"
// are the test fixtures.
void install_plugin(const TempDir &dir, const std::string &kind, const std::string &name);

std::string build_dir();

} // namespace testsupport

namespace testsupport {

// A running core on a fresh program directory: settings.xml with the given
// maximum size and matrices in "matrices", the named plug-ins installed
// from the build.  Stops the core and the settings when destroyed.
class Program {
public:
  // extra_items: more <item> elements for settings.xml.
  Program(guint32 max_size, const std::vector<std::string> &semirings,
          const std::vector<std::string> &algorithms, const std::string &extra_items = "");
  ~Program();
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // Selects by identity name; false when it is not offered.
  bool select_algorithm(const std::string &id);
  bool select_semiring(const std::string &id);
  // Stops the core and the settings now (the destructor then does nothing).
  void stop();

  std::string matrices() const { return dir.file("matrices"); }
  TempDir dir;

private:
  bool running = false;
};

// m_matrix_load_for and m_matrix_load_recovering_for over the selected
// semiring at the maximum size, as the window reads its files.
MMatrix *load_as_selected(const std::string &path, GPtrArray **cells, GError **error);
MMatrix *load_recovering_as_selected(const std::string &path, char **restored_from, GError **error);

// Writes a matrix file of the given rows of cell texts.
std::string matrix_text(const std::vector<std::vector<std::string>> &rows);

// The cell texts of a matrix within its size, row by row, as its semiring
// writes them.
std::vector<std::vector<std::string>> rows_of(const MMatrix *matrix);

} // namespace testsupport
