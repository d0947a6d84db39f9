// Support for the window tests: the real window under the virtual display,
// its widgets found by type, title and text, dialogs answered when shown,
// and simulated clicks and keys.
#include "gui_support.h"
#include "view.h"
#include "view.main.h"

#include <cstdio>
#include <unistd.h>

#include "support.h"

namespace guisupport {

namespace {

// The window reads the user's settings file (the zoom); no window test may
// see the real home's.  Set before any test runs; a test that needs a
// settings file sets a directory of its own.
const bool _ownConfigDirectory = [] {
  // The directory is under the build tree and is never created here, so the window finds no
  // settings file in it and starts with its own defaults.
  const std::string none = testsupport::build_dir() + "/tests/no-user-config";
  // The lambda runs during static initialisation, before main and so before any test; the bool is
  // kept only so that it runs.
  return g_setenv("XDG_CONFIG_HOME", none.c_str(), TRUE) != FALSE;
}();

} // namespace

void start_view() {
  int argc = 1;
  // A writable array, because argv must hold char pointers and a string literal is const.
  char name[] = "quorlane";
  char *argv[] = {name, nullptr};
  v_initialize(argc, argv);
}

void start_view_with_dialog_timeout() {
  // The timer is added before the view starts, so it is already waiting in whatever main loop the
  // view or a modal dialog runs.
  g_timeout_add_seconds(
      60,
      [](gpointer) -> gboolean {
        std::fputs("a dialog was not answered in time\n", stderr);
        // _exit ends the process at once, without running destructors or exit handlers that a
        // blocked loop could hang in.
        _exit(3);
      },
      nullptr);
  start_view();
}

void close_main_window() {
  // The window is destroyed from inside a running main loop, so the view's handlers for its
  // destruction run as they would in the program.
  run_in_main_loop([] { gtk_widget_destroy(GTK_WIDGET(v_get_main_window())); });
}

std::vector<GtkWidget *> children(GtkWidget *container) {
  std::vector<GtkWidget *> result;
  // A widget that is not a container has no children, which is also what ends the descent in
  // find_all.
  if (!GTK_IS_CONTAINER(container))
    return result;
  GList *list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList *l = list; l != nullptr; l = l->next)
    result.push_back(GTK_WIDGET(l->data));
  // Only the list is freed; the widgets it pointed to stay owned by their container.
  g_list_free(list);
  return result;
}

std::vector<GtkWidget *> find_all(GtkWidget *root, GType type) {
  std::vector<GtkWidget *> found;
  std::vector<GtkWidget *> pending{root};
  while (!pending.empty()) {
    GtkWidget *widget = pending.back();
    pending.pop_back();
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
      found.push_back(widget);
    std::vector<GtkWidget *> inner = children(widget);
    // Children are pushed in reverse so the first child is popped next, giving pre-order. For root
    // with children A and B, pending becomes [B, A], so A and all of A's subtree come before B.
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
  return found;
}

void run_in_main_loop(std::function<void()> action) {
  // action lives on this stack frame for the whole of gtk_main, so its address stays valid while
  // the idle callback uses it.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto *f = static_cast<std::function<void()> *>(data);
        (*f)();
        // Quitting the loop that gtk_main started here returns control to the caller, and
        // returning FALSE removes the idle source so the action runs only once.
        gtk_main_quit();
        return FALSE;
      },
      &action);
  gtk_main();
}

GtkWidget *visible_window(const std::string &title) {
  GtkWidget *found = nullptr;
  GList *windows = gtk_window_list_toplevels();
  for (GList *l = windows; l != nullptr; l = l->next) {
    GtkWindow *window = GTK_WINDOW(l->data);
    const char *t = gtk_window_get_title(window);
    // When more than one visible window has the title, the last one in the toolkit's list is
    // returned.
    if (t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(window)))
      found = GTK_WIDGET(window);
  }
  g_list_free(windows);
  return found;
}

