// Application > "Export lesson ...": the file chooser and the writing of
// the lesson page.
#include "view.lesson.h"

#include "graph.draw.h"

#include "model.algorithms.h"
#include "model.lesson.h"
#include "model.scorm.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.main.h"
#include "view.utils.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The file name the dialog proposes: the matrix's name with ".html", or
// "lesson.html" for a matrix without one.  A name holding a directory
// separator is not proposed.
std::string proposed_name(const MLesson &lesson) {
  const std::string &name = lesson.matrix_name;
  if (name.empty() || name.find(G_DIR_SEPARATOR) != std::string::npos)
    return "lesson.html";
  return name + ".html";
}

// Writes the lesson to path, replacing a file there as one step (the page
// is written beside it first and renamed), so that a failed or refused
// write never leaves half a page.  False with error when it cannot be
// written; false with *too_large set when the page would exceed the bound
// that pages of the command line have too.
bool write_page(const char *path, const MLesson &lesson, bool *too_large, GError **error) {
  *too_large = false;
  char *directory = g_path_get_dirname(path);
  char *pattern = g_build_filename(directory, ".quorlane-tmp-XXXXXX", nullptr);
  g_free(directory);
  const int descriptor = g_mkstemp(pattern);
  FILE *out = descriptor >= 0 ? fdopen(descriptor, "w") : nullptr;
  if (out == nullptr) {
    const int code = errno;
    if (descriptor >= 0)
      close(descriptor);
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(code), "%s", g_strerror(code));
    if (descriptor >= 0)
      g_unlink(pattern);
    g_free(pattern);
    return false;
  }
  // A page is made to be shared: readable by all as a file written
  // plainly would be, not only by its owner as the temporary file is.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  const bool whole =
      m_lesson_write(lesson, graph_highlight_colour(), _T("en"), out, M_PAGE_BOUND) != FALSE;
  const bool written = fflush(out) == 0 && !ferror(out) && fsync(fileno(out)) == 0;
  const int code = errno;
  const bool closed = fclose(out) == 0;
  bool done = false;
  if (!whole)
    *too_large = true;
  else if (!written || !closed)
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(code), "%s", g_strerror(code));
  else if (g_rename(pattern, path) != 0)
    g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(errno), "%s", g_strerror(errno));
  else
    done = true;
  if (!done)
    g_unlink(pattern);
  g_free(pattern);
  return done;
}

// Writes the lesson as a course package to path (libzip replaces a file
// there as one step).  False as write_page is.
bool write_package(const char *path, const MLesson &lesson, bool *too_large, GError **error) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (out == nullptr) {
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, "%s", g_strerror(ENOMEM));
    return false;
  }
  *too_large =
      m_lesson_write(lesson, graph_highlight_colour(), _T("en"), out, M_PAGE_BOUND) == FALSE;
  fclose(out);
  MScormPackage package;
  package.title = std::string(lesson.algorithm->name != nullptr ? lesson.algorithm->name : "") +
                  (lesson.matrix_name.empty() ? "" : ": " + lesson.matrix_name);
  package.files.push_back({"index.html", std::string(buffer, size)});
  free(buffer);
  return !*too_large && m_scorm_write(package, path, error) != FALSE;
}

// Whether the chooser's file is to be a course package: its filter is the
// package's, or its name ends in ".zip".
bool wants_package(GtkWidget *dialog, GtkFileFilter *package, const char *path) {
  return gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog)) == package ||
         g_str_has_suffix(path, ".zip");
}

} // namespace

void v_export_lesson(void) {
  MLesson lesson;
  if (!m_lesson_of_computation(m_algorithms_get_selected(), m_semirings_get_selected(), &lesson)) {
    v_run_message_box(GTK_MESSAGE_INFO, _T("Export lesson"),
                      _T("Compute all steps first: a lesson shows every step."),
                      {{_T("OK"), GTK_RESPONSE_ACCEPT}});
    return;
  }
  lesson.decimals = prop_get_decimals() != FALSE;
  GtkWidget *dialog = gtk_file_chooser_dialog_new(
      _T("Export lesson"), v_get_main_window(), GTK_FILE_CHOOSER_ACTION_SAVE, _T("Cancel"),
      GTK_RESPONSE_CANCEL, _T("Save"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // GTK asks before an existing file is replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), proposed_name(lesson).c_str());
  // The lesson page, or the page in a package that a course platform
  // imports.
  GtkFileFilter *page = gtk_file_filter_new();
  gtk_file_filter_set_name(page, _T("Lesson page (HTML)"));
  gtk_file_filter_add_pattern(page, "*.html");
  GtkFileFilter *package = gtk_file_filter_new();
  gtk_file_filter_set_name(package, _T("Course package (SCORM 1.2, zip)"));
  gtk_file_filter_add_pattern(package, "*.zip");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), page);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), package);
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    char *path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    gtk_widget_hide(dialog);
    GError *error = nullptr;
    bool too_large = false;
    const bool written = path == nullptr || (wants_package(dialog, package, path)
                                                 ? write_package(path, lesson, &too_large, &error)
                                                 : write_page(path, lesson, &too_large, &error));
    if (!written) {
      // The bound is named as the command line names it; the texts are
      // joined, not formatted, so no translation can act as a format.
      const std::string message =
          too_large ? std::string(_T("The lesson was not written: it would be larger than")) + " " +
                          m_page_bound_text(M_PAGE_BOUND) + ", " +
                          _T("the most a lesson page may take, since some values or "
                             "explanations are very long. A smaller matrix gives fewer "
                             "steps; the window shows every value whole.")
                    : std::string(_T("The lesson could not be written:")) + " " + error->message;
      v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), message.c_str(),
                        {{_T("OK"), GTK_RESPONSE_ACCEPT}});
      if (error != nullptr)
        g_error_free(error);
    }
    g_free(path);
  }
  gtk_widget_destroy(dialog);
}
