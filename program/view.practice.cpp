// Practice in the window: the hidden right-hand matrix, the typed cells,
// the check and the score.
#include "view.practice.h"

#include "model.explain.h"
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

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// What the student did with one cell of a step: the text typed last, the
// text judged last, how often a new text was judged (a corrected cell counts
// as another try), the verdict and, for a refused text, why.  A cell judged
// empty was left blank when the whole step was checked.
struct CellPractice {
  std::string typed;
  std::string judged;
  std::uint32_t tries = 0;
  enum class Mark { None, Right, Wrong, Refused, Empty } mark = Mark::None;
  std::string reason;
};

// What the student did with one step: its cells (row-major), and whether it
// was shown.
struct StepPractice {
  std::vector<CellPractice> cells;
  bool shown = false;
  bool solved() const {
    return std::all_of(cells.begin(), cells.end(),
                       [](const CellPractice &c) { return c.mark == CellPractice::Mark::Right; });
  }
};

bool _on = false;
std::map<guint, StepPractice> _steps;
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
// The cell the student is at (row-major), which "Check cell" judges.
gsize _cursor = 0;

GtkWidget *_bar = nullptr;
GtkWidget *_checkButton = nullptr;
GtkWidget *_checkCellButton = nullptr;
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
  if (step.cells.size() != cells)
    step.cells.assign(cells, CellPractice());
  return step;
}

// The translated text with %1, %2, ... replaced by the texts in turn, in
// one pass, so that no translation can act as a format and no text put in
// is read as a mark.
std::string _with(const char *text, std::initializer_list<std::string> parts) {
  return m_explain_fill(text, std::vector<std::string>(parts));
}

// The score of one step, or of every step of the run (steps is null).
MPracticeCounts _counts(const StepPractice *only) {
  MPracticeCounts counts;
  const auto add = [&counts](const StepPractice &step) {
    std::vector<MPracticeCell> cells;
    for (const CellPractice &cell : step.cells)
      cells.push_back({cell.tries, false, cell.mark == CellPractice::Mark::Right});
    m_practice_count_step(cells, step.shown, &counts);
  };
  if (only != nullptr)
    add(*only);
  else
    for (const auto &[position, step] : _steps)
      add(step);
  return counts;
}

// The score of the run; before anything is scored, how long it is kept.
void _update_score(void) {
  const MPracticeCounts counts = _counts(nullptr);
  const std::string text =
      counts.cells == 0
          ? _T("The score is kept until Practice is turned off or the matrix changes.")
          : _with(_T("Score: %1"), {m_practice_score_line(counts)});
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
  if (_resultLabel != nullptr) {
    gtk_label_set_text(GTK_LABEL(_resultLabel), "");
    _update_score();
  }
}

// The cell of the right grid at index k (row-major) of the step.
GtkWidget *_cell_at(gsize k) {
  const guint n = _right->size;
  return _cells[k / n + _offset][k % n + _offset];
}

gsize _index_of(GtkWidget *cell) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(cell), _cellIndexKey)) - 1;
}

bool _practising(void) {
  return _on && _open && _right != nullptr && v_practice_hides_step(_position);
}

void _on_cell_changed(GtkEditable *cell, gpointer) {
  if (_dressing || !_practising())
    return;
  StepPractice &step = _step(_position);
  const gsize k = _index_of(GTK_WIDGET(cell));
  if (k < step.cells.size()) {
    step.cells[k].typed = gtk_entry_get_text(GTK_ENTRY(cell));
    // A marked cell being corrected is no longer what was judged.
    if (step.cells[k].typed != step.cells[k].judged)
      gtk_widget_modify_base(GTK_WIDGET(cell), GTK_STATE_NORMAL, nullptr);
  }
}

void _set_note(GtkWidget *cell, const char *note) {
  g_object_set_data_full(G_OBJECT(cell), _noteKey, note != nullptr ? g_strdup(note) : nullptr,
                         g_free);
  gtk_widget_set_has_tooltip(cell, note != nullptr ? TRUE : FALSE);
}