namespace {

// Heap-allocated for each call of when_shown and owned by its timeout; _poll deletes it once the
// source stops.
struct Pending {
  std::string title;
  std::function<void(GtkWidget *)> action;
  int tries = 0;
};

gboolean _poll(gpointer data) {
  auto *pending = static_cast<Pending *>(data);
  if (GtkWidget *window = visible_window(pending->title)) {
    pending->action(window);
    delete pending;
    return FALSE;
  }
  // The timer runs every 10 ms, so 1000 tries take about ten seconds.
  if (++pending->tries > 1000) { // ten seconds: give up, the test fails
    delete pending;
    return FALSE;
  }
  return TRUE;
}

} // namespace

void when_shown(const std::string &title, std::function<void(GtkWidget *)> action) {
  g_timeout_add(10, _poll, new Pending{title, std::move(action)});
}

void respond_when_shown(const std::string &title, gint response) {
  when_shown(title, [response](GtkWidget *w) { gtk_dialog_response(GTK_DIALOG(w), response); });
}

GtkWidget *find_button(GtkWidget *root, const std::string &text) {
  for (GtkWidget *w : find_all(root, GTK_TYPE_BUTTON)) {
    const char *label = gtk_button_get_label(GTK_BUTTON(w));
    if (label != nullptr) {
      std::string plain;
      for (const char *c = label; *c != '\0'; c++)
        if (*c != '_' || gtk_button_get_use_underline(GTK_BUTTON(w)) == FALSE)
          plain += *c;
      if (plain == text || label == text)
        return w;
    }
  }
  return nullptr;
}

GtkWidget *find_label(GtkWidget *root, const std::string &text) {
  for (GtkWidget *w : find_all(root, GTK_TYPE_LABEL))
    if (text == gtk_label_get_text(GTK_LABEL(w)))
      return w;
  return nullptr;
}

std::string text_of(GtkTextView *view) {
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

void drain_events() {
  // FALSE makes each iteration return even when no event is waiting, so this never blocks.
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

void settle(int ms) {
  // The sync first makes the X server handle every request sent so far, so the events it causes
  // can arrive during the wait.
  gdk_display_sync(gdk_display_get_default());
  // ms is in milliseconds and the monotonic clock counts microseconds; settle(80) waits until
  // 80000 microseconds have passed.
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    drain_events();
    g_usleep(2000);
  }
  // One more drain picks up events that arrived during the last sleep.
  drain_events();
}

void save_screenshot(GtkWidget *window, const std::string &name) {
  const char *directory = g_getenv("QUORLANE_SCREENSHOTS");
  if (directory == nullptr)
    return;
  // The wait and the forced updates let pending expose events draw the window before its pixels
  // are read.
  settle(300);
  gdk_window_process_all_updates();
  gint width = 0, height = 0;
  gdk_drawable_get_size(window->window, &width, &height);
  GdkPixbuf *picture =
      gdk_pixbuf_get_from_drawable(nullptr, window->window, nullptr, 0, 0, 0, 0, width, height);
  const std::string path = std::string(directory) + "/" + name + ".png";
  if (picture == nullptr || !gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr))
    g_printerr("the screenshot %s could not be saved\n", path.c_str());
  if (picture != nullptr)
    g_object_unref(picture);
}

namespace {

// The window that receives the widget's input and the point (x, y) of the
// widget's allocation in that window's coordinates.
GdkWindow *_input_window(GtkWidget *widget, int &x, int &y) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  // A negative coordinate means the centre. For a width of 100, x becomes 50.
  if (x < 0)
    x = a.width / 2;
  if (y < 0)
    y = a.height / 2;
  // A widget without a window of its own has an allocation measured in its parent's window, so the
  // allocation's origin is added. With a.x = 40, the centre 50 becomes 90 in that window.
  if (!gtk_widget_get_has_window(widget)) {
    x += a.x;
    y += a.y;
  }
  return gtk_widget_get_window(widget);
}

} // namespace

