// Practice in the window: the hidden right-hand matrix, the typed cells,
// the check and the score.
#include "view.practice.h"

#include "model.computation.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "prop.h"
#include "view.feedback.h"
#include "view.graph.h"
#include "view.matrix.dialog.h"
#include "view.matrix.h"
#include "view.utils.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// What the student did with one step: the texts typed for its cells
// (row-major), and whether it was checked (with each cell's verdict) or
// shown.
struct StepPractice {
  std::vector<std::string> typed;
  std::vector<MPracticeVerdict> verdicts;
  // Why each refused cell was refused, in the chosen language; "" where
  // the semiring does not say.
  std::vector<std::string> reasons;
  bool checked = false;
  bool shown = false;
};

bool _on = false;
std::map<guint, StepPractice> _steps;
MPracticeScore _score;
void (*_redraw)(void) = nullptr;

// The right grid as the panel drew it last.
GtkWidget ***_cells = nullptr;
guint _offset = 0;
MMatrix *_right = nullptr;
guint _position = 0;
// While the cells' texts are set here, their changes are not typing.
bool _dressing = false;
// Whether the cells of the hidden step are open for typing: from their
// dressing until the panel draws anything else into them (another page,
// another matrix, a redraw), whose texts must never count as typed.
bool _open = false;
std::vector<GtkWidget *> _openCells;

GtkWidget *_bar = nullptr;
GtkWidget *_checkButton = nullptr;
GtkWidget *_showButton = nullptr;
GtkWidget *_resultLabel = nullptr;
GtkWidget *_scoreLabel = nullptr;
GtkWidget *_sizeSpin = nullptr;
GtkWidget *_seedEntry = nullptr;
GtkWidget *_saveButton = nullptr;
// The exercise made last, while the collection holds it without a name.
MMatrix *_exercise = nullptr;
// The run the first exercise replaced: its matrix, the kind of its
// computation and the page it showed.  Brought back when practice ends
// while an exercise is still on screen; forgotten when that matrix may go
// (another semiring, a matrix removed).
struct {
  MMatrix *matrix;
  MComputation kind;
  gint32 page;
} _replaced = {nullptr, M_COMPUTATION_NONE, 0};
// Whether the seed in the entry was typed since the last exercise: then the
// next exercise is made from it, else from a fresh one.
bool _seedTyped = false;

const char *const _cellIndexKey = "quorlane-practice-index";
const char *const _noteKey = "quorlane-practice-note";

StepPractice &_step(guint position) {
  StepPractice &step = _steps[position];
  const gsize cells = _right != nullptr ? static_cast<gsize>(_right->size) * _right->size : 0;
  if (step.typed.size() != cells)
    step.typed.assign(cells, "");
  return step;
}

// The translated text with %1, %2, ... replaced by the numbers in turn.
// The numbers go in as text, so no translation can act as a format.
std::string _with_numbers(const char *text, std::initializer_list<guint> numbers) {
  std::string result = text;
  int place = 1;
  for (guint number : numbers) {
    const std::string mark = "%" + std::to_string(place++);
    const std::string value = std::to_string(number);
    for (std::size_t at = result.find(mark); at != std::string::npos;
         at = result.find(mark, at + value.size()))
      result.replace(at, mark.size(), value);
  }
  return result;
}

void _update_score(void) {
  if (_score.steps == 0) {
    gtk_label_set_text(GTK_LABEL(_scoreLabel), "");
    return;
  }
  const std::string text = _with_numbers(_T("Score: %1 of %2 cells right; steps checked: %3"),
                                         {_score.right, _score.cells, _score.steps});
  gtk_label_set_text(GTK_LABEL(_scoreLabel), text.c_str());
}

void _close(void) {
  _open = false;
}

void _redraw_all(void) {
  _close();
  if (_redraw != nullptr)
    _redraw();
  v_graph_refresh();
}

void _forget_run(void) {
  _close();
  _steps.clear();
  _score = MPracticeScore();
  if (_resultLabel != nullptr) {
    gtk_label_set_text(GTK_LABEL(_resultLabel), "");
    _update_score();
  }
}

