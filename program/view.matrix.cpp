#include "view.matrix.h"

#include "model.computation.h"
#include "model.matrices.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.matrix.dialog.h"
#include "view.utils.h"

#include <cstring>
#include <initializer_list>

namespace {

// Used for changed cells when the configured colour cannot be parsed; it is
// the colour the settings give when none is configured.
const char *const _fallbackHighlightColor = "#ffaa88";

// Cell texts longer than this many bytes are shortened in the grids.
constexpr gsize _cellWidth = 5;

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

void _show_matrix(MMatrix *matrix, MMatrix *other, GtkWidget ***cells) {
  GdkColor highlight;
  if (!gdk_color_parse(prop_get_matrix_highlight_color(), &highlight))
    gdk_color_parse(_fallbackHighlightColor, &highlight);
  if (matrix == nullptr)
    return;

  const guint max = _max_size();
  const guint n = matrix->size;
  MSemiring *semiring = matrix->semiring;
  for (guint i = 0; i < max; i++) {
    for (guint j = 0; j < max; j++) {
      GtkWidget *cell = cells[i][j];
      if (i < _offset || i >= _offset + n || j < _offset || j >= _offset + n) {
        gtk_widget_hide(cell);
        continue;
      }
      MElement e = matrix->rows[i - _offset][j - _offset];
      char *text = semiring->to_string(e);
      if (strlen(text) > _cellWidth) {
        v_set_tooltip(cell, text);
        // Three bytes and "...", but never half a character: the cut moves
        // back to the start of a multi-byte character.
        gsize keep = 3;
        while (keep > 0 && (static_cast<guchar>(text[keep]) & 0xC0) == 0x80)
          keep--;
        memcpy(text + keep, "...", 4);
      } else {
        v_set_tooltip(cell, nullptr);
      }
      gtk_entry_set_text(GTK_ENTRY(cell), text);
      gtk_widget_show(cell);
      if (other != nullptr) {
        MElement f = other->rows[i - _offset][j - _offset];
        gtk_widget_modify_base(cell, GTK_STATE_NORMAL,
                               semiring->equals(e, f) != 0 ? &_normalColor : &highlight);
      }
      g_free(text);
    }
  }
}

// Empties a cell, removes its tooltip and shows it.
void _blank_cell(GtkWidget *cell) {
  gtk_entry_set_text(GTK_ENTRY(cell), "");
  v_set_tooltip(cell, nullptr);
  gtk_widget_show(cell);
}

void _set_step_caption(GtkWidget *label, int step) {
  char *caption = g_strdup_printf("%d. %s", step, _T("step"));
  gtk_label_set_text(GTK_LABEL(label), caption);
  g_free(caption);
}

void _on_semiring_changed(void) {
  gtk_widget_set_sensitive(_changeButton, m_semirings_get_selected() != nullptr);
}

void _on_matrix_changed(void) {
  const guint max = _max_size();
  MMatrix *matrix = m_matrices_get_selected();
  gtk_widget_set_sensitive(_prevButton, FALSE);
  gtk_widget_set_sensitive(_nextButton, FALSE);
  if (matrix != nullptr) {
    gtk_widget_set_sensitive(_computeButton, TRUE);
    gtk_widget_set_sensitive(_stepwiseButton, TRUE);
    gtk_label_set_text(GTK_LABEL(_leftLabel), _T("Initial matrix"));
    gtk_label_set_text(GTK_LABEL(_rightLabel), "");
    const guint n = matrix->size;
    _offset = (max - n) / 2;
    _show_matrix(matrix, nullptr, _leftMatrixItem);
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
  MMatrix *right = m_computation_get_2nd_selected();
  _show_matrix(left, nullptr, _leftMatrixItem);
  _show_matrix(right, left, _rightMatrixItem);
  if (!m_computation_has_previous())
    gtk_label_set_text(GTK_LABEL(_leftLabel), _T("Initial matrix"));
  else
    _set_step_caption(_leftLabel, index);
  if (m_computation_has_next())
    _set_step_caption(_rightLabel, index + 1);
  else
    gtk_label_set_text(GTK_LABEL(_rightLabel), _T("Final matrix"));
}

void _on_change_matrix_clicked(GtkButton *, gpointer) {
  v_show_matrix_dialog();
}

void _on_compute_clicked(GtkButton *, gpointer) {
  v_compute(0);
}

void _on_compute_stepwise_clicked(GtkButton *, gpointer) {
  v_compute(1);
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
      gtk_entry_set_width_chars(GTK_ENTRY(cell), _cellWidth);
      gtk_editable_set_editable(GTK_EDITABLE(cell), FALSE);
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
}

void v_compute(int mode) {
  m_computation_execute(mode);
  const int last = m_computation_get_last();
  gtk_widget_set_sensitive(_computeButton, last != M_COMPUTATION_RESULT);
  gtk_widget_set_sensitive(_stepwiseButton, last != M_COMPUTATION_ALL_STEPS);
  gtk_widget_set_sensitive(_nextButton, m_computation_has_next());
  gtk_widget_set_sensitive(_prevButton, m_computation_has_previous());
  _on_computed_matrices_changed();
}
