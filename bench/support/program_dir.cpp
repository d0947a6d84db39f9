// The benchmarks' throw-away program directory: copies of the built plug-ins
// and a settings.xml of their own.
#include "program_dir.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>

namespace benchsupport {

namespace {

// Reads the whole file into memory and writes it out in one call; if either step fails, the
// process ends with status 1.
void copy_file(const std::string &from, const std::string &to) {
  gchar *content = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(from.c_str(), &content, &length, nullptr) ||
      !g_file_set_contents(to.c_str(), content, static_cast<gssize>(length), nullptr)) {
    std::fprintf(stderr, "cannot copy %s\n", from.c_str());
    std::exit(1);
  }
  g_free(content);
}

} // namespace

std::string make_program_directory(const char *prefix, const std::vector<Plugin> &plugins) {
  // g_dir_make_tmp replaces the XXXXXX with random characters and creates the directory under the
  // system's temporary directory.
  char *made = g_dir_make_tmp((std::string(prefix) + "-XXXXXX").c_str(), nullptr);
  if (made == nullptr) {
    std::fprintf(stderr, "cannot make a temporary directory\n");
    std::exit(1);
  }
  const std::string program_dir = made;
  g_free(made);
  const std::string build = QUORLANE_BUILD_DIR;
  for (const auto &[kind, id] : plugins) {
    // Each kind gets its own directory, named after the kind plus "s": ("semiring", "lexorin")
    // copies /semirings/lexorin.semiring and its .info file. g_mkdir's result is ignored, so a
    // second plug-in of the same kind reuses the directory.
    const std::string dir = "/" + kind + "s";
    g_mkdir((program_dir + dir).c_str(), 0700);
    const std::string file = dir + "/" + id + "." + kind;
    copy_file(build + file, program_dir + file);
    copy_file(build + file + ".info", program_dir + file + ".info");
  }
  g_file_set_contents((program_dir + "/settings.xml").c_str(),
                      "<settings><item key=\"matrices_directory\">$matrices</item>"
                      "<item key=\"max_matrix_size\">10</item></settings>",
                      -1, nullptr);
  return program_dir;
}

// Works depth first: the entries below a directory are removed before the directory itself.
void remove_tree(const std::string &path) {
  if (GDir *dir = g_dir_open(path.c_str(), 0, nullptr)) {
    while (const char *entry = g_dir_read_name(dir)) {
      const std::string child = path + "/" + entry;
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR))
        remove_tree(child);
      else
        g_unlink(child.c_str());
    }
    g_dir_close(dir);
  }
  // If anything inside could not be removed, this rmdir fails without a message.
  g_rmdir(path.c_str());
}

} // namespace benchsupport
