// compute --format scorm: the lesson page, marked with the pass mark, as the
// one page of a SCORM package.
#include "scorm.h"

#include "model.lesson.h"
#include "model.scorm.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <new>
#include <string>

// Reads the whole file with GLib; on failure, problem takes the GError's message and bytes is left
// unchanged.
bool scorm_read_file(const std::string &path, std::string &bytes, std::string &problem) {
  char *contents = nullptr;
  gsize length = 0;
  GError *error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    problem = error->message;
    g_error_free(error);
    return false;
  }
  bytes.assign(contents, length);
  g_free(contents);
  return true;
}

// Zips the package into a fresh temporary directory, reads the zip back and copies its bytes to
// out.
bool scorm_write_to(FILE *out, const MScormPackage &package, std::string &problem) {
  GError *error = nullptr;
  char *directory = g_dir_make_tmp("quorlane-package-XXXXXX", &error);
  if (directory == nullptr) {
    problem = std::string("no temporary directory for the package: ") + error->message;
    g_error_free(error);
    return false;
  }
  char *path = g_build_filename(directory, "package.zip", nullptr);
  std::string bytes;
  bool done = m_scorm_write(package, path, &error) != FALSE;
  if (!done) {
    problem = std::string("the package could not be made: ") + error->message;
    g_error_free(error);
  } else if (!(done = scorm_read_file(path, bytes, problem))) {
    problem = "the package could not be read back: " + problem;
  } else {
    fwrite(bytes.data(), 1, bytes.size(), out);
  }
  // Runs on every path once the directory exists; the zip is unlinked first because g_rmdir
  // removes only empty directories.
  g_unlink(path);
  g_rmdir(directory);
  g_free(path);
  g_free(directory);
  return done;
}

Written write_scorm(FILE *out, const Output &output) {
  char *buffer = nullptr;
  size_t size = 0;
  // Prints the lesson into memory first, so the page can be marked before it is packaged.
  FILE *page = open_memstream(&buffer, &size);
  if (page == nullptr)
    throw std::bad_alloc();
  const bool whole = print_lesson(page, output.all, output.handout, output.page_bound);
  // Closing the stream makes buffer and size final; reading them earlier could miss unflushed
  // text.
  fclose(page);
  std::string text(buffer, size);
  free(buffer);
  // A lesson that did not fit within the page bound gets no package.
  if (!whole)
    return {"", true};
  // The title is the algorithm's name, or its id when it has none, followed by ": " and the matrix
  // when one is given.
  MScormPackage package;
  const MAlgorithm *algorithm = output.handout.algorithm;
  package.title = std::string(algorithm->name != nullptr ? algorithm->name : algorithm->id) +
                  (output.handout.matrix.empty() ? "" : ": " + output.handout.matrix);
  package.pass_mark = output.pass_mark;
  package.files.push_back({"index.html", m_scorm_mark_page(text, output.pass_mark)});
  std::string problem;
  // The problem text from any failed step is returned together with false.
  if (!scorm_write_to(out, package, problem))
    return {problem, false};
  return {};
}
