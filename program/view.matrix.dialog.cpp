// The matrix dialog: the list of matrices and the editor of the highlighted
// one, with new, remove, revert, save as and restore.
#include "view.matrix.dialog.h"

#include "model.matrices.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"
#include "view.main.h"
#include "view.utils.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// How long the hint about a refused cell text stays, in milliseconds.
constexpr guint _hintMilliseconds = 8000;

GtkWidget *_dialog = nullptr;
GtkListStore *_listStore = nullptr;
GtkWidget *_listView = nullptr;
GtkTreeSelection *_selection = nullptr;
GtkWidget *_removeButton = nullptr;
GtkWidget *_loadNote = nullptr; // under the list: files and cells not read as they are

// The matrix editor: the size spin button and max by max cells, row-major.
GtkWidget *_matrixSizeEntry = nullptr;
GtkWidget **_matrixItem = nullptr;
guint _maxSize = 0;

// The matrix the editor shows, remembered when it is shown: GTK moves the
// list's highlight before the edited cell loses the focus, so the highlight
// cannot tell where a typed text belongs.
MMatrix *_editedMatrix = nullptr;
// The cell (row * max + column) whose typed text has not reached the matrix
// yet, or -1.  Texts the editor sets itself do not count.
gint _pendingCell = -1;
gboolean _filling = FALSE;

// The node names: one entry per row before the cells, and the row that
// holds each (its number and its entry), shown while the node is within the
// size.  The node whose typed name has not reached the matrix yet, or -1.
GtkWidget **_nameItem = nullptr;
GtkWidget **_nameRow = nullptr;
// The column numbers above the cells.
GtkWidget **_columnNumber = nullptr;
gint _pendingName = -1;

// The line under the cells that explains a refused text for a moment.  It
// sits in a box of fixed height, so that showing it moves nothing.
GtkWidget *_hintLabel = nullptr;
GtkWidget *_hintBox = nullptr;
guint _hintSource = 0;
// The lines the hint box has room for.
constexpr int _hintLines = 5;

// The way back: each matrix highlighted since the dialog was opened, as it
// was then (owned copies), and the buttons that bring it back.
std::map<MMatrix *, MMatrix *> _openingState;
GtkWidget *_revertButton = nullptr;
GtkWidget *_restoreButton = nullptr;

// Watches the matrices directory while the dialog is open.
GFileMonitor *_directoryMonitor = nullptr;
guint _followSource = 0;

// ---- Matrix editor -------------------------------------------------------

// Sets a cell's text without taking it for a typed one.
void _fill_cell(GtkWidget *cell, const char *text) {
  _filling = TRUE;
  gtk_entry_set_text(GTK_ENTRY(cell), text);
  _filling = FALSE;
}

void _clear_hint() {
  if (_hintSource != 0)
    g_source_remove(_hintSource);
  _hintSource = 0;
  gtk_label_set_text(GTK_LABEL(_hintLabel), "");
  v_set_tooltip(_hintBox, nullptr);
}

// The height the hint label needs for hint at its wrapping width.
gint _hint_height(const std::string &hint) {
  gtk_label_set_text(GTK_LABEL(_hintLabel), hint.c_str());
  GtkRequisition needed;
  gtk_widget_size_request(_hintLabel, &needed);
  return needed.height;
}

// Makes the hint box at least height high.
void _grow_hint_box(gint height) {
  gint reserved = -1;
  gtk_widget_get_size_request(_hintBox, nullptr, &reserved);
  if (height > reserved)
    gtk_widget_set_size_request(_hintBox, -1, height);
}

// Shows hint in the hint area, with the whole text as its tooltip, until
// the hint time has passed.  The box grows if the hint needs more room than
// was reserved, so that no hint is cut.
void _show_hint(const std::string &hint) {
  _clear_hint();
  _grow_hint_box(_hint_height(hint));
  gtk_label_set_text(GTK_LABEL(_hintLabel), hint.c_str());
  v_set_tooltip(_hintBox, hint.c_str());
  _hintSource = g_timeout_add(
      _hintMilliseconds,
      [](gpointer) -> gboolean {
        _hintSource = 0;
        _clear_hint();
        return FALSE;
      },
      nullptr);
}

// Names the cell, the refused text and the semiring, followed by the last
// paragraph of the semiring's description, where every semiring says what a
// cell takes.  What does not fit the box is in its tooltip.
std::string _refusal_hint(MSemiring *semiring, const char *text, guint row, guint column) {
  const char *description = semiring->description != nullptr ? semiring->description : "";
  const char *forms = g_strrstr(description, "\n\n");
  forms = forms != nullptr ? forms + 2 : description;
  char *quoted = m_text_cut(text, M_TEXT_HINT_CHARACTERS);
  char *place = g_strdup_printf("%u, ", row + 1);
  char *column_text = g_strdup_printf("%u", column + 1);
  // The translated words are joined, never used as a format.
  std::string hint = std::string(_T("Not accepted:")) + " " + _T("row") + " " + place +
                     _T("column") + " " + column_text + ": \u201c" + quoted + "\u201d (" +
                     (semiring->name != nullptr ? semiring->name : semiring->id) + ")\n";
  // A decimal in a semiring of fractions: name the fraction it means, when
  // the semiring reads that one.
  if (char *fraction = m_text_decimal_as_fraction(text)) {
    gboolean whole = FALSE;
    semiring->release(m_semiring_read_text(semiring, fraction, &whole));
    if (whole)
      hint += std::string(_T("Write the decimal")) + " " + text + " " + _T("as the fraction") +
              " " + fraction + ".\n";
    g_free(fraction);
  }
  hint += forms;
  g_free(column_text);
  g_free(place);
  g_free(quoted);
  return hint;
}

