// A long computation in the window: it runs while the window waits, shows
// its progress after half a second, can be cancelled with a real click, and
// a window closed during it stops it first.  The fixture algorithm takes a
// tenth of a second per step; a 12 by 12 matrix takes 12 steps.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"
#include "view.graph.h"
#include "view.h"
#include "view.main.h"
#include "view.matrix.h"
#include "view.progress.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using guisupport::children;
using guisupport::entry_text;
using guisupport::find_all;
using testsupport::matrix_text;
using testsupport::Program;
using testsupport::rows_of;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A 12 by 12 matrix: a chain through every node.
std::string chain_matrix() {
  Rows rows(12, std::vector<std::string>(12, "0"));
  for (guint i = 0; i + 1 < 12; i++)
    rows[i][i + 1] = "1";
  return matrix_text(rows);
}

GtkWidget *computation_area() {
  GtkWidget *outer = children(GTK_WIDGET(v_get_main_window())).at(0);
  return children(outer).back();
}

// What the panel and the computation show, to compare before and after.
struct Shown {
  std::vector<MMatrix *> entries;
  gint32 cursor = -1;
  MComputation last = M_COMPUTATION_NONE;
  std::vector<std::string> labels;
  std::vector<std::string> cells;
  std::vector<bool> sensitive;
  bool operator==(const Shown &) const = default;
};

Shown shown() {
  Shown s;
  for (guint k = 0; k < m_computation_length(); k++)
    s.entries.push_back(m_computation_get(k));
  s.cursor = m_computation_get_selected_index();
  s.last = m_computation_get_last();
  GtkWidget *area = computation_area();
  for (GtkWidget *label : find_all(area, GTK_TYPE_LABEL))
    s.labels.push_back(gtk_label_get_text(GTK_LABEL(label)));
  for (GtkWidget *entry : find_all(area, GTK_TYPE_ENTRY))
    s.cells.push_back(entry_text(entry));
  for (GtkWidget *button : find_all(area, GTK_TYPE_BUTTON))
    s.sensitive.push_back(gtk_widget_is_sensitive(button));
  return s;
}

class Progress : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/Chain.boolean.matrix", chain_matrix());
    guisupport::start_view_with_dialog_timeout();
    ASSERT_TRUE(program.select_algorithm("fixture_slow"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    m_matrices_select(0);
    guisupport::settle();
  }
  GtkWidget *button(const char *label) {
    return guisupport::find_button(computation_area(), label);
  }
  Program program{12, {"boolean"}, {"fixture_slow"}};
};

