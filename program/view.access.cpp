// The grids as tables and the status line, for assistive technologies.
//
// GTK 2 makes a widget's accessible through the accessibility module's
// factory for the widget's type; the module (gail) is loaded at run time,
// so its types are not known when we compile.  A grid and the status line
// are therefore widgets of small types of our own whose get_accessible makes
// an object of a type derived, at run time, from the type the module gives
// their parent widget type.  The derived type keeps everything the module
// does (states, position on screen, focus) and adds what a table or a live
// status needs.  Without the module there is nothing to derive from, and the
// widgets answer as their parents do.
#include "view.access.h"

#include "model.explain.h"
#include "prop.h"

#include <atk/atk.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

const char *const _gridKey = "quorlane-access-grid";

// What a grid tells its accessible: its cells, the block in use and the
// names of its nodes.  The header objects and the accessible are made when
// an assistive technology first asks.
struct GridState {
  GtkWidget ***cells = nullptr;
  void (*nameCells)(GtkWidget *) = nullptr;
  guint max = 0;
  guint offset = 0;
  std::vector<std::string> nodes;
  std::string caption;
  AtkObject *accessible = nullptr;
  std::vector<AtkObject *> rowHeaders;
  std::vector<AtkObject *> columnHeaders;
};

void _drop_headers(GridState *state) {
  for (std::vector<AtkObject *> *line : {&state->rowHeaders, &state->columnHeaders}) {
    for (AtkObject *header : *line)
      g_object_unref(header);
    line->clear();
  }
}

void _free_grid_state(gpointer data) {
  auto *state = static_cast<GridState *>(data);
  _drop_headers(state);
  if (state->accessible != nullptr)
    g_object_unref(state->accessible);
  delete state;
}

GridState *_state_of_widget(GtkWidget *widget) {
  return widget != nullptr ? static_cast<GridState *>(g_object_get_data(G_OBJECT(widget), _gridKey))
                           : nullptr;
}

GridState *_state_of(gpointer accessible) {
  return _state_of_widget(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
}

guint _size(const GridState *state) {
  return static_cast<guint>(state->nodes.size());
}

// The accessible of the cell at row and column of the block, with a
// reference, or none outside the block.
AtkObject *_ref_cell(const GridState *state, gint row, gint column) {
  const guint n = _size(state);
  if (row < 0 || column < 0 || static_cast<guint>(row) >= n || static_cast<guint>(column) >= n ||
      state->cells == nullptr)
    return nullptr;
  GtkWidget *cell = state->cells[state->offset + row][state->offset + column];
  return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(cell)));
}

// ---- Types derived from the accessibility module's --------------------------

// The type named name, derived from base with class_init, registered once;
// interface, when not 0, is added with interface_init.
GType _derive(GType base, const char *name, GClassInitFunc class_init, GType interface,
              GInterfaceInitFunc interface_init) {
  GType type = g_type_from_name(name);
  if (type != 0)
    return type;
  GTypeQuery query;
  g_type_query(base, &query);
  const GTypeInfo info = {
      static_cast<guint16>(query.class_size),    nullptr, nullptr, class_init, nullptr, nullptr,
      static_cast<guint16>(query.instance_size), 0,       nullptr, nullptr};
  type = g_type_register_static(base, name, &info, GTypeFlags(0));
  if (interface != 0) {
    const GInterfaceInfo added = {interface_init, nullptr, nullptr};
    g_type_add_interface_static(type, interface, &added);
  }
  return type;
}

// The accessible type the module makes for widget_type, or 0 where no
// module is loaded (its factory then makes objects that are no
// GtkAccessible).
GType _module_type(GType widget_type) {
  AtkObjectFactory *factory = atk_registry_get_factory(atk_get_default_registry(), widget_type);
  const GType type = factory != nullptr ? atk_object_factory_get_accessible_type(factory) : 0;
  return type != 0 && g_type_is_a(type, GTK_TYPE_ACCESSIBLE) ? type : 0;
}

