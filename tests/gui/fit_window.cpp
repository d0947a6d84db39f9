// The main window on a small screen: each test runs on a virtual screen of
// the size the test's registration gives (a projector's 1280x800, an old
// one's 1024x768).  At every zoom step, with the row and column numbers on
// or off and with practice on or off, the window stays within the screen,
// every text and control it shows has its whole size on the window, and
// the grids scroll where they do not fit.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"
#include "view.practice.h"
#include "view.presentation.h"
#include "view.zoom.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using guisupport::children;
using guisupport::find_all;
using testsupport::Program;

namespace {

constexpr int zoomSteps = 7;

GtkWidget *main_window() {
  return GTK_WIDGET(v_get_main_window());
}

GtkWidget *computation_area() {
  return children(children(main_window()).at(0)).back();
}

GtkWidget *grid_scroller() {
  return find_all(computation_area(), GTK_TYPE_SCROLLED_WINDOW).at(0);
}

std::vector<std::vector<GtkWidget *>> cells_of(GtkWidget *area) {
  return guisupport::grid_cells(find_all(area, GTK_TYPE_TABLE).at(0));
}

std::vector<std::vector<GtkWidget *>> cells(int grid) {
  return guisupport::grid_cells(find_all(computation_area(), GTK_TYPE_TABLE).at(grid));
}

// The row labels of a grid: the column beside its table.
std::vector<GtkWidget *> row_labels(int grid) {
  GtkWidget *table = find_all(computation_area(), GTK_TYPE_TABLE).at(grid);
  return children(children(gtk_widget_get_parent(table)).at(0));
}

// The widget's place in the main window's coordinates.
GdkRectangle place(GtkWidget *widget) {
  GdkRectangle r = {0, 0, widget->allocation.width, widget->allocation.height};
  gtk_widget_translate_coordinates(widget, main_window(), 0, 0, &r.x, &r.y);
  return r;
}

gint font_size(GtkWidget *widget) {
  return pango_font_description_get_size(gtk_widget_get_style(widget)->font_desc);
}

// The explanation line: the wrapping label after the grids and their arrows.
GtkWidget *explanation_line() {
  const std::vector<GtkWidget *> parts = children(computation_area());
  for (std::size_t k = 0; k + 1 < parts.size(); k++)
    if (parts[k] == grid_scroller() || gtk_widget_is_ancestor(grid_scroller(), parts[k]))
      return parts[k + 1];
  return nullptr;
}

// A six-town map with names, one road out of each town.
std::string towns_matrix() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<matrix size=\"6\">\n<names>";
  for (const char *name : {"Aldgate", "Port Ellen", "Ash &amp; Oak", "Brindle", "Corfe", "Dunmow"})
    text += std::string("<name>") + name + "</name>";
  text += "</names>\n";
  for (int i = 0; i < 6; i++) {
    text += "<row>";
    for (int j = 0; j < 6; j++)
      text += "<item>" +
              (i == j             ? std::string("0")
               : j == (i + 1) % 6 ? std::to_string(10 + i)
                                  : "-oo") +
              "</item>";
    text += "</row>\n";
  }
  return text + "</matrix>\n";
}

class Fit : public testing::Test {
protected:
  void SetUp() override {
    g_setenv("XDG_CONFIG_HOME", config.path().c_str(), TRUE);
    program = std::make_unique<Program>(10, std::vector<std::string>{"frimmel"},
                                        std::vector<std::string>{"kelvor"},
                                        "<item key=\"user_settings\">quorlane/settings.xml</item>");
    program->dir.write("matrices/Towns.frimmel.matrix", towns_matrix());
    int argc = 1;
    char name[] = "quorlane";
    char *argv[] = {name, nullptr};
    v_initialize(argc, argv);
    ASSERT_TRUE(program->select_algorithm("kelvor"));
    ASSERT_TRUE(program->select_semiring("frimmel"));
    m_matrices_select(0);
    v_compute(M_COMPUTATION_ALL_STEPS);
    guisupport::settle(200);
    area = v_main_work_area();
  }
  void TearDown() override {
    if (v_get_main_window() != nullptr)
      guisupport::run_in_main_loop([] { gtk_widget_destroy(main_window()); });
  }