void _show_refusal_hint(MSemiring *semiring, const char *text, guint row, guint column) {
  _show_hint(_refusal_hint(semiring, text, row, column));
}

// Reserves the room of the longest refusal hint any loaded semiring gives
// (a long text cut to its quote, or a long decimal with its fraction), so
// that the buttons below stay where they are when a hint comes or goes.
void _reserve_hint_room() {
  const std::string long_text(2 * M_TEXT_HINT_CHARACTERS, 'W');
  const std::string long_decimal = std::string(20, '9') + ".5";
  gint height = _hintLines * v_get_line_height();
  for (guint i = 0; i < m_semirings_all_length(); i++)
    for (const std::string &text : {long_text, long_decimal})
      height = std::max(height, _hint_height(_refusal_hint(m_semirings_all_get(i), text.c_str(),
                                                           _maxSize - 1, _maxSize - 1)));
  gtk_label_set_text(GTK_LABEL(_hintLabel), "");
  _grow_hint_box(height);
}

// Names the node and the refused name, then the reason the rule gives (in
// the chosen language).
void _show_name_refusal_hint(const char *text, guint node, const char *reason) {
  char *quoted = m_text_cut(text, M_TEXT_HINT_CHARACTERS);
  const std::string number = std::to_string(node + 1);
  // The translated words are joined, never used as a format.
  const std::string hint = std::string(_T("Not accepted:")) + " " + _T("name of node") + " " +
                           number + ": \u201c" + quoted + "\u201d\n" + reason;
  g_free(quoted);
  _show_hint(hint);
}

// Keeps matrix as it is now, unless it was kept since the dialog opened.
void _remember_opening_state(MMatrix *matrix) {
  if (matrix == nullptr || _openingState.count(matrix) != 0)
    return;
  MMatrix *copy = m_matrix_new();
  if (copy == nullptr)
    return;
  m_matrix_copy_all_cells(copy, matrix);
  _openingState[matrix] = copy;
}

void _forget_opening_states() {
  for (auto &[matrix, copy] : _openingState)
    m_matrix_free(copy);
  _openingState.clear();
}

void _forget_opening_state(MMatrix *matrix) {
  auto kept = _openingState.find(matrix);
  if (kept == _openingState.end())
    return;
  m_matrix_free(kept->second);
  _openingState.erase(kept);
}

// Forgets the opening states of matrices the collection no longer has; their
// keys are not followed, only compared.
void _forget_opening_states_of_dropped() {
  for (auto kept = _openingState.begin(); kept != _openingState.end();) {
    bool listed = false;
    for (guint k = 0; k < m_matrices_length() && !listed; k++)
      listed = m_matrices_get(k) == kept->first;
    if (listed) {
      ++kept;
    } else {
      m_matrix_free(kept->second);
      kept = _openingState.erase(kept);
    }
  }
}

// Whether matrix differs from what it was when the dialog opened: its size,
// or any cell, those outside the size included.
bool _changed_since_opening(MMatrix *matrix) {
  auto kept = _openingState.find(matrix);
  if (matrix == nullptr || kept == _openingState.end())
    return false;
  const MMatrix *before = kept->second;
  if (before->size != matrix->size)
    return true;
  for (guint k = 0; k < _maxSize; k++)
    if (g_strcmp0(m_matrix_get_node_name(matrix, k), m_matrix_get_node_name(before, k)) != 0)
      return true;
  for (guint i = 0; i < _maxSize; i++)
    for (guint j = 0; j < _maxSize; j++)
      if (matrix->semiring->equals(matrix->rows[i][j], before->rows[i][j]) == 0)
        return true;
  return false;
}

// "Revert" while the highlighted matrix has changed since the dialog
// opened; "Restore example" while it is a shipped example.
void _update_way_back_buttons() {
  if (_revertButton == nullptr || _restoreButton == nullptr)
    return;
  gtk_widget_set_sensitive(_revertButton, _changed_since_opening(_editedMatrix));
  const gint index = v_get_selected_list_item_index(_selection);
  char *example = index >= 0 ? m_matrices_example_path(static_cast<guint>(index)) : nullptr;
  gtk_widget_set_sensitive(_restoreButton, example != nullptr);
  g_free(example);
}

// The name typed for the pending node, without the blanks around it,
// reaches the matrix it was typed for when the name rule takes it (an empty
// name takes the name away); otherwise the entry shows the name the node
// had again and the hint line says why.
void _commit_pending_name() {
  const gint node = _pendingName;
  _pendingName = -1;
  if (node < 0 || _editedMatrix == nullptr)
    return;
  MMatrix *matrix = _editedMatrix;
  GtkWidget *entry = _nameItem[node];
  char *typed = g_strstrip(g_strdup(gtk_entry_get_text(GTK_ENTRY(entry))));
  const char *old = m_matrix_get_node_name(matrix, static_cast<guint>(node));
  GError *error = nullptr;
  if (g_strcmp0(old != nullptr ? old : "", typed) == 0) {
    _fill_cell(entry, typed); // the blanks go, nothing else changed
  } else if (m_matrix_set_node_name(matrix, static_cast<guint>(node), typed, &error)) {
    _fill_cell(entry, typed);
    _clear_hint();
    m_matrices_announce_selected_changed();
    _update_way_back_buttons();
  } else {
    _show_name_refusal_hint(typed, static_cast<guint>(node), error->message);
    g_error_free(error);
    _fill_cell(entry, old != nullptr ? old : "");
  }
  g_free(typed);
}

