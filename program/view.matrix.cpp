// The computation panel: the initial matrix, the compute buttons, the two
// grids of the pair of steps with their changed cells, and paging.
#include "view.matrix.h"

#include "graph.draw.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.diagonal.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"
#include "view.access.h"
#include "view.explain.h"
#include "view.main.h"
#include "view.matrix.dialog.h"
#include "view.practice.h"
#include "view.progress.h"
#include "view.utils.h"

#include <cmath>
#include <gdk/gdkkeysyms.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each cell of the two grids carries its place as object data: the grid
// (0 left, 1 right) and the element's row and column in the matrix shown
// there, or nothing when it shows no element.  Its tooltip is made from that
// element only when GTK asks for it, which is when the pointer rests on the
// cell; a cell whose text fits has none.
const char *const _placeKey = "quorlane-cell-place";

struct CellPlace {
  guint grid;
  guint row;
  guint column;
};

// The matrices the grids show now (left, right), or none.  They are owned
// by the matrix collection or the computation; every change of those
// redraws the grids, which sets these again before control returns to GTK.
MMatrix *_shownMatrix[2] = {nullptr, nullptr};

// The last tooltip made, kept while the pointer moves within one cell: GTK
// asks again on every motion.  Forgotten whenever a grid is redrawn.
struct {
  GtkWidget *cell;
  char *text;
} _lastTooltip = {nullptr, nullptr};

GtkWidget *_changeButton = nullptr;
GtkWidget *_computeButton = nullptr;
GtkWidget *_stepwiseButton = nullptr;
GtkWidget *_prevButton = nullptr;
GtkWidget *_nextButton = nullptr;
// M rows of M entries each, indexed [row][column]; built once.
GtkWidget ***_leftMatrixItem = nullptr;
GtkWidget ***_rightMatrixItem = nullptr;
GtkWidget *_leftLabel = nullptr;
GtkWidget *_rightLabel = nullptr;
// Under each caption, what the step did.
GtkWidget *_leftPhrase = nullptr;
GtkWidget *_rightPhrase = nullptr;
guint _offset = 0;
GdkColor _normalColor;
// The grid row (centred in its alignment) in the scrolled window that gives
// it the room the main window has for it.
GtkWidget *_gridCentre = nullptr;
GtkWidget *_gridTables[2] = {nullptr, nullptr};
GtkWidget *_gridScroller = nullptr;
double _zoom = 1.0;
// The font of the cells and the texts under the grids at this zoom; none
// at the normal size, where they have the theme's.
PangoFontDescription *_zoomedFont = nullptr;
void _create_grid_scroller(GtkBox *box);

// One line under the grids, shown after a computation whose algorithm needs
// the one on the diagonal of a matrix that lacks it.
GtkWidget *_diagonalNote = nullptr;

// The explanation line under the grids, the cell the user clicked last (its
// grid and its row and column in the grid, or none) and the cells of the
// left grid marked as what the explained cell was made of.
GtkWidget *_explainLine = nullptr;
struct {
  bool chosen;
  guint grid;
  guint row;
  guint column;
} _chosenCell = {false, 0, 0, 0};
std::vector<GtkWidget *> _markedCells;
// Where each cell of the grids sits: its grid and its row and column in it.
const char *const _gridPlaceKey = "quorlane-grid-place";
// Set on a cell whose element changed from the step before: besides the
// highlight colour it carries a mark in its corner, which survives a grey
// printout and a reader who cannot tell the colour apart.
const char *const _changedKey = "quorlane-cell-changed";

// The line under the grids: what the corner mark means, and the status that
// says what changed for those who do not see it.
GtkWidget *_legendRow = nullptr;
GtkWidget *_status = nullptr;

// The row and column headers of each grid (View > "Show row and column
// numbers"): a row of M column labels above the cells, after a corner as
// wide as the row labels, and a column of M row labels before them.  Each
// label has the size of its row or column of cells (size groups), so they
// line up however the cells are laid out.  What they show is kept as text:
// the matrices they were made from may be freed before a redraw.
struct GridHeaders {
  GtkWidget *top = nullptr;  // the row above the cells: corner and labels
  GtkWidget *side = nullptr; // the column before the cells
  std::vector<GtkWidget *> columns;
  std::vector<GtkWidget *> rows;
  std::vector<std::string> texts;      // per node: the number, or "1 Aston"
  std::vector<std::string> tooltips;   // per node: "1 Aston" for a named node
  std::vector<std::string> shortTexts; // per node: the name alone, or the number
};
GridHeaders _headers[2];
bool _headersShown = false;

guint _max_size() {
  return prop_get_max_matrix_size();
}

GtkWidget *_new_button(const char *text, const char *tooltip) {
  GtkWidget *button = gtk_button_new_with_mnemonic(_T(text));
  gtk_widget_set_sensitive(button, FALSE);
  v_set_tooltip(button, _T(tooltip));
  return button;
}

// What the cells of one matrix show: the shortened texts, row-major, and
// which texts were too long for a cell.
struct CellTexts {
  MMatrix *matrix = nullptr;
  std::vector<std::string> shown;
  std::vector<bool> exceeds;
};

// The cell texts of the computation's matrices, by position, made the first
// time a matrix is shown: the right matrix of one page is the left matrix of
// the next, and making the text of a huge element is the costly part of
// paging.  Emptied whenever the computation or the selected matrix changes.
std::map<gint32, CellTexts> _stepTexts;

void _forget_step_texts(void) {
  _stepTexts.clear();
}

CellTexts _make_cell_texts(MMatrix *matrix) {
  CellTexts texts;
  texts.matrix = matrix;
  const bool decimals = prop_get_decimals() != FALSE;
  const guint n = matrix->size;
  texts.shown.reserve(static_cast<gsize>(n) * n);
  texts.exceeds.reserve(static_cast<gsize>(n) * n);
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      char *text = m_text_of_element_shown(matrix->semiring, matrix->rows[i][j], decimals);
      char *shown = m_text_for_cell(text);
      texts.shown.emplace_back(shown);
      texts.exceeds.push_back(m_text_exceeds_cell(text));
      g_free(shown);
      g_free(text);
    }
  }
  return texts;
}

// The texts of the matrix at position in the computation, made at most once.
const CellTexts &_step_texts(MMatrix *matrix, gint32 position) {
  auto found = _stepTexts.find(position);
  if (found == _stepTexts.end() || found->second.matrix != matrix ||
      found->second.shown.size() != static_cast<gsize>(matrix->size) * matrix->size)
    found = _stepTexts.insert_or_assign(position, _make_cell_texts(matrix)).first;
  return found->second;
}

void _forget_last_tooltip() {
  g_free(_lastTooltip.text);
  _lastTooltip = {nullptr, nullptr};
}

// Gives the cell the element (row, column) of the matrix shown in grid as
// its tooltip's source, or none (row G_MAXUINT).  With a text that fits the
// cell there is no tooltip at all.
void _set_cell_place(GtkWidget *cell, guint grid, guint row, guint column, gboolean long_text) {
  if (!long_text) {
    g_object_set_data(G_OBJECT(cell), _placeKey, nullptr);
    gtk_widget_set_has_tooltip(cell, FALSE);
    return;
  }
  auto *place = g_new(CellPlace, 1);
  *place = {grid, row, column};
  g_object_set_data_full(G_OBJECT(cell), _placeKey, place, g_free);
  gtk_widget_set_has_tooltip(cell, TRUE);
}