void _on_cell_changed(GtkEditable *cell, gpointer) {
  if (_dressing || !_open || !_on || _right == nullptr || !v_practice_hides_step(_position))
    return;
  const guint k = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(cell), _cellIndexKey)) - 1;
  StepPractice &step = _step(_position);
  if (k < step.typed.size())
    step.typed[k] = gtk_entry_get_text(GTK_ENTRY(cell));
}

void _set_note(GtkWidget *cell, const char *note) {
  g_object_set_data_full(G_OBJECT(cell), _noteKey, note != nullptr ? g_strdup(note) : nullptr,
                         g_free);
  if (note != nullptr)
    gtk_widget_set_has_tooltip(cell, TRUE);
}

void _on_check_clicked(GtkButton *, gpointer) {
  if (!_on || _right == nullptr || !v_practice_hides_step(_position))
    return;
  StepPractice &step = _step(_position);
  const guint n = _right->size;
  step.verdicts.clear();
  step.reasons.clear();
  guint right = 0;
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      const MPracticeJudgement judgement = m_practice_judge_answer(
          _right->semiring, _right->rows[i][j], step.typed[static_cast<gsize>(i) * n + j].c_str());
      step.verdicts.push_back(judgement.verdict);
      step.reasons.push_back(m_values_reason_translated(judgement.refusal));
      right += judgement.verdict == MPracticeVerdict::Right ? 1 : 0;
    }
  }
  step.checked = true;
  _score.add_step(right, n * n);
  std::string result = _with_numbers(_T("%1 of %2 right"), {right, n * n});
  if (right < n * n)
    result += std::string(" ") + _T("(click a wrong cell to see how the step made it)");
  gtk_label_set_text(GTK_LABEL(_resultLabel), result.c_str());
  _update_score();
  _redraw_all();
}

// Enter in a cell of a hidden step checks it, as the button does.
void _on_cell_activated(GtkEntry *, gpointer) {
  _on_check_clicked(nullptr, nullptr);
}

void _on_show_clicked(GtkButton *, gpointer) {
  if (!_on || _right == nullptr || _step(_position).shown)
    return;
  _step(_position).shown = true;
  _redraw_all();
}

void _on_seed_changed(GtkEditable *, gpointer) {
  if (!_dressing)
    _seedTyped = true;
}

// Finds the exercise made last in the collection, or -1.
gint _exercise_index(void) {
  for (guint i = 0; i < m_matrices_length(); i++)
    if (_exercise != nullptr && m_matrices_get(i) == _exercise)
      return static_cast<gint>(i);
  return -1;
}

