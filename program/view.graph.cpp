// The graph window: the panel's pair of matrices drawn as graphs side by
// side, with tooltips on edges and names.
#include "view.graph.h"

#include "graph.svg.h"

#include "model.computation.h"
#include "model.matrices.h"
#include "prop.h"
#include "view.matrix.h"
#include "view.explain.h"
#include "view.menu.h"
#include "view.practice.h"
#include "view.utils.h"

#include <cmath>
#include <string>

namespace {

GtkWidget *_window = nullptr;
GtkWidget *_area = nullptr;
GtkWidget *_hint = nullptr;
GtkWidget *_legend = nullptr;
GtkWidget *_forceButton = nullptr;
GtkWidget *_loopsButton = nullptr;
GtkWidget *_changedOnlyButton = nullptr;
GtkCheckMenuItem *_menuItem = nullptr;

// What the window shows: up to two graphs, the node positions, and where
// each side's labels were last drawn (for tooltips and tests).
MGraph _graphs[2];
bool _hasGraph[2] = {false, false};
MGraphLayout _layout;
// Set when another initial matrix is selected (or the selected one edited):
// it gets new positions, while paging through its steps keeps them.
bool _layoutStale = true;
bool _layoutForce = false;
std::vector<GraphLabelBox> _drawn[2];
std::vector<GraphNameBox> _drawnNames[2];
// The chosen cell's path, drawn on the left, and the pivot of the step
// shown on the right.
GraphMarks _marks[2];
// The zoom of the drawing: labels, nodes and lines grow by it.
double _scale = 1.0;

std::string _caption(gint32 position) {
  char *text = m_computation_get_caption(position);
  std::string caption = text;
  g_free(text);
  return caption;
}

// Places the nodes for the selected initial matrix, unless they are placed
// already: on a circle, or by the force rule on the initial matrix's edges.
void _update_layout(void) {
  MMatrix *initial = m_matrices_get_selected();
  const bool force = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_forceButton));
  const guint32 size = initial != nullptr ? initial->size : 0;
  if (!_layoutStale && force == _layoutForce && _layout.x.size() == size)
    return;
  _layoutStale = false;
  _layoutForce = force;
  if (force && initial != nullptr)
    _layout = m_graph_force_layout(m_graph_from_matrix(initial, nullptr, ""));
  else
    _layout = m_graph_circle_layout(size);
}

// The edges the check boxes keep: loops that hold the one only when asked
// for, and with "changed only" the initial matrix's edges and the changed
// ones.
MGraphFilter _filter(void) {
  MGraphFilter filter = M_GRAPH_READABLE;
  filter.oneLoops = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_loopsButton));
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(_changedOnlyButton)))
    filter.initial = m_matrices_get_selected();
  return filter;
}

// Rebuilds both graphs from the selected pair of steps, with the captions
// of the grids, and redraws.
void _refresh(void) {
  if (_window == nullptr || !gtk_widget_get_visible(_window))
    return;
  const gint32 index = m_computation_get_selected_index();
  MMatrix *left = m_computation_get_selected();
  MMatrix *right = m_computation_get_after_selected();
  _hasGraph[0] = left != nullptr;
  // A step the student is practising stays hidden here too.
  _hasGraph[1] = left != nullptr && right != nullptr && !v_practice_hides_step(index + 1);
  const MGraphFilter filter = _filter();
  const bool decimals = prop_get_decimals() != FALSE;
  if (_hasGraph[0])
    _graphs[0] = m_graph_from_matrix(left, nullptr, _caption(index), filter, decimals);
  if (_hasGraph[1])
    _graphs[1] = m_graph_from_matrix(right, left, _caption(index + 1), filter, decimals);
  _drawn[0].clear();
  _drawn[1].clear();
  _drawnNames[0].clear();
  _drawnNames[1].clear();
  _marks[1].pivot = _hasGraph[1] ? v_explain_step_pivot(static_cast<guint>(index) + 1) : -1;
  _update_layout();
  const bool empty = !_hasGraph[0] || _graphs[0].size == 0;
  if (empty) {
    gtk_widget_hide(_area);
    gtk_widget_show(_hint);
  } else {
    gtk_widget_hide(_hint);
    gtk_widget_show(_area);
  }
  gtk_widget_queue_draw(_area);
}