// Keeps what the headers of grid say about matrix (none: nothing): for
// each node its number, and with a name "1 Aston" beside the rows and the
// name alone above the narrow columns, whose tooltip has both.
void _take_header_texts(guint grid, const MMatrix *matrix) {
  GridHeaders &headers = _headers[grid];
  headers.texts.clear();
  headers.tooltips.clear();
  headers.shortTexts.clear();
  const guint n = matrix != nullptr ? matrix->size : 0;
  for (guint k = 0; k < n; k++) {
    const std::string number = std::to_string(k + 1);
    const char *name = m_matrix_get_node_name(matrix, k);
    const std::string both = name != nullptr ? number + " " + name : number;
    headers.texts.push_back(both);
    headers.tooltips.push_back(name != nullptr ? both : "");
    headers.shortTexts.push_back(name != nullptr ? name : number);
  }
}

// Sets the labels of one line of headers (the columns' or the rows') from
// texts.  The labels of the nodes in use sit beside their cells, which start
// at the grid's offset; the others are empty while their cells keep their
// room (at the normal size) and hidden otherwise.
void _fill_header_line(const std::vector<GtkWidget *> &labels,
                       const std::vector<std::string> &texts,
                       const std::vector<std::string> &tooltips, bool keep_room) {
  const guint n = static_cast<guint>(texts.size());
  for (guint k = 0; k < labels.size(); k++) {
    GtkWidget *label = labels[k];
    const bool used = k >= _offset && k < _offset + n;
    // Plain text: a name is never read as markup.
    gtk_label_set_text(GTK_LABEL(label), used ? texts[k - _offset].c_str() : "");
    const char *tooltip = used ? tooltips[k - _offset].c_str() : "";
    v_set_tooltip(label, *tooltip != '\0' ? tooltip : nullptr);
    if (used || keep_room)
      gtk_widget_show(label);
    else
      gtk_widget_hide(label);
  }
}

// Shows the headers of grid as they were last taken, or hides them while
// the menu item is off.
void _apply_headers(guint grid) {
  GridHeaders &headers = _headers[grid];
  if (headers.top == nullptr)
    return;
  if (!_headersShown) {
    gtk_widget_hide(headers.top);
    gtk_widget_hide(headers.side);
    return;
  }
  const bool keep_room = gtk_table_get_homogeneous(GTK_TABLE(_gridTables[grid])) != FALSE;
  _fill_header_line(headers.columns, headers.shortTexts, headers.tooltips, keep_room);
  _fill_header_line(headers.rows, headers.texts, headers.tooltips, keep_room);
  gtk_widget_show(headers.top);
  gtk_widget_show(headers.side);
}

// A header label: plain text cut with "…" where it does not fit; xalign
// puts it at the cells' side.
GtkWidget *_new_header_label(gfloat xalign, gint max_characters) {
  GtkWidget *label = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label), xalign, 0.5);
  gtk_misc_set_padding(GTK_MISC(label), 3, 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(label), max_characters);
  return label;
}

// Builds the headers of grid around table, whose cells are cells, into
// holder: the column labels in a row above, the row labels in a column
// before the table.  Hidden until the menu item is on.
void _create_headers(guint grid, GtkBox *holder, GtkWidget *table, GtkWidget ***cells) {
  const guint max = _max_size();
  GridHeaders &headers = _headers[grid];
  headers.top = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(holder, headers.top, FALSE, FALSE, 0);
  GtkWidget *body = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(holder, body, FALSE, FALSE, 0);
  headers.side = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), headers.side, FALSE, FALSE, 0);
  // The table takes the width the column gives it, as it did without
  // headers; the column labels share it out as the table's columns do.
  gtk_box_pack_start(GTK_BOX(body), table, TRUE, TRUE, 0);
  gtk_widget_show(body);

  GtkWidget *corner = gtk_label_new("");
  gtk_box_pack_start(GTK_BOX(headers.top), corner, FALSE, FALSE, 0);
  gtk_widget_show(corner);
  GtkSizeGroup *corner_width = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
  gtk_size_group_add_widget(corner_width, corner);
  gtk_size_group_add_widget(corner_width, headers.side);
  g_object_unref(corner_width);

  // A column label as wide as its column of cells, a row label as high as
  // its row; the names of the rows may take up to 14 characters.
  constexpr gint rowCharacters = 14;
  for (guint k = 0; k < max; k++) {
    GtkWidget *column = _new_header_label(0.5, -1);
    gtk_box_pack_start(GTK_BOX(headers.top), column, TRUE, TRUE, 0);
    // Every cell of the column and of the row is in the group: a cell of
    // another size (a marked one) never moves the label off its line.
    GtkSizeGroup *width = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
    gtk_size_group_add_widget(width, column);
    for (guint i = 0; i < max; i++)
      gtk_size_group_add_widget(width, cells[i][k]);
    g_object_unref(width);
    headers.columns.push_back(column);

    GtkWidget *row = _new_header_label(1.0, rowCharacters);
    gtk_box_pack_start(GTK_BOX(headers.side), row, FALSE, FALSE, 0);
    GtkSizeGroup *height = gtk_size_group_new(GTK_SIZE_GROUP_VERTICAL);
    gtk_size_group_add_widget(height, row);
    for (guint j = 0; j < max; j++)
      gtk_size_group_add_widget(height, cells[k][j]);
    g_object_unref(height);
    headers.rows.push_back(row);
  }
}

// The cell's tooltip: the element's whole text, bounded to what a tooltip
// can show.  Made here, when the pointer rests on the cell, and never while
// paging: the texts of some semirings run to megabytes.
gboolean _on_query_cell_tooltip(GtkWidget *cell, gint, gint, gboolean, GtkTooltip *tooltip,
                                gpointer) {
  if (v_practice_cell_tooltip(cell, tooltip))
    return TRUE;
  const auto *place = static_cast<const CellPlace *>(g_object_get_data(G_OBJECT(cell), _placeKey));
  if (place == nullptr)
    return FALSE;
  const gint32 index = m_computation_get_selected_index();
  if (index >= 0 && v_practice_hides_step(static_cast<guint>(index) + place->grid))
    return FALSE;
  MMatrix *matrix = _shownMatrix[place->grid];
  if (matrix == nullptr || place->row >= matrix->size || place->column >= matrix->size)
    return FALSE;
  if (_lastTooltip.cell != cell) {
    // During a run only the worker calls the plug-ins.
    if (v_progress_is_running())
      return FALSE;
    _forget_last_tooltip();
    char *text = m_text_of_element_shown(matrix->semiring, matrix->rows[place->row][place->column],
                                         prop_get_decimals() != FALSE);
    _lastTooltip = {cell, m_text_for_tooltip(text)};
    g_free(text);
  }
  v_tooltip_set_wrapped_text(tooltip, _lastTooltip.text);
  return TRUE;
}

// ---- The mark of a changed cell --------------------------------------------

// Draws the mark of a change with cr, a triangle filling the top right
// corner of the area width by height: black or white, whichever reads on
// the highlight colour.
void _draw_change_mark(cairo_t *cr, double width, double height) {
  const GraphColour colour = graph_highlight_colour();
  const double ink = graph_white_text_on(colour) ? 1.0 : 0.0;
  const double side = MAX(6.0, MIN(width, height) * 0.45);
  cairo_move_to(cr, width, 0);
  cairo_line_to(cr, width - side, 0);
  cairo_line_to(cr, width, side);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, ink, ink, ink);
  cairo_fill(cr);
}

