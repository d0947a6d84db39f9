// The main window: its three panels, the menu bar and their layout.
#include "view.main.h"

#include "view.algorithm.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.menu.h"
#include "view.progress.h"
#include "view.semiring.h"
#include "view.zoom.h"

namespace {

GtkWidget *_mainWindow = nullptr;

// The row of the algorithm and semiring panels, and the lower field of
// each (pseudo-code, description): the last child of its panel's column.
GtkWidget *_upperRow = nullptr;
GtkWidget *_lowerFields[2] = {nullptr, nullptr};
// Whether the user wants the lower fields, and whether they are folded away
// for want of room; while folded, how much higher the row is with them.
bool _panelsWanted = true;
bool _panelsFolded = false;
gint _foldedSaving = 0;
// The fold or unfold decided while the window measured itself, applied
// from the main loop.
guint _foldSource = 0;
bool _foldWanted = false;
// The widget given the room that is left (the grids' scrolled area), and
// the room it was given last.  Its size is measured again whenever the
// room changes, since the widget itself does not learn of the changes
// beside it.
GtkWidget *_fittedWidget = nullptr;
VRoom _lastRoom = {-1, -1, -1};

// Room left for a window frame that the window manager draws around the
// window, where the frame's size is not known: its sides, and its title bar
// with the bottom edge.
constexpr gint _frameWidth = 8;
constexpr gint _frameHeight = 40;

// The close control: a running computation is stopped first; the window
// stays when the user goes back to the program from a matrix that could not
// be written.
gboolean _on_delete(GtkWidget *, GdkEvent *, gpointer) {
  v_progress_stop();
  return !v_store_matrices_asking();
}

void _on_destroy(GtkWidget *, gpointer) {
  _mainWindow = nullptr;
  _fittedWidget = nullptr;
  _upperRow = nullptr;
  _lowerFields[0] = _lowerFields[1] = nullptr;
  if (_foldSource != 0)
    g_source_remove(_foldSource);
  _foldSource = 0;
  // The window may go before the main loop runs or after it ended (a
  // start-up that fails, a test); there is then no loop to end.
  if (gtk_main_level() > 0)
    gtk_main_quit();
}

GtkWidget *_new_box(bool vertical) {
  return vertical ? gtk_vbox_new(FALSE, 0) : gtk_hbox_new(FALSE, 0);
}

void _apply_panels(void) {
  for (GtkWidget *field : _lowerFields) {
    if (field == nullptr)
      continue;
    if (_panelsWanted && !_panelsFolded)
      gtk_widget_show(field);
    else
      gtk_widget_hide(field);
  }
}

gboolean _on_fold_idle(gpointer) {
  _foldSource = 0;
  if (_upperRow == nullptr || _foldWanted == _panelsFolded)
    return G_SOURCE_REMOVE;
  GtkRequisition before;
  gtk_widget_size_request(_upperRow, &before);
  _panelsFolded = _foldWanted;
  _apply_panels();
  GtkRequisition after;
  gtk_widget_size_request(_upperRow, &after);
  if (_panelsFolded)
    _foldedSaving = MAX(before.height - after.height, 0);
  return G_SOURCE_REMOVE;
}

void _schedule_fold(bool fold) {
  _foldWanted = fold;
  if (_foldSource == 0)
    _foldSource = g_idle_add(_on_fold_idle, nullptr);
}

// The size of the window manager's frame around the window, where it says
// (the _NET_FRAME_EXTENTS property: left, right, top, bottom), else the
// room kept for one.
void _frame_size(gint *width, gint *height) {
  *width = _frameWidth;
  *height = _frameHeight;
  if (_mainWindow == nullptr || _mainWindow->window == nullptr)
    return;
  GdkAtom type;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  if (!gdk_property_get(_mainWindow->window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                        gdk_atom_intern_static_string("CARDINAL"), 0, 4 * sizeof(long), FALSE,
                        &type, &format, &length, &data))
    return;
  // Properties of format 32 come as longs.
  if (format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
    const long *extents = reinterpret_cast<const long *>(data);
    *width = static_cast<gint>(extents[0] + extents[1]);
    *height = static_cast<gint>(extents[2] + extents[3]);
  }
  g_free(data);
}

// What the containers between widget and the window take beside it: in a
// vertical box the other children's heights, in a horizontal box their
// widths, with the boxes' padding and spacing and every container's
// border.  widest is the widest other child of a vertical box that is not
// a text line (a line wraps to the room it is given).
void _beside(GtkWidget *widget, gint *width, gint *height, gint *widest) {
  *width = *height = *widest = 0;
  GtkWidget *child = widget;
  for (GtkWidget *parent = gtk_widget_get_parent(widget); parent != nullptr;
       child = parent, parent = gtk_widget_get_parent(parent)) {
    const gint border =
        2 * static_cast<gint>(gtk_container_get_border_width(GTK_CONTAINER(parent)));
    *width += border;
    *height += border;
    *widest += border;
    if (!GTK_IS_BOX(parent))
      continue;
    const bool vertical = GTK_IS_VBOX(parent);
    gint shown = 0;
    GList *list = gtk_container_get_children(GTK_CONTAINER(parent));
    for (GList *item = list; item != nullptr; item = item->next) {
      GtkWidget *other = GTK_WIDGET(item->data);
      if (!gtk_widget_get_visible(other))
        continue;
      shown++;
      gboolean expand = FALSE, fill = FALSE;
      guint padding = 0;
      GtkPackType pack;
      gtk_box_query_child_packing(GTK_BOX(parent), other, &expand, &fill, &padding, &pack);
      const gint pad = 2 * static_cast<gint>(padding);
      GtkRequisition size = {0, 0};
      if (other != child)
        gtk_widget_size_request(other, &size);
      if (vertical) {
        *height += size.height + pad;
        if (other != child && !GTK_IS_LABEL(other))
          *widest = MAX(*widest, size.width + pad);
      } else {
        *width += size.width + pad;
      }
    }
    g_list_free(list);
    const gint spacing = MAX(shown - 1, 0) * gtk_box_get_spacing(GTK_BOX(parent));
    (vertical ? *height : *width) += spacing;
  }
}

// The last child of a panel's column: its lower field.
GtkWidget *_last_child(GtkWidget *column) {
  GList *list = gtk_container_get_children(GTK_CONTAINER(column));
  GList *last = g_list_last(list);
  GtkWidget *child = last != nullptr ? GTK_WIDGET(last->data) : nullptr;
  g_list_free(list);
  return child;
}

} // namespace