// ---- The grid's accessible: a table ---------------------------------------

AtkObjectClass *_gridAccessibleParent = nullptr;

void _grid_accessible_initialize(AtkObject *accessible, gpointer widget) {
  _gridAccessibleParent->initialize(accessible, widget);
  accessible->role = ATK_ROLE_TABLE;
}

const gchar *_grid_accessible_get_name(AtkObject *accessible) {
  if (accessible->name != nullptr)
    return accessible->name;
  const GridState *state = _state_of(accessible);
  return state != nullptr && !state->caption.empty() ? state->caption.c_str() : nullptr;
}

gint _grid_accessible_n_children(AtkObject *accessible) {
  const GridState *state = _state_of(accessible);
  return state != nullptr ? static_cast<gint>(_size(state) * _size(state)) : 0;
}

AtkObject *_grid_accessible_ref_child(AtkObject *accessible, gint index) {
  const GridState *state = _state_of(accessible);
  const gint n = state != nullptr ? static_cast<gint>(_size(state)) : 0;
  if (n == 0 || index < 0)
    return nullptr;
  return _ref_cell(state, index / n, index % n);
}

void _grid_accessible_class_init(gpointer klass, gpointer) {
  _gridAccessibleParent = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  AtkObjectClass *object = ATK_OBJECT_CLASS(klass);
  object->initialize = _grid_accessible_initialize;
  object->get_name = _grid_accessible_get_name;
  object->get_n_children = _grid_accessible_n_children;
  object->ref_child = _grid_accessible_ref_child;
}

AtkObject *_table_ref_at(AtkTable *table, gint row, gint column) {
  const GridState *state = _state_of(table);
  return state != nullptr ? _ref_cell(state, row, column) : nullptr;
}

gint _table_index_at(AtkTable *table, gint row, gint column) {
  const GridState *state = _state_of(table);
  const gint n = state != nullptr ? static_cast<gint>(_size(state)) : 0;
  return row >= 0 && column >= 0 && row < n && column < n ? row * n + column : -1;
}

gint _table_column_at_index(AtkTable *table, gint index) {
  const GridState *state = _state_of(table);
  const gint n = state != nullptr ? static_cast<gint>(_size(state)) : 0;
  return index >= 0 && index < n * n ? index % n : -1;
}

gint _table_row_at_index(AtkTable *table, gint index) {
  const GridState *state = _state_of(table);
  const gint n = state != nullptr ? static_cast<gint>(_size(state)) : 0;
  return index >= 0 && index < n * n ? index / n : -1;
}

gint _table_n_lines(AtkTable *table) {
  const GridState *state = _state_of(table);
  return state != nullptr ? static_cast<gint>(_size(state)) : 0;
}

// The header object of node k on a line of headers, made for the nodes of
// the block shown now.  Owned by the grid.
AtkObject *_header(AtkTable *table, gint k, bool row) {
  GridState *state = _state_of(table);
  if (state == nullptr || k < 0 || static_cast<guint>(k) >= _size(state))
    return nullptr;
  std::vector<AtkObject *> &line = row ? state->rowHeaders : state->columnHeaders;
  if (line.empty()) {
    for (const std::string &node : state->nodes) {
      AtkObject *header = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
      atk_object_set_role(header, row ? ATK_ROLE_ROW_HEADER : ATK_ROLE_COLUMN_HEADER);
      atk_object_set_name(header, node.c_str());
      atk_object_set_parent(header, ATK_OBJECT(table));
      line.push_back(header);
    }
  }
  return line[static_cast<gsize>(k)];
}

AtkObject *_table_row_header(AtkTable *table, gint row) {
  return _header(table, row, true);
}

AtkObject *_table_column_header(AtkTable *table, gint column) {
  return _header(table, column, false);
}

const gchar *_table_description(AtkTable *table, gint k) {
  const GridState *state = _state_of(table);
  if (state == nullptr || k < 0 || static_cast<guint>(k) >= _size(state))
    return nullptr;
  return state->nodes[static_cast<gsize>(k)].c_str();
}