bool _is_changed(GtkWidget *cell) {
  return g_object_get_data(G_OBJECT(cell), _changedKey) != nullptr;
}

void _set_changed(GtkWidget *cell, bool changed) {
  if (_is_changed(cell) == changed)
    return;
  g_object_set_data(G_OBJECT(cell), _changedKey, changed ? GINT_TO_POINTER(1) : nullptr);
  gtk_widget_queue_draw(cell);
}

// After the entry has drawn its text: the mark over the corner of a changed
// cell's text area.
gboolean _on_cell_exposed(GtkWidget *cell, GdkEventExpose *event, gpointer) {
  GdkWindow *text = gtk_entry_get_text_window(GTK_ENTRY(cell));
  if (!_is_changed(cell) || event->window != text)
    return FALSE;
  gint width = 0, height = 0;
  gdk_drawable_get_size(text, &width, &height);
  cairo_t *cr = gdk_cairo_create(text);
  _draw_change_mark(cr, width, height);
  cairo_destroy(cr);
  return FALSE;
}

// The legend's sample: a cell's size of the highlight colour with the mark.
gboolean _on_sample_exposed(GtkWidget *sample, GdkEventExpose *, gpointer) {
  const GraphColour colour = graph_highlight_colour();
  const GtkAllocation &area = sample->allocation;
  // A drawing area has a window of its own: it draws from its corner.
  cairo_t *cr = gdk_cairo_create(sample->window);
  cairo_rectangle(cr, 0.5, 0.5, area.width - 1, area.height - 1);
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  _draw_change_mark(cr, area.width, area.height);
  cairo_destroy(cr);
  return TRUE;
}

GdkColor _highlight_color(void) {
  const GraphColour colour = graph_highlight_colour();
  return {0, static_cast<guint16>(std::lround(colour.red * 65535)),
          static_cast<guint16>(std::lround(colour.green * 65535)),
          static_cast<guint16>(std::lround(colour.blue * 65535))};
}

// The practice dresses the right grid after it is drawn (the open fields of
// a hidden step, the verdict colours of a checked one): a cell keeps its
// mark of a change only while it keeps the highlight, so that the mark
// gives away nothing the colour does not.
void _keep_marks_with_highlight(void) {
  const GdkColor highlight = _highlight_color();
  const guint max = _max_size();
  for (guint i = 0; i < max; i++) {
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = _rightMatrixItem[i][j];
      if (!_is_changed(cell))
        continue;
      GtkRcStyle *style = gtk_widget_get_modifier_style(cell);
      const bool lit = (style->color_flags[GTK_STATE_NORMAL] & GTK_RC_BASE) != 0 &&
                       gdk_color_equal(&style->base[GTK_STATE_NORMAL], &highlight);
      if (!lit)
        _set_changed(cell, false);
    }
  }
}

// Shows matrix, whose cell texts are texts, in the cells of grid (0 left,
// 1 right), centred.  With other, the cells whose elements differ from
// other's are highlighted.
void _show_matrix(MMatrix *matrix, const CellTexts *texts, MMatrix *other, GtkWidget ***cells,
                  guint grid) {
  const GdkColor highlight = _highlight_color();
  // Without a matrix the cells keep their texts but lose their tooltips'
  // source: the matrix they were made from may be gone.
  _shownMatrix[grid] = matrix;
  _forget_last_tooltip();
  if (matrix == nullptr)
    return;
  _take_header_texts(grid, matrix);
  _apply_headers(grid);

  const guint max = _max_size();
  const guint n = matrix->size;
  for (guint i = 0; i < max; i++) {
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = cells[i][j];
      if (i < _offset || i >= _offset + n || j < _offset || j >= _offset + n) {
        _set_cell_place(cell, grid, 0, 0, FALSE);
        gtk_widget_hide(cell);
        continue;
      }
      const gsize k = static_cast<gsize>(i - _offset) * n + (j - _offset);
      _set_cell_place(cell, grid, i - _offset, j - _offset, texts->exceeds[k]);
      gtk_entry_set_text(GTK_ENTRY(cell), texts->shown[k].c_str());
      gtk_widget_show(cell);
      if (other != nullptr) {
        const bool changed = m_matrix_cell_changed(matrix, other, i - _offset, j - _offset);
        gtk_widget_modify_base(cell, GTK_STATE_NORMAL, changed ? &highlight : &_normalColor);
        _set_changed(cell, changed);
      }
    }
  }
}

// Empties a cell, removes its tooltip and shows it.
void _blank_cell(GtkWidget *cell) {
  gtk_entry_set_text(GTK_ENTRY(cell), "");
  _set_cell_place(cell, 0, 0, 0, FALSE);
  gtk_widget_show(cell);
}

void _set_caption(GtkWidget *label, gint32 position) {
  char *caption = m_computation_get_caption(position);
  gtk_label_set_text(GTK_LABEL(label), caption);
  g_free(caption);
}

void _unmark_cells() {
  for (GtkWidget *cell : _markedCells) {
    gtk_widget_modify_text(cell, GTK_STATE_NORMAL, nullptr);
    gtk_widget_modify_font(cell, _zoomedFont);
  }
  _markedCells.clear();
}

// The font of a marked cell: bold, in the cells' font at this zoom (a font
// override replaces the whole font, size included).
PangoFontDescription *_new_mark_font(void) {
  PangoFontDescription *bold = _zoomedFont != nullptr ? pango_font_description_copy(_zoomedFont)
                                                      : pango_font_description_new();
  pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
  return bold;
}

// Explains the chosen cell in the pair shown now and marks the cells of the
// left grid that it was made of; the line is emptied when there is no cell.
void _explain_chosen_cell() {
  _unmark_cells();
  const gint32 index = m_computation_get_selected_index();
  const guint n =
      _shownMatrix[_chosenCell.grid] != nullptr ? _shownMatrix[_chosenCell.grid]->size : 0;
  if (!_chosenCell.chosen || index < 0 || _chosenCell.row < _offset ||
      _chosenCell.column < _offset || _chosenCell.row >= _offset + n ||
      _chosenCell.column >= _offset + n ||
      v_practice_hides_step(static_cast<guint>(index) + _chosenCell.grid)) {
    v_explain_clear(_explainLine);
    return;
  }
  const auto sources = v_explain_show(_explainLine, static_cast<guint>(index) + _chosenCell.grid,
                                      _chosenCell.row - _offset, _chosenCell.column - _offset);
  if (_chosenCell.grid != 1)
    return;
  GdkColor mark;
  gdk_color_parse("#1f4fbf", &mark);
  PangoFontDescription *bold = _new_mark_font();
  for (const MExplainSource &source : sources) {
    GtkWidget *cell = _leftMatrixItem[source.row + _offset][source.column + _offset];
    gtk_widget_modify_text(cell, GTK_STATE_NORMAL, &mark);
    gtk_widget_modify_font(cell, bold);
    _markedCells.push_back(cell);
  }
  pango_font_description_free(bold);
}