// The typed text of the pending cell reaches the matrix it was typed for,
// and only when the whole text forms one element; otherwise the cell shows
// the element it had again and the hint line says why.  A typed name goes
// to its node first.
void _commit_pending() {
  _commit_pending_name();
  const gint code = _pendingCell;
  _pendingCell = -1;
  if (code < 0 || _editedMatrix == nullptr)
    return;
  const guint i = static_cast<guint>(code) / _maxSize;
  const guint j = static_cast<guint>(code) % _maxSize;
  GtkWidget *entry = _matrixItem[code];
  MMatrix *matrix = _editedMatrix;
  MSemiring *semiring = matrix->semiring;
  const char *text = gtk_entry_get_text(GTK_ENTRY(entry));
  gboolean whole = FALSE;
  MElement element = m_semiring_read_text(semiring, text, &whole);
  if (whole) {
    semiring->release(matrix->rows[i][j]);
    matrix->rows[i][j] = element;
    _clear_hint();
    m_matrices_announce_selected_changed();
    _update_way_back_buttons();
  } else {
    semiring->release(element);
    _show_refusal_hint(semiring, text, i, j);
    char *old = m_text_of_element(semiring, matrix->rows[i][j], nullptr);
    _fill_cell(entry, old);
    g_free(old);
  }
}

void _on_cell_changed(GtkEditable *, gpointer code) {
  if (_filling)
    return;
  const gint cell = GPOINTER_TO_INT(code);
  if ((_pendingCell >= 0 && _pendingCell != cell) || _pendingName >= 0)
    _commit_pending();
  _pendingCell = cell;
}

void _on_name_changed(GtkEditable *, gpointer node) {
  if (_filling)
    return;
  const gint row = GPOINTER_TO_INT(node);
  if (_pendingCell >= 0 || (_pendingName >= 0 && _pendingName != row))
    _commit_pending();
  _pendingName = row;
}

// Enter in a name entry takes the name at once.
void _on_name_activated(GtkEntry *, gpointer) {
  _commit_pending();
}

void _on_matrix_size_changed(GtkSpinButton *spin, gpointer) {
  _commit_pending();
  MMatrix *matrix = _editedMatrix;
  const guint size = static_cast<guint>(gtk_spin_button_get_value_as_int(spin));
  if (matrix != nullptr && matrix->size != size) {
    matrix->size = size;
    m_matrices_announce_selected_changed();
    _update_way_back_buttons();
  }
  // Cells outside the square are hidden, not emptied: the matrix keeps their
  // elements, and raising the size again shows them.
  for (guint i = 0; i < _maxSize; i++) {
    for (guint j = 0; j < _maxSize; j++) {
      GtkWidget *cell = _matrixItem[i * _maxSize + j];
      if (i < size && j < size)
        gtk_widget_show(cell);
      else
        gtk_widget_hide(cell);
    }
    // The names of the nodes beyond the size are kept the same way.
    for (GtkWidget *line : {_nameRow[i], _columnNumber[i]}) {
      if (i < size)
        gtk_widget_show(line);
      else
        gtk_widget_hide(line);
    }
  }
}

// A typed text is committed when its cell loses the focus, and before
// anything else the user does in the dialog.
gboolean _on_entry_lost_focus(GtkWidget *, GdkEventFocus *, gpointer) {
  _commit_pending();
  return FALSE;
}

void _on_active_item_changed(GtkTreeSelection *selection, gpointer) {
  // The text typed for the matrix shown so far goes to that matrix first.
  _commit_pending();
  MMatrix *matrix = m_matrices_get(v_get_selected_list_item_index(selection));
  _editedMatrix = matrix;
  _remember_opening_state(matrix);
  const gboolean shown = matrix != nullptr;
  gtk_widget_set_sensitive(_removeButton, shown);
  gtk_widget_set_sensitive(_matrixSizeEntry, shown);
  // Changing the value runs _on_matrix_size_changed, which sets the cells'
  // visibility; it finds the matrix's size equal to the value.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(_matrixSizeEntry), shown ? matrix->size : _maxSize);
  for (guint i = 0; i < _maxSize; i++) {
    for (guint j = 0; j < _maxSize; j++) {
      GtkWidget *cell = _matrixItem[i * _maxSize + j];
      if (shown) {
        char *text = m_text_of_element(matrix->semiring, matrix->rows[i][j], nullptr);
        _fill_cell(cell, text);
        gtk_widget_set_sensitive(cell, TRUE);
        char *tooltip = m_text_exceeds_cell(text) ? m_text_for_tooltip(text) : nullptr;
        v_set_wrapped_tooltip(cell, tooltip);
        g_free(tooltip);
        g_free(text);
      } else {
        _fill_cell(cell, "");
        v_set_wrapped_tooltip(cell, nullptr);
        gtk_widget_set_sensitive(cell, FALSE);
      }
    }
    const char *name = shown ? m_matrix_get_node_name(matrix, i) : nullptr;
    _fill_cell(_nameItem[i], name != nullptr ? name : "");
    gtk_widget_set_sensitive(_nameItem[i], shown);
  }
  _update_way_back_buttons();
}