GtkWindow *v_get_main_window(void) {
  return _mainWindow != nullptr ? GTK_WINDOW(_mainWindow) : nullptr;
}

GdkRectangle v_main_work_area(void) {
  GdkScreen *screen =
      _mainWindow != nullptr ? gtk_widget_get_screen(_mainWindow) : gdk_screen_get_default();
  gint monitor = 0;
  if (_mainWindow != nullptr && _mainWindow->window != nullptr)
    monitor = gdk_screen_get_monitor_at_window(screen, _mainWindow->window);
  GdkRectangle area;
  gdk_screen_get_monitor_geometry(screen, monitor, &area);
  // The desktop's work area of its first desktop: x, y, width, height.
  GdkAtom type;
  gint format = 0, length = 0;
  guchar *data = nullptr;
  if (gdk_property_get(gdk_screen_get_root_window(screen),
                       gdk_atom_intern_static_string("_NET_WORKAREA"),
                       gdk_atom_intern_static_string("CARDINAL"), 0, 4 * sizeof(long), FALSE, &type,
                       &format, &length, &data)) {
    if (format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
      const long *values = reinterpret_cast<const long *>(data);
      GdkRectangle work = {static_cast<gint>(values[0]), static_cast<gint>(values[1]),
                           static_cast<gint>(values[2]), static_cast<gint>(values[3])};
      GdkRectangle both;
      if (gdk_rectangle_intersect(&area, &work, &both))
        area = both;
    }
    g_free(data);
  }
  return area;
}

namespace {

VRoom _room_of(GtkWidget *widget) {
  const GdkRectangle area = v_main_work_area();
  gint frame_width = 0, frame_height = 0;
  _frame_size(&frame_width, &frame_height);
  gint width = 0, height = 0, widest = 0;
  _beside(widget, &width, &height, &widest);
  VRoom room;
  room.width = MAX(area.width - frame_width - width, 0);
  room.height = MAX(area.height - frame_height - height, 0);
  room.line_width = widest;
  return room;
}

// After the window has measured and placed its content: where the room
// left for the fitted widget has changed since it was measured (a text
// beside it grew, a panel folded), it is measured again.  The second
// measure finds the same room, so this settles at once.
void _on_check_resize(GtkContainer *, gpointer) {
  if (_fittedWidget == nullptr)
    return;
  const VRoom room = _room_of(_fittedWidget);
  if (room.width != _lastRoom.width || room.height != _lastRoom.height ||
      room.line_width != _lastRoom.line_width)
    gtk_widget_queue_resize(_fittedWidget);
}

} // namespace

