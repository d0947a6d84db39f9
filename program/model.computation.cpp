#include "model.computation.h"

#include "model.algorithms.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "prop.h"

namespace {

MEventList *_computation = nullptr;
int _hasInitialMatrix = 0;
MComputation _lastComputation = M_COMPUTATION_NONE;

// Frees every matrix of the list except keep (which may be none).
void _free_matrices_except(MMatrix *keep) {
  m_list_foreach(
      _computation,
      [](gpointer item, gpointer keep) {
        if (item != keep)
          m_matrix_free(static_cast<MMatrix *>(item));
      },
      keep);
}

void _on_active_matrix_changed(void) {
  MMatrix *selected = m_matrices_get_selected();
  _free_matrices_except(nullptr);
  m_list_clear(_computation);
  _hasInitialMatrix = selected != nullptr;
  if (selected != nullptr) {
    MMatrix *copy = m_matrix_new();
    if (copy != nullptr) {
      m_matrix_copy(copy, selected);
      m_list_add(_computation, copy);
      m_list_set_active_item(_computation, 0);
    } else {
      _hasInitialMatrix = 0;
    }
  }
  _lastComputation = M_COMPUTATION_NONE;
}

} // namespace

void m_computation_initialize(void) {
  _hasInitialMatrix = 0;
  _lastComputation = M_COMPUTATION_NONE;
  _computation = m_list_new();
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_matrix_changed);
}

void m_computation_clean_up(void) {
  if (_computation == nullptr)
    return;
  _free_matrices_except(nullptr);
  m_list_free(_computation);
  _computation = nullptr;
  _hasInitialMatrix = 0;
  _lastComputation = M_COMPUTATION_NONE;
}

void m_computation_execute(MComputation kind) {
  MAlgorithm *algorithm = m_algorithms_get_selected();
  if (!_hasInitialMatrix || algorithm == nullptr || kind == M_COMPUTATION_NONE)
    return;
  auto *initial = static_cast<MMatrix *>(m_list_get(_computation, 0));
  if (_lastComputation == kind)
    return;

  _free_matrices_except(initial);
  m_list_clear(_computation);
  m_list_add(_computation, initial);
  m_list_set_active_item(_computation, 0);

  if (kind == M_COMPUTATION_RESULT) {
    MMatrix *result = m_matrix_new();
    algorithm->compute(result, initial);
    m_list_add(_computation, result);
  } else {
    algorithm->prepare(initial);
    int more = 1;
    while (more) {
      MMatrix *step = m_matrix_new();
      more = algorithm->compute_next_step(step);
      m_list_add(_computation, step);
    }
  }
  _lastComputation = kind;
  m_list_trigger(_computation, M_EVENT_COMPUTATION_FINISHED);
}

MComputation m_computation_get_last(void) {
  return _lastComputation;
}

int m_computation_has_next(void) {
  // Compared unsigned: with no active entry (-1) there is no next pair.
  guint32 index = static_cast<guint32>(m_list_get_active_index(_computation));
  return static_cast<guint64>(index) + 2 < m_list_length(_computation);
}

int m_computation_has_previous(void) {
  return m_list_get_active_index(_computation) != 0;
}

void m_computation_select_next(void) {
  if (m_computation_has_next())
    m_list_set_active_item(_computation, m_list_get_active_index(_computation) + 1);
}

void m_computation_select_previous(void) {
  if (m_computation_has_previous() && m_list_get_active_index(_computation) > 0)
    m_list_set_active_item(_computation, m_list_get_active_index(_computation) - 1);
}

gint32 m_computation_get_selected_index(void) {
  return m_list_get_active_index(_computation);
}

MMatrix *m_computation_get_selected(void) {
  return static_cast<MMatrix *>(m_list_get_active_item(_computation));
}

MMatrix *m_computation_get_2nd_selected(void) {
  gint32 index = m_list_get_active_index(_computation);
  if (index < 0)
    return nullptr;
  return static_cast<MMatrix *>(m_list_get(_computation, static_cast<guint>(index) + 1));
}

void m_computation_add_hook(int event, MHook hook) {
  m_list_add_hook(_computation, event, hook);
}

char *m_computation_get_caption(gint32 position) {
  if (position == 0)
    return g_strdup(_T("Initial matrix"));
  if (static_cast<gint64>(position) + 1 >= static_cast<gint64>(m_list_length(_computation)))
    return g_strdup(_T("Final matrix"));
  return g_strdup_printf("%d. %s", position, _T("step"));
}

gboolean m_computation_can_execute(MComputation kind) {
  return kind != M_COMPUTATION_NONE && m_algorithms_get_selected() != nullptr &&
         m_matrices_get_selected() != nullptr && m_computation_get_last() != kind;
}

guint m_computation_length(void) {
  return _computation != nullptr ? m_list_length(_computation) : 0;
}

MMatrix *m_computation_get(guint position) {
  if (position >= m_computation_length())
    return nullptr;
  return static_cast<MMatrix *>(m_list_get(_computation, position));
}