gboolean _on_expose(GtkWidget *widget, GdkEventExpose *, gpointer) {
  cairo_t *cr = gdk_cairo_create(widget->window);
  const double width = widget->allocation.width, height = widget->allocation.height;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const GraphColour highlight = graph_highlight_colour();
  for (int side = 0; side < 2; side++) {
    _drawn[side].clear();
    _drawnNames[side].clear();
    if (!_hasGraph[side])
      continue;
    // Drawn into a rectangle smaller by the scale, then scaled up: the
    // picture fills the same space with larger labels and nodes.
    const double left = side * width / 2;
    cairo_save(cr);
    cairo_translate(cr, left, 0);
    cairo_scale(cr, _scale, _scale);
    graph_draw(cr, _graphs[side], _layout, 0, 0, width / 2 / _scale, height / _scale, highlight,
               &_drawn[side], &_marks[side], &_drawnNames[side]);
    cairo_restore(cr);
    for (GraphLabelBox &box : _drawn[side])
      box = {left + box.x * _scale, box.y * _scale, box.width * _scale, box.height * _scale,
             box.edge};
    for (GraphNameBox &box : _drawnNames[side])
      box = {left + box.x * _scale, box.y * _scale, box.width * _scale, box.height * _scale,
             box.node};
  }
  cairo_destroy(cr);
  return TRUE;
}

// The tooltip of the label under the pointer: the edge between its nodes
// (numbers and names) and its cell's whole (bounded) text; over a node's
// name, the node's number and whole name, which the drawing may cut.
// Follows the program's tooltip switch.
gboolean _on_query_tooltip(GtkWidget *, gint x, gint y, gboolean, GtkTooltip *tooltip, gpointer) {
  GtkTooltipsData *data = gtk_tooltips_data_get(_forceButton);
  if (data != nullptr && !data->tooltips->enabled)
    return FALSE;
  for (int side = 0; side < 2; side++) {
    for (const GraphLabelBox &box : _drawn[side]) {
      if (x < box.x || x > box.x + box.width || y < box.y || y > box.y + box.height)
        continue;
      const MGraph &graph = _graphs[side];
      const MGraphEdge &edge = graph.edges[box.edge];
      const std::string text = m_graph_node_text(graph, edge.from) + " \u2192 " +
                               m_graph_node_text(graph, edge.to) + ": " + edge.text;
      v_tooltip_set_wrapped_text(tooltip, text.c_str());
      return TRUE;
    }
    for (const GraphNameBox &box : _drawnNames[side]) {
      if (x < box.x || x > box.x + box.width || y < box.y || y > box.y + box.height)
        continue;
      gtk_tooltip_set_text(tooltip, m_graph_node_text(_graphs[side], box.node).c_str());
      return TRUE;
    }
  }
  return FALSE;
}

// Closing the window hides it and clears the menu's check item.
gboolean _on_delete(GtkWidget *, GdkEvent *, gpointer) {
  if (_menuItem != nullptr)
    gtk_check_menu_item_set_active(_menuItem, FALSE);
  v_show_graph_window(FALSE);
  return TRUE;
}

void _on_matrix_changed(void) {
  _layoutStale = true;
  _refresh();
}

void _on_option_toggled(GtkToggleButton *, gpointer) {
  _refresh();
}

void _create_window(void) {
  _window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(_window), _T("Graph"));
  gtk_window_set_default_size(GTK_WINDOW(_window), static_cast<gint>(2 * GRAPH_DRAWING_WIDTH),
                              static_cast<gint>(GRAPH_DRAWING_HEIGHT) + 40);
  g_signal_connect(_window, "delete-event", G_CALLBACK(_on_delete), nullptr);
  v_init_page_keys(GTK_WINDOW(_window));
  v_menu_add_zoom_keys(GTK_WINDOW(_window));

  GtkWidget *box = gtk_vbox_new(FALSE, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 6);
  gtk_container_add(GTK_CONTAINER(_window), box);

  _area = gtk_drawing_area_new();
  gtk_widget_set_size_request(_area, 300, 200);
  gtk_widget_set_has_tooltip(_area, TRUE);
  g_signal_connect(_area, "expose-event", G_CALLBACK(_on_expose), nullptr);
  g_signal_connect(_area, "query-tooltip", G_CALLBACK(_on_query_tooltip), nullptr);
  gtk_box_pack_start(GTK_BOX(box), _area, TRUE, TRUE, 0);

  _hint = gtk_label_new(_T("Select an initial matrix to see its graph."));
  gtk_box_pack_start(GTK_BOX(box), _hint, TRUE, TRUE, 0);

  _forceButton = gtk_check_button_new_with_mnemonic(_T("Arrange the nodes by their edges"));
  v_set_tooltip(_forceButton,
                _T("Places the nodes by the edges of the initial matrix instead of on a circle."));
  g_signal_connect(_forceButton, "toggled", G_CALLBACK(_on_option_toggled), nullptr);
  _loopsButton = gtk_check_button_new_with_mnemonic(_T("Show loops that hold the one"));
  v_set_tooltip(_loopsButton, _T("Also draws the loops whose cell holds the semiring's one, "
                                 "which every closure puts on the diagonal."));
  g_signal_connect(_loopsButton, "toggled", G_CALLBACK(_on_option_toggled), nullptr);
  _changedOnlyButton =
      gtk_check_button_new_with_mnemonic(_T("Only the initial edges and the changed ones"));
  v_set_tooltip(_changedOnlyButton, _T("Draws only the edges of the initial matrix and the "
                                       "edges that changed in the step shown."));
  g_signal_connect(_changedOnlyButton, "toggled", G_CALLBACK(_on_option_toggled), nullptr);
  // What the marks mean, in words: a change and the path are told apart
  // by their line style, not by colour alone.
  const std::string legend = std::string(graph_change_legend()) + " " +
                             _T("A broad dashed line is the path of the chosen cell.");
  _legend = gtk_label_new(legend.c_str());
  gtk_misc_set_alignment(GTK_MISC(_legend), 0, 0.5);
  gtk_box_pack_end(GTK_BOX(box), _legend, FALSE, FALSE, 0);
  gtk_widget_show(_legend);
  GtkWidget *options = gtk_hbox_new(FALSE, 12);
  for (GtkWidget *button : {_forceButton, _loopsButton, _changedOnlyButton}) {
    gtk_box_pack_start(GTK_BOX(options), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
  }
  gtk_box_pack_end(GTK_BOX(box), options, FALSE, FALSE, 0);
  gtk_widget_show(options);
  gtk_widget_show(box);

  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_matrix_changed);
  m_computation_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _refresh);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _refresh);
}