// Packs the cells' table into box with the node names before its rows (each
// behind its number) and the column numbers above it.  Every name row is as
// high as its row of cells and every number as wide as its column (size
// groups), so they line up with the cells.
void _create_names_and_numbers(GtkBox *box, GtkWidget *table) {
  GtkWidget *grid = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(box, grid, FALSE, FALSE, 12);
  GtkWidget *top = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(grid), top, FALSE, FALSE, 0);
  GtkWidget *body = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(grid), body, FALSE, FALSE, 0);
  GtkWidget *names = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), names, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), table, FALSE, FALSE, 0);

  GtkWidget *corner = gtk_label_new(_T("Node names"));
  gtk_misc_set_alignment(GTK_MISC(corner), 0, 0.5);
  gtk_label_set_ellipsize(GTK_LABEL(corner), PANGO_ELLIPSIZE_END);
  gtk_box_pack_start(GTK_BOX(top), corner, FALSE, FALSE, 0);
  GtkSizeGroup *corner_width = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
  gtk_size_group_add_widget(corner_width, corner);
  gtk_size_group_add_widget(corner_width, names);
  g_object_unref(corner_width);

  _nameItem = g_new0(GtkWidget *, _maxSize);
  _nameRow = g_new0(GtkWidget *, _maxSize);
  _columnNumber = g_new0(GtkWidget *, _maxSize);
  // Room for a name of up to about 12 characters; longer ones scroll.
  constexpr gint nameWidth = 12;
  for (guint k = 0; k < _maxSize; k++) {
    char *number = g_strdup_printf("%u", k + 1);
    GtkWidget *column = gtk_label_new(number);
    gtk_box_pack_start(GTK_BOX(top), column, FALSE, FALSE, 0);
    GtkSizeGroup *width = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
    gtk_size_group_add_widget(width, column);
    gtk_size_group_add_widget(width, _matrixItem[k]);
    g_object_unref(width);
    _columnNumber[k] = column;

    GtkWidget *row = gtk_hbox_new(FALSE, 0);
    GtkWidget *label = gtk_label_new(number);
    gtk_label_set_width_chars(GTK_LABEL(label), 3);
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    gtk_misc_set_padding(GTK_MISC(label), 4, 0);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    GtkWidget *entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), nameWidth);
    v_set_tooltip(entry, _T("The name of this node, shown in the headers, the graph and the "
                            "handout. Empty: the node is shown by its number."));
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(_on_entry_lost_focus), nullptr);
    g_signal_connect(entry, "changed", G_CALLBACK(_on_name_changed), GINT_TO_POINTER(k));
    g_signal_connect(entry, "activate", G_CALLBACK(_on_name_activated), nullptr);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(names), row, FALSE, FALSE, 0);
    GtkSizeGroup *height = gtk_size_group_new(GTK_SIZE_GROUP_VERTICAL);
    gtk_size_group_add_widget(height, row);
    gtk_size_group_add_widget(height, _matrixItem[k * _maxSize]);
    g_object_unref(height);
    _nameItem[k] = entry;
    _nameRow[k] = row;
    g_free(number);
    for (GtkWidget *widget : {column, label, entry, row})
      gtk_widget_show(widget);
  }
  for (GtkWidget *widget : {corner, top, names, body, grid})
    gtk_widget_show(widget);
}

void _create_matrix_panel(GtkBox *box) {
  _maxSize = prop_get_max_matrix_size();

  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(box, row, FALSE, FALSE, 0);
  GtkWidget *label = gtk_label_new(_T("Matrix size:"));
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  gtk_widget_show(label);

  // A spin button cannot range from 1 to 0; with a maximum size of 0 the
  // only size is 0.
  const gdouble lowest = _maxSize > 0 ? 1 : 0;
  _matrixSizeEntry = gtk_spin_button_new_with_range(lowest, _maxSize, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(_matrixSizeEntry), 0);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(_matrixSizeEntry), _maxSize);
  gtk_editable_set_editable(GTK_EDITABLE(_matrixSizeEntry), FALSE);
  gtk_entry_set_width_chars(GTK_ENTRY(_matrixSizeEntry), 3);
  gtk_entry_set_max_length(GTK_ENTRY(_matrixSizeEntry), 3);
  g_signal_connect(_matrixSizeEntry, "value-changed", G_CALLBACK(_on_matrix_size_changed), nullptr);
  gtk_box_pack_start(GTK_BOX(row), _matrixSizeEntry, FALSE, FALSE, 12);
  gtk_widget_show(_matrixSizeEntry);
  gtk_widget_show(row);

  GtkWidget *table = gtk_table_new(_maxSize, _maxSize, TRUE);
  gtk_table_set_row_spacings(GTK_TABLE(table), 0);
  gtk_table_set_col_spacings(GTK_TABLE(table), 0);
  _matrixItem = g_new0(GtkWidget *, _maxSize * _maxSize);
  for (guint i = 0; i < _maxSize; i++) {
    for (guint j = 0; j < _maxSize; j++) {
      GtkWidget *cell = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(cell), M_TEXT_CELL_WIDTH);
      gtk_table_attach_defaults(GTK_TABLE(table), cell, j, j + 1, i, i + 1);
      g_signal_connect(cell, "focus-out-event", G_CALLBACK(_on_entry_lost_focus), nullptr);
      g_signal_connect(cell, "changed", G_CALLBACK(_on_cell_changed),
                       GINT_TO_POINTER(i * _maxSize + j));
      gtk_widget_show(cell);
      _matrixItem[i * _maxSize + j] = cell;
    }
  }
  gtk_widget_show(table);
  _create_names_and_numbers(box, table);

  // Wraps at a fixed width, in a box high enough for the longest hint: the
  // buttons below do not move.
  _hintBox = gtk_event_box_new();
  gtk_widget_set_size_request(_hintBox, -1, _hintLines * v_get_line_height());
  _hintLabel = v_new_label("");
  gtk_label_set_line_wrap(GTK_LABEL(_hintLabel), TRUE);
  gtk_widget_set_size_request(_hintLabel, 240, -1);
  gtk_container_add(GTK_CONTAINER(_hintBox), _hintLabel);
  gtk_widget_show(_hintLabel);
  _reserve_hint_room();
  gtk_box_pack_start(box, _hintBox, FALSE, FALSE, 0);
  gtk_widget_show(_hintBox);
}

