// The computation panel in the real window: its buttons and captions through
// a computation, the placement of matrices in the grids, shortened texts and
// the highlight of changed cells.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.algorithms.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using guisupport::base_color;
using guisupport::children;
using guisupport::entry_text;
using guisupport::find_all;
using guisupport::has_base_color;
using guisupport::same_color;
using guisupport::tooltip_of;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

using Grid = std::vector<std::vector<GtkWidget *>>;
using Texts = std::vector<std::vector<std::string>>;

// Reads the settings again with one value replaced (the core keeps running).
void reread_settings(const char *key, const char *value) {
  prop_clean_up();
  prop_set_override(key, value);
  prop_initialize();
}

struct Panel {
  GtkWidget *area = nullptr;
  GtkWidget *change = nullptr, *compute = nullptr, *stepwise = nullptr;
  GtkWidget *prev = nullptr, *next = nullptr;
  Grid left, right;
  GtkWidget *left_label = nullptr, *right_label = nullptr;
};

// The panel's widgets, found in the computation area of the main window.
Panel panel() {
  Panel p;
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  p.area = children(outer).back();
  p.change = guisupport::find_button(p.area, "Select initial matrix ...");
  p.compute = guisupport::find_button(p.area, "Compute result");
  p.stepwise = guisupport::find_button(p.area, "Compute all steps");
  auto arrows = find_all(p.area, GTK_TYPE_ARROW);
  EXPECT_EQ(arrows.size(), 2u);
  if (arrows.size() == 2) {
    p.prev = gtk_widget_get_parent(arrows[0]);
    p.next = gtk_widget_get_parent(arrows[1]);
  }
  auto tables = find_all(p.area, GTK_TYPE_TABLE);
  EXPECT_EQ(tables.size(), 2u);
  if (tables.size() == 2) {
    p.left = guisupport::grid_cells(tables[0]);
    p.right = guisupport::grid_cells(tables[1]);
    p.left_label = guisupport::grid_label(tables[0], 0);
    p.right_label = guisupport::grid_label(tables[1], 0);
  }
  return p;
}

bool sensitive(GtkWidget *w) {
  return gtk_widget_get_sensitive(w);
}

bool visible(GtkWidget *w) {
  return gtk_widget_get_visible(w);
}

std::string caption(GtkWidget *label) {
  return gtk_label_get_text(GTK_LABEL(label));
}

// The texts of the visible block of a grid, which must be a square.
Texts block_texts(const Grid &grid) {
  Texts texts;
  for (const auto &row : grid) {
    std::vector<std::string> line;
    for (GtkWidget *cell : row)
      if (visible(cell))
        line.push_back(entry_text(cell));
    if (!line.empty())
      texts.push_back(line);
  }
  return texts;
}

// Which cells of the visible block are highlighted (1) or normal (0).
std::vector<std::vector<int>> highlights(const Grid &grid, const GdkColor &highlight) {
  std::vector<std::vector<int>> marks;
  for (const auto &row : grid) {
    std::vector<int> line;
    for (GtkWidget *cell : row)
      if (visible(cell))
        line.push_back(has_base_color(cell) && same_color(base_color(cell), highlight) ? 1 : 0);
    if (!line.empty())
      marks.push_back(line);
  }
  return marks;
}

// The normal background: the style of a left cell, which is never coloured.
GdkColor normal_color(const Panel &p) {
  return gtk_widget_get_style(p.left[0][0])->base[GTK_STATE_NORMAL];
}

GdkColor parse(const char *text) {
  GdkColor color;
  EXPECT_TRUE(gdk_color_parse(text, &color));
  return color;
}

void select_matrix(const std::string &name) {
  for (guint i = 0; i < m_matrices_length(); i++)
    if (name == m_matrices_get(i)->name)
      m_matrices_select(static_cast<gint32>(i));
}

// Every cell of both grids shown and blank, without tooltip.
void expect_all_blank(const Panel &p) {
  for (const Grid *grid : {&p.left, &p.right})
    for (const auto &row : *grid)
      for (GtkWidget *cell : row) {
        EXPECT_TRUE(visible(cell));
        EXPECT_EQ(entry_text(cell), "");
        EXPECT_EQ(tooltip_of(cell), "");
      }
  EXPECT_EQ(caption(p.left_label), "");
  EXPECT_EQ(caption(p.right_label), "");
}

