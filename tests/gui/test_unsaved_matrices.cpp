// Matrices that cannot be written when the program quits, the window is
// closed or the semiring changes: the user saves them elsewhere, goes back
// or discards them, and decides about files changed by another program.
#include "gui_support.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.semiring.dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;

namespace {

// The file chooser's list of recent files needs a data directory.
[[maybe_unused]] const bool _dataDirectory = [] {
  guisupport::use_writable_data_directory();
  return true;
}();

void start_view() {
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
}

// The Quit item, found through the menu bar and its submenus.
GtkWidget *quit_item() {
  auto bars = guisupport::find_all(GTK_WIDGET(v_get_main_window()), GTK_TYPE_MENU_BAR);
  std::vector<GtkWidget *> pending = guisupport::children(bars.at(0));
  while (!pending.empty()) {
    GtkWidget *item = pending.back();
    pending.pop_back();
    if (!GTK_IS_MENU_ITEM(item))
      continue;
    if (GtkWidget *child = gtk_bin_get_child(GTK_BIN(item)); child && GTK_IS_LABEL(child))
      if (std::string(gtk_label_get_text(GTK_LABEL(child))) == "Quit")
        return item;
    if (GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
      for (GtkWidget *inner : guisupport::children(submenu))
        pending.push_back(inner);
  }
  return nullptr;
}

// The text of the message box's first label that has any.
std::string message_of(GtkWidget *box) {
  for (GtkWidget *label : guisupport::find_all(box, GTK_TYPE_LABEL))
    if (std::string text = gtk_label_get_text(GTK_LABEL(label)); text.size() > 20)
      return text;
  return "";
}

// Clicks the button of the box with the title as soon as it shows and
// keeps the box's message.
void click_when_shown(const std::string &title, const std::string &button, std::string *message) {
  guisupport::when_shown(title, [button, message](GtkWidget *box) {
    if (message != nullptr)
      *message = message_of(box);
    GtkWidget *target = guisupport::find_button(box, button);
    ASSERT_NE(target, nullptr) << button;
    guisupport::click(target);
  });
}

// Runs the main loop, does what, and says whether the program ended the
// loop itself (quit) rather than going on.
bool ends_the_run(std::function<void()> what) {
  static bool went_on;
  static guint check;
  static std::function<void()> action;
  went_on = false;
  check = 0;
  action = std::move(what);
  g_idle_add(
      [](gpointer) -> gboolean {
        action();
        // Runs only when the loop was not told to end.
        check = g_idle_add(
            [](gpointer) -> gboolean {
              went_on = true;
              check = 0;
              gtk_main_quit();
              return FALSE;
            },
            nullptr);
        return FALSE;
      },
      nullptr);
  gtk_main();
  if (check != 0)
    g_source_remove(check);
  return !went_on;
}

// A new matrix whose file another program took meanwhile: it cannot be
// written under its name.
class UnsavedMatrix : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/Kept.boolean.matrix", matrix_text({{"1"}}));
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    m_matrices_add_new_matrix();
    m_matrices_get(m_matrices_length() - 1)->name = g_strdup("Late");
    blocked = program.dir.write("matrices/Late.boolean.matrix", "not ours");
    start_view();
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  }
  Program program{2, {"boolean", "second=boolean"}, {"fixture"}};
  std::string blocked;
};

TEST_F(UnsavedMatrix, QuitOffersSaveAsCancelAndDiscard) {
  // Cancel: back to the program, nothing freed, nothing written.
  std::string message;
  click_when_shown("Matrix not written", "Cancel", &message);
  EXPECT_FALSE(ends_the_run([] { gtk_menu_item_activate(GTK_MENU_ITEM(quit_item())); }));
  EXPECT_EQ(message.rfind("This matrix could not be written to its file:\n\nLate: '", 0), 0u)
      << message;
  EXPECT_NE(message.find("there already"), std::string::npos) << message;
  ASSERT_EQ(m_matrices_length(), 2u);
  EXPECT_EQ(read_file(blocked), "not ours");

  // Save as: the chooser suggests a free name beside it; Save writes it.
  click_when_shown("Matrix not written", "Save as \u2026", nullptr);
  guisupport::when_shown("Save the matrix as", [](GtkWidget *chooser) {
    // The toolkit's file chooser keeps a few bytes for good when it accepts
    // a name; only its own handling of the click is exempt from the leak
    // check, the program's writing of the file follows after it.
    guisupport::without_leak_check(
        [chooser] { guisupport::click(guisupport::find_button(chooser, "Save")); });
  });
  EXPECT_TRUE(ends_the_run([] { gtk_menu_item_activate(GTK_MENU_ITEM(quit_item())); }));
  EXPECT_EQ(read_file(program.matrices() + "/Late_copy.boolean.matrix"),
            matrix_text({{"0", "0"}, {"0", "0"}}));
  EXPECT_EQ(read_file(blocked), "not ours");
  v_clean_up();
  program.stop();
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Kept.boolean.matrix", "Late.boolean.matrix",
                                      "Late_copy.boolean.matrix"}));
}

