#include "view.matrix.h"

#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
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
guint _offset = 0;
GdkColor _normalColor;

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
  const guint n = matrix->size;
  texts.shown.reserve(static_cast<gsize>(n) * n);
  texts.exceeds.reserve(static_cast<gsize>(n) * n);
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      char *text = matrix->semiring->to_string(matrix->rows[i][j]);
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

// The cell's tooltip: the element's whole text, bounded to what a tooltip
// can show.  Made here, when the pointer rests on the cell, and never while
// paging: the texts of some semirings run to megabytes.
gboolean _on_query_cell_tooltip(GtkWidget *cell, gint, gint, gboolean, GtkTooltip *tooltip,
                                gpointer) {
  const auto *place = static_cast<const CellPlace *>(g_object_get_data(G_OBJECT(cell), _placeKey));
  if (place == nullptr)
    return FALSE;
  MMatrix *matrix = _shownMatrix[place->grid];
  if (matrix == nullptr || place->row >= matrix->size || place->column >= matrix->size)
    return FALSE;
  if (_lastTooltip.cell != cell) {
    _forget_last_tooltip();
    char *text = matrix->semiring->to_string(matrix->rows[place->row][place->column]);
    _lastTooltip = {cell, m_text_for_tooltip(text)};
    g_free(text);
  }
  gtk_tooltip_set_text(tooltip, _lastTooltip.text);
  return TRUE;
}

