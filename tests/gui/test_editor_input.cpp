// The matrix editor driven with real mouse clicks and key presses: a text
// typed into a cell reaches the matrix it was typed for, whatever the user
// does next.  GTK moves the list's highlight before the cell loses the
// focus, an order only real input shows.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using guisupport::entry_text;
using guisupport::find_all;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

const char *const Title = "Select or enter a matrix";

struct Dialog {
  GtkWidget *window = nullptr;
  GtkWidget *list = nullptr;
  GtkWidget *spin = nullptr;
  std::vector<std::vector<GtkWidget *>> cells;
};

Dialog parts(GtkWidget *window) {
  Dialog d;
  d.window = window;
  d.list = find_all(window, GTK_TYPE_TREE_VIEW).at(0);
  d.spin = find_all(window, GTK_TYPE_SPIN_BUTTON).at(0);
  d.cells = guisupport::grid_cells(find_all(window, GTK_TYPE_TABLE).at(0));
  return d;
}

std::string element_text(const char *name, guint i, guint j) {
  for (guint k = 0; k < m_matrices_length(); k++) {
    MMatrix *m = m_matrices_get(k);
    if (g_strcmp0(m->name, name) == 0) {
      char *text = m->semiring->to_string(m->rows[i][j]);
      std::string result = text;
      g_free(text);
      return result;
    }
  }
  return "(no such matrix)";
}

// The row of the list that shows the matrix with the name.
int row_of(const char *name) {
  for (guint k = 0; k < m_matrices_length(); k++)
    if (g_strcmp0(m_matrices_get(k)->name, name) == 0)
      return static_cast<int>(k);
  return -1;
}

// Clicks into the cell, selects its text and types text over it.
void type_into(GtkWidget *cell, const std::string &text) {
  guisupport::click(cell);
  guisupport::press_key(cell, GDK_a, GDK_CONTROL_MASK);
  guisupport::type_text(cell, text);
}