TEST_F(UnsavedMatrix, DiscardQuitsWithoutFurtherBoxes) {
  click_when_shown("Matrix not written", "Discard", nullptr);
  EXPECT_TRUE(ends_the_run([] { gtk_menu_item_activate(GTK_MENU_ITEM(quit_item())); }));
  // The shut-down store finds nothing left to write or report.
  bool reported = false;
  guisupport::when_shown("Error", [&reported](GtkWidget *box) {
    reported = true;
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
  });
  v_clean_up();
  guisupport::settle(100);
  EXPECT_FALSE(reported);
  EXPECT_EQ(read_file(blocked), "not ours");
}

TEST_F(UnsavedMatrix, TheCloseControlAsksToo) {
  auto close = [] {
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(v_get_main_window())->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  };
  click_when_shown("Matrix not written", "Cancel", nullptr);
  EXPECT_FALSE(ends_the_run(close));
  ASSERT_NE(v_get_main_window(), nullptr);
  click_when_shown("Matrix not written", "Discard", nullptr);
  EXPECT_TRUE(ends_the_run(close));
  EXPECT_EQ(v_get_main_window(), nullptr);
}

TEST_F(UnsavedMatrix, GoingBackFromTheSemiringDialogKeepsTheSemiring) {
  guisupport::when_shown("Select a semiring", [](GtkWidget *dialog) {
    GtkWidget *list = guisupport::find_all(dialog, GTK_TYPE_TREE_VIEW)[0];
    guisupport::click_row(list, 1); // "second"
    click_when_shown("Matrix not written", "Cancel", nullptr);
    guisupport::click(guisupport::find_button(dialog, "OK"));
  });
  guisupport::run_in_main_loop([] { v_show_semiring_dialog(); });
  EXPECT_STREQ(m_semirings_get_selected()->id, "boolean");
  EXPECT_EQ(m_matrices_length(), 2u);
  // Discard lets the change go ahead, with no box about the matrix after.
  guisupport::when_shown("Select a semiring", [](GtkWidget *dialog) {
    GtkWidget *list = guisupport::find_all(dialog, GTK_TYPE_TREE_VIEW)[0];
    guisupport::click_row(list, 1);
    click_when_shown("Matrix not written", "Discard", nullptr);
    guisupport::click(guisupport::find_button(dialog, "OK"));
  });
  guisupport::run_in_main_loop([] { v_show_semiring_dialog(); });
  EXPECT_STREQ(m_semirings_get_selected()->id, "second");
  EXPECT_EQ(read_file(blocked), "not ours");
}

TEST(ChangedElsewhere, QuitAsksWhichVersionToKeep) {
  Program program{2, {"boolean"}, {"fixture"}};
  const std::string path = program.dir.write("matrices/S.boolean.matrix", matrix_text({{"0"}}));
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  MMatrix *m = m_matrices_get(0);
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->one();
  // Another window saved its own edit meanwhile.
  const std::string theirs = matrix_text({{"0", "1"}, {"1", "0"}});
  program.dir.write("matrices/S.boolean.matrix", theirs);
  start_view();
  std::string message;
  click_when_shown("Matrix changed elsewhere", "Keep both", &message);
  EXPECT_TRUE(ends_the_run([] { gtk_menu_item_activate(GTK_MENU_ITEM(quit_item())); }));
  EXPECT_EQ(message.rfind("'" + path + "' was changed by another program since it was read", 0), 0u)
      << message;
  v_clean_up();
  program.stop();
  EXPECT_EQ(read_file(path), theirs);
  EXPECT_EQ(read_file(program.matrices() + "/S_2.boolean.matrix"), matrix_text({{"1"}}));
}

} // namespace