// Gives the window its default size grown by the scale, so that the
// larger labels and nodes keep their room; at most 1280 by 800 (or the
// screen) less a window frame.
void _fit_window_to_scale(void) {
  if (_window == nullptr)
    return;
  GdkScreen *screen = gtk_widget_get_screen(_window);
  const gint limit_width = MIN(1280, gdk_screen_get_width(screen)) - 8;
  const gint limit_height = MIN(800, gdk_screen_get_height(screen)) - 40;
  const double width = 2 * GRAPH_DRAWING_WIDTH * _scale;
  const double height = (GRAPH_DRAWING_HEIGHT + 40) * _scale;
  gtk_window_resize(GTK_WINDOW(_window), MIN(static_cast<gint>(width), limit_width),
                    MIN(static_cast<gint>(height), limit_height));
}

} // namespace

void v_graph_set_menu_item(GtkCheckMenuItem *item) {
  _menuItem = item;
  // Forgotten when the menu goes, so that a later close never touches it.
  g_object_add_weak_pointer(G_OBJECT(item), reinterpret_cast<gpointer *>(&_menuItem));
}

void v_graph_refresh(void) {
  _refresh();
}

void v_show_graph_window(gboolean show) {
  if (!show) {
    if (_window != nullptr)
      gtk_widget_hide(_window);
    return;
  }
  if (_window == nullptr) {
    _create_window();
    if (_scale != 1.0)
      _fit_window_to_scale();
  }
  gtk_widget_show(_window);
  _refresh();
  gtk_window_present(GTK_WINDOW(_window));
}

void v_graph_set_scale(double scale) {
  g_return_if_fail(scale > 0);
  if (scale == _scale)
    return;
  _scale = scale;
  _fit_window_to_scale();
  if (_area != nullptr)
    gtk_widget_queue_draw(_area);
}

GtkWidget *v_graph_get_legend(void) {
  return _legend;
}

GtkWidget *v_graph_get_window(void) {
  return _window;
}

const MGraph *v_graph_get_shown(int side) {
  return side >= 0 && side < 2 && _hasGraph[side] ? &_graphs[side] : nullptr;
}

const MGraphLayout &v_graph_get_layout(void) {
  return _layout;
}

gboolean v_graph_is_hint_shown(void) {
  return _hint != nullptr && gtk_widget_get_visible(_hint);
}

const std::vector<GraphLabelBox> &v_graph_get_drawn(int side) {
  return _drawn[side == 1 ? 1 : 0];
}

const std::vector<GraphNameBox> &v_graph_get_drawn_names(int side) {
  return _drawnNames[side == 1 ? 1 : 0];
}

void v_graph_set_path(const std::vector<guint32> &nodes) {
  if (nodes == _marks[0].path)
    return;
  _marks[0].path = nodes;
  if (_area != nullptr)
    gtk_widget_queue_draw(_area);
}

std::vector<std::pair<guint32, guint32>> v_graph_get_path(void) {
  std::vector<std::pair<guint32, guint32>> edges;
  const std::vector<guint32> &nodes = _marks[0].path;
  for (size_t k = 0; k + 1 < nodes.size(); k++)
    edges.push_back({nodes[k], nodes[k + 1]});
  return edges;
}

long v_graph_get_pivot(void) {
  return _marks[1].pivot;
}
