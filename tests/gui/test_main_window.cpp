// The main window under a virtual display: its title, its layout, and the
// normal shut-down when it is closed.
#include "gui_support.h"
#include "gui_support_matrix.h"
#include "model.matrices.h"
#include "model.h"
#include "prop.h"
#include "support.h"
#include "view.h"
#include "view.main.h"
#include "view.utils.h"

#include <gtest/gtest.h>

using guisupport::children;
using testsupport::matrix_text;
using testsupport::Program;

using guisupport::close_main_window;
using guisupport::start_view;
namespace {

// The packing of one child in a GtkBox as gtk_box_query_child_packing reports it: expand, fill,
// padding in pixels, and whether the child was packed from the start or the end.
struct PackInfo {
  gboolean expand, fill;
  guint padding;
  GtkPackType type;
};

// Queries the box afresh on each call and returns the four values by copy; info is
// value-initialized before the query fills it.
PackInfo packing(GtkWidget *box, GtkWidget *child) {
  PackInfo info{};
  gtk_box_query_child_packing(GTK_BOX(box), child, &info.expand, &info.fill, &info.padding,
                              &info.type);
  return info;
}

// Destroys the main window from inside the main loop, where its handler
// ends the loop.
TEST(MainWindow, TitleSizeAndLayout) {
  // The first argument is the maximum matrix size; the empty last list gives no algorithms, which
  // the layout does not need.
  Program program(10, {"boolean"}, {});
  start_view();
  GtkWindow *window = v_get_main_window();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(gtk_window_get_title(window), "Tessivane");
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(window)), 0u);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));

  auto top = children(GTK_WIDGET(window));
  ASSERT_EQ(top.size(), 1u);
  GtkWidget *outer = top[0];
  ASSERT_TRUE(GTK_IS_VBOX(outer));
  EXPECT_FALSE(gtk_box_get_homogeneous(GTK_BOX(outer)));
  auto rows = children(outer);
  // The menu bar slot is the start of the outer box; then the upper row and
  // the computation area.
  ASSERT_GE(rows.size(), 2u);
  // The rows are taken from the end of the box, so the checks hold however many children the menu
  // bar slot adds at its start.
  GtkWidget *upper = rows[rows.size() - 2];
  GtkWidget *computation = rows.back();
  ASSERT_TRUE(GTK_IS_HBOX(upper));
  ASSERT_TRUE(GTK_IS_VBOX(computation));
  EXPECT_EQ(packing(outer, upper).padding, 12u);
  EXPECT_EQ(packing(outer, computation).padding, 12u);
  // Only the upper row is checked not to expand.
  EXPECT_FALSE(packing(outer, upper).expand);

  auto columns = children(upper);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_TRUE(GTK_IS_VBOX(columns[0])); // algorithm column at the start
  EXPECT_TRUE(GTK_IS_HBOX(columns[1])); // the gap
  EXPECT_TRUE(GTK_IS_VBOX(columns[2])); // semiring column at the end
  // The algorithm column and the 6-pixel gap are packed from the start and the semiring column
  // from the end, so the semiring column sits at the far side of the row.
  EXPECT_EQ(packing(upper, columns[0]).type, GTK_PACK_START);
  EXPECT_EQ(packing(upper, columns[0]).padding, 12u);
  EXPECT_EQ(packing(upper, columns[1]).type, GTK_PACK_START);
  EXPECT_EQ(packing(upper, columns[1]).padding, 6u);
  EXPECT_EQ(packing(upper, columns[2]).type, GTK_PACK_END);
  EXPECT_EQ(packing(upper, columns[2]).padding, 12u);
  for (GtkWidget *w : {outer, upper, computation, columns[0], columns[1], columns[2]})
    EXPECT_TRUE(gtk_widget_get_visible(w));
  // Each test closes the window it opened, so the next start_view begins anew.
  close_main_window();
}

// Closing the window ends the main loop; the normal shut-down follows and
// writes the matrices back.
TEST(MainWindow, ClosingTheWindowEndsTheRun) {
  Program program(10, {"boolean"}, {"trisket"});
  const std::string path = program.dir.write("matrices/A.boolean.matrix",
                                             "<m size=\"1\"><row><item>1x</item></row></m>");
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  // A changed matrix, so that there is something to write.
  MMatrix *m = m_matrices_get(0);
  // The old element is released before the slot is overwritten with the semiring's zero.
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->zero();
  start_view();
  // The timeout fires only once v_run has started the main loop, where the delete event must be
  // handled.
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        // As the window manager does when the user closes the window.
        GdkEvent *event = gdk_event_new(GDK_DELETE);
        GtkWidget *window = GTK_WIDGET(v_get_main_window());
        // The event takes its own reference to the GdkWindow, which gdk_event_free drops again.
        event->any.window = GDK_WINDOW(g_object_ref(window->window));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
        return FALSE;
      },
      nullptr);
  // Returns only after the window's delete handling has ended the loop, which also clears the main
  // window.
  v_run();
  EXPECT_EQ(v_get_main_window(), nullptr);
  v_clean_up();
  program.stop();
  // The file holds the matrix_text form of the changed element, which differs from the text
  // written at the start, so it shows that a write took place.
  EXPECT_EQ(testsupport::read_file(path), matrix_text({{"0"}}));
}