  // The window within the work area; the widget on the window with at
  // least the size it asks for.
  void expect_whole(GtkWidget *widget, const std::string &what) {
    ASSERT_NE(widget, nullptr) << what;
    EXPECT_TRUE(gtk_widget_get_mapped(widget)) << what;
    const GdkRectangle r = place(widget);
    GtkRequisition wanted;
    gtk_widget_get_child_requisition(widget, &wanted);
    EXPECT_GE(r.x, 0) << what;
    EXPECT_GE(r.y, 0) << what;
    EXPECT_LE(r.x + r.width, main_window()->allocation.width) << what;
    EXPECT_LE(r.y + r.height, main_window()->allocation.height) << what;
    EXPECT_GE(r.height, wanted.height) << what;
    EXPECT_GE(r.width, MIN(wanted.width, main_window()->allocation.width)) << what;
  }

  // Every measure of one state of the window.
  void expect_fits(const std::string &state) {
    guisupport::settle(150);
    GtkWidget *window = main_window();
    EXPECT_LE(window->allocation.width, area.width) << state;
    EXPECT_LE(window->allocation.height, area.height) << state;
    // The arrows stay in view however the grids scroll.
    for (GtkWidget *arrow : find_all(computation_area(), GTK_TYPE_ARROW))
      expect_whole(gtk_widget_get_parent(arrow), state + ", an arrow");
    for (const char *button : {"Select algorithm ...", "Select semiring ...",
                               "Select initial matrix ...", "Compute all steps"})
      expect_whole(guisupport::find_button(window, button), state + ", " + button);
    if (v_practice_is_on())
      for (const char *button : {"Check", "Show step", "New exercise"})
        expect_whole(guisupport::find_button(window, button), state + ", " + button);
    GtkWidget *scroller = grid_scroller();
    expect_whole(scroller, state + ", the grids' area");
    GtkWidget *viewport = gtk_bin_get_child(GTK_BIN(scroller));
    GtkWidget *row = gtk_bin_get_child(GTK_BIN(viewport));
    GtkRequisition grids;
    gtk_widget_get_child_requisition(row, &grids);
    auto *scrolled = GTK_SCROLLED_WINDOW(scroller);
    // The grids scroll in a direction where they do not fit, and only there.
    EXPECT_EQ(gtk_widget_get_visible(scrolled->vscrollbar) != FALSE,
              grids.height > viewport->allocation.height)
        << state;
    EXPECT_EQ(gtk_widget_get_visible(scrolled->hscrollbar) != FALSE,
              grids.width > viewport->allocation.width)
        << state;
    // Captions and step lines take their whole height inside the grid row.
    GtkWidget *table = find_all(computation_area(), GTK_TYPE_TABLE).at(1);
    for (int which : {0, 1}) {
      GtkWidget *label = guisupport::grid_label(table, which);
      GtkRequisition wanted;
      gtk_widget_get_child_requisition(label, &wanted);
      EXPECT_GE(label->allocation.height, wanted.height) << state;
      EXPECT_EQ(font_size(label), font_size(cells(1)[4][4])) << state;
    }
    // The explanation line is as large as the cells and wraps to the
    // window's width, not to a narrow column of its own.
    GtkWidget *line = explanation_line();
    EXPECT_EQ(font_size(line), font_size(cells(0)[4][4])) << state;
    if (*gtk_label_get_text(GTK_LABEL(line)) != '\0') {
      expect_whole(line, state + ", the explanation");
      EXPECT_GE(line->allocation.width, window->allocation.width * 6 / 10) << state;
    }
  }