// ---- Matrix list ---------------------------------------------------------

// At most count characters of a text, with "…" when it was longer.
std::string _first_characters(const char *text, glong count) {
  char *head = m_text_head(text, count);
  std::string first = head;
  g_free(head);
  return first;
}

// The note under the list: the first lines the collection has about files
// it could not read and cells that did not read whole, each cut to a
// length that fits a few lines; hidden when there are none.  The whole
// list is the note's tooltip.
void _update_load_note() {
  if (_loadNote == nullptr)
    return;
  const GPtrArray *notes = m_matrices_get_load_notes();
  const guint count = notes != nullptr ? notes->len : 0;
  if (count == 0) {
    gtk_widget_hide(_loadNote);
    return;
  }
  constexpr guint shown = 3;
  std::string text = _T("Not read as they are:");
  std::string all = text;
  for (guint k = 0; k < count; k++) {
    const char *line = static_cast<const char *>(g_ptr_array_index(notes, k));
    all += std::string("\n") + line;
    if (k < shown)
      text += "\n" + _first_characters(line, 90);
  }
  if (count > shown)
    text += std::string("\n") + _T("and more (see the tooltip)");
  gtk_label_set_text(GTK_LABEL(_loadNote), text.c_str());
  v_set_tooltip(_loadNote, all.c_str());
  gtk_widget_show(_loadNote);
}

// Row k: (k, name of matrix k), for every matrix of the collection.
void _fill_list() {
  gtk_list_store_clear(_listStore);
  const guint length = m_matrices_length();
  for (guint k = 0; k < length; k++) {
    MMatrix *matrix = m_matrices_get(k);
    GtkTreeIter iter;
    gtk_list_store_append(_listStore, &iter);
    gtk_list_store_set(_listStore, &iter, 0, k, 1, matrix->name, -1);
  }
  _update_load_note();
}

void _on_new_matrix_clicked(GtkButton *, gpointer) {
  _commit_pending();
  GtkWidget *prompt = v_create_choice_dialog(_T("Matrix name"));

  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(prompt))), row, FALSE, FALSE,
                     12);
  GtkWidget *table = gtk_table_new(2, 1, TRUE);
  gtk_table_set_row_spacings(GTK_TABLE(table), 12);
  gtk_table_set_col_spacings(GTK_TABLE(table), 12);
  gtk_box_pack_start(GTK_BOX(row), table, FALSE, FALSE, 12);
  GtkWidget *label = gtk_label_new(_T("Please enter the name of the new matrix:"));
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
  gtk_table_attach_defaults(GTK_TABLE(table), label, 0, 1, 0, 1);
  GtkWidget *entry = gtk_entry_new();
  // Enter in the name field presses OK, the prompt's default button.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_table_attach_defaults(GTK_TABLE(table), entry, 0, 1, 1, 2);
  for (GtkWidget *widget : {label, entry, table, row})
    gtk_widget_show(widget);

  if (gtk_dialog_run(GTK_DIALOG(prompt)) == GTK_RESPONSE_ACCEPT) {
    const char *name = gtk_entry_get_text(GTK_ENTRY(entry));
    const int check = m_matrices_check_name(name);
    if (check != M_MATRIX_NAME_ALLOWED) {
      v_show_name_refusal(check);
    } else {
      const guint before = m_matrices_length();
      m_matrices_add_new_matrix();
      const guint length = m_matrices_length();
      if (length > before) {
        MMatrix *matrix = m_matrices_get(length - 1);
        g_free(matrix->name);
        matrix->name = g_strdup(name);
        GtkTreeIter iter;
        gtk_list_store_append(_listStore, &iter);
        gtk_list_store_set(_listStore, &iter, 0, length - 1, 1, matrix->name, -1);
        gtk_tree_selection_select_iter(_selection, &iter);
      }
    }
  }
  gtk_widget_destroy(prompt);
  gtk_widget_grab_focus(_listView);
}

// Takes back every change made to the highlighted matrix since the dialog
// was opened.
void _on_revert_clicked(GtkButton *, gpointer) {
  _commit_pending();
  MMatrix *matrix = _editedMatrix;
  auto kept = _openingState.find(matrix);
  if (matrix == nullptr || kept == _openingState.end())
    return;
  m_matrix_copy_all_cells(matrix, kept->second);
  _clear_hint();
  m_matrices_announce_selected_changed();
  _on_active_item_changed(_selection, nullptr);
}

// Asks question about matrix, with warning under it and the matrix's name
// below; whether the user answered Yes.
bool _confirm_for(const MMatrix *matrix, const char *question, const char *warning) {
  std::string message = question;
  message += "\n";
  message += warning;
  message += "\n\n";
  message += _T("Matrix name:");
  message += "\t";
  message += matrix->name != nullptr ? matrix->name : "";
  const gint response =
      v_run_message_box(GTK_MESSAGE_QUESTION, _T("Confirmation"), message.c_str(),
                        {{_T("Yes"), GTK_RESPONSE_ACCEPT}, {_T("No"), GTK_RESPONSE_REJECT}});
  return response == GTK_RESPONSE_ACCEPT;
}