// Clicks the upper or lower half of the spin button's arrows.
void click_spin_arrow(GtkWidget *spin, bool up) {
  GdkWindow *panel = GTK_SPIN_BUTTON(spin)->panel;
  int width = 0;
  int height = 0;
  gdk_drawable_get_size(panel, &width, &height);
  const int y = up ? height / 4 : height * 3 / 4;
  gdk_test_simulate_button(panel, width / 2, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(panel, width / 2, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  guisupport::settle();
}

void send_delete(GtkWidget *window) {
  GdkEvent *event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window->window));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

class EditorInput : public testing::Test {
protected:
  void SetUp() override {
    program = std::make_unique<Program>(3, std::vector<std::string>{"frimmel"},
                                        std::vector<std::string>{"kelvor"});
    program->dir.write("matrices/Roads.frimmel.matrix",
                       matrix_text({{"0", "14", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
    program->dir.write("matrices/Tiny.frimmel.matrix", matrix_text({{"0"}}));
    ASSERT_TRUE(program->select_algorithm("kelvor"));
    ASSERT_TRUE(program->select_semiring("frimmel"));
    start_view();
    for (guint k = 0; k < m_matrices_length(); k++) // the dialog opens on Roads
      if (g_strcmp0(m_matrices_get(k)->name, "Roads") == 0)
        m_matrices_select(static_cast<gint32>(k));
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  }

  // Opens the dialog; once it shows, types text into cell (0, 1) of Roads
  // and runs then, which may answer the dialog.  A dialog still open is
  // cancelled afterwards.
  void edit_then(const std::string &text, std::function<void(const Dialog &)> then) {
    bool ran = false;
    guisupport::when_shown(Title, [text, then, &ran](GtkWidget *window) {
      ran = true;
      Dialog d = parts(window);
      guisupport::settle(150);
      type_into(d.cells[0][1], text);
      EXPECT_EQ(entry_text(d.cells[0][1]), text);
      then(d);
      if (guisupport::visible_window(Title) != nullptr)
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_REJECT);
    });
    v_show_matrix_dialog();
    EXPECT_TRUE(ran) << "the dialog did not show";
  }
  std::unique_ptr<Program> program;
};

// Every way of leaving the cell; each typed text must be in Roads after it.
TEST_F(EditorInput, TypedTextReachesItsMatrixWhateverComesNext) {
  struct Case {
    const char *what;
    std::string typed;
    std::function<void(const Dialog &)> then;
  };
  const std::vector<Case> cases = {
      {"click another row of the list", "3",
       [](const Dialog &d) {
         GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(d.list));
         guisupport::click_row(d.list, row_of("Tiny"));
         EXPECT_EQ(v_get_selected_list_item_index(selection), row_of("Tiny"));
         EXPECT_FALSE(gtk_widget_get_visible(d.cells[0][1])); // Tiny is 1 by 1
         guisupport::click_row(d.list, row_of("Roads"));
         EXPECT_EQ(entry_text(d.cells[0][1]), "3");
       }},
      {"press OK", "4",
       [](const Dialog &d) { guisupport::click(guisupport::find_button(d.window, "OK")); }},
      {"press Cancel", "5",
       [](const Dialog &d) { guisupport::click(guisupport::find_button(d.window, "Cancel")); }},
      {"press Escape", "6",
       [](const Dialog &d) { guisupport::press_key(d.cells[0][1], GDK_Escape); }},
      {"close the dialog", "7", [](const Dialog &d) { send_delete(d.window); }},
      {"press New and cancel the name", "8",
       [](const Dialog &d) {
         guisupport::respond_when_shown("Matrix name", GTK_RESPONSE_REJECT);
         guisupport::click(guisupport::find_button(d.window, "New"));
       }},
      {"press Remove and answer No", "9",
       [](const Dialog &d) {
         guisupport::respond_when_shown("Confirmation", GTK_RESPONSE_REJECT);
         guisupport::click(guisupport::find_button(d.window, "Remove"));
       }},
      {"use the size arrows", "10",
       [](const Dialog &d) {
         click_spin_arrow(d.spin, false);
         EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 2);
         click_spin_arrow(d.spin, true);
         EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 3);
       }},
      {"press Tab", "11", [](const Dialog &d) { guisupport::press_key(d.cells[0][1], GDK_Tab); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    edit_then(c.typed, c.then);
    EXPECT_EQ(element_text("Roads", 0, 1), c.typed);
    EXPECT_EQ(element_text("Tiny", 0, 0), "0");
    EXPECT_EQ(element_text("Roads", 0, 0), "0");
  }
  // The last text is what the file holds after a normal end.
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  v_clean_up();
  program->stop();
  EXPECT_EQ(testsupport::read_file(program->matrices() + "/Roads.frimmel.matrix"),
            matrix_text({{"0", "11", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
}

// A refused text goes back to the element's own text, changes no matrix and
// leaves a visible hint in the dialog, not a message box.
TEST_F(EditorInput, RefusedTextRestoresTheCellAndShowsAHint) {
  edit_then("x1", [](const Dialog &d) {
    guisupport::click_row(d.list, row_of("Tiny"));
    guisupport::click_row(d.list, row_of("Roads"));
    EXPECT_EQ(entry_text(d.cells[0][1]), "14");
    GtkWidget *hint = nullptr;
    for (GtkWidget *label : find_all(d.window, GTK_TYPE_LABEL))
      if (std::string(gtk_label_get_text(GTK_LABEL(label))).find("x1") != std::string::npos)
        hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(gtk_widget_get_mapped(hint));
    const std::string text = gtk_label_get_text(GTK_LABEL(hint));
    EXPECT_NE(text.find("Shortest distance"), std::string::npos) << text;
    EXPECT_NE(text.find("-oo"), std::string::npos) << text; // the accepted forms
    EXPECT_NE(text.find("row 1, column 2"), std::string::npos) << text;
    EXPECT_EQ(guisupport::visible_window("Error"), nullptr);
  });
  EXPECT_EQ(element_text("Roads", 0, 1), "14");
}

// A decimal is refused in the editor as in the matrix file, but the hint
// names the fraction it means, so the teacher knows what to type instead.
TEST_F(EditorInput, RefusedDecimalNamesItsFraction) {
  edit_then("7.5", [](const Dialog &d) {
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    EXPECT_EQ(entry_text(d.cells[0][1]), "14");
    GtkWidget *hint = nullptr;
    for (GtkWidget *label : find_all(d.window, GTK_TYPE_LABEL))
      if (std::string(gtk_label_get_text(GTK_LABEL(label))).find("Not accepted") !=
          std::string::npos)
        hint = label;
    ASSERT_NE(hint, nullptr);
    const std::string text = gtk_label_get_text(GTK_LABEL(hint));
    EXPECT_NE(text.find("Write the decimal 7.5 as the fraction 15/2."), std::string::npos) << text;
    // The whole hint shows, down to the forms the semiring takes: its box
    // is as high as the wrapped text.
    guisupport::settle(150);
    GtkRequisition needed;
    gtk_widget_size_request(hint, &needed);
    EXPECT_GE(gtk_widget_get_parent(hint)->allocation.height, needed.height) << text;
  });
  EXPECT_EQ(element_text("Roads", 0, 1), "14");
}

// Blanks at the end of a typed text are no part of it, as in a matrix file:
// "12 " is 12, and no hint is shown.
TEST_F(EditorInput, TrailingBlanksOfATypedTextAreIgnored) {
  edit_then("12 ", [](const Dialog &d) {
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    for (GtkWidget *label : find_all(d.window, GTK_TYPE_LABEL))
      EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(label))).find("Not accepted"),
                std::string::npos);
  });
  EXPECT_EQ(element_text("Roads", 0, 1), "12");
}

// The hint has a place of its own: OK and Cancel stay where the pointer
// expects them while it comes and goes.
TEST_F(EditorInput, TheHintMovesNoButton) {
  guisupport::when_shown(Title, [](GtkWidget *window) {
    Dialog d = parts(window);
    guisupport::settle(150);
    GtkWidget *ok = guisupport::find_button(window, "OK");
    const GtkAllocation before = ok->allocation;
    type_into(d.cells[0][1], "x1");
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    guisupport::settle(150);
    EXPECT_EQ(ok->allocation.y, before.y);
    EXPECT_EQ(ok->allocation.x, before.x);
    // A click where OK was before the hint still presses OK.
    guisupport::click(ok);
  });
  v_show_matrix_dialog();
  EXPECT_EQ(guisupport::visible_window(Title), nullptr);
  EXPECT_EQ(m_matrices_get_selected_index(), row_of("Roads"));
}

// A long refused text, pasted from somewhere else, is quoted in the hint
// only in part: the hint line wraps, and the whole text would stretch the
// dialog far beyond the screen (past the X server's limit for a window).
TEST_F(EditorInput, RefusedLongTextIsQuotedInPart) {
  const std::string pasted = "x " + std::string(68, '1');
  edit_then(pasted, [&pasted](const Dialog &d) {
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    EXPECT_EQ(entry_text(d.cells[0][1]), "14");
    GtkWidget *hint = nullptr;
    for (GtkWidget *label : find_all(d.window, GTK_TYPE_LABEL))
      if (std::string(gtk_label_get_text(GTK_LABEL(label))).find("Not accepted") !=
          std::string::npos)
        hint = label;
    ASSERT_NE(hint, nullptr);
    const std::string text = gtk_label_get_text(GTK_LABEL(hint));
    EXPECT_EQ(text.find(pasted), std::string::npos) << text;
    EXPECT_NE(text.find("x 111"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2026 (70 characters)"), std::string::npos) << text;
    EXPECT_NE(text.find("Shortest distance"), std::string::npos) << text;
  });
  EXPECT_EQ(element_text("Roads", 0, 1), "14");
}

// The main window closed while the dialog is open (the program ending): the
// typed text is kept and written, and nothing touches the gone dialog.
TEST_F(EditorInput, ClosingTheMainWindowKeepsTheTypedText) {
  edit_then("12", [](const Dialog &) { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  EXPECT_EQ(v_get_main_window(), nullptr);
  EXPECT_EQ(element_text("Roads", 0, 1), "12");
  v_clean_up();
  program->stop();
  EXPECT_EQ(testsupport::read_file(program->matrices() + "/Roads.frimmel.matrix"),
            matrix_text({{"0", "12", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
}

// Enter in the name prompt presses OK.
TEST_F(EditorInput, EnterInTheNamePromptPressesOk) {
  guisupport::when_shown(Title, [](GtkWidget *window) {
    guisupport::settle(150);
    guisupport::when_shown("Matrix name", [](GtkWidget *prompt) {
      guisupport::settle(150);
      GtkWidget *entry = find_all(prompt, GTK_TYPE_ENTRY).at(0);
      guisupport::click(entry);
      guisupport::type_text(entry, "Fresh");
      guisupport::press_key(entry, GDK_Return);
    });
    guisupport::click(guisupport::find_button(window, "New"));
    EXPECT_EQ(guisupport::visible_window("Matrix name"), nullptr);
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_REJECT);
  });
  v_show_matrix_dialog();
  EXPECT_EQ(m_matrices_length(), 3u);
  EXPECT_STREQ(m_matrices_get(2)->name, "Fresh");
}

} // namespace

namespace {

// Revert takes back the cells and the size of the highlighted matrix, as
// they were when the dialog opened, and nothing of the other matrices.
TEST_F(EditorInput, RevertTakesBackCellsAndSizeOfTheHighlightedMatrix) {
  guisupport::when_shown(Title, [](GtkWidget *window) {
    Dialog d = parts(window);
    guisupport::settle(150);
    GtkWidget *revert = guisupport::find_button(window, "Revert");
    ASSERT_NE(revert, nullptr);
    EXPECT_FALSE(gtk_widget_is_sensitive(revert)) << "nothing changed yet";
    type_into(d.cells[0][1], "70");
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    EXPECT_TRUE(gtk_widget_is_sensitive(revert));
    click_spin_arrow(d.spin, false);
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 2);
    // An edit of another matrix stays.
    guisupport::click_row(d.list, row_of("Tiny"));
    type_into(d.cells[0][0], "3");
    guisupport::click_row(d.list, row_of("Roads"));
    EXPECT_EQ(element_text("Roads", 0, 1), "70");
    EXPECT_EQ(element_text("Tiny", 0, 0), "3");

    guisupport::click(revert);
    EXPECT_EQ(entry_text(d.cells[0][1]), "14");
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.spin)), 3);
    EXPECT_TRUE(gtk_widget_get_visible(d.cells[2][2]));
    EXPECT_FALSE(gtk_widget_is_sensitive(revert));
    guisupport::click(guisupport::find_button(window, "Cancel"));
  });
  v_show_matrix_dialog();
  EXPECT_EQ(element_text("Roads", 0, 1), "14");
  EXPECT_EQ(element_text("Tiny", 0, 0), "3");
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
  v_clean_up();
  program->stop();
  EXPECT_EQ(testsupport::read_file(program->matrices() + "/Roads.frimmel.matrix"),
            matrix_text({{"0", "14", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
}

// Revert goes back to the state at this opening, not at an earlier one.
TEST_F(EditorInput, RevertGoesBackToThisOpening) {
  edit_then("20", [](const Dialog &d) { guisupport::press_key(d.cells[0][1], GDK_Tab); });
  EXPECT_EQ(element_text("Roads", 0, 1), "20");
  edit_then("30", [](const Dialog &d) {
    guisupport::press_key(d.cells[0][1], GDK_Tab);
    guisupport::click(guisupport::find_button(d.window, "Revert"));
    EXPECT_EQ(entry_text(d.cells[0][1]), "20");
  });
  EXPECT_EQ(element_text("Roads", 0, 1), "20");
}

// "Restore example" brings back the shipped copy of an example after
// asking; a matrix that is no example has nothing to restore.
TEST_F(EditorInput, RestoreExampleBringsBackTheShippedCopyAfterAsking) {
  program->dir.write("examples/Roads.frimmel.matrix",
                     matrix_text({{"0", "14", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
  struct Answer {
    gint response;
    const char *cell; // cell (0, 1) afterwards
  };
  for (const Answer answer :
       {Answer{GTK_RESPONSE_REJECT, "70"}, Answer{GTK_RESPONSE_ACCEPT, "14"}}) {
    edit_then("70", [answer](const Dialog &d) {
      guisupport::press_key(d.cells[0][1], GDK_Tab);
      GtkWidget *restore = guisupport::find_button(d.window, "Restore example");
      ASSERT_NE(restore, nullptr);
      EXPECT_TRUE(gtk_widget_is_sensitive(restore));
      guisupport::DialogAnswerer confirm("Confirmation", answer.response);
      guisupport::click(restore);
      EXPECT_EQ(confirm.count(), 1);
      EXPECT_EQ(entry_text(d.cells[0][1]), answer.cell);
      guisupport::click_row(d.list, row_of("Tiny"));
      EXPECT_FALSE(gtk_widget_is_sensitive(restore));
    });
    EXPECT_EQ(element_text("Roads", 0, 1), answer.cell);
  }
}

// While the dialog is open the list follows the matrices directory: a new
// file is listed, a file changed outside is read again unless its matrix
// has edits not written yet, which are kept.
TEST_F(EditorInput, TheListFollowsTheMatricesDirectory) {
  edit_then("12", [this](const Dialog &d) {
    guisupport::press_key(d.cells[0][1], GDK_Tab); // Roads now has an unwritten edit
    program->dir.write("matrices/Added.frimmel.matrix", matrix_text({{"0", "1"}, {"1", "0"}}));
    program->dir.write("matrices/Tiny.frimmel.matrix", matrix_text({{"4"}}));
    program->dir.write("matrices/Roads.frimmel.matrix",
                       matrix_text({{"0", "99", "-oo"}, {"7", "0", "2"}, {"-oo", "5", "0"}}));
    for (int wait = 0; wait < 40 && row_of("Added") < 0; wait++)
      guisupport::settle(50);
    guisupport::settle(300);
    ASSERT_GE(row_of("Added"), 0);
    GtkTreeModel *model = gtk_tree_view_get_model(GTK_TREE_VIEW(d.list));
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr),
              static_cast<gint>(m_matrices_length()));
    EXPECT_EQ(element_text("Tiny", 0, 0), "4");
    EXPECT_EQ(element_text("Roads", 0, 1), "12");
    EXPECT_EQ(entry_text(d.cells[0][1]), "12"); // the highlight stayed on Roads
  });
  EXPECT_EQ(element_text("Added", 0, 1), "1");
}

} // namespace