void click(GtkWidget *widget, int x, int y) {
  GdkWindow *window = _input_window(widget, x, y);
  gdk_test_simulate_button(window, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(window, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  settle();
}

namespace {

// One half of a click at the centre of widget.
void _button(GtkWidget *widget, GdkEventType type) {
  int x = -1;
  int y = -1;
  GdkWindow *window = _input_window(widget, x, y);
  gdk_test_simulate_button(window, x, y, 1, GdkModifierType(0), type);
  settle();
}

} // namespace

void press(GtkWidget *widget) {
  _button(widget, GDK_BUTTON_PRESS);
}

void release(GtkWidget *widget) {
  _button(widget, GDK_BUTTON_RELEASE);
}

void press_key(GtkWidget *widget, guint keyval, GdkModifierType modifiers) {
  int x = -1;
  int y = -1;
  GdkWindow *window = _input_window(widget, x, y);
  gdk_test_simulate_key(window, x, y, keyval, modifiers, GDK_KEY_PRESS);
  gdk_test_simulate_key(window, x, y, keyval, modifiers, GDK_KEY_RELEASE);
  settle(30);
}

void type_text(GtkWidget *widget, const std::string &text) {
  for (const char *c = text.c_str(); *c != '\0'; c = g_utf8_next_char(c))
    press_key(widget, gdk_unicode_to_keyval(g_utf8_get_char(c)));
}

void click_row(GtkWidget *tree_view, int row) {
  GtkTreeView *view = GTK_TREE_VIEW(tree_view);
  GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell;
  // The cell area is in the bin window's coordinates, which is why the events go to the bin window
  // below.
  gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &cell);
  gtk_tree_path_free(path);
  GdkWindow *window = gtk_tree_view_get_bin_window(view);
  // Ten pixels in from the row's left edge keeps the click inside the first column's cell.
  const int x = cell.x + 10;
  const int y = cell.y + cell.height / 2;
  gdk_test_simulate_button(window, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(window, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  settle();
}

void hover(GtkWidget *widget) {
  int x = -1;
  int y = -1;
  GdkWindow *window = _input_window(widget, x, y);
  int origin_x = 0;
  int origin_y = 0;
  // Warping needs screen coordinates, so the window's origin on the screen is added to the point
  // within it.
  gdk_window_get_origin(window, &origin_x, &origin_y);
  gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), origin_x + x,
                           origin_y + y);
  settle(20);
}

std::string shown_tooltip() {
  std::string text;
  GList *windows = gtk_window_list_toplevels();
  for (GList *l = windows; l != nullptr; l = l->next) {
    GtkWidget *window = GTK_WIDGET(l->data);
    // The tooltip window is recognised by the name GTK gives it, and only while it is mapped; if
    // several labels are visible, the last one found wins.
    if (g_strcmp0(gtk_widget_get_name(window), "gtk-tooltip") == 0 && gtk_widget_get_mapped(window))
      for (GtkWidget *label : find_all(window, GTK_TYPE_LABEL))
        if (gtk_widget_get_visible(label))
          text = gtk_label_get_text(GTK_LABEL(label));
  }
  g_list_free(windows);
  return text;
}

std::string tooltip_after_rest(GtkWidget *widget, int ms) {
  hover(widget);
  const gint64 end = g_get_monotonic_time() + ms * 1000;
  std::string text;
  // The tooltip appears only after GTK's own delay, so the loop polls about every 10 ms and stops
  // at the first non-empty text or at the deadline.
  while (text.empty() && g_get_monotonic_time() < end) {
    settle(10);
    text = shown_tooltip();
  }
  return text;
}

void use_writable_data_directory() {
  const std::string directory = testsupport::build_dir() + "/tests/gui-user-data";
  // Mode 0700 gives only the owner access; an existing directory is left as it is.
  g_mkdir_with_parents(directory.c_str(), 0700);
  g_setenv("XDG_DATA_HOME", directory.c_str(), TRUE);
}

} // namespace guisupport