// What a judged cell's mark says: the verdict with the text typed, whole.
std::string _mark_words(const CellPractice &cell) {
  switch (cell.mark) {
  case CellPractice::Mark::Right:
    return _with(_T("%1 is right"), {cell.judged});
  case CellPractice::Mark::Wrong:
    return _with(_T("%1 is wrong"), {cell.judged});
  case CellPractice::Mark::Refused:
    return _with(_T("not read: %1"), {cell.judged}) +
           (cell.reason.empty() ? "" : " (" + cell.reason + ")");
  case CellPractice::Mark::Empty:
    return _T("no answer");
  case CellPractice::Mark::None:
    break;
  }
  return "";
}

// Judges cell k of the step on screen as typed now.  A text judged before
// is not a new try; a cell judged right stays right; an empty cell is
// marked only when the whole step is checked, and is no try.
void _judge_cell(StepPractice &step, gsize k, bool whole_step) {
  CellPractice &cell = step.cells[k];
  if (cell.mark == CellPractice::Mark::Right)
    return;
  const guint n = _right->size;
  const MPracticeJudgement judgement =
      m_practice_judge_answer(_right->semiring, _right->rows[k / n][k % n], cell.typed.c_str());
  const std::string text = m_values_pre_read(m_values_of(_right->semiring), cell.typed.c_str());
  if (text.empty()) {
    if (whole_step) {
      cell.mark = CellPractice::Mark::Empty;
      cell.judged.clear();
    }
    return;
  }
  if (cell.typed != cell.judged || cell.tries == 0)
    cell.tries++;
  cell.judged = cell.typed;
  cell.mark = judgement.verdict == MPracticeVerdict::Right   ? CellPractice::Mark::Right
              : judgement.verdict == MPracticeVerdict::Wrong ? CellPractice::Mark::Wrong
                                                             : CellPractice::Mark::Refused;
  cell.reason = m_values_reason_translated(judgement.refusal);
}

// The cells of the step left blank, not counting those already right.
guint _empty_cells(const StepPractice &step) {
  const MValues *values = m_values_of(_right->semiring);
  guint empty = 0;
  for (const CellPractice &cell : step.cells)
    if (cell.mark != CellPractice::Mark::Right &&
        m_values_pre_read(values, cell.typed.c_str()).empty())
      empty++;
  return empty;
}

void _check_step(void) {
  StepPractice &step = _step(_position);
  for (gsize k = 0; k < step.cells.size(); k++)
    _judge_cell(step, k, true);
  const std::string line = m_practice_score_line(_counts(&step));
  const std::string result = step.solved() ? _with(_T("Step done: %1"), {line}) : line;
  _update_score();
  _redraw_all();
  gtk_label_set_text(GTK_LABEL(_resultLabel), result.c_str());
}

// Check of the whole step; asks first when cells are empty.
void _on_check_clicked(GtkButton *, gpointer) {
  if (!_practising())
    return;
  const guint empty = _empty_cells(_step(_position));
  if (empty > 0) {
    const std::string question =
        empty == 1 ? std::string(_T("1 cell is empty: check anyway?"))
                   : _with(_T("%1 cells are empty: check anyway?"), {std::to_string(empty)});
    if (v_run_message_box(GTK_MESSAGE_QUESTION, _T("Check"), question.c_str(),
                          {{_T("Go back"), GTK_RESPONSE_CANCEL},
                           {_T("Check anyway"), GTK_RESPONSE_ACCEPT}}) != GTK_RESPONSE_ACCEPT)
      return;
    if (!_practising())
      return;
  }
  _check_step();
}