void _table_interface_init(gpointer iface, gpointer) {
  auto *table = static_cast<AtkTableIface *>(iface);
  table->ref_at = _table_ref_at;
  table->get_index_at = _table_index_at;
  table->get_column_at_index = _table_column_at_index;
  table->get_row_at_index = _table_row_at_index;
  table->get_n_columns = _table_n_lines;
  table->get_n_rows = _table_n_lines;
  table->get_row_header = _table_row_header;
  table->get_column_header = _table_column_header;
  table->get_row_description = _table_description;
  table->get_column_description = _table_description;
}

// ---- The grid widget ---------------------------------------------------------

GtkWidgetClass *_gridParent = nullptr;

AtkObject *_grid_get_accessible(GtkWidget *widget) {
  GridState *state = _state_of_widget(widget);
  const GType base = _module_type(GTK_TYPE_TABLE);
  if (state == nullptr || base == 0)
    return _gridParent->get_accessible(widget);
  if (state->accessible == nullptr) {
    const GType type = _derive(base, "QuorlaneGridAccessible", _grid_accessible_class_init,
                               ATK_TYPE_TABLE, _table_interface_init);
    state->accessible = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(state->accessible, widget);
    // The cells were drawn while nobody listened: they are named now.
    if (state->nameCells != nullptr)
      state->nameCells(widget);
  }
  return state->accessible;
}

void _grid_class_init(gpointer klass, gpointer) {
  _gridParent = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  GTK_WIDGET_CLASS(klass)->get_accessible = _grid_get_accessible;
}

GType _grid_type(void) {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info = {
        sizeof(GtkTableClass), nullptr, nullptr, _grid_class_init, nullptr, nullptr,
        sizeof(GtkTable),      0,       nullptr, nullptr};
    type = g_type_register_static(GTK_TYPE_TABLE, "QuorlaneGrid", &info, GTypeFlags(0));
  }
  return type;
}

// ---- The status line -----------------------------------------------------

AtkObjectClass *_statusAccessibleParent = nullptr;

void _status_accessible_initialize(AtkObject *accessible, gpointer widget) {
  _statusAccessibleParent->initialize(accessible, widget);
  accessible->role = ATK_ROLE_STATUSBAR;
}

// The attributes by which screen readers speak a region when it changes.
AtkAttributeSet *_status_accessible_attributes(AtkObject *accessible) {
  AtkAttributeSet *attributes = _statusAccessibleParent->get_attributes != nullptr
                                    ? _statusAccessibleParent->get_attributes(accessible)
                                    : nullptr;
  for (const char *name : {"live", "container-live"}) {
    auto *attribute = static_cast<AtkAttribute *>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup("polite");
    attributes = g_slist_prepend(attributes, attribute);
  }
  return attributes;
}

void _status_accessible_class_init(gpointer klass, gpointer) {
  _statusAccessibleParent = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
  ATK_OBJECT_CLASS(klass)->initialize = _status_accessible_initialize;
  ATK_OBJECT_CLASS(klass)->get_attributes = _status_accessible_attributes;
}

GtkWidgetClass *_statusParent = nullptr;
const char *const _statusKey = "quorlane-access-status";

AtkObject *_status_get_accessible(GtkWidget *widget) {
  const GType base = _module_type(GTK_TYPE_LABEL);
  if (base == 0)
    return _statusParent->get_accessible(widget);
  auto *accessible = static_cast<AtkObject *>(g_object_get_data(G_OBJECT(widget), _statusKey));
  if (accessible == nullptr) {
    const GType type =
        _derive(base, "QuorlaneStatusAccessible", _status_accessible_class_init, 0, nullptr);
    accessible = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(accessible, widget);
    g_object_set_data_full(G_OBJECT(widget), _statusKey, accessible, g_object_unref);
  }
  return accessible;
}