// Brings back the shipped copy of the highlighted example, after asking.
void _on_restore_example_clicked(GtkButton *, gpointer) {
  _commit_pending();
  const gint index = v_get_selected_list_item_index(_selection);
  MMatrix *matrix = m_matrices_get(index);
  if (matrix == nullptr)
    return;
  if (!_confirm_for(matrix, _T("Bring back this example as it was shipped?"),
                    _T("Every change made to it is lost.")))
    return;
  GError *error = nullptr;
  if (!m_matrices_restore_example(static_cast<guint>(index), &error)) {
    std::string failure = _T("The example could not be read:");
    failure += "\n";
    failure += error->message;
    g_error_free(error);
    v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), failure.c_str(),
                      {{_T("OK"), GTK_RESPONSE_ACCEPT}});
    return;
  }
  _clear_hint();
  m_matrices_announce_selected_changed();
  _on_active_item_changed(_selection, nullptr);
}

// The second row of buttons under the list: the way back.
void _create_way_back_buttons(GtkBox *box) {
  GtkWidget *buttons = gtk_hbutton_box_new();
  gtk_box_pack_start(box, buttons, FALSE, FALSE, 0);
  _revertButton = gtk_button_new_with_label(_T("Revert"));
  v_set_tooltip(_revertButton, _T("Takes back every change made to this matrix since this "
                                  "dialog was opened."));
  gtk_widget_set_sensitive(_revertButton, FALSE);
  g_signal_connect(_revertButton, "clicked", G_CALLBACK(_on_revert_clicked), nullptr);
  _restoreButton = gtk_button_new_with_label(_T("Restore example"));
  v_set_tooltip(_restoreButton, _T("Brings back this example as it was shipped."));
  gtk_widget_set_sensitive(_restoreButton, FALSE);
  g_signal_connect(_restoreButton, "clicked", G_CALLBACK(_on_restore_example_clicked), nullptr);
  for (GtkWidget *button : {_revertButton, _restoreButton}) {
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
  }
  gtk_widget_show(buttons);
}

void _on_remove_matrix_clicked(GtkButton *, gpointer) {
  _commit_pending();
  const gint index = v_get_selected_list_item_index(_selection);
  MMatrix *matrix = m_matrices_get(index);
  if (matrix == nullptr)
    return;
  if (_confirm_for(matrix, _T("Should the following matrix really be removed?"),
                   _T("Keep in mind that this process can not be undone."))) {
    if (matrix == _editedMatrix)
      _editedMatrix = nullptr;
    _forget_opening_state(matrix);
    m_matrices_remove_matrix(static_cast<guint>(index));
    // Clearing the list drops the highlight; the editor empties itself.
    _fill_list();
    if (m_matrices_length() == 0)
      gtk_widget_set_sensitive(_removeButton, FALSE);
  }
  gtk_widget_grab_focus(_listView);
}

void _on_semiring_changed(void) {
  // The matrices kept for Revert belonged to the old semiring.
  _forget_opening_states();
  _fill_list();
  // The old semiring's matrices were written just before.
  v_report_matrices_not_stored();
}

void _create_list(GtkBox *box) {
  _listStore = gtk_list_store_new(2, G_TYPE_UINT, G_TYPE_STRING);
  _fill_list();

  _listView = v_create_choice_list(box, _T("Available matrices:"), _listStore, 10);

  _selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(_listView));
  g_signal_connect(_selection, "changed", G_CALLBACK(_on_active_item_changed), nullptr);

  GtkWidget *buttons = gtk_hbutton_box_new();
  gtk_box_pack_start(box, buttons, FALSE, FALSE, 6);
  GtkWidget *new_button = gtk_button_new_with_label(_T("New"));
  g_signal_connect(new_button, "clicked", G_CALLBACK(_on_new_matrix_clicked), nullptr);
  gtk_box_pack_start(GTK_BOX(buttons), new_button, FALSE, FALSE, 0);
  gtk_widget_show(new_button);
  _removeButton = gtk_button_new_with_label(_T("Remove"));
  gtk_widget_set_sensitive(_removeButton, FALSE);
  g_signal_connect(_removeButton, "clicked", G_CALLBACK(_on_remove_matrix_clicked), nullptr);
  gtk_box_pack_start(GTK_BOX(buttons), _removeButton, FALSE, FALSE, 0);
  gtk_widget_show(_removeButton);
  gtk_widget_show(buttons);
  _create_way_back_buttons(box);

  _loadNote = gtk_label_new(nullptr);
  gtk_misc_set_alignment(GTK_MISC(_loadNote), 0, 0);
  gtk_label_set_line_wrap(GTK_LABEL(_loadNote), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(_loadNote), PANGO_WRAP_WORD_CHAR);
  gtk_widget_set_size_request(_loadNote, 200, -1);
  gtk_box_pack_start(box, _loadNote, FALSE, FALSE, 0);
  _update_load_note();

  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_semiring_changed);
}

void _create_main_panel(GtkBox *box) {
  // The translated instruction is shown as text, not read as markup.
  char *instruction = g_markup_escape_text(
      _T("Please select a matrix from the list below or press 'New' to create a new matrix."), -1);
  GtkWidget *label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(label), instruction);
  g_free(instruction);
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
  gtk_misc_set_padding(GTK_MISC(label), 6, 0);
  gtk_box_pack_start(box, label, FALSE, FALSE, 6);
  gtk_widget_show(label);

  v_create_two_columns(box, _create_list, _create_matrix_panel);
}

// Shows what following the directory changed in the collection.  The rows
// of the matrices already listed stay, so the highlight does too, unless
// matrices were dropped: then the list is made again.
void _show_followed(int changed) {
  if (changed == 0)
    return;
  if (changed & M_MATRICES_FOLLOW_DROPPED) {
    bool edited_stays = false;
    for (guint k = 0; k < m_matrices_length(); k++)
      edited_stays = edited_stays || m_matrices_get(k) == _editedMatrix;
    if (!edited_stays)
      _editedMatrix = nullptr;
    _forget_opening_states_of_dropped();
    _fill_list();
    return;
  }
  const gint rows = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(_listStore), nullptr);
  for (guint k = static_cast<guint>(rows); k < m_matrices_length(); k++) {
    GtkTreeIter iter;
    gtk_list_store_append(_listStore, &iter);
    gtk_list_store_set(_listStore, &iter, 0, k, 1, m_matrices_get(k)->name, -1);
  }
  _update_load_note();
  // The highlighted matrix may have been read again.
  if (_editedMatrix != nullptr)
    _on_active_item_changed(_selection, nullptr);
}