// The explanation line's text on one line, for the status: "" when it
// explains nothing.
std::string _explanation_said(void) {
  if (!_chosenCell.chosen)
    return "";
  // Its lines (names, formula, path) are said as parts of one sentence.
  gchar **lines = g_strsplit(gtk_label_get_text(GTK_LABEL(_explainLine)), "\n", -1);
  gchar *said = g_strjoinv("; ", lines);
  std::string result = said;
  g_free(said);
  g_strfreev(lines);
  return result;
}

// Chooses cell for the explanation line, explains it and says so.
void _choose_cell(GtkWidget *cell) {
  const auto *place =
      static_cast<const CellPlace *>(g_object_get_data(G_OBJECT(cell), _gridPlaceKey));
  if (place == nullptr || _shownMatrix[place->grid] == nullptr)
    return;
  _chosenCell = {true, place->grid, place->row, place->column};
  _explain_chosen_cell();
  v_access_announce(_status, _explanation_said().c_str());
}

// A click on a cell chooses it for the explanation line.  The click goes
// on to the cell as before (focus, selection of its text).
gboolean _on_cell_pressed(GtkWidget *cell, GdkEventButton *event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1)
    return FALSE;
  _choose_cell(cell);
  return FALSE;
}

// Enter on a read-only cell asks for its explanation, as a click does; an
// answer field of the practice keeps Enter for itself.
void _on_cell_activated(GtkEntry *cell, gpointer) {
  if (!gtk_editable_get_editable(GTK_EDITABLE(cell)))
    _choose_cell(GTK_WIDGET(cell));
}

// ---- The grids by keyboard -----------------------------------------------
//
// Each grid is one stop of the Tab key: the cell that last had the focus
// there, or the first cell of the block.  In a read-only cell the arrow keys
// move to the next cell in their direction and stop at the block's edge.

GtkWidget ***_cells_of(guint grid) {
  return grid == 0 ? _leftMatrixItem : _rightMatrixItem;
}

// The first and the last row (and column) of the grids in use: the block
// of the selected matrix, whose size every step of its computation keeps,
// or every cell while there is none.  Only while the grids have cells.
std::pair<guint, guint> _block(void) {
  const MMatrix *matrix = m_matrices_get_selected();
  if (matrix == nullptr || matrix->size == 0)
    return {0, _max_size() - 1};
  return {_offset, MIN(_offset + matrix->size, _max_size()) - 1};
}

// Makes cell the grid's stop for the Tab key.
void _make_tab_stop(GtkWidget *cell) {
  GList *chain = g_list_append(nullptr, cell);
  gtk_container_set_focus_chain(GTK_CONTAINER(gtk_widget_get_parent(cell)), chain);
  g_list_free(chain);
}

gboolean _on_cell_focused(GtkWidget *cell, GdkEventFocus *, gpointer) {
  _make_tab_stop(cell);
  return FALSE;
}

// After the block moved or shrank: a grid whose stop lies outside it stops
// at the block's first cell, so that Tab always reaches the grid.
void _keep_focus_cells_in_block(void) {
  if (_max_size() == 0 || _gridTables[0] == nullptr)
    return;
  const auto [first, last] = _block();
  for (guint grid : {0u, 1u}) {
    GList *chain = nullptr;
    GtkWidget *stop = nullptr;
    if (gtk_container_get_focus_chain(GTK_CONTAINER(_gridTables[grid]), &chain) &&
        chain != nullptr) {
      stop = GTK_WIDGET(chain->data);
      g_list_free(chain);
    }
    const auto *place =
        stop != nullptr
            ? static_cast<const CellPlace *>(g_object_get_data(G_OBJECT(stop), _gridPlaceKey))
            : nullptr;
    if (place == nullptr || place->row < first || place->row > last || place->column < first ||
        place->column > last)
      _make_tab_stop(_cells_of(grid)[first][first]);
  }
}

gboolean _on_cell_key_press(GtkWidget *cell, GdkEventKey *event, gpointer) {
  if (gtk_editable_get_editable(GTK_EDITABLE(cell)) ||
      (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
    return FALSE;
  gint down = 0, across = 0;
  switch (event->keyval) {
  case GDK_Up:
  case GDK_KP_Up:
    down = -1;
    break;
  case GDK_Down:
  case GDK_KP_Down:
    down = 1;
    break;
  case GDK_Left:
  case GDK_KP_Left:
    across = -1;
    break;
  case GDK_Right:
  case GDK_KP_Right:
    across = 1;
    break;
  default:
    return FALSE;
  }
  const auto *place =
      static_cast<const CellPlace *>(g_object_get_data(G_OBJECT(cell), _gridPlaceKey));
  const auto [first, last] = _block();
  const gint row = static_cast<gint>(place->row) + down;
  const gint column = static_cast<gint>(place->column) + across;
  if (row >= static_cast<gint>(first) && row <= static_cast<gint>(last) &&
      column >= static_cast<gint>(first) && column <= static_cast<gint>(last))
    gtk_widget_grab_focus(_cells_of(place->grid)[row][column]);
  return TRUE;
}

// Whether the focus is in a read-only cell of a grid, where the arrow keys
// move between the cells.
bool _focus_is_grid_cell(GtkWindow *window) {
  GtkWidget *focus = gtk_window_get_focus(window);
  return focus != nullptr && GTK_IS_ENTRY(focus) &&
         g_object_get_data(G_OBJECT(focus), _gridPlaceKey) != nullptr &&
         !gtk_editable_get_editable(GTK_EDITABLE(focus));
}

// ---- What assistive technologies are told ---------------------------------

// Names the cells of grid in use for a screen reader, where one listens:
// where each is, its whole value (what the cell shows while the practice
// hides the step) and whether it changed.  Tells the table its block and
// its nodes in any case.
void _name_cells(guint grid) {
  GtkWidget *table = _gridTables[grid];
  const std::vector<std::string> &nodes = _headers[grid].texts;
  const guint n = static_cast<guint>(nodes.size());
  // A new matrix's steps are drawn once at the old block's place before the
  // panel places it: they are named when it does.
  if (n > 0 && _offset + n > _max_size())
    return;
  v_access_grid_show(table, n > 0 ? _offset : 0, nodes,
                     gtk_label_get_text(GTK_LABEL(grid == 0 ? _leftLabel : _rightLabel)));
  if (!v_access_grid_is_watched(table))
    return;
  MMatrix *matrix = _shownMatrix[grid];
  const gint32 index = m_computation_get_selected_index();
  const bool hidden = matrix == nullptr || matrix->size != n ||
                      (index >= 0 && v_practice_hides_step(static_cast<guint>(index) + grid));
  GtkWidget ***cells = _cells_of(grid);
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      GtkWidget *cell = cells[_offset + i][_offset + j];
      std::string value = gtk_entry_get_text(GTK_ENTRY(cell));
      // A cut text is made whole, as its tooltip would be; during a run
      // only the worker calls the plug-ins.
      if (!hidden && g_object_get_data(G_OBJECT(cell), _placeKey) != nullptr &&
          !v_progress_is_running()) {
        char *text = m_text_of_element(matrix->semiring, matrix->rows[i][j], nullptr);
        char *bounded = m_text_for_tooltip(text);
        value = bounded;
        g_free(bounded);
        g_free(text);
      }
      const std::string name =
          v_access_cell_name(table, i, j, value.c_str(), _is_changed(cell) && !hidden);
      v_access_set_name(cell, name.c_str());
    }
  }
}

void _name_cells_of_table(GtkWidget *table) {
  _name_cells(table == _gridTables[0] ? 0 : 1);
}