struct Buttons {
  bool change, compute, stepwise, prev, next;
};

void expect_buttons(const Panel &p, Buttons b) {
  EXPECT_EQ(sensitive(p.change), b.change);
  EXPECT_EQ(sensitive(p.compute), b.compute);
  EXPECT_EQ(sensitive(p.stepwise), b.stepwise);
  EXPECT_EQ(sensitive(p.prev), b.prev);
  EXPECT_EQ(sensitive(p.next), b.next);
}

TEST(MatrixPanel, BuildsBlankGridsOfTheMaximumSizeWithInsensitiveButtons) {
  Program program(4, {"boolean"}, {});
  // A translated title is shown as text, not read as markup.
  program.dir.write("lang.xml",
                    "<t><item key=\"3. Computation\">3. &lt;i&gt;Rechnung &amp; Co</item></t>");
  reread_settings("language_file", "lang.xml");
  start_view();
  Panel p = panel();
  EXPECT_NE(guisupport::find_label(p.area, "3. <i>Rechnung & Co"), nullptr);

  expect_buttons(p, {false, false, false, false, false});
  EXPECT_EQ(tooltip_of(p.change), "Press this button to select another initial matrix.");
  EXPECT_EQ(tooltip_of(p.compute), "Press this button to compute the result only.");
  EXPECT_EQ(tooltip_of(p.stepwise),
            "Press this button to compute the result and intermediate steps.");
  EXPECT_EQ(tooltip_of(p.prev), "Press this button to show the previous computation step.");
  EXPECT_EQ(tooltip_of(p.next), "Press this button to show the next computation step.");
  EXPECT_EQ(gtk_arrow_get_type(), G_OBJECT_TYPE(children(p.prev).at(0)));

  for (const Grid *grid : {&p.left, &p.right}) {
    ASSERT_EQ(grid->size(), 4u);
    for (const auto &row : *grid) {
      ASSERT_EQ(row.size(), 4u);
      for (GtkWidget *cell : row) {
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(gtk_entry_get_width_chars(GTK_ENTRY(cell)), 5);
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(cell)));
      }
    }
  }
  expect_all_blank(p);
  close_main_window();
}

// A matrix of size n sits at rows and columns (M - n) / 2 onwards in both
// grids; the rest of each grid is hidden.
TEST(MatrixPanel, MatricesAreCentredInTheGrids) {
  Program program(10, {"boolean"}, {"fixture"});
  struct Case {
    std::string name;
    guint size, offset;
  };
  const std::vector<Case> cases = {{"Three", 3, 3}, {"Four", 4, 3}, {"Ten", 10, 0}, {"One", 1, 4}};
  for (const Case &c : cases) {
    Texts rows(c.size, std::vector<std::string>(c.size, "0"));
    rows[0][c.size - 1] = "1";
    program.dir.write("matrices/" + c.name + ".boolean.matrix", matrix_text(rows));
  }
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  Panel p = panel();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    select_matrix(c.name);
    for (guint i = 0; i < 10; i++)
      for (guint j = 0; j < 10; j++) {
        const bool inside =
            i >= c.offset && i < c.offset + c.size && j >= c.offset && j < c.offset + c.size;
        EXPECT_EQ(visible(p.left[i][j]), inside) << i << "," << j;
        EXPECT_EQ(visible(p.right[i][j]), inside) << i << "," << j;
        if (inside) {
          const bool one = i == c.offset && j == c.offset + c.size - 1;
          EXPECT_EQ(entry_text(p.left[i][j]), one ? "1" : "0");
          EXPECT_EQ(entry_text(p.right[i][j]), "");
        }
      }
    // The computed matrices use the same place.
    gtk_button_clicked(GTK_BUTTON(p.compute));
    EXPECT_TRUE(visible(p.right[c.offset][c.offset]));
    EXPECT_EQ(entry_text(p.right[c.offset][c.offset]), "1");
  }
  close_main_window();
}