void _on_new_exercise_clicked(GtkButton *, gpointer) {
  MSemiring *semiring = m_semirings_get_selected();
  if (semiring == nullptr || !m_matrices_is_selecting_possible()) {
    gtk_label_set_text(GTK_LABEL(_resultLabel), _T("Select an algorithm and a semiring first."));
    return;
  }
  std::uint64_t seed = 0;
  // An emptied seed field asks for a fresh seed, as one left untouched does.
  const char *typed = gtk_entry_get_text(GTK_ENTRY(_seedEntry));
  if (_seedTyped && typed[strspn(typed, " \t")] != '\0') {
    if (!m_practice_parse_seed(typed, &seed)) {
      gtk_label_set_text(GTK_LABEL(_resultLabel),
                         _T("The seed is a whole number from 0 to 18446744073709551615."));
      return;
    }
  } else {
    seed = m_practice_fresh_seed();
  }
  const guint size =
      static_cast<guint>(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(_sizeSpin)));
  if (size > prop_get_max_matrix_size()) {
    gtk_label_set_text(GTK_LABEL(_resultLabel), _T("The exercise is larger than the matrices."));
    return;
  }
  const std::vector<std::string> texts = m_practice_exercise_texts(semiring, size, seed);
  if (_replaced.matrix == nullptr && _exercise_index() < 0 && m_matrices_get_selected() != nullptr)
    _replaced = {m_matrices_get_selected(), m_computation_get_last(),
                 m_computation_get_selected_index()};
  // The exercise before, never named, is replaced: it was never written.
  const gint old = _exercise_index();
  if (old >= 0 && _exercise->name == nullptr)
    m_matrices_remove_matrix(static_cast<guint>(old));
  _exercise = nullptr;
  m_matrices_add_new_matrix();
  const guint index = m_matrices_length() - 1;
  MMatrix *matrix = m_matrices_get(index);
  if (matrix == nullptr)
    return;
  const guint n = CLAMP(size, M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE);
  matrix->size = n;
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      semiring->release(matrix->rows[i][j]);
      matrix->rows[i][j] =
          m_semiring_read_text(semiring, texts[static_cast<gsize>(i) * n + j].c_str(), nullptr);
    }
  }
  _exercise = matrix;
  _dressing = true;
  char *shown = g_strdup_printf("%" G_GUINT64_FORMAT, static_cast<guint64>(seed));
  gtk_entry_set_text(GTK_ENTRY(_seedEntry), shown);
  g_free(shown);
  _dressing = false;
  _seedTyped = false;
  m_matrices_select(static_cast<gint32>(index));
  gtk_widget_set_sensitive(_saveButton, TRUE);
  _forget_run();
  if (m_computation_can_execute(M_COMPUTATION_ALL_STEPS))
    v_compute(M_COMPUTATION_ALL_STEPS);
}

// Names the exercise and writes it as a matrix of the selected semiring,
// with the names the matrix dialog allows.  Only then is it written.
void _on_save_clicked(GtkButton *, gpointer) {
  if (_exercise_index() < 0 || _exercise->name != nullptr)
    return;
  GtkWidget *prompt = v_create_choice_dialog(_T("Matrix name"));
  GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(prompt));
  GtkWidget *label = gtk_label_new(_T("Please enter the name of the new matrix:"));
  gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
  GtkWidget *entry = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 6);
  gtk_widget_show(label);
  gtk_widget_show(entry);
  if (gtk_dialog_run(GTK_DIALOG(prompt)) == GTK_RESPONSE_ACCEPT) {
    const char *name = gtk_entry_get_text(GTK_ENTRY(entry));
    const int check = m_matrices_check_name(name);
    if (check != M_MATRIX_NAME_ALLOWED) {
      v_show_name_refusal(check);
    } else if (_exercise_index() >= 0) {
      _exercise->name = g_strdup(name);
      v_store_matrices();
      gtk_widget_set_sensitive(_saveButton, FALSE);
    }
  }
  gtk_widget_destroy(prompt);
}

GtkWidget *_button(const char *label, const char *tooltip, GCallback handler) {
  GtkWidget *button = gtk_button_new_with_mnemonic(_T(label));
  v_set_tooltip(button, _T(tooltip));
  g_signal_connect(button, "clicked", handler, nullptr);
  return button;
}

void _forget_replaced(void) {
  _replaced = {nullptr, M_COMPUTATION_NONE, 0};
}

// The position of matrix in the collection, or -1.
gint _matrix_index(const MMatrix *matrix) {
  for (guint i = 0; i < m_matrices_length(); i++)
    if (matrix != nullptr && m_matrices_get(i) == matrix)
      return static_cast<gint>(i);
  return -1;
}

void _forget_replaced_if_gone(void) {
  if (_matrix_index(_replaced.matrix) < 0)
    _forget_replaced();
}

