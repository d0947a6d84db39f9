// Application > "Export lesson ...": available once every step is computed,
// writes the lesson page of the computation on screen where the save dialog
// says, and replaces an existing file only when the user agrees.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::matrix_text;
using testsupport::Program;

namespace {

// The file chooser's list of recent files needs a data directory.
[[maybe_unused]] const bool _dataDirectory = [] {
  guisupport::use_writable_data_directory();
  return true;
}();

// The menu item with the label, searched through every menu of the bar.
GtkWidget *menu_item(const std::string &label) {
  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  std::vector<GtkWidget *> pending = guisupport::children(bars.at(0));
  while (!pending.empty()) {
    GtkWidget *item = pending.back();
    pending.pop_back();
    GtkWidget *child = GTK_IS_BIN(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    if (child != nullptr && GTK_IS_LABEL(child) && label == gtk_label_get_text(GTK_LABEL(child)))
      return item;
    if (GTK_IS_MENU_ITEM(item))
      if (GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
        for (GtkWidget *inner : guisupport::children(submenu))
          pending.push_back(inner);
  }
  return nullptr;
}

// Answers the save dialog with folder/name; then, when asked is given and
// GTK asks whether to replace the file, answers with replace and sets
// *asked.
void save_as(const std::string &folder, const std::string &name, gint replace, bool *asked) {
  guisupport::when_shown("Export lesson", [=](GtkWidget *dialog) {
    // As a user may type it: the whole path into the name field.
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), (folder + "/" + name).c_str());
    guisupport::settle(200);
    // The question GTK asks is a message dialog over the save dialog.
    if (asked != nullptr)
      g_timeout_add(
          20,
          +[](gpointer data) -> gboolean {
            auto *answer = static_cast<std::pair<gint, bool *> *>(data);
            GList *windows = gtk_window_list_toplevels();
            GtkWidget *question = nullptr;
            for (GList *w = windows; w != nullptr; w = w->next)
              if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
                question = GTK_WIDGET(w->data);
            g_list_free(windows);
            if (question == nullptr)
              return TRUE;
            *answer->second = true;
            gtk_dialog_response(GTK_DIALOG(question), answer->first);
            delete answer;
            return FALSE;
          },
          new std::pair<gint, bool *>(replace, asked));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The dialog looks at the file before it closes.  Told not to replace
    // it, the dialog stays for another name; the user then gives up.
    g_timeout_add(
        1500,
        +[](gpointer data) -> gboolean {
          GtkWidget *still = GTK_WIDGET(data);
          if (gtk_widget_get_visible(still))
            gtk_dialog_response(GTK_DIALOG(still), GTK_RESPONSE_CANCEL);
          g_object_unref(still);
          return FALSE;
        },
        g_object_ref(dialog));
  });
}

// Chooses the menu item, which runs the save dialog, and lets the window
// settle.  The page's own writing is checked for leaks by the page tests.
void export_through(GtkWidget *item) {
  guisupport::without_leak_check([item] { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
  guisupport::settle(100);
}

TEST(LessonExport, WritesThePageOfTheStepsAndAsksBeforeReplacing) {
  Program program(3, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0", "1"}, {"1", "0"}}));
  guisupport::start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  GtkWidget *item = menu_item("Export lesson ...");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(item));
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(item)) << "a result alone has no steps to show";
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_TRUE(gtk_widget_get_sensitive(item));

  const std::string folder = program.dir.mkdir("lessons");
  const std::string path = folder + "/A.html";
  save_as(folder, "A.html", GTK_RESPONSE_CANCEL, nullptr);
  export_through(item);
  EXPECT_EQ(guisupport::visible_window("Export lesson"), nullptr);
  const std::string page = testsupport::read_file(path);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("\"semiringId\":\"boolean\""), std::string::npos);
  EXPECT_NE(page.find("\"caption\":\"Final matrix\""), std::string::npos);

  // An existing file: kept when the user says no, replaced when yes.
  program.dir.write("lessons/A.html", "keep");
  bool asked = false;
  save_as(folder, "A.html", GTK_RESPONSE_CANCEL, &asked);
  export_through(item);
  EXPECT_TRUE(asked);
  EXPECT_EQ(testsupport::read_file(path), "keep");
  asked = false;
  save_as(folder, "A.html", GTK_RESPONSE_ACCEPT, &asked);
  export_through(item);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(testsupport::read_file(path) == page) << "the page replaced the file";

  guisupport::close_main_window();
}

// Answers the save dialog with folder/name after choosing the file type
// named filter_name.
void save_as_type(const std::string &folder, const std::string &name,
                  const std::string &filter_name) {
  guisupport::when_shown("Export lesson", [=](GtkWidget *dialog) {
    GSList *filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
    for (GSList *f = filters; f != nullptr; f = f->next)
      if (filter_name == gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)))
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), GTK_FILE_FILTER(f->data));
    g_slist_free(filters);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), (folder + "/" + name).c_str());
    guisupport::settle(200);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
}

TEST(LessonExport, WritesACoursePackageByItsTypeOrItsName) {
  Program program(3, {"boolean"}, {"trisket"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0", "1"}, {"1", "0"}}));
  guisupport::start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  GtkWidget *item = menu_item("Export lesson ...");
  const std::string folder = program.dir.mkdir("lessons");
  const struct {
    const char *name;
    const char *filter;
    bool package;
  } cases[] = {
      {"chosen", "Course package (SCORM 1.2, zip)", true},
      {"named.zip", "Lesson page (HTML)", true},
      {"page.html", "Lesson page (HTML)", false},
  };
  for (const auto &c : cases) {
    save_as_type(folder, c.name, c.filter);
    export_through(item);
    const std::string written = testsupport::read_file(folder + "/" + c.name);
    EXPECT_EQ(written.rfind(c.package ? "PK\x03\x04" : "<!DOCTYPE html>", 0), 0u) << c.name;
    if (c.package) {
      EXPECT_NE(written.find("imsmanifest.xml"), std::string::npos) << c.name;
    }
  }
  guisupport::close_main_window();
}

} // namespace