// What the status says after paging: the caption of the step computed and
// what it did, and the explanation where a cell is chosen.
void _announce_step(gint32 index) {
  if (index < 0 || m_computation_get_after_selected() == nullptr)
    return;
  std::string said = gtk_label_get_text(GTK_LABEL(_rightLabel));
  const std::string did = gtk_label_get_text(GTK_LABEL(_rightPhrase));
  if (!did.empty())
    said += ": " + did;
  const std::string explained = _explanation_said();
  if (!explained.empty())
    said += ". " + explained;
  v_access_announce(_status, said.c_str());
}

void _on_semiring_changed(void) {
  gtk_widget_set_sensitive(_changeButton, m_semirings_get_selected() != nullptr);
}

// The arrow buttons: each is enabled while there is a pair to go to.  The
// one place that decides it: called whenever the pair shown or the
// computation changes.
void _update_page_buttons(void) {
  // An empty list has no previous pair either.
  gtk_widget_set_sensitive(_prevButton, m_computation_get_selected_index() > 0);
  gtk_widget_set_sensitive(_nextButton, m_computation_has_next());
}

// On a new matrix and after each computation: each compute button is
// enabled while computing its kind would do something.
void _update_compute_buttons(void) {
  gtk_widget_set_sensitive(_computeButton, m_computation_can_execute(M_COMPUTATION_RESULT));
  gtk_widget_set_sensitive(_stepwiseButton, m_computation_can_execute(M_COMPUTATION_ALL_STEPS));
}

// Where the n by n block of cells starts in the grids: centred, or at the
// top left while the headers are shown, so that they sit beside it.
guint _block_offset(guint n) {
  const guint max = _max_size();
  return _headersShown || n > max ? 0 : (max - n) / 2;
}

void _on_matrix_changed(void) {
  const guint max = _max_size();
  MMatrix *matrix = m_matrices_get_selected();
  _forget_step_texts();
  _chosenCell.chosen = false;
  _unmark_cells();
  v_explain_clear(_explainLine);
  gtk_label_set_text(GTK_LABEL(_leftPhrase), "");
  gtk_label_set_text(GTK_LABEL(_rightPhrase), "");
  gtk_widget_hide(_diagonalNote);
  _update_page_buttons();
  _update_compute_buttons();
  if (matrix != nullptr) {
    _set_caption(_leftLabel, 0);
    gtk_label_set_text(GTK_LABEL(_rightLabel), "");
    const guint n = matrix->size;
    _offset = _block_offset(n);
    const CellTexts texts = _make_cell_texts(matrix);
    _show_matrix(matrix, &texts, nullptr, _leftMatrixItem, 0);
    _shownMatrix[1] = nullptr;
    _take_header_texts(1, matrix);
    _apply_headers(1);
    for (guint i = 0; i < max; i++) {
      for (guint j = 0; j < max; j++) {
        GtkWidget *cell = _rightMatrixItem[i][j];
        if (i >= _offset && i < _offset + n && j >= _offset && j < _offset + n)
          _blank_cell(cell);
        else
          gtk_widget_hide(cell);
      }
    }
  } else {
    _shownMatrix[0] = _shownMatrix[1] = nullptr;
    for (guint grid : {0u, 1u}) {
      _take_header_texts(grid, nullptr);
      _apply_headers(grid);
    }
    gtk_label_set_text(GTK_LABEL(_leftLabel), "");
    gtk_label_set_text(GTK_LABEL(_rightLabel), "");
    for (guint i = 0; i < max; i++) {
      for (guint j = 0; j < max; j++) {
        _blank_cell(_leftMatrixItem[i][j]);
        _blank_cell(_rightMatrixItem[i][j]);
      }
    }
  }
  for (guint i = 0; i < max; i++)
    for (guint j = 0; j < max; j++) {
      gtk_widget_modify_base(_rightMatrixItem[i][j], GTK_STATE_NORMAL, &_normalColor);
      _set_changed(_rightMatrixItem[i][j], false);
    }
  v_practice_dress_grid(_rightMatrixItem, _offset, nullptr, 0);
  _keep_focus_cells_in_block();
  for (guint grid : {0u, 1u})
    _name_cells(grid);
  v_access_announce(_status, "");
}

// Draws the selected step on the left and the one after it on the right,
// where the cells that differ from the left are highlighted.  While the
// computation rebuilds its list one of them may be missing; the captions are
// then set again by whoever rebuilt it.
void _on_computed_matrices_changed(void) {
  const gint32 index = m_computation_get_selected_index();
  MMatrix *left = m_computation_get_selected();
  MMatrix *right = m_computation_get_after_selected();
  _show_matrix(left, left != nullptr ? &_step_texts(left, index) : nullptr, nullptr,
               _leftMatrixItem, 0);
  _show_matrix(right, right != nullptr ? &_step_texts(right, index + 1) : nullptr, left,
               _rightMatrixItem, 1);
  _set_caption(_leftLabel, index);
  _set_caption(_rightLabel, index + 1);
  const guint position = index >= 0 ? static_cast<guint>(index) : 0;
  gtk_label_set_text(GTK_LABEL(_leftPhrase),
                     index >= 0 ? v_explain_step_phrase(position).c_str() : "");
  gtk_label_set_text(GTK_LABEL(_rightPhrase),
                     index >= 0 ? v_explain_step_phrase(position + 1).c_str() : "");
  v_practice_dress_grid(_rightMatrixItem, _offset, index >= 0 ? right : nullptr, position + 1);
  _keep_marks_with_highlight();
  _explain_chosen_cell();
  _update_page_buttons();
  _keep_focus_cells_in_block();
  for (guint grid : {0u, 1u})
    _name_cells(grid);
  _announce_step(index);
}

void _on_change_matrix_clicked(GtkButton *, gpointer) {
  v_show_matrix_dialog();
}

void _on_compute_clicked(GtkButton *, gpointer) {
  v_compute(M_COMPUTATION_RESULT);
}

void _on_compute_stepwise_clicked(GtkButton *, gpointer) {
  v_compute(M_COMPUTATION_ALL_STEPS);
}

void _on_prev_clicked(GtkButton *, gpointer) {
  m_computation_select_previous();
}

void _on_next_clicked(GtkButton *, gpointer) {
  m_computation_select_next();
}

// The arrow buttons' rules decide where paging may go: a step is taken only
// while its button is sensitive.
bool _page(VPage where) {
  switch (where) {
  case V_PAGE_NEXT:
    if (!gtk_widget_is_sensitive(_nextButton))
      return false;
    _on_next_clicked(nullptr, nullptr);
    return true;
  case V_PAGE_PREVIOUS:
    if (!gtk_widget_is_sensitive(_prevButton))
      return false;
    _on_prev_clicked(nullptr, nullptr);
    return true;
  case V_PAGE_FIRST:
  case V_PAGE_LAST: {
    bool moved = false;
    while (_page(where == V_PAGE_FIRST ? V_PAGE_PREVIOUS : V_PAGE_NEXT))
      moved = true;
    return moved;
  }
  }
  return false;
}

// Whether the focus is in a text the user can type into; the read-only
// cells of the grids are not.
bool _focus_is_editable(GtkWindow *window) {
  GtkWidget *focus = gtk_window_get_focus(window);
  if (focus == nullptr)
    return false;
  if (GTK_IS_EDITABLE(focus))
    return gtk_editable_get_editable(GTK_EDITABLE(focus)) != FALSE;
  if (GTK_IS_TEXT_VIEW(focus))
    return gtk_text_view_get_editable(GTK_TEXT_VIEW(focus)) != FALSE;
  return false;
}