VRoom v_main_room(GtkWidget *widget, gint wanted_height) {
  const VRoom room = _room_of(widget);
  if (_mainWindow != nullptr && gtk_widget_is_ancestor(widget, _mainWindow)) {
    _fittedWidget = widget;
    _lastRoom = room;
  }
  // The side panels fold first: the widget is given less than it wants
  // while they show, or would have all it wants with them back.
  if (_upperRow != nullptr && _mainWindow != nullptr &&
      gtk_widget_is_ancestor(widget, _mainWindow) && _panelsWanted) {
    if (!_panelsFolded && wanted_height > room.height)
      _schedule_fold(true);
    else if (_panelsFolded && wanted_height <= room.height - _foldedSaving)
      _schedule_fold(false);
  }
  return room;
}

void v_main_show_panels(gboolean shown) {
  _panelsWanted = shown != FALSE;
  _panelsFolded = false;
  _apply_panels();
}

gboolean v_main_panels_shown(void) {
  return _lowerFields[0] != nullptr && gtk_widget_get_visible(_lowerFields[0]) ? TRUE : FALSE;
}

void v_init_main_window(void) {
  _mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The title is the product's name and is not translated.
  gtk_window_set_title(GTK_WINDOW(_mainWindow), "Tessivane");
  gtk_window_set_resizable(GTK_WINDOW(_mainWindow), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(_mainWindow), 0);
  g_signal_connect(_mainWindow, "delete-event", G_CALLBACK(_on_delete), nullptr);
  g_signal_connect(_mainWindow, "destroy", G_CALLBACK(_on_destroy), nullptr);
  g_signal_connect_after(_mainWindow, "check-resize", G_CALLBACK(_on_check_resize), nullptr);
  v_init_main_panel(GTK_CONTAINER(_mainWindow));
  v_init_page_keys(GTK_WINDOW(_mainWindow));
  v_zoom_restore();
  gtk_widget_show(_mainWindow);
}

// Every box is not homogeneous with spacing 0; every child is packed without
// expanding or filling, with the padding given.  The menu bar goes first in
// the outer box; the panels fill the two columns of the upper row and the
// computation area.
void v_init_main_panel(GtkContainer *container) {
  GtkWidget *outer = _new_box(true);
  gtk_container_add(container, outer);
  v_init_menu(GTK_BOX(outer));

  GtkWidget *upper = _new_box(false);
  gtk_box_pack_start(GTK_BOX(outer), upper, FALSE, FALSE, 12);

  GtkWidget *algorithm_column = _new_box(true);
  gtk_box_pack_start(GTK_BOX(upper), algorithm_column, FALSE, FALSE, 12);
  v_init_algorithm_panel(GTK_BOX(algorithm_column));
  gtk_widget_show(algorithm_column);

  GtkWidget *gap = _new_box(false);
  gtk_box_pack_start(GTK_BOX(upper), gap, FALSE, FALSE, 6);
  gtk_widget_show(gap);

  GtkWidget *semiring_column = _new_box(true);
  gtk_box_pack_end(GTK_BOX(upper), semiring_column, FALSE, FALSE, 12);
  v_init_semiring_panel(GTK_BOX(semiring_column));
  gtk_widget_show(semiring_column);

  gtk_widget_show(upper);
  if (GTK_IS_WINDOW(container)) {
    _upperRow = upper;
    _lowerFields[0] = _last_child(algorithm_column);
    _lowerFields[1] = _last_child(semiring_column);
    _apply_panels();
  }

  GtkWidget *computation_area = _new_box(true);
  gtk_box_pack_start(GTK_BOX(outer), computation_area, FALSE, FALSE, 12);
  v_init_matrix_panel(GTK_BOX(computation_area));
  gtk_widget_show(computation_area);

  gtk_widget_show(outer);
}