// Lists the files added to the matrices directory, reads again those
// changed there (the collection keeps unwritten edits) and drops the
// matrices whose files are gone: the whole directory, when the dialog opens.
void _follow_directory() {
  if (_listStore == nullptr)
    return;
  // A text being typed reaches its matrix first: it is an unwritten edit.
  _commit_pending();
  _show_followed(m_matrices_follow_directory());
}

// The files the monitor named since the last follow-up.
std::set<std::string> _changedFiles;

// A burst of changes (a file written under a temporary name and renamed)
// is followed once, a moment after the last, and only the files it named
// are read: a directory of many large matrices costs nothing when one
// small file in it changes.
void _on_directory_changed(GFileMonitor *, GFile *file, GFile *other, GFileMonitorEvent, gpointer) {
  for (GFile *named : {file, other}) {
    if (char *path = named != nullptr ? g_file_get_path(named) : nullptr) {
      _changedFiles.insert(path);
      g_free(path);
    }
  }
  if (_followSource != 0)
    g_source_remove(_followSource);
  _followSource = g_timeout_add(
      150,
      [](gpointer) -> gboolean {
        _followSource = 0;
        if (_listStore == nullptr)
          return FALSE;
        _commit_pending();
        int changed = 0;
        for (const std::string &path : _changedFiles)
          changed |= m_matrices_follow_file(path.c_str());
        _changedFiles.clear();
        _show_followed(changed);
        return FALSE;
      },
      nullptr);
}

void _start_following_directory() {
  const char *directory = prop_get_matrices_directory();
  if (_directoryMonitor != nullptr || directory == nullptr)
    return;
  GFile *file = g_file_new_for_path(directory);
  _directoryMonitor = g_file_monitor_directory(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (_directoryMonitor != nullptr)
    g_signal_connect(_directoryMonitor, "changed", G_CALLBACK(_on_directory_changed), nullptr);
}

void _stop_following_directory() {
  if (_followSource != 0)
    g_source_remove(_followSource);
  _followSource = 0;
  _changedFiles.clear();
  if (_directoryMonitor == nullptr)
    return;
  g_file_monitor_cancel(_directoryMonitor);
  g_object_unref(_directoryMonitor);
  _directoryMonitor = nullptr;
}

// When the main window goes, the dialog goes with it.  A typed text still
// reaches its matrix; then the list must no longer drive the editor's
// widgets while they are torn down, and nothing may use them afterwards.
void _on_dialog_destroy(GtkObject *, gpointer) {
  _commit_pending();
  _stop_following_directory();
  _forget_opening_states();
  _editedMatrix = nullptr;
  if (_hintSource != 0)
    g_source_remove(_hintSource);
  _hintSource = 0;
  g_signal_handlers_disconnect_by_func(
      _selection, reinterpret_cast<gpointer>(_on_active_item_changed), nullptr);
  _dialog = nullptr;
  _selection = nullptr;
  _listView = nullptr;
}

GtkWidget *_create_dialog() {
  GtkWidget *dialog = v_create_choice_dialog(_T("Select or enter a matrix"));
  _create_main_panel(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
  g_signal_connect(dialog, "destroy", G_CALLBACK(_on_dialog_destroy), nullptr);
  return dialog;
}

// ---- Matrices that could not be written ---------------------------------

// The answers of the boxes about unwritten matrices.
enum {
  _KEEP_BOTH = GTK_RESPONSE_ACCEPT, // the default: nothing is lost
  _KEEP_MINE = 1,
  _KEEP_THEIRS = 2,
  _SAVE_AS = GTK_RESPONSE_ACCEPT, // the default: nothing is lost
  _BACK = GTK_RESPONSE_REJECT,
  _DISCARD = 3,
};

struct Unwritten {
  MMatrix *matrix;
  int kind;
  std::string reason;
};

// A copy of the collection's list, which the next store replaces.
std::vector<Unwritten> _take_unsaved() {
  std::vector<Unwritten> list;
  const GPtrArray *unsaved = m_matrices_get_unsaved();
  for (guint k = 0; unsaved != nullptr && k < unsaved->len; k++) {
    auto *entry = static_cast<MMatrixUnsaved *>(g_ptr_array_index(unsaved, k));
    list.push_back({entry->matrix, entry->kind, entry->reason});
  }
  return list;
}

// Asks whose content a file changed by another program keeps; a choice
// that fails turns into a write failure.  Returns that failure, if any.
std::optional<Unwritten> _ask_changed_outside(const Unwritten &item) {
  std::string message = item.reason + "\n\n";
  message += _T("The matrix was changed here too. Which version should be kept?");
  message += "\n\n";
  message += _T("Matrix name:");
  message += "\t";
  message += item.matrix->name;
  const gint response =
      v_run_message_box(GTK_MESSAGE_QUESTION, _T("Matrix changed elsewhere"), message.c_str(),
                        {{_T("Keep theirs"), _KEEP_THEIRS},
                         {_T("Keep mine"), _KEEP_MINE},
                         {_T("Keep both"), _KEEP_BOTH}});
  GError *error = nullptr;
  bool ok = true;
  if (response == _KEEP_THEIRS)
    ok = m_matrices_keep_theirs(item.matrix, &error);
  else if (response == _KEEP_MINE)
    ok = m_matrices_keep_mine(item.matrix, &error);
  else // Keep both, and a box closed without an answer, lose nothing.
    ok = m_matrices_keep_both(item.matrix, nullptr, &error);
  std::optional<Unwritten> failure;
  if (!ok)
    failure = Unwritten{item.matrix, M_MATRIX_UNSAVED_FAILED, error->message};
  g_clear_error(&error);
  return failure;
}

// Lets the user pick a new file for the matrix and writes it there; false
// when no file was picked or the write failed (then said in a box).
bool _save_as(MMatrix *matrix) {
  GtkWidget *chooser = gtk_file_chooser_dialog_new(
      _T("Save the matrix as"), v_get_main_window(), GTK_FILE_CHOOSER_ACTION_SAVE, _T("Cancel"),
      GTK_RESPONSE_REJECT, _T("Save"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  if (const char *directory = prop_get_matrices_directory())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), directory);
  char *copy = g_strconcat(matrix->name, "_copy", nullptr);
  char *suggested = m_matrix_file_name(copy, matrix->semiring->id);
  g_free(copy);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested);
  g_free(suggested);
  char *path = nullptr;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT)
    path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
  gtk_widget_destroy(chooser);
  if (path == nullptr)
    return false;
  GError *error = nullptr;
  const bool ok = m_matrices_save_as(matrix, path, &error);
  if (!ok) {
    v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), error->message,
                      {{_T("OK"), GTK_RESPONSE_ACCEPT}});
    g_error_free(error);
  }
  g_free(path);
  return ok;
}