  testsupport::TempDir config;
  std::unique_ptr<Program> program;
  GdkRectangle area = {0, 0, 0, 0};
};

// A cell of the right grid shown on the screen: the grid row is scrolled
// to it first.
void click_into_view(GtkWidget *cell) {
  GtkWidget *scroller = grid_scroller();
  GtkAdjustment *across = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller));
  GtkAdjustment *down = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
  GtkWidget *row = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(scroller))));
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(cell, row, 0, 0, &x, &y);
  gtk_adjustment_clamp_page(across, x, x + cell->allocation.width);
  gtk_adjustment_clamp_page(down, y, y + cell->allocation.height);
  guisupport::settle(150);
  guisupport::click(cell);
  guisupport::settle(100);
}

// A cell of the right grid that the step shown changed: its text differs
// from the left grid's.
GtkWidget *changed_cell() {
  const auto left = cells(0), right = cells(1);
  for (std::size_t i = 0; i < left.size(); i++)
    for (std::size_t j = 0; j < left.size(); j++)
      if (gtk_widget_get_visible(right[i][j]) &&
          guisupport::entry_text(left[i][j]) != guisupport::entry_text(right[i][j]))
        return right[i][j];
  return nullptr;
}

// The cells of the left grid marked as what the explained cell was made of.
std::vector<GtkWidget *> marked_cells() {
  std::vector<GtkWidget *> marked;
  for (const auto &row : cells(0))
    for (GtkWidget *cell : row)
      if (pango_font_description_get_weight(gtk_widget_get_style(cell)->font_desc) ==
          PANGO_WEIGHT_BOLD)
        marked.push_back(cell);
  return marked;
}

TEST_F(Fit, EveryZoomStepFitsWithAndWithoutNumbersAndPractice) {
  for (bool headers : {false, true}) {
    v_matrix_show_headers(headers);
    for (bool practice : {false, true}) {
      v_practice_set_on(practice);
      guisupport::settle(150);
      if (!practice) {
        // The first pair in which the step changed a cell.
        v_page(V_PAGE_FIRST);
        while (changed_cell() == nullptr && v_page(V_PAGE_NEXT))
          continue;
        GtkWidget *cell = changed_cell();
        ASSERT_NE(cell, nullptr);
        click_into_view(cell);
      }
      for (int step = 0; step < zoomSteps; step++) {
        const std::string state = std::string(headers ? "numbers" : "no numbers") +
                                  (practice ? ", practice" : "") + ", zoom " +
                                  std::to_string(v_zoom_get());
        expect_fits(state);
        if (!practice) {
          EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(explanation_line()))), "") << state;
          // The cells the explained cell was made of keep the zoomed size.
          const std::vector<GtkWidget *> marked = marked_cells();
          EXPECT_FALSE(marked.empty()) << state;
          for (GtkWidget *cell : marked)
            EXPECT_EQ(font_size(cell), font_size(cells(0)[4][4])) << state;
        }
        if (headers) {
          // Each row's number sits on its row.
          const std::vector<GtkWidget *> labels = row_labels(0);
          for (int k = 0; k < 6; k++)
            EXPECT_EQ(place(labels.at(k)).y, place(cells(0)[k][3]).y) << state << ", row " << k;
        }
        // Every step of the plain window, the smallest and largest of the
        // others.
        if ((!headers && !practice) || step == 0 || step == zoomSteps - 1) {
          char zoom[16];
          g_snprintf(zoom, sizeof zoom, "%.2f", v_zoom_get());
          guisupport::save_screenshot(
              main_window(), "window-" + std::to_string(area.width) + "x" +
                                 std::to_string(area.height) + (headers ? "-numbers" : "") +
                                 (practice ? "-practice" : "") + "-zoom-" + zoom);
        }
        guisupport::press_key(main_window(), GDK_plus, GDK_CONTROL_MASK);
      }
      guisupport::press_key(main_window(), GDK_0, GDK_CONTROL_MASK);
    }
    v_practice_set_on(FALSE);
  }
}

