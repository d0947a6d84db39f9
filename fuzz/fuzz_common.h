// Helpers shared by the fuzz targets: a scratch directory for input files,
// a failed check that libFuzzer reports as a crash, and the plug-ins of the
// fuzz build.
#pragma once

#include "quorlane-plugin.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gmodule.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A property that the input broke: report it and abort, so that libFuzzer
// saves the input.
#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);           \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

namespace fuzz {

// Removes a directory tree of plain files and directories.
inline void remove_tree(const std::string &path) {
  if (GDir *dir = g_dir_open(path.c_str(), 0, nullptr)) {
    while (const char *entry = g_dir_read_name(dir)) {
      std::string child = path + "/" + entry;
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR))
        remove_tree(child);
      else
        g_unlink(child.c_str());
    }
    g_dir_close(dir);
  }
  g_rmdir(path.c_str());
}

// A private directory under $TMPDIR, removed when the process exits.  The
// path is kept on the heap so that it outlives the static destructors that
// run before the exit handler.
inline const std::string &scratch_dir() {
  static const std::string *dir = [] {
    char *made = g_dir_make_tmp("quorlane-fuzz-XXXXXX", nullptr);
    FUZZ_CHECK(made != nullptr);
    auto *path = new std::string(made);
    g_free(made);
    std::atexit([] { remove_tree(scratch_dir()); });
    return path;
  }();
  return *dir;
}

inline void write_file(const std::string &path, const void *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

inline void copy_file(const std::string &from, const std::string &to) {
  gchar *content = nullptr;
  gsize length = 0;
  FUZZ_CHECK(g_file_get_contents(from.c_str(), &content, &length, nullptr));
  write_file(to, content, length);
  g_free(content);
}

// The input as a C string: everything before the first NUL byte.
inline std::string text_of(const uint8_t *data, size_t size) {
  const void *nul = std::memchr(data, 0, size);
  size_t length = nul != nullptr ? static_cast<const uint8_t *>(nul) - data : size;
  return std::string(reinterpret_cast<const char *>(data), length);
}

// The semiring plug-in of the fuzz build, loaded once and used only through
// its record, as the program does.
inline MSemiring *load_semiring(const char *id) {
  static MSemiring record{};
  std::string path = std::string(QUORLANE_BUILD_DIR) + "/semirings/" + id + ".semiring";
  GModule *module = g_module_open(path.c_str(), G_MODULE_BIND_LAZY);
  gpointer entry = nullptr;
  if (module == nullptr || !g_module_symbol(module, M_SEMIRING_ENTRY_POINT, &entry)) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), g_module_error());
    std::exit(1);
  }
  reinterpret_cast<MSemiringInitialize>(entry)(&record);
  return &record;
}

// The text of an element; the caller owns nothing.
inline std::string text_of(MSemiring *s, MElement e) {
  char *text = s->to_string(e);
  FUZZ_CHECK(text != nullptr);
  std::string result = text;
  g_free(text);
  return result;
}

} // namespace fuzz