// Ends the exercises: while one is on screen, the run it replaced comes
// back (matrix, computation, page) and an exercise never saved goes.
void _restore_replaced_run(void) {
  const gint exercise = _exercise_index();
  const gint replaced = _matrix_index(_replaced.matrix);
  const auto run = _replaced;
  _forget_replaced();
  if (exercise < 0 || m_matrices_get_selected() != _exercise || replaced < 0)
    return;
  m_matrices_select(replaced);
  if (_exercise->name == nullptr) {
    m_matrices_remove_matrix(static_cast<guint>(_exercise_index()));
    _exercise = nullptr;
    gtk_widget_set_sensitive(_saveButton, FALSE);
  }
  if (run.kind != M_COMPUTATION_NONE && m_computation_can_execute(run.kind)) {
    v_compute(run.kind);
    while (m_computation_get_selected_index() < run.page && m_computation_has_next())
      v_page(V_PAGE_NEXT);
  }
}

} // namespace

void v_practice_init(GtkBox *box, void (*redraw)(void)) {
  _redraw = redraw;
  _bar = gtk_vbox_new(FALSE, 6);
  gtk_container_set_border_width(GTK_CONTAINER(_bar), 12);
  GtkWidget *row = gtk_hbox_new(FALSE, 12);
  _checkButton = _button("Chec_k", "Press this button to have the cells you typed checked.",
                         G_CALLBACK(_on_check_clicked));
  _showButton =
      _button("S_how step", "Press this button to show the step.", G_CALLBACK(_on_show_clicked));
  _resultLabel = gtk_label_new("");
  _scoreLabel = gtk_label_new("");
  gtk_box_pack_start(GTK_BOX(row), _checkButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), _showButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), _resultLabel, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(row), _scoreLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(_bar), row, FALSE, FALSE, 0);

  GtkWidget *exercise = gtk_hbox_new(FALSE, 6);
  GtkWidget *size_label = gtk_label_new_with_mnemonic(_T("Si_ze:"));
  _sizeSpin = gtk_spin_button_new_with_range(M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE, 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(_sizeSpin), 4);
  gtk_label_set_mnemonic_widget(GTK_LABEL(size_label), _sizeSpin);
  GtkWidget *seed_label = gtk_label_new_with_mnemonic(_T("S_eed:"));
  _seedEntry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(_seedEntry), 20);
  gtk_label_set_mnemonic_widget(GTK_LABEL(seed_label), _seedEntry);
  v_set_tooltip(_seedEntry, _T("Type the seed of an exercise to get that exercise again."));
  g_signal_connect(_seedEntry, "changed", G_CALLBACK(_on_seed_changed), nullptr);
  GtkWidget *new_button =
      _button("_New exercise", "Press this button for a random matrix to practise on.",
              G_CALLBACK(_on_new_exercise_clicked));
  _saveButton = _button("_Save as matrix ...",
                        "Press this button to keep the exercise as a matrix of its own.",
                        G_CALLBACK(_on_save_clicked));
  gtk_widget_set_sensitive(_saveButton, FALSE);
  for (GtkWidget *w : {size_label, _sizeSpin, seed_label, _seedEntry, new_button, _saveButton})
    gtk_box_pack_start(GTK_BOX(exercise), w, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(_bar), exercise, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  gtk_widget_show_all(exercise);
  gtk_box_pack_start(box, _bar, FALSE, FALSE, 6);
  // A new computation starts a new run.  These hooks come before the
  // panel's, so the cells are closed before it draws into them.
  m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, _forget_run);
  m_computation_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _close);
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _close);
  m_matrices_add_hook(M_EVENT_ITEM_REMOVED, _forget_replaced_if_gone);
  m_matrices_add_hook(M_EVENT_CLEARED, _forget_replaced);
}

void v_practice_set_on(gboolean on) {
  if ((on != FALSE) == _on)
    return;
  _on = on != FALSE;
  if (!_on)
    _restore_replaced_run();
  _forget_run();
  if (_on)
    gtk_widget_show(_bar);
  else
    gtk_widget_hide(_bar);
  _redraw_all();
}

gboolean v_practice_is_on(void) {
  return _on ? TRUE : FALSE;
}

gboolean v_practice_hides_step(guint position) {
  if (!_on || position == 0 || m_computation_get_last() == M_COMPUTATION_NONE)
    return FALSE;
  auto found = _steps.find(position);
  if (found == _steps.end())
    return TRUE;
  return found->second.checked || found->second.shown ? FALSE : TRUE;
}