void _status_class_init(gpointer klass, gpointer) {
  _statusParent = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  GTK_WIDGET_CLASS(klass)->get_accessible = _status_get_accessible;
}

GType _status_type(void) {
  static GType type = 0;
  if (type == 0) {
    const GTypeInfo info = {sizeof(GtkLabelClass),
                            nullptr,
                            nullptr,
                            _status_class_init,
                            nullptr,
                            nullptr,
                            sizeof(GtkLabel),
                            0,
                            nullptr,
                            nullptr};
    type = g_type_register_static(GTK_TYPE_LABEL, "QuorlaneStatus", &info, GTypeFlags(0));
  }
  return type;
}

// text with %1, %2, ... replaced by the values, in one pass: a value that
// holds "%1" is not replaced again.
std::string _with_texts(const char *text, std::initializer_list<std::string> values) {
  return m_explain_fill(text, std::vector<std::string>(values));
}

} // namespace

GtkWidget *v_access_grid_new(guint max) {
  GtkWidget *grid = GTK_WIDGET(g_object_new(_grid_type(), "n-rows", MAX(max, 1u), "n-columns",
                                            MAX(max, 1u), "homogeneous", TRUE, nullptr));
  auto *state = new GridState;
  state->max = max;
  g_object_set_data_full(G_OBJECT(grid), _gridKey, state, _free_grid_state);
  return grid;
}

void v_access_grid_set_cells(GtkWidget *grid, GtkWidget ***cells, void (*name_cells)(GtkWidget *)) {
  GridState *state = _state_of_widget(grid);
  g_return_if_fail(state != nullptr);
  state->cells = cells;
  state->nameCells = name_cells;
}

void v_access_grid_show(GtkWidget *grid, guint offset, const std::vector<std::string> &nodes,
                        const char *caption) {
  GridState *state = _state_of_widget(grid);
  g_return_if_fail(state != nullptr);
  g_return_if_fail(nodes.empty() || offset + nodes.size() <= state->max);
  const bool moved = state->offset != offset || state->nodes != nodes;
  state->offset = offset;
  state->caption = caption != nullptr ? caption : "";
  if (!moved)
    return;
  state->nodes = nodes;
  _drop_headers(state);
  // A reader that keeps the table's shape asks again.
  if (state->accessible != nullptr)
    g_signal_emit_by_name(state->accessible, "model-changed");
}

gboolean v_access_grid_is_watched(GtkWidget *grid) {
  const GridState *state = _state_of_widget(grid);
  return state != nullptr && state->accessible != nullptr;
}

std::string v_access_cell_name(GtkWidget *grid, guint row, guint column, const char *value,
                               gboolean changed) {
  const GridState *state = _state_of_widget(grid);
  const auto node = [&](guint k) {
    return state != nullptr && k < _size(state) ? state->nodes[k] : std::to_string(k + 1);
  };
  std::string name = _with_texts(_T("Row %1, column %2: %3"), {node(row), node(column), value});
  if (changed)
    name += std::string(" (") + _T("changed") + ")";
  return name;
}

void v_access_set_name(GtkWidget *widget, const char *name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
}

GtkWidget *v_access_status_new(void) {
  GtkWidget *status = GTK_WIDGET(g_object_new(_status_type(), nullptr));
  gtk_misc_set_alignment(GTK_MISC(status), 0, 0.5);
  gtk_label_set_ellipsize(GTK_LABEL(status), PANGO_ELLIPSIZE_END);
  gtk_widget_show(status);
  return status;
}

void v_access_announce(GtkWidget *status, const char *text) {
  g_return_if_fail(GTK_IS_LABEL(status));
  // A label told the text it has changes nothing and says nothing: empty
  // it first, so that the same news is said again.
  if (g_strcmp0(gtk_label_get_text(GTK_LABEL(status)), text) == 0)
    gtk_label_set_text(GTK_LABEL(status), "");
  gtk_label_set_text(GTK_LABEL(status), text);
}