// Shows matrix, whose cell texts are texts, in the cells of grid (0 left,
// 1 right), centred.  With other, the cells whose elements differ from
// other's are highlighted.
void _show_matrix(MMatrix *matrix, const CellTexts *texts, MMatrix *other, GtkWidget ***cells,
                  guint grid) {
  GdkColor highlight;
  if (!gdk_color_parse(prop_get_matrix_highlight_color(), &highlight))
    gdk_color_parse(PROP_DEFAULT_HIGHLIGHT_COLOR, &highlight);
  // Without a matrix the cells keep their texts but lose their tooltips'
  // source: the matrix they were made from may be gone.
  _shownMatrix[grid] = matrix;
  _forget_last_tooltip();
  if (matrix == nullptr)
    return;

  const guint max = _max_size();
  const guint n = matrix->size;
  MSemiring *semiring = matrix->semiring;
  for (guint i = 0; i < max; i++) {
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = cells[i][j];
      if (i < _offset || i >= _offset + n || j < _offset || j >= _offset + n) {
        _set_cell_place(cell, grid, 0, 0, FALSE);
        gtk_widget_hide(cell);
        continue;
      }
      MElement e = matrix->rows[i - _offset][j - _offset];
      const gsize k = static_cast<gsize>(i - _offset) * n + (j - _offset);
      _set_cell_place(cell, grid, i - _offset, j - _offset, texts->exceeds[k]);
      gtk_entry_set_text(GTK_ENTRY(cell), texts->shown[k].c_str());
      gtk_widget_show(cell);
      if (other != nullptr) {
        MElement f = other->rows[i - _offset][j - _offset];
        gtk_widget_modify_base(cell, GTK_STATE_NORMAL,
                               semiring->equals(e, f) != 0 ? &_normalColor : &highlight);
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

void _on_semiring_changed(void) {
  gtk_widget_set_sensitive(_changeButton, m_semirings_get_selected() != nullptr);
}

void _on_matrix_changed(void) {
  const guint max = _max_size();
  MMatrix *matrix = m_matrices_get_selected();
  _forget_step_texts();
  gtk_widget_set_sensitive(_prevButton, FALSE);
  gtk_widget_set_sensitive(_nextButton, FALSE);
  if (matrix != nullptr) {
    gtk_widget_set_sensitive(_computeButton, TRUE);
    gtk_widget_set_sensitive(_stepwiseButton, TRUE);
    _set_caption(_leftLabel, 0);
    gtk_label_set_text(GTK_LABEL(_rightLabel), "");
    const guint n = matrix->size;
    _offset = (max - n) / 2;
    const CellTexts texts = _make_cell_texts(matrix);
    _show_matrix(matrix, &texts, nullptr, _leftMatrixItem, 0);
    _shownMatrix[1] = nullptr;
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
    gtk_widget_set_sensitive(_computeButton, FALSE);
    gtk_widget_set_sensitive(_stepwiseButton, FALSE);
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
    for (guint j = 0; j < max; j++)
      gtk_widget_modify_base(_rightMatrixItem[i][j], GTK_STATE_NORMAL, &_normalColor);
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
  gtk_widget_set_sensitive(_prevButton, m_computation_has_previous());
  gtk_widget_set_sensitive(_nextButton, TRUE);
}

void _on_next_clicked(GtkButton *, gpointer) {
  m_computation_select_next();
  gtk_widget_set_sensitive(_prevButton, TRUE);
  gtk_widget_set_sensitive(_nextButton, m_computation_has_next());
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
GtkWidget ***_create_grid(GtkBox *row, GtkWidget **caption) {
  const guint max = _max_size();
  GtkWidget *column = gtk_vbox_new(FALSE, 12);
  gtk_box_pack_start(row, column, FALSE, FALSE, 12);
  GtkWidget *table = gtk_table_new(max, max, TRUE);
  gtk_box_pack_start(GTK_BOX(column), table, FALSE, FALSE, 0);

  auto cells = g_new0(GtkWidget **, max);
  for (guint i = 0; i < max; i++) {
    cells[i] = g_new0(GtkWidget *, max);
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(cell), M_TEXT_CELL_WIDTH);
      gtk_editable_set_editable(GTK_EDITABLE(cell), FALSE);
      g_signal_connect(cell, "query-tooltip", G_CALLBACK(_on_query_cell_tooltip), nullptr);
      gtk_table_attach_defaults(GTK_TABLE(table), cell, j, j + 1, i, i + 1);
      gtk_widget_show(cell);
      cells[i][j] = cell;
    }
  }
  gtk_widget_show(table);

  *caption = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(*caption), 0.5, 0);
  gtk_box_pack_start(GTK_BOX(column), *caption, FALSE, FALSE, 0);
  gtk_widget_show(*caption);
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

void _create_matrix_section(GtkBox *box) {
  GtkWidget *centre = gtk_alignment_new(0.5, 0.5, 0, 0);
  gtk_box_pack_start(box, centre, FALSE, FALSE, 6);
  GtkWidget *row = gtk_hbox_new(FALSE, 0);
  gtk_container_add(GTK_CONTAINER(centre), row);

  _prevButton = _create_arrow_button(GTK_BOX(row), GTK_ARROW_LEFT,
                                     "Press this button to show the previous computation step.");
  g_signal_connect(_prevButton, "clicked", G_CALLBACK(_on_prev_clicked), nullptr);

  _leftMatrixItem = _create_grid(GTK_BOX(row), &_leftLabel);

  GtkWidget *gap = gtk_hbox_new(FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gap, FALSE, FALSE, 12);
  gtk_widget_show(gap);

  _rightMatrixItem = _create_grid(GTK_BOX(row), &_rightLabel);

  _nextButton = _create_arrow_button(GTK_BOX(row), GTK_ARROW_RIGHT,
                                     "Press this button to show the next computation step.");
  g_signal_connect(_nextButton, "clicked", G_CALLBACK(_on_next_clicked), nullptr);

  gtk_widget_show(row);
  gtk_widget_show(centre);
  _take_normal_color(centre);
}

} // namespace

void v_init_matrix_panel(GtkBox *box) {
  _create_title_section(box);
  _create_matrix_section(box);
  m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_semiring_changed);
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_matrix_changed);
  m_computation_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_computed_matrices_changed);
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _forget_step_texts);
}

void v_compute(MComputation kind) {
  GError *error = nullptr;
  if (!m_computation_execute(kind, &error)) {
    // A plug-in that misbehaved: the initial matrix stays, nothing else.
    v_run_message_box(GTK_MESSAGE_ERROR, _T("Error"), error->message,
                      {{_T("OK"), GTK_RESPONSE_OK}});
    g_error_free(error);
  }
  const MComputation last = m_computation_get_last();
  gtk_widget_set_sensitive(_computeButton, last != M_COMPUTATION_RESULT);
  gtk_widget_set_sensitive(_stepwiseButton, last != M_COMPUTATION_ALL_STEPS);
  gtk_widget_set_sensitive(_nextButton, m_computation_has_next());
  gtk_widget_set_sensitive(_prevButton, m_computation_has_previous());
  _on_computed_matrices_changed();
}