// The presenter's keys, seen by the window before its focus widget: Page
// Down and Page Up always page; Right, Left, space, Home and End page too
// unless the focus is in an editable text.  Keys with Control, Alt or a
// logo key held are left to the accelerators and the widgets.
gboolean _on_window_key_press(GtkWidget *window, GdkEventKey *event, gpointer) {
  const guint held = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
  if (held != 0)
    return FALSE;
  VPage where;
  bool always = false;
  switch (event->keyval) {
  case GDK_Page_Down:
  case GDK_KP_Page_Down:
    where = V_PAGE_NEXT;
    always = true;
    break;
  case GDK_Page_Up:
  case GDK_KP_Page_Up:
    where = V_PAGE_PREVIOUS;
    always = true;
    break;
  case GDK_Right:
  case GDK_KP_Right:
  case GDK_space:
    where = V_PAGE_NEXT;
    break;
  case GDK_Left:
  case GDK_KP_Left:
    where = V_PAGE_PREVIOUS;
    break;
  case GDK_Home:
  case GDK_KP_Home:
    where = V_PAGE_FIRST;
    break;
  case GDK_End:
  case GDK_KP_End:
    where = V_PAGE_LAST;
    break;
  default:
    return FALSE;
  }
  if (!always && _focus_is_editable(GTK_WINDOW(window)))
    return FALSE;
  // In a cell of a grid the arrow keys move between the cells.
  if ((where == V_PAGE_NEXT || where == V_PAGE_PREVIOUS) && event->keyval != GDK_space && !always &&
      _focus_is_grid_cell(GTK_WINDOW(window)))
    return FALSE;
  // Only a computation of all steps has pages; without one the keys keep
  // their ordinary meaning for the focused widget.
  if (m_computation_get_last() != M_COMPUTATION_ALL_STEPS)
    return always ? TRUE : FALSE;
  _page(where);
  return TRUE;
}

void _create_title_section(GtkBox *box) {
  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(box, row, FALSE, FALSE, 12);

  GtkWidget *label = v_new_title_label(_T("3. Computation"));
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 12);
  gtk_widget_show(label);

  GtkWidget *buttons = gtk_hbutton_box_new();
  gtk_box_set_spacing(GTK_BOX(buttons), 12);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_START);
  gtk_box_pack_end(GTK_BOX(row), buttons, FALSE, FALSE, 12);

  _changeButton = _new_button("Select initial matrix ...",
                              "Press this button to select another initial matrix.");
  g_signal_connect(_changeButton, "clicked", G_CALLBACK(_on_change_matrix_clicked), nullptr);
  _computeButton = _new_button("Compute result", "Press this button to compute the result only.");
  g_signal_connect(_computeButton, "clicked", G_CALLBACK(_on_compute_clicked), nullptr);
  // Forgotten when the window goes, which it may do while a run ends.
  g_object_add_weak_pointer(G_OBJECT(_computeButton),
                            reinterpret_cast<gpointer *>(&_computeButton));
  _stepwiseButton = _new_button("Compute all steps",
                                "Press this button to compute the result and intermediate steps.");
  g_signal_connect(_stepwiseButton, "clicked", G_CALLBACK(_on_compute_stepwise_clicked), nullptr);
  for (GtkWidget *button : {_changeButton, _computeButton, _stepwiseButton}) {
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
  }
  gtk_widget_show(buttons);
  gtk_widget_show(row);
}

// A plain arrow button in a left-aligned, vertically centred alignment.
GtkWidget *_create_arrow_button(GtkBox *row, GtkArrowType direction, const char *tooltip) {
  GtkWidget *alignment = gtk_alignment_new(0, 0.5, 0, 0);
  gtk_box_pack_start(row, alignment, FALSE, FALSE, 6);
  GtkWidget *button = gtk_button_new();
  GtkWidget *arrow = gtk_arrow_new(direction, GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(button), arrow);
  v_set_tooltip(button, _T(tooltip));
  gtk_widget_set_sensitive(button, FALSE);
  gtk_container_add(GTK_CONTAINER(alignment), button);
  gtk_widget_show(arrow);
  gtk_widget_show(button);
  gtk_widget_show(alignment);
  return button;
}

// A column of the grid row: an M by M table of read-only cells and the
// caption below it.  Returns the cells, indexed [row][column].
GtkWidget ***_create_grid(GtkBox *row, GtkWidget **caption, GtkWidget **phrase, guint grid) {
  const guint max = _max_size();
  GtkWidget *column = gtk_vbox_new(FALSE, 12);
  gtk_box_pack_start(row, column, FALSE, FALSE, 12);
  GtkWidget *holder = gtk_vbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), holder, FALSE, FALSE, 0);
  gtk_widget_show(holder);
  GtkWidget *table = v_access_grid_new(max);
  _gridTables[_gridTables[0] == nullptr ? 0 : 1] = table;

  auto cells = g_new0(GtkWidget **, max);
  for (guint i = 0; i < max; i++) {
    cells[i] = g_new0(GtkWidget *, max);
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(cell), M_TEXT_CELL_WIDTH);
      gtk_editable_set_editable(GTK_EDITABLE(cell), FALSE);
      g_signal_connect(cell, "query-tooltip", G_CALLBACK(_on_query_cell_tooltip), nullptr);
      auto *place = g_new(CellPlace, 1);
      *place = {grid, i, j};
      g_object_set_data_full(G_OBJECT(cell), _gridPlaceKey, place, g_free);
      g_signal_connect(cell, "button-press-event", G_CALLBACK(_on_cell_pressed), nullptr);
      g_signal_connect(cell, "activate", G_CALLBACK(_on_cell_activated), nullptr);
      g_signal_connect(cell, "key-press-event", G_CALLBACK(_on_cell_key_press), nullptr);
      g_signal_connect(cell, "focus-in-event", G_CALLBACK(_on_cell_focused), nullptr);
      g_signal_connect_after(cell, "expose-event", G_CALLBACK(_on_cell_exposed), nullptr);
      gtk_table_attach_defaults(GTK_TABLE(table), cell, j, j + 1, i, i + 1);
      gtk_widget_show(cell);
      cells[i][j] = cell;
    }
  }
  gtk_widget_show(table);
  v_access_grid_set_cells(table, cells, _name_cells_of_table);
  if (max > 0)
    _make_tab_stop(cells[0][0]);
  _create_headers(grid, GTK_BOX(holder), table, cells);

  *caption = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(*caption), 0.5, 0);
  gtk_box_pack_start(GTK_BOX(column), *caption, FALSE, FALSE, 0);
  gtk_widget_show(*caption);
  *phrase = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(*phrase), 0.5, 0);
  gtk_box_pack_start(GTK_BOX(column), *phrase, FALSE, FALSE, 0);
  gtk_widget_show(*phrase);
  gtk_widget_show(column);
  return cells;
}

