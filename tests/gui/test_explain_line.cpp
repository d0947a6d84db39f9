// The explanation line of the computation panel, driven by real clicks: a
// click on a cell of the right grid explains it, marks the cells of the left
// grid it was made of, and follows paging; under each caption a line says
// what the step did.  With QUORLANE_SCREENSHOTS
// set, the window with the explanation is saved there (window-explain.png,
// and window-explain-names.png for a matrix with node names).
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using testsupport::Program;

namespace {

using Grid = std::vector<std::vector<GtkWidget *>>;

// The selectable label of the panel: the explanation line.
GtkWidget *explanation_line(GtkWidget *area) {
  for (GtkWidget *label : find_all(area, GTK_TYPE_LABEL))
    if (gtk_label_get_selectable(GTK_LABEL(label)))
      return label;
  return nullptr;
}

// The line under a grid's caption: what the step did.
std::string phrase(GtkWidget *table) {
  return gtk_label_get_text(GTK_LABEL(guisupport::grid_label(table, 1)));
}

bool marked(GtkWidget *cell) {
  GtkRcStyle *style = gtk_widget_get_modifier_style(cell);
  return (style->color_flags[GTK_STATE_NORMAL] & GTK_RC_TEXT) != 0;
}

// The cells of a grid (offset 2 for a 5 x 5 matrix in a 10 x 10 grid) that
// are marked, as (row, column) counted from 1.
std::vector<std::pair<int, int>> marks(const Grid &grid) {
  std::vector<std::pair<int, int>> found;
  for (size_t i = 0; i < grid.size(); i++)
    for (size_t j = 0; j < grid[i].size(); j++)
      if (marked(grid[i][j]))
        found.push_back({static_cast<int>(i) - 1, static_cast<int>(j) - 1});
  return found;
}

TEST(ExplainLine, AClickedCellIsExplainedItsSourcesMarkedAndPagingFollows) {
  Program program(10, {"frimmel"}, {"kelvor"});
  program.dir.write(
      "matrices/Roads.frimmel.matrix",
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix"));
  program.dir.write("matrices/Zed.frimmel.matrix", testsupport::matrix_text({{"0"}}));
  // The road map again, its nodes named (the fifth without a name).
  std::string named =
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix");
  const std::string start = "<matrix size=\"5\">";
  named.insert(named.find(start) + start.size(),
               "<names><name>Aston</name><name>Brook</name><name>Crewe &amp; Co</name>"
               "<name>Dale</name><name/></names>");
  program.dir.write("matrices/Named.frimmel.matrix", named);
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  ASSERT_TRUE(program.select_algorithm("kelvor"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  std::map<std::string, gint32> position;
  for (guint i = 0; i < m_matrices_length(); i++)
    position[m_matrices_get(i)->name] = static_cast<gint32>(i);
  const gint32 roads = position.at("Roads"), zed = position.at("Zed");
  m_matrices_select(roads);
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  GtkWidget *area = children(outer).back();
  GtkWidget *line = explanation_line(area);
  ASSERT_NE(line, nullptr);
  auto tables = find_all(area, GTK_TYPE_TABLE);
  ASSERT_EQ(tables.size(), 2u);
  const Grid left = guisupport::grid_cells(tables[0]), right = guisupport::grid_cells(tables[1]);
  guisupport::settle();

  // Before any computation a cell of the initial matrix is only named.
  guisupport::click(left[2][5]);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "(1,4) = -oo: a cell of the initial matrix");

  gtk_button_clicked(GTK_BUTTON(guisupport::find_button(area, "Compute all steps")));
  guisupport::settle();
  EXPECT_EQ(phrase(tables[0]), "");
  EXPECT_EQ(phrase(tables[1]), "identity added");
  for (int k = 0; k < 3; k++)
    m_computation_select_next();
  guisupport::settle();
  ASSERT_EQ(m_computation_get_selected_index(), 3);
  EXPECT_EQ(phrase(tables[0]), "pivot 2");
  EXPECT_EQ(phrase(tables[1]), "pivot 3");

  guisupport::click(right[2][5]);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)),
               "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) = 20\n"
               "1 \u2192 3 \u2192 4: 9 + 11 = 20");
  EXPECT_EQ(marks(left), (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {3, 3}, {3, 4}}));
  EXPECT_TRUE(marks(right).empty());
  guisupport::save_screenshot(GTK_WIDGET(v_get_main_window()), "window-explain");

  // The next pair: the same cell of the right grid, now the fourth pivot.
  m_computation_select_next();
  guisupport::settle();
  const std::string text = gtk_label_get_text(GTK_LABEL(line));
  EXPECT_EQ(
      text.rfind("unchanged: the new term 20 is not smaller than 20\n"
                 "(1,4) \u2190 (1,4) + (1,4)\u00b7(4,4)*\u00b7(4,4) = min(20, 20 + 0 + 0) = 20",
                 0),
      0u)
      << text;
  EXPECT_EQ(marks(left), (std::vector<std::pair<int, int>>{{1, 4}, {4, 4}}));

  // Another matrix forgets the chosen cell.
  m_matrices_select(zed);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "");
  EXPECT_TRUE(marks(left).empty());
  EXPECT_EQ(phrase(tables[1]), "");

  // A matrix with node names: the line and the phrases name them.
  m_matrices_select(position.at("Named"));
  guisupport::settle();
  guisupport::click(left[2][5]);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)),
               "nodes: 1 = Aston, 4 = Dale\n(1,4) = -oo: a cell of the initial matrix");
  gtk_button_clicked(GTK_BUTTON(guisupport::find_button(area, "Compute all steps")));
  guisupport::settle();
  for (int k = 0; k < 3; k++)
    m_computation_select_next();
  guisupport::settle();
  EXPECT_EQ(phrase(tables[0]), "pivot 2 (Brook)");
  EXPECT_EQ(phrase(tables[1]), "pivot 3 (Crewe & Co)");
  guisupport::click(right[2][5]);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)),
               "nodes: 1 = Aston, 3 = Crewe & Co, 4 = Dale\n"
               "(1,4) \u2190 (1,4) + (1,3)\u00b7(3,3)*\u00b7(3,4) = min(22, 9 + 0 + 11) = 20\n"
               "Aston \u2192 Crewe & Co \u2192 Dale: 9 + 11 = 20");
  guisupport::save_screenshot(GTK_WIDGET(v_get_main_window()), "window-explain-names");
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