// "Row 1, column 2: 7 is wrong".
std::string _cell_result(gsize k, const CellPractice &cell) {
  const guint n = _right->size;
  const std::string where =
      _with(_T("Row %1, column %2"), {std::to_string(k / n + 1), std::to_string(k % n + 1)});
  std::string result =
      where + ": " + (cell.mark == CellPractice::Mark::None ? _T("no answer") : _mark_words(cell));
  if (cell.mark == CellPractice::Mark::Wrong) {
    const std::string mistake = v_feedback_mistake(_position, k / n, k % n, cell.judged.c_str());
    if (!mistake.empty())
      result += ". " + mistake;
  }
  return result;
}

// Check of the one cell the student is at.
void _on_check_cell_clicked(GtkButton *, gpointer) {
  if (!_practising())
    return;
  StepPractice &step = _step(_position);
  const gsize k = _cursor < step.cells.size() ? _cursor : 0;
  _judge_cell(step, k, false);
  const std::string result = _cell_result(k, step.cells[k]);
  _update_score();
  _redraw_all();
  gtk_label_set_text(GTK_LABEL(_resultLabel), result.c_str());
  // The focus stays on the cell, now drawn again.
  if (_right != nullptr && k < static_cast<gsize>(_right->size) * _right->size)
    gtk_widget_grab_focus(_cell_at(k));
}

void _on_show_clicked(GtkButton *, gpointer) {
  if (!_on || _right == nullptr || _step(_position).shown)
    return;
  _step(_position).shown = true;
  _update_score();
  _redraw_all();
  gtk_label_set_text(GTK_LABEL(_resultLabel),
                     _T("Step shown: its cells not yet right score no credit."));
}

// The focus moved by delta cells of the step, row by row; past the last
// cell it goes to the Check button, before the first it stays.
void _move_focus(GtkWidget *from, gint delta) {
  const gsize cells = static_cast<gsize>(_right->size) * _right->size;
  const gint64 next = static_cast<gint64>(_index_of(from)) + delta;
  if (next >= 0 && static_cast<gsize>(next) < cells)
    gtk_widget_grab_focus(_cell_at(static_cast<gsize>(next)));
  else if (next >= 0)
    gtk_widget_grab_focus(_checkButton);
}

// The keys of an answer cell: Enter and Tab go to the next cell, Shift+Tab
// back, Shift+Enter checks the cell and Ctrl+Enter the step.
gboolean _on_cell_key(GtkWidget *cell, GdkEventKey *event, gpointer) {
  if (!_practising())
    return FALSE;
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool enter = event->keyval == GDK_Return || event->keyval == GDK_KP_Enter ||
                     event->keyval == GDK_ISO_Enter;
  if (enter && modifiers == GDK_CONTROL_MASK) {
    _on_check_clicked(nullptr, nullptr);
  } else if (enter && modifiers == GDK_SHIFT_MASK) {
    _cursor = _index_of(cell);
    _on_check_cell_clicked(nullptr, nullptr);
  } else if ((enter || event->keyval == GDK_Tab) && modifiers == 0) {
    _move_focus(cell, 1);
  } else if (event->keyval == GDK_ISO_Left_Tab ||
             (event->keyval == GDK_Tab && modifiers == GDK_SHIFT_MASK)) {
    _move_focus(cell, -1);
  } else {
    return FALSE;
  }
  return TRUE;
}