// The theme's normal background of entries.  Taken from the first cell; with
// no cells at all (a maximum size of 0), from the style that the theme gives
// entries.
void _take_normal_color(GtkWidget *anchor) {
  if (_max_size() > 0) {
    GtkWidget *cell = _leftMatrixItem[0][0];
    gtk_widget_ensure_style(cell);
    _normalColor = gtk_widget_get_style(cell)->base[GTK_STATE_NORMAL];
    return;
  }
  GtkStyle *style =
      gtk_rc_get_style_by_paths(gtk_widget_get_settings(anchor), nullptr, nullptr, GTK_TYPE_ENTRY);
  if (style == nullptr)
    style = gtk_widget_get_default_style();
  _normalColor = style->base[GTK_STATE_NORMAL];
}

// The line under the grids: on the left the legend of the mark (a sample
// cell and what it means), on the right the status that tells a screen
// reader what paging and explaining did.
void _create_legend_row(GtkBox *box) {
  GtkWidget *row = gtk_hbox_new(FALSE, 6);
  _legendRow = row;
  gtk_box_pack_start(box, row, FALSE, FALSE, 0);
  GtkWidget *sample = gtk_drawing_area_new();
  const gint line = v_get_line_height();
  gtk_widget_set_size_request(sample, line * 3 / 2, line);
  g_signal_connect(sample, "expose-event", G_CALLBACK(_on_sample_exposed), nullptr);
  gtk_box_pack_start(GTK_BOX(row), sample, FALSE, FALSE, 12);
  GtkWidget *legend = gtk_label_new(_T("marks a cell that changed from the step before"));
  gtk_misc_set_alignment(GTK_MISC(legend), 0, 0.5);
  gtk_box_pack_start(GTK_BOX(row), legend, FALSE, FALSE, 0);
  _status = v_access_status_new();
  gtk_box_pack_start(GTK_BOX(row), _status, TRUE, TRUE, 12);
  gtk_widget_show_all(row);
}

void _create_matrix_section(GtkBox *box) {
  GtkWidget *centre = gtk_alignment_new(0.5, 0.5, 0, 0);
  _gridCentre = centre;
  // The arrows sit beside the grids' scrolled area, so that they stay in
  // view however far the grids scroll; the three are centred in the panel.
  GtkWidget *middle = gtk_alignment_new(0.5, 0.5, 0, 0);
  gtk_box_pack_start(box, middle, FALSE, FALSE, 6);
  GtkWidget *frame = gtk_hbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(middle), frame);
  _prevButton = _create_arrow_button(GTK_BOX(frame), GTK_ARROW_LEFT,
                                     "Press this button to show the previous computation step.");
  g_signal_connect(_prevButton, "clicked", G_CALLBACK(_on_prev_clicked), nullptr);
  _create_grid_scroller(GTK_BOX(frame));
  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(centre), row);

  _leftMatrixItem = _create_grid(GTK_BOX(row), &_leftLabel, &_leftPhrase, 0);

  GtkWidget *gap = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gap, FALSE, FALSE, 12);
  gtk_widget_show(gap);

  _rightMatrixItem = _create_grid(GTK_BOX(row), &_rightLabel, &_rightPhrase, 1);

  _nextButton = _create_arrow_button(GTK_BOX(frame), GTK_ARROW_RIGHT,
                                     "Press this button to show the next computation step.");
  g_signal_connect(_nextButton, "clicked", G_CALLBACK(_on_next_clicked), nullptr);

  for (GtkWidget *widget : {row, centre, frame, middle})
    gtk_widget_show(widget);
  _take_normal_color(centre);

  _explainLine = v_explain_line_new();
  gtk_box_pack_start(box, _explainLine, FALSE, FALSE, 6);
  gtk_widget_show(_explainLine);
  _diagonalNote = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(_diagonalNote), PANGO_ELLIPSIZE_END);
  gtk_box_pack_start(box, _diagonalNote, FALSE, FALSE, 0);
  _create_legend_row(box);
  v_practice_init(box, _on_computed_matrices_changed);
}

// Shows the note about the diagonal for the matrix just computed, or hides
// it; the whole note is its tooltip too, in case the line is cut.
void _update_diagonal_note(void) {
  char *note = m_diagonal_note(m_algorithms_get_selected(), m_matrices_get_selected());
  if (note == nullptr) {
    gtk_widget_hide(_diagonalNote);
    return;
  }
  gtk_label_set_text(GTK_LABEL(_diagonalNote), note);
  v_set_tooltip(_diagonalNote, note);
  gtk_widget_show(_diagonalNote);
  g_free(note);
}

// ---- Room and zoom ----------------------------------------------------------

// The scrolled window asks for the grids' whole size, within the room the
// main window has for it; beyond that room the grids scroll.  The
// explanation line under them wraps to the width of the window's content.
void _on_scroller_size_request(GtkWidget *scroller, GtkRequisition *requisition, gpointer) {
  GtkRequisition grids;
  gtk_widget_size_request(_gridCentre, &grids);
  const VRoom room = v_main_room(scroller, grids.height);
  GtkRequisition bar;
  gtk_widget_size_request(GTK_SCROLLED_WINDOW(scroller)->vscrollbar, &bar);
  gint spacing = 0;
  gtk_widget_style_get(scroller, "scrollbar-spacing", &spacing, nullptr);
  const gint slack = bar.width + spacing;
  gint width = grids.width, height = grids.height;
  if (width > room.width)
    height += slack;
  if (height > room.height)
    width += slack;
  requisition->width = MIN(width, room.width);
  requisition->height = MAX(MIN(height, room.height), 4 * v_get_line_height());
  // A scroll bar only where the grids do not fit: with both allowed, a
  // scroll bar left from a smaller room takes the room of the other
  // direction, which then shows its bar as well and keeps both.
  const GtkPolicyType across = width > requisition->width ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER;
  const GtkPolicyType down = height > requisition->height ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER;
  GtkPolicyType was_across, was_down;
  gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scroller), &was_across, &was_down);
  if (across != was_across || down != was_down)
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), across, down);
  const gint line = MAX(MIN(MAX(requisition->width, room.line_width), room.width) - 24, 100);
  gint set_width = -1;
  for (GtkWidget *text : {_explainLine, _diagonalNote}) {
    gtk_widget_get_size_request(text, &set_width, nullptr);
    if (set_width != line)
      gtk_widget_set_size_request(text, line, -1);
  }
}

// The grid row in a scrolled window, packed into box where the row goes
// (between the arrows).
void _create_grid_scroller(GtkBox *box) {
  _gridScroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(_gridScroller), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  g_signal_connect_after(_gridScroller, "size-request", G_CALLBACK(_on_scroller_size_request),
                         nullptr);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(_gridScroller), _gridCentre);
  GtkWidget *viewport = gtk_bin_get_child(GTK_BIN(_gridScroller));
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  // A viewport keeps the size changes of its child to itself; here the
  // scrolled window must ask for the grids' new size each time.
  gtk_container_set_resize_mode(GTK_CONTAINER(viewport), GTK_RESIZE_PARENT);
  gtk_box_pack_start(box, _gridScroller, FALSE, FALSE, 0);
  gtk_widget_show(viewport);
  gtk_widget_show(_gridScroller);
}