// Asks until the matrix is saved elsewhere or discarded; false when the
// user goes back to the program.
bool _settle_failure(const Unwritten &item) {
  for (;;) {
    std::string message = _T("This matrix could not be written to its file:");
    message += "\n\n";
    message += item.matrix->name;
    message += ": " + item.reason + "\n\n";
    message += _T("Save it under another name or in another folder, go back to the program, or "
                  "discard its changes.");
    const gint response = v_run_message_box(
        GTK_MESSAGE_ERROR, _T("Matrix not written"), message.c_str(),
        {{_T("Save as \u2026"), _SAVE_AS}, {_T("Cancel"), _BACK}, {_T("Discard"), _DISCARD}});
    if (response == _DISCARD) {
      m_matrices_discard_changes(item.matrix);
      return true;
    }
    if (response != _SAVE_AS) // Cancel, Escape and the close control
      return false;
    if (_save_as(item.matrix))
      return true;
  }
}

} // namespace

void v_report_matrices_not_stored(void) {
  char **failures = m_matrices_take_store_failures();
  if (failures == nullptr)
    return;
  std::string message = _T("These matrices could not be written to their files:");
  message += "\n";
  for (char **line = failures; *line != nullptr; line++)
    message += std::string("\n") + *line;
  g_strfreev(failures);
  v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), message.c_str(),
                    {{_T("OK"), GTK_RESPONSE_ACCEPT}});
}

void v_store_matrices(void) {
  m_matrices_store_changed();
  v_report_matrices_not_stored();
}

gboolean v_store_matrices_asking(void) {
  m_matrices_store_changed();
  std::vector<Unwritten> failed;
  for (const Unwritten &item : _take_unsaved()) {
    if (item.kind != M_MATRIX_UNSAVED_CHANGED_OUTSIDE)
      failed.push_back(item);
    else if (auto failure = _ask_changed_outside(item))
      failed.push_back(*failure);
  }
  // Each failure is asked about here, not listed again in the summary box.
  g_strfreev(m_matrices_take_store_failures());
  for (const Unwritten &item : failed)
    if (!_settle_failure(item))
      return FALSE;
  return TRUE;
}

void v_show_matrix_dialog(void) {
  if (_dialog == nullptr)
    _dialog = _create_dialog();
  GtkWidget *dialog = _dialog;
  _clear_hint();
  // What changed in the directory while the dialog was closed, then what
  // changes while it is open.
  _follow_directory();
  _start_following_directory();

  // Highlight the selected matrix, or the first row.  When the highlight
  // does not move, the "changed" signal does not come, so the editor is
  // brought up to date directly.
  gint row = m_matrices_get_selected_index();
  if (row < 0)
    row = 0;
  const gint before = v_get_selected_list_item_index(_selection);
  GtkTreeIter iter;
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(_listStore), &iter, nullptr, row))
    gtk_tree_selection_select_iter(_selection, &iter);
  if (v_get_selected_list_item_index(_selection) == before)
    _on_active_item_changed(_selection, nullptr);
  gtk_widget_grab_focus(_listView);

  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  // Closed together with the main window: the dialog is gone.
  if (_dialog == nullptr)
    return;
  // OK, Cancel, Escape and the close control all keep a typed text.
  _commit_pending();
  _stop_following_directory();
  _forget_opening_states();
  if (response == GTK_RESPONSE_ACCEPT)
    m_matrices_select(v_get_selected_list_item_index(_selection));
  gtk_widget_hide(dialog);
}

void v_show_name_refusal(int check) {
  std::string message = _T("The entered name is not allowed.");
  message += "\n\n";
  message += _T("Please retry choosing another name considering that a matrix name must not "
                "be empty, should only consist of letters, numbers and '_' and that it must not "
                "already exist.");
  if (check == M_MATRIX_NAME_FILE_EXISTS) {
    message += "\n\n";
    message += _T("A file of that name is in the matrices directory already.");
  }
  v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), message.c_str(),
                    {{_T("OK"), GTK_RESPONSE_ACCEPT}});
}