gboolean _on_cell_focus(GtkWidget *cell, GdkEventFocus *, gpointer) {
  if (_practising())
    _cursor = _index_of(cell);
  return FALSE;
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
  m_practice_fill_exercise(matrix, size, seed);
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
  _checkCellButton = _button(
      "Check c_ell", "Press this button (or Shift+Enter) to have the cell you are at checked.",
      G_CALLBACK(_on_check_cell_clicked));
  _showButton =
      _button("S_how step", "Press this button to show the step.", G_CALLBACK(_on_show_clicked));
  _resultLabel = gtk_label_new("");
  _scoreLabel = gtk_label_new("");
  // The score of a run stands until Practice is turned off or the matrix
  // changes; the label says so until the first check, its tooltip always.
  v_set_tooltip(_scoreLabel, _T("The score is kept until Practice is turned off or the matrix "
                                "changes."));
  gtk_box_pack_start(GTK_BOX(row), _checkButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), _checkCellButton, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), _showButton, FALSE, FALSE, 0);
  // The result and score lines run long; they wrap rather than widen the
  // window beyond the screen.
  for (GtkWidget *label : {_resultLabel, _scoreLabel}) {
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    gtk_widget_set_size_request(label, 300, -1);
  }
  gtk_box_pack_start(GTK_BOX(row), _resultLabel, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(row), _scoreLabel, TRUE, TRUE, 0);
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
  // Another matrix ends the run and its score.
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _forget_run);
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
  // A step stays hidden until every cell of it is right or it is shown.
  return found->second.shown || (!found->second.cells.empty() && found->second.solved()) ? FALSE
                                                                                         : TRUE;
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
  gtk_widget_set_sensitive(_checkCellButton, hidden);
  gtk_widget_set_sensitive(_showButton, FALSE);
  if (!_on || right == nullptr)
    return;
  const StepPractice &step = _step(position);
  if (step.shown)
    return;
  // A solved step can still be shown; it is then drawn as without practice.
  gtk_widget_set_sensitive(_showButton, TRUE);
  if (hidden)
    gtk_label_set_text(GTK_LABEL(_resultLabel), "");
  GdkColor right_colour, wrong_colour;
  gdk_color_parse("#bfe8bf", &right_colour);
  gdk_color_parse("#f2c4c4", &wrong_colour);
  const guint n = right->size;
  if (_cursor >= static_cast<gsize>(n) * n)
    _cursor = 0;
  _dressing = true;
  for (guint i = 0; i < n; i++) {
    for (guint j = 0; j < n; j++) {
      GtkWidget *cell = cells[i + offset][j + offset];
      const gsize k = static_cast<gsize>(i) * n + j;
      // The index is kept one up, so that a cell never dressed has none.
      if (g_object_get_data(G_OBJECT(cell), _cellIndexKey) == nullptr) {
        g_signal_connect(cell, "changed", G_CALLBACK(_on_cell_changed), nullptr);
        g_signal_connect(cell, "key-press-event", G_CALLBACK(_on_cell_key), nullptr);
        g_signal_connect(cell, "focus-in-event", G_CALLBACK(_on_cell_focus), nullptr);
      }
      g_object_set_data(G_OBJECT(cell), _cellIndexKey, GUINT_TO_POINTER(k + 1));
      _openCells.push_back(cell);
      const CellPractice &typed = step.cells[k];
      const bool ok = typed.mark == CellPractice::Mark::Right;
      // A cell right is kept as it is, with its sign; any other cell of a
      // hidden step stays open to be typed or corrected, its mark in its
      // colour and its tooltip.
      const std::string text = ok ? "\u2713 " + typed.typed : typed.typed;
      gtk_entry_set_text(GTK_ENTRY(cell), text.c_str());
      gtk_editable_set_editable(GTK_EDITABLE(cell), hidden && !ok ? TRUE : FALSE);
      const bool marked = typed.mark != CellPractice::Mark::None && typed.typed == typed.judged;
      gtk_widget_modify_base(cell, GTK_STATE_NORMAL,
                             !marked ? nullptr
                             : ok    ? &right_colour
                                     : &wrong_colour);
      if (typed.mark == CellPractice::Mark::None) {
        _set_note(cell, nullptr);
        continue;
      }
      // The tooltip holds what was typed, whole, with the verdict; a wrong
      // value that one slip explains names the slip.
      std::string note = std::string(ok ? "\u2713 " : "\u2717 ") + _mark_words(typed);
      if (typed.mark == CellPractice::Mark::Wrong) {
        const std::string mistake = v_feedback_mistake(position, i, j, typed.judged.c_str());
        if (!mistake.empty())
          note += std::string(" ") + mistake;
      }
      if (!ok)
        note += std::string(" ") + _T("Correct it and check again, or show the step.");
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