// Gives every cell, caption, step phrase, header and text line under the
// grids the font scaled by zoom, or the theme's font back at 1.  A marked
// cell is marked again in the new font.
void _set_grid_fonts(double zoom) {
  const guint max = _max_size();
  if (_zoomedFont != nullptr)
    pango_font_description_free(_zoomedFont);
  _zoomedFont = nullptr;
  if (zoom != 1.0) {
    GtkWidget *sample = max > 0 ? _leftMatrixItem[0][0] : _leftLabel;
    gtk_widget_modify_font(sample, nullptr);
    gtk_widget_ensure_style(sample);
    _zoomedFont = pango_font_description_copy(gtk_widget_get_style(sample)->font_desc);
    const gint size = pango_font_description_get_size(_zoomedFont);
    pango_font_description_set_size(_zoomedFont, static_cast<gint>(size * zoom));
  }
  PangoFontDescription *font = _zoomedFont;
  for (GtkWidget ***cells : {_leftMatrixItem, _rightMatrixItem})
    for (guint i = 0; i < max; i++)
      for (guint j = 0; j < max; j++)
        gtk_widget_modify_font(cells[i][j], font);
  for (GtkWidget *label :
       {_leftLabel, _rightLabel, _leftPhrase, _rightPhrase, _explainLine, _diagonalNote})
    gtk_widget_modify_font(label, font);
  for (const GridHeaders &headers : _headers)
    for (const std::vector<GtkWidget *> *line : {&headers.columns, &headers.rows})
      for (GtkWidget *label : *line)
        gtk_widget_modify_font(label, font);
  PangoFontDescription *bold = _new_mark_font();
  for (GtkWidget *cell : _markedCells)
    gtk_widget_modify_font(cell, bold);
  pango_font_description_free(bold);
}

} // namespace

void v_matrix_set_zoom(double zoom) {
  if (_gridCentre == nullptr || zoom == _zoom)
    return;
  _zoom = zoom;
  _set_grid_fonts(zoom);
  // Zoomed, only the cells in use take room: hidden rows and columns of a
  // table that is not homogeneous have no size.
  for (GtkWidget *table : _gridTables)
    gtk_table_set_homogeneous(GTK_TABLE(table), zoom == 1.0);
  // The unused headers keep their room only in a homogeneous table.
  for (guint grid : {0u, 1u})
    _apply_headers(grid);
}

double v_matrix_get_zoom(void) {
  return _zoom;
}

void v_matrix_show_headers(gboolean shown) {
  if (_gridCentre == nullptr || (shown != FALSE) == _headersShown)
    return;
  _headersShown = shown != FALSE;
  // The block of cells moves, so the grids are drawn again, the computed
  // pair when there is one (before a computation the list holds the
  // initial matrix alone); a chosen cell no longer sits where it was.
  MMatrix *matrix = m_matrices_get_selected();
  if (matrix == nullptr) {
    for (guint grid : {0u, 1u})
      _apply_headers(grid);
    return;
  }
  // The practice's open cells are let go first: drawing the step into them
  // must not count as what the student typed.
  v_practice_dress_grid(_rightMatrixItem, _offset, nullptr, 0);
  _offset = _block_offset(matrix->size);
  if (m_computation_get_after_selected() != nullptr) {
    _chosenCell.chosen = false;
    _on_computed_matrices_changed();
  } else {
    _on_matrix_changed();
  }
}

void v_matrix_refresh_values(void) {
  if (_gridCentre == nullptr)
    return;
  _forget_step_texts();
  _forget_last_tooltip();
  MMatrix *matrix = m_matrices_get_selected();
  if (matrix == nullptr)
    return;
  if (m_computation_get_after_selected() == nullptr) {
    // Only the initial matrix is shown: its values are the left grid.
    _show_matrix(matrix, &_step_texts(matrix, 0), nullptr, _leftMatrixItem, 0);
    _explain_chosen_cell();
    return;
  }
  // The practice's open cells are let go first, as when the headers
  // change: drawing the step into them must not count as typed.
  v_practice_dress_grid(_rightMatrixItem, _offset, nullptr, 0);
  _on_computed_matrices_changed();
}

namespace {

// The largest zoom, in eighths, at which the grid row and an explanation
// of four lines fit width by height.
double _fitting_zoom(gint width, gint height) {
  const auto fits = [&](int eighths) {
    const double zoom = eighths / 8.0;
    v_matrix_set_zoom(zoom);
    GtkRequisition grids;
    gtk_widget_size_request(_gridCentre, &grids);
    const gint lines = static_cast<gint>(4 * v_get_line_height() * zoom);
    return grids.width <= width && grids.height + lines <= height;
  };
  // The sizes that fit run from the normal size up to some largest one.
  int low = 8, high = 64;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (fits(middle))
      low = middle;
    else
      high = middle - 1;
  }
  v_matrix_set_zoom(low / 8.0);
  return low / 8.0;
}

} // namespace

void v_matrix_present_in(GtkBox *box, gint width, gint height) {
  if (_gridScroller == nullptr)
    return;
  // Where the parts go back to: the scrolled grids between the arrows, the
  // explanation line and the legend under them.
  static GtkBox *gridHome = nullptr;
  static GtkBox *lineHome = nullptr;
  static double userZoom = 1.0;
  if (box != nullptr) {
    gridHome = GTK_BOX(gtk_widget_get_parent(_gridScroller));
    lineHome = GTK_BOX(gtk_widget_get_parent(_explainLine));
    userZoom = _zoom;
    for (GtkWidget *part : {_gridScroller, _explainLine, _legendRow}) {
      g_object_ref(part);
      gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(part)), part);
      gtk_box_pack_start(box, part, FALSE, FALSE, 6);
      g_object_unref(part);
    }
    _fitting_zoom(width, height);
    return;
  }
  if (gridHome == nullptr)
    return;
  const struct {
    GtkWidget *part;
    GtkBox *home;
    guint padding;
    gint place;
  } parts[] = {{_gridScroller, gridHome, 0, 1},
               {_explainLine, lineHome, 6, 2},
               {_legendRow, lineHome, 0, 4}};
  for (const auto &back : parts) {
    g_object_ref(back.part);
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(back.part)), back.part);
    gtk_box_pack_start(back.home, back.part, FALSE, FALSE, back.padding);
    gtk_box_reorder_child(back.home, back.part, back.place);
    g_object_unref(back.part);
  }
  gridHome = lineHome = nullptr;
  v_matrix_set_zoom(userZoom);
}

void v_init_matrix_panel(GtkBox *box) {
  _create_title_section(box);
  _create_matrix_section(box);
  v_matrix_show_headers(prop_get_show_grid_headers());
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_semiring_changed);
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_matrix_changed);
  m_computation_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_computed_matrices_changed);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _forget_step_texts);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _update_compute_buttons);
}

gboolean v_page(VPage where) {
  return _page(where) ? TRUE : FALSE;
}

void v_init_page_keys(GtkWindow *window) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(_on_window_key_press), nullptr);
}

void v_compute(MComputation kind) {
  GError *error = nullptr;
  const gboolean computed = v_progress_run(kind, &error);
  // The window closed during the run: nothing is left to show it in.
  if (_computeButton == nullptr) {
    g_clear_error(&error);
    return;
  }
  if (!computed) {
    // A stopped run changed nothing; a plug-in that misbehaved leaves the
    // initial matrix, nothing else.
    const bool stopped = g_error_matches(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_STOPPED);
    if (!stopped)
      v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), error->message,
                        {{_T("OK"), GTK_RESPONSE_OK}});
    g_error_free(error);
    if (stopped)
      return;
  }
  _on_computed_matrices_changed();
  if (m_computation_get_last() != M_COMPUTATION_NONE)
    _update_diagonal_note();
}