// An algorithm whose description declares an update of 30,000 terms: the
// window stays up, and a clicked cell says it has no explanation and why.
TEST(ExplainLine, AnUpdateTooLargeToExplainSaysSoInTheLine) {
  // The user's plug-in directory, read when the program starts.
  testsupport::TempDir user;
  g_setenv("XDG_DATA_HOME", user.path().c_str(), TRUE);
  user.mkdir("quorlane");
  const std::string algorithm = user.mkdir("quorlane/algorithms") + "/longchain.algorithm";
  std::filesystem::copy_file(testsupport::build_dir() + "/algorithms/kelvor.algorithm", algorithm);
  std::string chain = "prev(i,j)";
  for (int k = 1; k < 30000; k++)
    chain += " + prev(i,j)";
  ASSERT_TRUE(g_file_set_contents(
      (algorithm + ".info").c_str(),
      ("<?xml version=\"1.0\"?>\n<algorithm name=\"Long chain\"><description>d</description>"
       "<accepts semiring=\"frimmel\"/><code>c</code><updates><step>cell(i,j) := " +
       chain + "</step></updates></algorithm>\n")
          .c_str(),
      -1, nullptr));

  Program program(10, {"frimmel"}, {});
  program.dir.write(
      "matrices/Roads.frimmel.matrix",
      testsupport::read_file(std::string(QUORLANE_SOURCE_DIR) + "/examples/Roads.frimmel.matrix"));
  int argc = 1;
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
  ASSERT_TRUE(program.select_algorithm("longchain"));
  ASSERT_TRUE(program.select_semiring("frimmel"));
  m_matrices_select(0);
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  GtkWidget *area = children(outer).back();
  GtkWidget *line = explanation_line(area);
  ASSERT_NE(line, nullptr);
  auto tables = find_all(area, GTK_TYPE_TABLE);
  ASSERT_EQ(tables.size(), 2u);
  const Grid right = guisupport::grid_cells(tables[1]);
  gtk_button_clicked(GTK_BUTTON(guisupport::find_button(area, "Compute all steps")));
  guisupport::settle();
  EXPECT_EQ(phrase(tables[1]), "");
  guisupport::click(right[2][5]);
  guisupport::settle();
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)),
               "no explanation: the formula has more than 1000 terms, too many to explain\n"
               "(1,4) = -oo");
  guisupport::run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

} // namespace