// Before half a second every window is insensitive and no dialog shows;
// then the dialog counts the steps and the time; at the end the windows
// come back and the steps are those of the synchronous run.
TEST_F(Progress, ARunShowsItsProgressAndEndsAsTheSynchronousRun) {
  std::vector<Rows> expected;
  for (const MMatrixPointer &step : m_computation_run(
           m_algorithms_get_selected(), m_computation_get(0), M_COMPUTATION_ALL_STEPS, nullptr))
    expected.push_back(rows_of(step.get()));
  ASSERT_EQ(expected.size(), 12u);
  v_show_graph_window(TRUE);
  GtkWidget *main = GTK_WIDGET(v_get_main_window());
  GtkWidget *graph = v_graph_get_window();
  guisupport::settle();

  struct {
    bool checked = false;
    bool dialog = true, main = true, graph = true;
  } early;
  g_timeout_add(
      250,
      [](gpointer data) -> gboolean {
        auto *e = static_cast<decltype(early) *>(data);
        e->checked = true;
        e->dialog = v_progress_get_dialog() != nullptr;
        e->main = gtk_widget_is_sensitive(GTK_WIDGET(v_get_main_window()));
        e->graph = gtk_widget_is_sensitive(v_graph_get_window());
        return G_SOURCE_REMOVE;
      },
      &early);
  struct {
    bool shown = false;
    std::string step, time;
    bool main = true, graph = true, cancel = false;
  } middle;
  guisupport::when_shown("Computing", [&](GtkWidget *dialog) {
    middle.shown = true;
    EXPECT_EQ(dialog, v_progress_get_dialog());
    auto labels = find_all(dialog, GTK_TYPE_LABEL);
    ASSERT_GE(labels.size(), 3u); // the step, the time and the button's
    middle.step = gtk_label_get_text(GTK_LABEL(labels[0]));
    middle.time = gtk_label_get_text(GTK_LABEL(labels[1]));
    middle.main = gtk_widget_is_sensitive(main);
    middle.graph = gtk_widget_is_sensitive(graph);
    middle.cancel = gtk_widget_is_sensitive(guisupport::find_button(dialog, "Cancel"));
    guisupport::save_screenshot(dialog, "progress-dialog");
  });
  guisupport::click(button("Compute all steps"));

  EXPECT_TRUE(early.checked);
  EXPECT_FALSE(early.dialog);
  EXPECT_FALSE(early.main);
  EXPECT_FALSE(early.graph);
  EXPECT_TRUE(middle.shown);
  EXPECT_TRUE(std::regex_match(middle.step, std::regex("Step ([2-9]|1[0-2]) of 12")))
      << middle.step;
  EXPECT_EQ(middle.time, "Time so far: 0:00");
  EXPECT_FALSE(middle.main);
  EXPECT_FALSE(middle.graph);
  EXPECT_TRUE(middle.cancel);

  EXPECT_FALSE(v_progress_is_running());
  EXPECT_EQ(v_progress_get_dialog(), nullptr);
  EXPECT_EQ(guisupport::visible_window("Computing"), nullptr);
  EXPECT_TRUE(gtk_widget_is_sensitive(main));
  EXPECT_TRUE(gtk_widget_is_sensitive(graph));
  ASSERT_EQ(m_computation_length(), 13u);
  for (guint k = 0; k < 12; k++)
    EXPECT_EQ(rows_of(m_computation_get(k + 1)), expected[k]) << "step " << k + 1;
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  EXPECT_TRUE(gtk_widget_is_sensitive(button("Compute result")));
  EXPECT_FALSE(gtk_widget_is_sensitive(button("Compute all steps")));
  // The graph window draws the pair the panel shows.
  ASSERT_NE(v_graph_get_shown(1), nullptr);
  guisupport::close_main_window();
}

// Cancel, clicked as a user does, stops the run between two steps: the
// list, its cursor, the grids, the captions and the buttons are as they
// were, and no message says anything.
TEST_F(Progress, CancelLeavesEverythingAsItWas) {
  guisupport::click(button("Compute all steps"));
  ASSERT_EQ(m_computation_length(), 13u);
  v_page(V_PAGE_NEXT);
  v_page(V_PAGE_NEXT);
  guisupport::settle();
  const Shown before = shown();
  ASSERT_EQ(before.cursor, 2);

  guisupport::DialogAnswerer errors("Error", GTK_RESPONSE_OK);
  bool clicked = false;
  guisupport::when_shown("Computing", [&](GtkWidget *dialog) {
    guisupport::settle();
    GtkWidget *cancel = guisupport::find_button(dialog, "Cancel");
    ASSERT_NE(cancel, nullptr);
    guisupport::click(cancel);
    clicked = true;
  });
  guisupport::click(button("Compute result"));
  ASSERT_TRUE(clicked);
  guisupport::settle();

  EXPECT_FALSE(v_progress_is_running());
  EXPECT_EQ(guisupport::visible_window("Computing"), nullptr);
  EXPECT_TRUE(gtk_widget_is_sensitive(GTK_WIDGET(v_get_main_window())));
  EXPECT_EQ(errors.count(), 0);
  EXPECT_TRUE(shown() == before);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  guisupport::close_main_window();
}

