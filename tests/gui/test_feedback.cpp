// Feedback in the window's practice, with real key presses: a wrong value
// that one slip explains is answered with the slip's name; another wrong
// value and a right one are not.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.practice.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

using guisupport::children;
using guisupport::find_all;
using testsupport::Program;

namespace {

// The note a checked cell of the practice shows as its tooltip.
std::string note_of(GtkWidget *cell) {
  const char *note =
      static_cast<const char *>(g_object_get_data(G_OBJECT(cell), "quorlane-practice-note"));
  return note != nullptr ? note : "";
}

TEST(Feedback, AWrongCellNamesTheMistakeThatGivesItsValue) {
  Program program(4, {"frimmel"}, {"kelvor"});
  // Kelvor's first step adds the identity; every other cell keeps its
  // value, so (1,2) read as (2,1) gives 4.
  program.dir.write("matrices/Pair.frimmel.matrix",
                    testsupport::matrix_text({{"5", "3"}, {"4", "6"}}));
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  GtkWidget *area = children(outer).back();
  auto tables = find_all(area, GTK_TYPE_TABLE);
  ASSERT_EQ(tables.size(), 2u);
  const auto right = guisupport::grid_cells(tables.at(1));
  m_matrices_select(0);
  guisupport::settle();
  guisupport::click(guisupport::find_button(area, "Compute all steps"));
  ASSERT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  v_practice_set_on(TRUE);
  guisupport::settle();

  // The 2 x 2 step sits at (1, 1) of the 4 x 4 grid.
  guisupport::click(right[1][2]);
  guisupport::type_text(right[1][2], "4");
  guisupport::click(right[1][1]);
  guisupport::type_text(right[1][1], "7");
  guisupport::click(right[2][2]);
  guisupport::type_text(right[2][2], "0");
  guisupport::click(right[2][1]);
  guisupport::type_text(right[2][1], "4");
  // Ctrl+Enter checks the whole step (Enter only moves to the next cell).
  guisupport::press_key(right[2][1], GDK_Return, GDK_CONTROL_MASK);
  // A wrong cell keeps what was typed, to be corrected.
  EXPECT_EQ(guisupport::entry_text(right[1][2]), "4");
  EXPECT_NE(note_of(right[1][2])
                .find("4 is wrong This is what you get when row and column are "
                      "swapped in the cells that (1,2) reads."),
            std::string::npos)
      << note_of(right[1][2]);
  // 7 is wrong, and no slip of the catalogue gives it.
  EXPECT_EQ(note_of(right[1][1]).find("This is what you get"), std::string::npos);
  EXPECT_NE(note_of(right[1][1]).find("7 is wrong"), std::string::npos);
  EXPECT_EQ(note_of(right[2][2]).find("This is what you get"), std::string::npos);
  EXPECT_NE(note_of(right[2][2]).find("0 is right"), std::string::npos);
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

} // namespace
