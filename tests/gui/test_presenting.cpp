// Presenting from the window: paging with a presenter's keys, the note about
// the diagonal, zoom, and taking back the edits of the matrix dialog.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using testsupport::matrix_text;
using testsupport::Program;

namespace {

void start_view() {
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
}

void close_main_window() {
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

GtkWidget *computation_area() {
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  return children(outer).back();
}

// The cells of the left grid, [row][column].
std::vector<std::vector<GtkWidget *>> left_cells() {
  auto tables = find_all(computation_area(), GTK_TYPE_TABLE);
  EXPECT_GE(tables.size(), 1u);
  return guisupport::grid_cells(tables.at(0));
}

void select_first_matrix_and_compute_all_steps() {
  m_matrices_select(0);
  v_compute(M_COMPUTATION_ALL_STEPS);
  guisupport::settle();
}

// A 3 by 3 matrix whose fixture run has the pages 0, 1 and 2.
class PageKeys : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/A.boolean.matrix",
                      matrix_text({{"0", "1", "0"}, {"0", "0", "1"}, {"1", "0", "0"}}));
    start_view();
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    select_first_matrix_and_compute_all_steps();
    cell = left_cells()[3][3]; // inside the 3 by 3 block of a 10 by 10 grid
    gtk_widget_grab_focus(cell);
    guisupport::settle();
  }
  void TearDown() override { close_main_window(); }
  Program program{10, {"boolean"}, {"fixture"}};
  GtkWidget *cell = nullptr;
};

TEST_F(PageKeys, KeysPageWithinWhatTheArrowsAllow) {
  struct Press {
    guint key;
    gint32 index; // the page shown afterwards
  };
  const std::vector<Press> presses = {
      {GDK_Page_Down, 1}, {GDK_Right, 2},   {GDK_space, 2}, // the last page stays
      {GDK_Left, 1},      {GDK_Page_Up, 0}, {GDK_Page_Up, 0},
      {GDK_End, 2},       {GDK_Home, 0},    {GDK_space, 1},
  };
  for (const Press &press : presses) {
    guisupport::press_key(cell, press.key);
    EXPECT_EQ(m_computation_get_selected_index(), press.index) << gdk_keyval_name(press.key);
  }
  // The read-only cell kept the focus all the while.
  EXPECT_TRUE(gtk_widget_has_focus(cell));
}

TEST_F(PageKeys, AnEditableTextKeepsItsKeysButNotPageDown) {
  gtk_editable_set_editable(GTK_EDITABLE(cell), TRUE);
  for (guint key : {GDK_Right, GDK_space, GDK_End}) {
    guisupport::press_key(cell, key);
    EXPECT_EQ(m_computation_get_selected_index(), 0) << gdk_keyval_name(key);
  }
  guisupport::press_key(cell, GDK_Page_Down);
  EXPECT_EQ(m_computation_get_selected_index(), 1);
  guisupport::press_key(cell, GDK_Page_Up);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
}

TEST_F(PageKeys, ControlKeysAreLeftAlone) {
  guisupport::press_key(cell, GDK_Page_Down, GDK_CONTROL_MASK);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
}

// The note under the grids after a computation whose algorithm needs the one
// on the diagonal.
GtkWidget *diagonal_note() {
  for (GtkWidget *label : find_all(computation_area(), GTK_TYPE_LABEL)) {
    const std::string text = gtk_label_get_text(GTK_LABEL(label));
    if (text.rfind("Diagonal cells without the one:", 0) == 0)
      return label;
  }
  return nullptr;
}

bool note_shown() {
  GtkWidget *note = diagonal_note();
  return note != nullptr && gtk_widget_get_visible(note);
}

TEST(DiagonalNote, ShownAfterAComputationOnAMatrixWithoutTheOne) {
  Program program(10, {"boolean"}, {"iteration", "kelvor"});
  program.dir.write("matrices/A.boolean.matrix",
                    matrix_text({{"1", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}}));
  program.dir.write("matrices/B.boolean.matrix", matrix_text({{"1", "1"}, {"0", "1"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("iteration"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  EXPECT_FALSE(note_shown()) << "before the computation";
  v_compute(M_COMPUTATION_RESULT);
  ASSERT_TRUE(note_shown());
  EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(diagonal_note()))).find("2 / 3"),
            std::string::npos);
  // Another matrix hides it; one whose diagonal holds the one never shows it.
  m_matrices_select(1);
  EXPECT_FALSE(note_shown());
  v_compute(M_COMPUTATION_ALL_STEPS);
  EXPECT_FALSE(note_shown());

  // An algorithm that does not need the one says nothing.
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  v_compute(M_COMPUTATION_RESULT);
  EXPECT_FALSE(note_shown());
  close_main_window();
}

} // namespace