// Closing the main window during a run stops the run and waits for it;
// the window then closes as ever, and the core stops cleanly after it.
TEST_F(Progress, ClosingTheWindowStopsTheRunFirst) {
  guisupport::when_shown("Computing", [](GtkWidget *) {
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(v_get_main_window())->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  GtkWidget *stepwise = button("Compute all steps");
  guisupport::run_in_main_loop([stepwise] { guisupport::click(stepwise); });
  EXPECT_EQ(v_get_main_window(), nullptr);
  EXPECT_FALSE(v_progress_is_running());
  EXPECT_FALSE(m_computation_is_running());
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(m_computation_length(), 1u);
  v_clean_up();
}

// The same with the toolkit's accessibility module loaded, as a desktop with
// assistive technologies has it: the end of the run leaves the destroyed
// main window as it was (the module's objects of it are gone), and nothing
// logs a warning or a critical message.
class ProgressAccessible : public Progress {
protected:
  void SetUp() override {
    g_setenv("GTK_MODULES", "gail", TRUE);
    g_log_set_default_handler(
        [](const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
          if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
            logged.push_back(std::string(domain != nullptr ? domain : "") + ": " + message);
        },
        nullptr);
    Progress::SetUp();
  }
  static inline std::vector<std::string> logged;
};

TEST_F(ProgressAccessible, ClosingTheWindowDuringARunLeavesTheDestroyedWindowAlone) {
  AtkObject *accessible = gtk_widget_get_accessible(GTK_WIDGET(v_get_main_window()));
  ASSERT_STREQ(G_OBJECT_TYPE_NAME(accessible), "GailWindow");
  v_show_graph_window(TRUE);
  guisupport::settle();
  // Held past its destruction, to see what was done to it after: a change
  // of state of a destroyed window is what the module stumbles over.
  GtkWidget *main = GTK_WIDGET(g_object_ref(v_get_main_window()));
  guisupport::when_shown("Computing", [](GtkWidget *) {
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(v_get_main_window())->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  GtkWidget *stepwise = button("Compute all steps");
  guisupport::run_in_main_loop([stepwise] { guisupport::click(stepwise); });
  guisupport::drain_events();
  EXPECT_EQ(v_get_main_window(), nullptr);
  EXPECT_FALSE(v_progress_is_running());
  // The rest of the program's end, as its main goes on.
  v_clean_up();
  program.stop();
  guisupport::drain_events();
  EXPECT_FALSE(gtk_widget_get_sensitive(main)) << "changed after it was destroyed";
  g_object_unref(main);
  EXPECT_EQ(logged, std::vector<std::string>{});
}

// The plug-ins serve the worker alone during a run: a cell whose text is
// too long for it gets no tooltip then, since making one would ask the
// semiring for the text.  After the run the tooltip is back.
TEST(ProgressTooltips, NoCellTooltipIsMadeDuringARun) {
  Program program{12, {"probability"}, {"fixture_slow"}};
  program.dir.write("matrices/Long.probability.matrix",
                    matrix_text(Rows(12, std::vector<std::string>(12, "123/456"))));
  guisupport::start_view_with_dialog_timeout();
  ASSERT_TRUE(program.select_algorithm("fixture_slow"));
  ASSERT_TRUE(program.select_semiring("probability"));
  m_matrices_select(0);
  guisupport::settle();
  auto tables = find_all(computation_area(), GTK_TYPE_TABLE);
  ASSERT_EQ(tables.size(), 2u);
  static GtkWidget *cell = guisupport::grid_cells(tables[0])[0][1];
  static std::string during = "(not checked)";
  g_timeout_add(
      100,
      [](gpointer) -> gboolean {
        during = guisupport::tooltip_after_rest(cell, 700);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  guisupport::click(guisupport::find_button(computation_area(), "Compute all steps"));
  EXPECT_EQ(during, "");
  guisupport::hover(guisupport::find_button(computation_area(), "Compute result"));
  guisupport::settle(200);
  EXPECT_EQ(guisupport::tooltip_after_rest(cell, 1500), "123/456");
  guisupport::close_main_window();
}

} // namespace