// The side panels' lower fields fold away before the grids scroll and come
// back when there is room; the user can fold them away too.
TEST_F(Fit, TheSidePanelsFoldFirst) {
  for (int step = 0; step < zoomSteps; step++)
    v_zoom_in();
  guisupport::settle(200);
  EXPECT_FALSE(v_main_panels_shown()) << "folded at the largest zoom";
  expect_fits("largest zoom");
  v_zoom_reset();
  guisupport::settle(200);
  GtkRequisition normal;
  gtk_widget_size_request(main_window(), &normal);
  // Turned off by the user, they stay off at every size.
  v_main_show_panels(FALSE);
  guisupport::settle(200);
  EXPECT_FALSE(v_main_panels_shown());
  v_main_show_panels(TRUE);
  guisupport::settle(200);
  expect_fits("panels back");
}

// The presentation fits each screen too, with the explanation of a cell.
TEST_F(Fit, ThePresentationFitsTheScreen) {
  v_page(V_PAGE_FIRST);
  while (changed_cell() == nullptr && v_page(V_PAGE_NEXT))
    continue;
  ASSERT_NE(changed_cell(), nullptr);
  click_into_view(changed_cell());
  GtkWidget *scroller = grid_scroller();
  GtkWidget *line = explanation_line();
  guisupport::press_key(main_window(), GDK_F5);
  guisupport::settle(300);
  GtkWidget *window = v_presentation_get_window();
  ASSERT_NE(window, nullptr);
  auto *scrolled = GTK_SCROLLED_WINDOW(scroller);
  EXPECT_FALSE(gtk_widget_get_visible(scrolled->hscrollbar));
  EXPECT_FALSE(gtk_widget_get_visible(scrolled->vscrollbar));
  // The explanation wholly on the screen, in the grids' size.
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(line, window, 0, 0, &x, &y);
  GtkRequisition wanted;
  gtk_widget_get_child_requisition(line, &wanted);
  EXPECT_GE(line->allocation.height, wanted.height);
  EXPECT_LE(y + line->allocation.height, window->allocation.height);
  EXPECT_LE(x + line->allocation.width, window->allocation.width);
  EXPECT_EQ(font_size(line), font_size(cells_of(scroller)[4][4]));
  guisupport::save_screenshot(window, "presentation-" + std::to_string(area.width) + "x" +
                                          std::to_string(area.height));
  guisupport::press_key(window, GDK_Escape);
  guisupport::settle(100);
  EXPECT_EQ(v_presentation_get_window(), nullptr);
}

// Turning practice off after "New exercise" brings back the run the
// exercise replaced, on the page it showed; the exercise is gone.
TEST_F(Fit, LeavingPracticeBringsBackTheReplacedRun) {
  MMatrix *towns = m_matrices_get_selected();
  v_page(V_PAGE_NEXT);
  v_page(V_PAGE_NEXT);
  const guint matrices = m_matrices_length();
  v_practice_set_on(TRUE);
  guisupport::settle(100);
  for (int k = 0; k < 2; k++) {
    guisupport::click(guisupport::find_button(main_window(), "New exercise"));
    guisupport::settle(100);
  }
  ASSERT_NE(m_matrices_get_selected(), towns);
  v_practice_set_on(FALSE);
  guisupport::settle(100);
  EXPECT_EQ(m_matrices_get_selected(), towns);
  EXPECT_EQ(m_matrices_length(), matrices);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(m_computation_get_selected_index(), 2);
  // A matrix chosen by hand during practice stays when it ends.
  v_practice_set_on(TRUE);
  guisupport::click(guisupport::find_button(main_window(), "New exercise"));
  guisupport::settle(100);
  m_matrices_select(0);
  v_practice_set_on(FALSE);
  EXPECT_EQ(m_matrices_get_selected(), m_matrices_get(0));
}

} // namespace
