// Presenting from the window: paging with a presenter's keys, the note about
// the diagonal, zoom, and taking back the edits of the matrix dialog.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.graph.h"
#include "view.main.h"
#include "view.matrix.h"
#include "view.presentation.h"
#include "view.zoom.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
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
  // A button outside the grids has the focus: in a grid's cell the arrow
  // keys move between the cells.
  GtkWidget *button = guisupport::find_button(computation_area(), "Select initial matrix ...");
  gtk_widget_grab_focus(button);
  for (const Press &press : presses) {
    guisupport::press_key(button, press.key);
    EXPECT_EQ(m_computation_get_selected_index(), press.index) << gdk_keyval_name(press.key);
  }
  // The button kept the focus all the while.
  EXPECT_TRUE(gtk_widget_has_focus(button));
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

void screenshot(const char *name);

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
  screenshot("diagonal-note");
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

// ---- Zoom ----------------------------------------------------------------

// The user's configuration directory of one test; set before anything asks
// GLib for it, which keeps the first answer.
struct UserConfig {
  UserConfig() { g_setenv("XDG_CONFIG_HOME", dir.path().c_str(), TRUE); }
  std::string settings() const { return dir.file("quorlane/settings.xml"); }
  testsupport::TempDir dir;
};

GtkWidget *main_window() {
  return GTK_WIDGET(v_get_main_window());
}

GtkRequisition window_size() {
  GtkRequisition size;
  gtk_widget_size_request(main_window(), &size);
  return size;
}

// Whether the grids' area shows a scroll bar.
bool grids_scrolled() {
  auto *scroller =
      GTK_SCROLLED_WINDOW(find_all(computation_area(), GTK_TYPE_SCROLLED_WINDOW).at(0));
  return gtk_widget_get_visible(scroller->hscrollbar) ||
         gtk_widget_get_visible(scroller->vscrollbar);
}

// The window within the screen's work area.
void expect_within_the_screen() {
  const GdkRectangle area = v_main_work_area();
  GtkWidget *window = main_window();
  EXPECT_LE(window->allocation.width, area.width);
  EXPECT_LE(window->allocation.height, area.height);
}

gint cell_font_size() {
  GtkWidget *cell = left_cells()[4][4];
  return pango_font_description_get_size(gtk_widget_get_style(cell)->font_desc);
}

void screenshot(const char *name) {
  guisupport::save_screenshot(main_window(), name);
}

class Zoom : public testing::Test {
protected:
  void SetUp() override {
    // As installed: the program names the user's own settings file.
    program = std::make_unique<Program>(10, std::vector<std::string>{"frimmel"},
                                        std::vector<std::string>{"kelvor"},
                                        "<item key=\"user_settings\">quorlane/settings.xml</item>");
    std::vector<std::vector<std::string>> rows(6, std::vector<std::string>(6, "-oo"));
    for (int i = 0; i < 6; i++) {
      rows[i][i] = "0";
      rows[i][(i + 1) % 6] = std::to_string(10 + i);
    }
    program->dir.write("matrices/Ring.frimmel.matrix", matrix_text(rows));
  }
  void start_on_the_matrix() {
    start_view();
    ASSERT_TRUE(program->select_algorithm("kelvor"));
    ASSERT_TRUE(program->select_semiring("frimmel"));
    select_first_matrix_and_compute_all_steps();
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      close_main_window();
  }
  UserConfig config; // before the program, which reads the settings
  std::unique_ptr<Program> program;
};