TEST(ViewUtils, TextFieldsAreSizedInLinesAndReadOnly) {
  Program program(10, {}, {});
  start_view();
  int h = v_get_line_height();
  EXPECT_GT(h, 0);
  GtkWidget *box = gtk_vbox_new(FALSE, 0);
  // The sink makes the test the box's owner; it destroys the box and then drops that reference.
  g_object_ref_sink(box);
  for (int lines : {1, 13}) {
    GtkTextView *view = v_create_text_field(GTK_BOX(box), 550, lines);
    GtkWidget *scrolled = gtk_widget_get_parent(GTK_WIDGET(view));
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
    int width = 0, height = 0;
    gtk_widget_get_size_request(scrolled, &width, &height);
    EXPECT_EQ(width, 550);
    // The scrolled window asks for lines times the line height plus 6 pixels; with a line height
    // of 17, 13 lines give 227.
    EXPECT_EQ(height, lines * h + 6);
    EXPECT_EQ(gtk_scrolled_window_get_shadow_type(GTK_SCROLLED_WINDOW(scrolled)),
              GTK_SHADOW_ETCHED_IN);
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(view)));
    EXPECT_EQ(gtk_text_view_get_wrap_mode(view), GTK_WRAP_WORD);
    // Monospace turns wrapping off; switching back restores word wrap and the Sans family.
    v_set_monospace_font(view, TRUE);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(view), GTK_WRAP_NONE);
    EXPECT_STREQ(pango_font_description_get_family(
                     gtk_widget_get_modifier_style(GTK_WIDGET(view))->font_desc),
                 "Monospace");
    v_set_monospace_font(view, FALSE);
    EXPECT_EQ(gtk_text_view_get_wrap_mode(view), GTK_WRAP_WORD);
    EXPECT_STREQ(pango_font_description_get_family(
                     gtk_widget_get_modifier_style(GTK_WIDGET(view))->font_desc),
                 "Sans");
  }
  // Each v_create_text_field call packs one scrolled window into the box, so two loop rounds leave
  // two children.
  EXPECT_EQ(children(box).size(), 2u);
  gtk_widget_destroy(box);
  g_object_unref(box);
  close_main_window();
}

TEST(ViewUtils, TooltipsAndListSelection) {
  Program program(10, {}, {});
  start_view();
  GtkWidget *button = gtk_button_new_with_label("x");
  g_object_ref_sink(button);
  v_set_tooltip(button, nullptr); // none on a widget without a tooltip
  EXPECT_FALSE(gtk_widget_get_has_tooltip(button));
  std::string text = "Press this button.";
  v_set_tooltip(button, text.c_str());
  // The tooltip still reads the old text afterwards, so v_set_tooltip keeps its own copy.
  text = "changed"; // the widget keeps its own copy
  EXPECT_EQ(guisupport::tooltip_of(button), "Press this button.");
  v_show_tooltips(FALSE);
  // Text set while tooltips are hidden is kept and shown once they are on again.
  v_set_tooltip(button, "while hidden"); // still set, and shown again later
  v_show_tooltips(TRUE);
  EXPECT_EQ(guisupport::tooltip_of(button), "while hidden");
  v_set_tooltip(button, nullptr);
  EXPECT_FALSE(gtk_widget_get_has_tooltip(button));
  EXPECT_EQ(guisupport::tooltip_of(button), "");
  gtk_widget_destroy(button);
  g_object_unref(button);

  // Column 0 holds 4 and 7; after the loop iter points at the row holding 7.
  GtkListStore *store = gtk_list_store_new(2, G_TYPE_INT, G_TYPE_STRING);
  GtkTreeIter iter;
  for (int i : {4, 7}) {
    gtk_list_store_append(store, &iter);
    gtk_list_store_set(store, &iter, 0, i, 1, "item", -1);
  }
  GtkWidget *tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_ref_sink(tree);
  GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
  gtk_tree_selection_unselect_all(selection);
  EXPECT_EQ(v_get_selected_list_item_index(selection), -1);
  gtk_tree_selection_select_iter(selection, &iter);
  // The index read is the value in column 0, not the row position: the second row gives 7, not 1,
  // and an empty selection gives -1.
  EXPECT_EQ(v_get_selected_list_item_index(selection), 7);
  gtk_widget_destroy(tree);
  g_object_unref(tree);
  g_object_unref(store);
  close_main_window();
}

} // namespace

namespace {

TEST(ViewUtils, ActivatingARowAnswersTheDialogWithOk) {
  Program program(10, {}, {});
  start_view();
  GtkWidget *dialog = gtk_dialog_new();
  GtkListStore *store = gtk_list_store_new(1, G_TYPE_INT);
  GtkTreeIter iter;
  gtk_list_store_append(store, &iter);
  GtkWidget *view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // A column is appended so that gtk_tree_view_get_column(view, 0) has one to pass.
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), gtk_tree_view_column_new());
  gtk_box_pack_start(GTK_BOX(GTK_DIALOG(dialog)->vbox), view, FALSE, FALSE, 0);
  v_accept_on_row_activated(view);
  // Static, because the lambda is turned into a plain function pointer with + and so cannot
  // capture.
  static gint answer = 0;
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog *, gint response, gpointer) { answer = response; }),
                   nullptr);
  GtkTreePath *path = gtk_tree_path_new_first();
  // The row-activated signal is emitted at once, so the response has arrived by the next line.
  gtk_tree_view_row_activated(GTK_TREE_VIEW(view), path,
                              gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0));
  gtk_tree_path_free(path);
  EXPECT_EQ(answer, GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(dialog);
  // Destroying the dialog does not release the test's own reference to the store.
  g_object_unref(store);
  close_main_window();
}

} // namespace
