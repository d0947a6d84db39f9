// Application > "Export lesson ...": the file chooser and the writing of
// the lesson page.
#include "view.lesson.h"

#include "model.algorithms.h"
#include "model.lesson.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.main.h"
#include "view.utils.h"

#include <gtk/gtk.h>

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

// Writes page to path, replacing a file there as one step (the page is
// written beside it first), so that a failed write never leaves half a
// page.  False with error when it cannot be written.
bool write_page(const char *path, const std::string &page, GError **error) {
  return g_file_set_contents(path, page.data(), static_cast<gssize>(page.size()), error);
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
  GtkWidget *dialog = gtk_file_chooser_dialog_new(
      _T("Export lesson"), v_get_main_window(), GTK_FILE_CHOOSER_ACTION_SAVE, _T("Cancel"),
      GTK_RESPONSE_CANCEL, _T("Save"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // GTK asks before an existing file is replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), proposed_name(lesson).c_str());
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    char *path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    gtk_widget_hide(dialog);
    GError *error = nullptr;
    if (path != nullptr &&
        !write_page(path, m_lesson_page(lesson, graph_highlight_colour(), _T("en")), &error)) {
      const std::string message =
          std::string(_T("The lesson could not be written:")) + " " + error->message;
      v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), message.c_str(),
                        {{_T("OK"), GTK_RESPONSE_ACCEPT}});
      g_error_free(error);
    }
    g_free(path);
  }
  gtk_widget_destroy(dialog);
}
