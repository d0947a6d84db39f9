// Paging through the steps of a computation in the real window: the time
// from a press of the "next step" arrow until the window has drawn the new
// pair of grids, and the program's resident memory after each page.
//
// The input is the hardest the window meets: a dense 10 by 10 matrix of
// word expressions (letters a to z, repeating) computed with kelvor and all
// steps, whose later cells hold texts of megabytes.  Run it on a display
// (xvfb-run works):
//
//   xvfb-run -a ./paging_bench
//
// It prints one line per page and never asserts a time.
#include "model.algorithms.h"
#include "model.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "program_dir.h"
#include "prop.h"
#include "view.h"
#include "view.main.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const guint32 _size = 10;

std::string _programDir;

// A program directory with the two plug-ins and the dense matrix.
void prepare_directory() {
  _programDir = benchsupport::make_program_directory(
      "quorlane-paging", {{"algorithm", "kelvor"}, {"semiring", "lexorin"}});
  const std::string matrices = _programDir + "/matrices";
  g_mkdir(matrices.c_str(), 0700);
  std::string text = "<matrix size=\"" + std::to_string(_size) + "\">";
  for (guint32 i = 0; i < _size; i++) {
    text += "<row>";
    for (guint32 j = 0; j < _size; j++)
      text += std::string("<item>") + static_cast<char>('a' + (i * _size + j) % 26) + "</item>";
    text += "</row>";
  }
  text += "</matrix>";
  g_file_set_contents((matrices + "/Dense.lexorin.matrix").c_str(), text.c_str(), -1, nullptr);
}

double resident_megabytes() {
  long pages = 0;
  long resident = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Lets the window lay out and draw everything pending.
void finish_drawing() {
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
  gdk_window_process_all_updates();
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

void collect(GtkWidget *widget, std::vector<GtkWidget *> &buttons) {
  if (GTK_IS_BUTTON(widget))
    buttons.push_back(widget);
  if (GTK_IS_CONTAINER(widget)) {
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *l = children; l != nullptr; l = l->next)
      collect(GTK_WIDGET(l->data), buttons);
    g_list_free(children);
  }
}

// The arrow button pointing in direction.
GtkWidget *arrow_button(GtkArrowType direction) {
  std::vector<GtkWidget *> buttons;
  collect(GTK_WIDGET(v_get_main_window()), buttons);
  for (GtkWidget *button : buttons) {
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(button));
    if (child != nullptr && GTK_IS_ARROW(child)) {
      GtkArrowType type = GTK_ARROW_NONE;
      g_object_get(child, "arrow-type", &type, nullptr);
      if (type == direction)
        return button;
    }
  }
  return nullptr;
}

GtkWidget *labelled_button(const char *label) {
  std::vector<GtkWidget *> buttons;
  collect(GTK_WIDGET(v_get_main_window()), buttons);
  for (GtkWidget *button : buttons) {
    const char *text = gtk_button_get_label(GTK_BUTTON(button));
    if (text != nullptr && std::strcmp(text, label) == 0)
      return button;
  }
  return nullptr;
}

double seconds_since(gint64 start) {
  return static_cast<double>(g_get_monotonic_time() - start) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  prepare_directory();
  m_initialize((_programDir + "/quorlane").c_str());
  prop_initialize();
  m_algorithms_select(0);
  m_semirings_select(0);
  m_matrices_select(0);
  v_initialize(argc, argv);
  finish_drawing();
  std::printf("start: %.0f MB resident\n", resident_megabytes());

  gint64 start = g_get_monotonic_time();
  gtk_button_clicked(GTK_BUTTON(labelled_button("Compute all steps")));
  finish_drawing();
  std::printf("compute all steps and show the first pair: %.2f s, %.0f MB resident\n",
              seconds_since(start), resident_megabytes());

  GtkWidget *next = arrow_button(GTK_ARROW_RIGHT);
  GtkWidget *previous = arrow_button(GTK_ARROW_LEFT);
  double slowest = 0;
  for (int round = 0; round < 2; round++) {
    for (GtkWidget *arrow : {next, previous}) {
      const char *name = arrow == next ? "next" : "previous";
      int page = 0;
      while (gtk_widget_get_sensitive(arrow)) {
        start = g_get_monotonic_time();
        gtk_button_clicked(GTK_BUTTON(arrow));
        finish_drawing();
        const double taken = seconds_since(start);
        slowest = taken > slowest ? taken : slowest;
        std::printf("round %d, %s page %2d: %.3f s, %.0f MB resident\n", round + 1, name, ++page,
                    taken, resident_megabytes());
      }
    }
  }
  std::printf("slowest page: %.3f s\n", slowest);

  // Closed as a user closes it: the window's destroy handler ends a main
  // loop, so one has to run.
  g_idle_add(
      [](gpointer) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(v_get_main_window()));
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  v_clean_up();
  m_clean_up();
  prop_clean_up();
  benchsupport::remove_tree(_programDir);
  return 0;
}