TEST_F(Zoom, KeysScaleTheGridsWithinTheScreenAndTheZoomIsKept) {
  start_on_the_matrix();
  guisupport::settle();
  const GtkRequisition normal = window_size();
  const gint normal_font = cell_font_size();
  EXPECT_FALSE(grids_scrolled());
  screenshot("zoom-normal");

  struct Step {
    guint key;
    double zoom;
    const char *kept;
  };
  const std::vector<Step> steps = {{GDK_equal, 1.25, "1.25"},
                                   {GDK_plus, 1.5, "1.50"},
                                   {GDK_KP_Add, 1.75, "1.75"},
                                   {GDK_minus, 1.5, "1.50"}};
  for (const Step &step : steps) {
    guisupport::press_key(main_window(), step.key, GDK_CONTROL_MASK);
    EXPECT_DOUBLE_EQ(v_zoom_get(), step.zoom) << gdk_keyval_name(step.key);
    EXPECT_NE(testsupport::read_file(config.settings())
                  .find(std::string("<item key=\"zoom\">") + step.kept + "</item>"),
              std::string::npos);
  }
  EXPECT_EQ(cell_font_size(), static_cast<gint>(normal_font * 1.5));
  screenshot("zoom-1.5");
  // Only the 6 by 6 cells in use take room; the window stays on the screen.
  for (int k = 0; k < 4; k++)
    guisupport::press_key(main_window(), GDK_plus, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(v_zoom_get(), 3.0);
  guisupport::settle(200);
  expect_within_the_screen();
  GtkWidget *first = left_cells()[2][2], *last = left_cells()[7][7];
  EXPECT_TRUE(gtk_widget_get_visible(first));
  EXPECT_FALSE(gtk_widget_get_visible(left_cells()[1][1]));
  EXPECT_GT(last->allocation.x - first->allocation.x, 0);
  screenshot("zoom-largest");
  // Paging still works while zoomed.
  guisupport::press_key(main_window(), GDK_Page_Down);
  EXPECT_EQ(m_computation_get_selected_index(), 1);
  guisupport::press_key(main_window(), GDK_space);
  EXPECT_EQ(m_computation_get_selected_index(), 2);
  guisupport::press_key(main_window(), GDK_plus, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(v_zoom_get(), 3.0) << "no step beyond the largest";

  // Normal size looks exactly as before.
  guisupport::press_key(main_window(), GDK_0, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(v_zoom_get(), 1.0);
  guisupport::settle(200);
  EXPECT_FALSE(grids_scrolled());
  EXPECT_EQ(cell_font_size(), normal_font);
  const GtkRequisition back = window_size();
  EXPECT_EQ(back.width, normal.width);
  EXPECT_EQ(back.height, normal.height);
  EXPECT_NE(testsupport::read_file(config.settings()).find("<item key=\"zoom\">1.00</item>"),
            std::string::npos);
}

// The zoom kept in the settings applies at the next start, with the user's
// other settings left as they were; a value between steps gives the
// nearest step.
// The user's settings file is there before the program starts.
class ZoomKept : public Zoom {
protected:
  void SetUp() override {
    config.dir.write("quorlane/settings.xml",
                     "<settings><item key=\"language_file\">lang/de.xml</item>"
                     "<item key=\"zoom\">2.1</item></settings>");
    Zoom::SetUp();
  }
};

TEST_F(ZoomKept, TheKeptZoomAppliesAtTheNextStart) {
  start_on_the_matrix();
  EXPECT_DOUBLE_EQ(v_zoom_get(), 2.0);
  guisupport::settle(200);
  expect_within_the_screen();
  guisupport::press_key(main_window(), GDK_minus, GDK_CONTROL_MASK);
  const std::string kept = testsupport::read_file(config.settings());
  EXPECT_NE(kept.find("<item key=\"language_file\">lang/de.xml</item>"), std::string::npos) << kept;
  EXPECT_NE(kept.find("<item key=\"zoom\">1.75</item>"), std::string::npos) << kept;
}

// A settings file that cannot be read is never overwritten by the zoom.
// A user's settings file that does not read, there before the program starts.
class ZoomBroken : public Zoom {
protected:
  void SetUp() override {
    config.dir.write("quorlane/settings.xml", broken);
    Zoom::SetUp();
  }
  const std::string broken = "<settings><item key=\"language_file\">";
};

TEST_F(ZoomBroken, AnUnreadableSettingsFileIsLeftAlone) {
  start_on_the_matrix();
  EXPECT_DOUBLE_EQ(v_zoom_get(), 1.0);
  guisupport::press_key(main_window(), GDK_plus, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(v_zoom_get(), 1.25);
  EXPECT_EQ(testsupport::read_file(config.settings()), broken);
}

// The graph window's labels grow with the zoom, and its tooltips still find
// them where they are drawn.
TEST_F(Zoom, TheGraphWindowGrowsItsLabels) {
  start_on_the_matrix();
  v_show_graph_window(TRUE);
  GtkWidget *window = v_graph_get_window();
  ASSERT_NE(window, nullptr);
  guisupport::settle(300);
  ASSERT_FALSE(v_graph_get_drawn(0).empty());
  const GraphLabelBox normal = v_graph_get_drawn(0).front();
  for (int k = 0; k < 4; k++) // 2.0
    v_zoom_in();
  guisupport::settle(300);
  ASSERT_FALSE(v_graph_get_drawn(0).empty());
  const GraphLabelBox zoomed = v_graph_get_drawn(0).front();
  EXPECT_EQ(zoomed.edge, normal.edge);
  EXPECT_NEAR(zoomed.height, 2 * normal.height, 0.5);
  // The label's box lies within the drawing area of the left side.
  GtkWidget *area = find_all(window, GTK_TYPE_DRAWING_AREA).at(0);
  EXPECT_GE(zoomed.x, 0);
  EXPECT_LE(zoomed.x + zoomed.width, area->allocation.width / 2.0 + 1);
  EXPECT_LE(zoomed.y + zoomed.height, area->allocation.height + 1);
  guisupport::save_screenshot(window, "graph-zoom-2");
  // The zoom keys work in the graph window too.
  guisupport::press_key(window, GDK_minus, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(v_zoom_get(), 1.75);
  // A presenter showing the graph window pages from there too.
  guisupport::press_key(window, GDK_Page_Down);
  EXPECT_EQ(m_computation_get_selected_index(), 1);
  guisupport::press_key(window, GDK_Left);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  v_show_graph_window(FALSE);
}

} // namespace

namespace {

// F5 opens the presentation: the steps, their captions and the explanation
// fill the screen, larger than the window showed them, without scroll
// bars or arrows; the presenter's keys page there, and Escape brings every
// part back to the window as it was.
TEST_F(Zoom, ThePresentationFillsTheScreenAndEscapeLeavesIt) {
  start_on_the_matrix();
  guisupport::settle(200);
  GtkWidget *cell = left_cells()[4][4];
  const auto font_size = [cell] {
    return pango_font_description_get_size(gtk_widget_get_style(cell)->font_desc);
  };
  const gint normal_font = font_size();
  GtkWidget *scroller = find_all(computation_area(), GTK_TYPE_SCROLLED_WINDOW).at(0);
  guisupport::press_key(main_window(), GDK_F5);
  guisupport::settle(300);
  ASSERT_TRUE(v_presentation_is_on());
  GtkWidget *window = v_presentation_get_window();
  EXPECT_TRUE(gtk_widget_is_ancestor(scroller, window));
  EXPECT_GT(font_size(), normal_font * 3 / 2);
  auto *scrolled = GTK_SCROLLED_WINDOW(scroller);
  EXPECT_FALSE(gtk_widget_get_visible(scrolled->hscrollbar));
  EXPECT_FALSE(gtk_widget_get_visible(scrolled->vscrollbar));
  GdkScreen *screen = gtk_widget_get_screen(window);
  EXPECT_EQ(window->allocation.width, gdk_screen_get_width(screen));
  EXPECT_EQ(window->allocation.height, gdk_screen_get_height(screen));
  const auto buttons = find_all(window, GTK_TYPE_BUTTON);
  for (GtkWidget *button : buttons)
    EXPECT_FALSE(gtk_widget_get_mapped(button)) << "no arrows";
  guisupport::save_screenshot(window, "presentation");
  guisupport::press_key(window, GDK_Page_Down);
  EXPECT_EQ(m_computation_get_selected_index(), 1);
  guisupport::press_key(window, GDK_End);
  guisupport::press_key(window, GDK_Home);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  guisupport::press_key(window, GDK_Escape);
  guisupport::settle(200);
  EXPECT_FALSE(v_presentation_is_on());
  EXPECT_TRUE(gtk_widget_is_ancestor(scroller, main_window()));
  EXPECT_TRUE(gtk_widget_is_ancestor(scroller, children(computation_area()).at(1)))
      << "in its place";
  EXPECT_EQ(font_size(), normal_font);
  for (GtkWidget *arrow : find_all(computation_area(), GTK_TYPE_ARROW))
    EXPECT_TRUE(gtk_widget_get_mapped(arrow));
}

} // namespace