// The whole road: semiring, initial matrix, both computations, paging, and
// back to blank when the matrix or the semiring goes.
TEST(MatrixPanel, ButtonsCaptionsAndHighlightsFollowTheComputation) {
  Program program(10, {"boolean"}, {"fixture"});
  program.dir.write("matrices/A.boolean.matrix",
                    matrix_text({{"0", "1", "0"}, {"0", "0", "1"}, {"1", "0", "0"}}));
  program.dir.write("matrices/B.boolean.matrix", matrix_text({{"1", "0"}, {"0", "1"}}));
  program.dir.write("matrices/C.boolean.matrix", matrix_text({{"0"}}));
  start_view();
  Panel p = panel();
  const GdkColor highlight = parse("#ffaa88");
  const GdkColor normal = normal_color(p);

  ASSERT_TRUE(program.select_algorithm("fixture"));
  expect_buttons(p, {false, false, false, false, false});
  ASSERT_TRUE(program.select_semiring("boolean"));
  expect_buttons(p, {true, false, false, false, false});
  expect_all_blank(p);

  // The button opens the matrix dialog; its OK selects the first matrix, A.
  guisupport::respond_when_shown("Select or enter a matrix", GTK_RESPONSE_ACCEPT);
  guisupport::click(p.change);
  ASSERT_EQ(m_matrices_get_selected_index(), 0);
  expect_buttons(p, {true, true, true, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "");
  EXPECT_EQ(block_texts(p.left), (Texts{{"0", "1", "0"}, {"0", "0", "1"}, {"1", "0", "0"}}));
  EXPECT_EQ(block_texts(p.right), (Texts{{"", "", ""}, {"", "", ""}, {"", "", ""}}));

  // Result only: the fixture sets the diagonal, so only it changes.
  guisupport::click(p.compute);
  expect_buttons(p, {true, false, true, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "Final matrix");
  EXPECT_EQ(block_texts(p.right), (Texts{{"1", "1", "0"}, {"0", "1", "1"}, {"1", "0", "1"}}));
  using Marks = std::vector<std::vector<int>>;
  EXPECT_EQ(highlights(p.right, highlight), (Marks{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  for (const auto &row : p.left) // the left grid is never coloured
    for (GtkWidget *cell : row)
      EXPECT_FALSE(has_base_color(cell));
  for (guint i = 3; i < 6; i++)
    for (guint j = 3; j < 6; j++)
      if (i != j) {
        EXPECT_TRUE(has_base_color(p.right[i][j]));
        EXPECT_TRUE(same_color(base_color(p.right[i][j]), normal));
      }

  // All steps: one step per diagonal cell, so entries 0 to 3.
  guisupport::click(p.stepwise);
  struct Page {
    std::string left, right;
    Buttons buttons;
    int changed; // the diagonal cell that the right step changed
  };
  const std::vector<Page> forward = {
      {"Initial matrix", "1. step", {true, true, false, false, true}, 0},
      {"1. step", "2. step", {true, true, false, true, true}, 1},
      {"2. step", "Final matrix", {true, true, false, true, false}, 2},
  };
  for (size_t k = 0; k < forward.size(); k++) {
    SCOPED_TRACE(k);
    if (k > 0)
      guisupport::click(p.next);
    // A click on an arrow that cannot page (insensitive) does nothing.
    if (k == 0)
      guisupport::click(p.prev);
    if (k + 1 == forward.size())
      guisupport::click(p.next);
    expect_buttons(p, forward[k].buttons);
    EXPECT_EQ(caption(p.left_label), forward[k].left);
    EXPECT_EQ(caption(p.right_label), forward[k].right);
    Marks marks(3, std::vector<int>(3, 0));
    marks[forward[k].changed][forward[k].changed] = 1;
    EXPECT_EQ(highlights(p.right, highlight), marks);
  }
  guisupport::click(p.prev);
  expect_buttons(p, forward[1].buttons);
  EXPECT_EQ(caption(p.left_label), "1. step");
  guisupport::click(p.prev);
  expect_buttons(p, forward[0].buttons);
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "1. step");

  // Paged forward, "Compute result" starts again at the initial matrix.
  guisupport::click(p.next);
  guisupport::click(p.next);
  guisupport::click(p.compute);
  expect_buttons(p, {true, false, true, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "Final matrix");

  // Another matrix: a blank right block without highlights or caption.
  select_matrix("B");
  expect_buttons(p, {true, true, true, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "");
  EXPECT_EQ(block_texts(p.right), (Texts{{"", ""}, {"", ""}}));
  for (const auto &row : p.right)
    for (GtkWidget *cell : row) {
      EXPECT_TRUE(same_color(base_color(cell), normal));
      EXPECT_EQ(tooltip_of(cell), "");
    }

  // An algorithm run of a single step: initial and final matrix only.
  select_matrix("C");
  guisupport::click(p.stepwise);
  expect_buttons(p, {true, true, false, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "Final matrix");

  // Removing the selected matrix blanks everything.
  m_matrices_remove_matrix(static_cast<guint>(m_matrices_get_selected_index()));
  expect_buttons(p, {true, false, false, false, false});
  expect_all_blank(p);

  // So does losing the semiring (another choice of algorithm clears it).
  select_matrix("A");
  guisupport::click(p.stepwise);
  m_algorithms_select(-1);
  expect_buttons(p, {false, false, false, false, false});
  expect_all_blank(p);
  close_main_window();
}

// Five bytes fit a cell; longer texts show three bytes and "..." and carry
// the whole text as tooltip.  The highlight asks the semiring's equals, not
// the texts.
TEST(MatrixPanel, LongTextsAreShortenedAndHighlightsFollowEquals) {
  Program program(4, {"probability"}, {"fixture"});
  program.dir.write("matrices/P.probability.matrix",
                    matrix_text({{"123/456", "12/45"}, {"1/2", "123/457"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("probability"));
  Panel p = panel();
  const GdkColor highlight = parse("#ffaa88");
  select_matrix("P");
  // offset 1: the block is rows and columns 1 and 2.
  EXPECT_EQ(block_texts(p.left), (Texts{{"123...", "12/45"}, {"1/2", "123..."}}));
  EXPECT_EQ(tooltip_of(p.left[1][1]), "123/456");
  EXPECT_EQ(tooltip_of(p.left[1][2]), "");
  EXPECT_EQ(tooltip_of(p.left[2][2]), "123/457");

  // Steps: the diagonal becomes 1 one cell at a time.
  gtk_button_clicked(GTK_BUTTON(p.stepwise));
  using Marks = std::vector<std::vector<int>>;
  EXPECT_EQ(block_texts(p.right), (Texts{{"1", "12/45"}, {"1/2", "123..."}}));
  EXPECT_EQ(highlights(p.right, highlight), (Marks{{1, 0}, {0, 0}}));
  EXPECT_EQ(tooltip_of(p.right[1][1]), "");
  EXPECT_EQ(tooltip_of(p.right[2][2]), "123/457");
  gtk_button_clicked(GTK_BUTTON(p.next));
  EXPECT_EQ(block_texts(p.right), (Texts{{"1", "12/45"}, {"1/2", "1"}}));
  EXPECT_EQ(tooltip_of(p.right[2][2]), ""); // the long text's tooltip is gone
  EXPECT_EQ(highlights(p.right, highlight), (Marks{{0, 0}, {0, 1}}));

  // The semiring decides: with equals answering "different" everywhere,
  // equal texts (and equal shortened texts) are highlighted; with "equal"
  // everywhere, nothing is.
  MSemiring *semiring = m_semirings_get_selected();
  auto *equals = semiring->equals;
  gtk_button_clicked(GTK_BUTTON(p.prev));
  semiring->equals = [](MElement, MElement) { return 0; };
  gtk_button_clicked(GTK_BUTTON(p.next));
  gtk_button_clicked(GTK_BUTTON(p.prev));
  EXPECT_EQ(block_texts(p.right), (Texts{{"1", "12/45"}, {"1/2", "123..."}}));
  EXPECT_EQ(highlights(p.right, highlight), (Marks{{1, 1}, {1, 1}}));
  semiring->equals = [](MElement, MElement) { return 1; };
  gtk_button_clicked(GTK_BUTTON(p.next));
  EXPECT_EQ(highlights(p.right, highlight), (Marks{{0, 0}, {0, 0}}));
  semiring->equals = equals;
  close_main_window();
}

// A cell text without blanks, such as a fraction of 1,500 digits, is
// wrapped in its tooltip, which stays narrower than a projector's screen.
TEST(MatrixPanel, ALongCellTextWrapsInItsTooltip) {
  Program program(4, {"probability"}, {"fixture"});
  const std::string digits = "1/" + std::string(1500, '7');
  program.dir.write("matrices/P.probability.matrix", matrix_text({{digits, "0"}, {"0", "1"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("probability"));
  Panel p = panel();
  select_matrix("P");
  const guisupport::TooltipShown shown = guisupport::tooltip_shown(p.left[1][1]);
  EXPECT_EQ(shown.text, digits);
  EXPECT_GT(shown.width, 0);
  EXPECT_LT(shown.width, 1000);
  EXPECT_GT(shown.lines, 10);
  close_main_window();
}

// Every tooltip of both grids belongs to the text its cell shows now: a cell
// shows the shortened form of its tooltip, a cell whose text fits or that
// shows nothing has none.  Returns how many cells have one.
int expect_tooltips_match_cells(const Panel &p, const char *when) {
  int with_tooltip = 0;
  for (const Grid *grid : {&p.left, &p.right})
    for (const auto &row : *grid)
      for (GtkWidget *cell : row) {
        const std::string tooltip = tooltip_of(cell);
        if (tooltip.empty())
          continue;
        with_tooltip++;
        char *shown = m_text_for_cell(tooltip.c_str());
        EXPECT_TRUE(gtk_widget_get_visible(cell)) << when;
        EXPECT_EQ(guisupport::entry_text(cell), shown) << when << ": tooltip " << tooltip;
        g_free(shown);
      }
  return with_tooltip;
}

// Tooltips from an earlier computation never stay behind: not after a
// smaller matrix, another semiring or the loss of the algorithm.
TEST(MatrixPanel, TooltipsBelongToTheTextsShownNow) {
  Program program(4, {"probability", "boolean"}, {"fixture"});
  program.dir.write("matrices/Long.probability.matrix",
                    matrix_text({{"123/456", "12/45"}, {"1/2", "123/457"}}));
  program.dir.write("matrices/Short.probability.matrix", matrix_text({{"1/2"}}));
  program.dir.write("matrices/One.boolean.matrix", matrix_text({{"1"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("probability"));
  Panel p = panel();
  select_matrix("Long");
  gtk_button_clicked(GTK_BUTTON(p.stepwise));
  EXPECT_GT(expect_tooltips_match_cells(p, "after the long matrix"), 0);
  select_matrix("Short");
  gtk_button_clicked(GTK_BUTTON(p.compute));
  EXPECT_EQ(expect_tooltips_match_cells(p, "after a smaller matrix"), 0);
  select_matrix("Long");
  gtk_button_clicked(GTK_BUTTON(p.stepwise));
  ASSERT_TRUE(program.select_semiring("boolean"));
  select_matrix("One");
  gtk_button_clicked(GTK_BUTTON(p.compute));
  EXPECT_EQ(expect_tooltips_match_cells(p, "after another semiring"), 0);
  ASSERT_TRUE(program.select_semiring("probability"));
  select_matrix("Long");
  gtk_button_clicked(GTK_BUTTON(p.stepwise));
  m_algorithms_select(-1);
  EXPECT_EQ(expect_tooltips_match_cells(p, "without an algorithm"), 0);
  close_main_window();
}

// A shortened text is cut before a character that the third byte would
// split, so the cell never holds a broken character.
TEST(MatrixPanel, ShorteningKeepsWholeCharacters) {
  Program program(2, {"probability"}, {"fixture"});
  program.dir.write("matrices/P.probability.matrix", matrix_text({{"0"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("probability"));
  Panel p = panel();
  MSemiring *semiring = m_semirings_get_selected();
  auto *to_string = semiring->to_string;
  struct Case {
    const char *text, *shown;
  };
  static const Case *current = nullptr;
  const std::vector<Case> cases = {{"ab\xc3\xa9xyz", "ab..."},   // é at bytes 2-3
                                   {"a\xe2\x82\xacxyz", "a..."}, // € at bytes 1-3
                                   {"abc\xc3\xa9z", "abc..."}};  // é after the cut
  semiring->to_string = [](MElement) { return g_strdup(current->text); };
  for (const Case &c : cases) {
    current = &c;
    m_matrices_select(-1);
    m_matrices_select(0);
    // offset (2 - 1) / 2 = 0
    EXPECT_EQ(entry_text(p.left[0][0]), c.shown);
    EXPECT_EQ(tooltip_of(p.left[0][0]), c.text);
  }
  semiring->to_string = to_string;
  close_main_window();
}

void expect_highlight_color(const char *setting, const char *expected) {
  Program program(3, {"boolean"}, {"fixture"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0"}}));
  reread_settings("matrix_highlight_color", setting);
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  Panel p = panel();
  m_matrices_select(0);
  gtk_button_clicked(GTK_BUTTON(p.compute));
  ASSERT_EQ(entry_text(p.right[1][1]), "1");
  EXPECT_TRUE(has_base_color(p.right[1][1]));
  EXPECT_TRUE(same_color(base_color(p.right[1][1]), parse(expected)));
  close_main_window();
}

TEST(MatrixPanel, HighlightColourComesFromTheSettings) {
  expect_highlight_color("#102030", "#102030");
}

TEST(MatrixPanel, UnreadableHighlightColourFallsBackToTheDefault) {
  expect_highlight_color("no such colour", "#ffaa88");
}

// With a maximum size of 0 the grids have no cells; the panel still works
// through a whole computation.
TEST(MatrixPanel, MaximumSizeZero) {
  Program program(0, {"boolean"}, {"fixture"});
  program.dir.write("matrices/Z.boolean.matrix", matrix_text({}));
  start_view();
  Panel p = panel();
  EXPECT_TRUE(p.left.empty() || p.left[0][0] == nullptr);
  ASSERT_TRUE(program.select_algorithm("fixture"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  ASSERT_EQ(m_matrices_length(), 1u);
  m_matrices_select(0);
  expect_buttons(p, {true, true, true, false, false});
  gtk_button_clicked(GTK_BUTTON(p.stepwise));
  expect_buttons(p, {true, true, false, false, false});
  EXPECT_EQ(caption(p.left_label), "Initial matrix");
  EXPECT_EQ(caption(p.right_label), "Final matrix");
  close_main_window();
}

// A run the program refuses (here a result that claims more rows than its
// matrix has) is reported in a message box; both buttons stay usable and
// the right grid shows nothing computed.  The window reaches the result
// step by step, so the message names the step.
TEST(MatrixPanel, ARefusedRunIsReportedAndNothingIsShownComputed) {
  Program program(10, {"boolean"}, {"fixture_oversize"});
  program.dir.write("matrices/A.boolean.matrix", matrix_text({{"0", "1"}, {"0", "0"}}));
  start_view();
  ASSERT_TRUE(program.select_algorithm("fixture_oversize"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  Panel p = panel();
  select_matrix("A");
  std::string reported;
  guisupport::when_shown("Error", [&](GtkWidget *dialog) {
    gchar *text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    reported = text != nullptr ? text : "";
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  gtk_button_clicked(GTK_BUTTON(p.compute));
  EXPECT_EQ(reported, "algorithm 'fixture_oversize' gave step 1 the size 1000, beyond the 10 "
                      "rows and columns it has room for");
  EXPECT_TRUE(gtk_widget_is_sensitive(p.compute));
  EXPECT_TRUE(gtk_widget_is_sensitive(p.stepwise));
  EXPECT_FALSE(gtk_widget_is_sensitive(p.next));
  EXPECT_EQ(entry_text(p.left[4][5]), "1");
  EXPECT_EQ(entry_text(p.right[4][5]), "");
  close_main_window();
}

} // namespace