void v_practice_dress_grid(GtkWidget ***cells, guint offset, MMatrix *right, guint position) {
  _cells = cells;
  _offset = offset;
  _right = right;
  _position = position;
  for (GtkWidget *cell : _openCells) {
    gtk_editable_set_editable(GTK_EDITABLE(cell), FALSE);
    _set_note(cell, nullptr);
  }
  _openCells.clear();
  _open = false;
  const bool hidden = right != nullptr && v_practice_hides_step(position);
  gtk_widget_set_sensitive(_checkButton, hidden);
  gtk_widget_set_sensitive(_showButton, FALSE);
  if (!_on || right == nullptr)
    return;
  const StepPractice &step = _step(position);
  if (step.shown)
    return;
  // A checked step can still be shown.
  gtk_widget_set_sensitive(_showButton, TRUE);
  if (hidden)
    gtk_label_set_text(GTK_LABEL(_resultLabel), "");
  GdkColor right_colour, wrong_colour;
  gdk_color_parse("#bfe8bf", &right_colour);
  gdk_color_parse("#f2c4c4", &wrong_colour);
  const guint n = right->size;
  _dressing = true;
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      GtkWidget *cell = cells[i + offset][j + offset];
      const gsize k = static_cast<gsize>(i) * n + j;
      // The index is kept one up, so that a cell never dressed has none.
      if (g_object_get_data(G_OBJECT(cell), _cellIndexKey) == nullptr) {
        g_signal_connect(cell, "changed", G_CALLBACK(_on_cell_changed), nullptr);
        g_signal_connect(cell, "activate", G_CALLBACK(_on_cell_activated), nullptr);
      }
      g_object_set_data(G_OBJECT(cell), _cellIndexKey, GUINT_TO_POINTER(k + 1));
      _openCells.push_back(cell);
      if (hidden) {
        gtk_entry_set_text(GTK_ENTRY(cell), step.typed[k].c_str());
        gtk_editable_set_editable(GTK_EDITABLE(cell), TRUE);
        gtk_widget_modify_base(cell, GTK_STATE_NORMAL, nullptr);
        gtk_widget_set_has_tooltip(cell, FALSE);
        continue;
      }
      // Checked: the typed text with its sign, the colour and a tooltip.
      const bool ok = step.verdicts[k] == MPracticeVerdict::Right;
      const std::string shown = std::string(ok ? "✓ " : "✗ ") + step.typed[k];
      gtk_entry_set_text(GTK_ENTRY(cell), shown.c_str());
      gtk_widget_modify_base(cell, GTK_STATE_NORMAL, ok ? &right_colour : &wrong_colour);
      std::string note = ok ? _T("Right.")
                         : step.verdicts[k] == MPracticeVerdict::Refused
                             ? _T("Wrong: the semiring does not read this text. Click the cell "
                                  "to see how the step made it.")
                             : _T("Wrong. Click the cell to see how the step made it.");
      // A wrong value that one slip explains names the slip.
      if (step.verdicts[k] == MPracticeVerdict::Wrong) {
        const std::string mistake = v_feedback_mistake(position, i, j, step.typed[k].c_str());
        if (!mistake.empty())
          note = std::string(_T("Wrong.")) + " " + mistake;
      }
      // A refusal with a reason names it: "not read (above 1)".
      if (!ok && k < step.reasons.size() && !step.reasons[k].empty())
        note = std::string(_T("Not read:")) + " " + step.reasons[k] + ". " +
               _T("Click the cell to see how the step made it.");
      _set_note(cell, note.c_str());
    }
  }
  _dressing = false;
  _open = hidden;
}

gboolean v_practice_cell_tooltip(GtkWidget *cell, GtkTooltip *tooltip) {
  const char *note = static_cast<const char *>(g_object_get_data(G_OBJECT(cell), _noteKey));
  if (note == nullptr)
    return FALSE;
  gtk_tooltip_set_text(tooltip, note);
  return TRUE;
}
