#include "model.computation.h"

#include "model.algorithms.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "prop.h"

G_DEFINE_QUARK(m_computation_error_quark, m_computation_error)

namespace {

// Fails when the algorithm gave a matrix a size beyond its room: its cells
// beyond the capacity do not exist, and nothing may read them.
bool _fits(const MMatrix *matrix, const MAlgorithm *algorithm, guint64 step, GError **error) {
  const guint32 capacity = m_matrix_get_capacity(matrix);
  if (matrix->size <= capacity)
    return true;
  if (step == 0)
    g_set_error(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_SIZE,
                "algorithm '%s' gave its result the size %u, beyond the %u rows and columns it "
                "has room for",
                algorithm->id, matrix->size, capacity);
  else
    g_set_error(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_SIZE,
                "algorithm '%s' gave step %" G_GUINT64_FORMAT
                " the size %u, beyond the %u rows and columns it has room for",
                algorithm->id, step, matrix->size, capacity);
  return false;
}

bool _go_on(MComputationProgress progress, gpointer data, guint64 done, guint64 bound,
            const MAlgorithm *algorithm, GError **error) {
  if (progress == nullptr || progress(done, bound, data))
    return true;
  g_set_error(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_STOPPED,
              "the run of algorithm '%s' was stopped after %" G_GUINT64_FORMAT
              " of at most %" G_GUINT64_FORMAT " steps",
              algorithm->id, done, bound);
  return false;
}

MSteps _run_result(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                   MComputationProgress progress, gpointer data) {
  MSteps steps;
  if (!_go_on(progress, data, 0, 1, algorithm, error))
    return steps;
  MMatrixPointer result(m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix)));
  algorithm->compute(result.get(), matrix);
  if (_fits(result.get(), algorithm, 0, error))
    steps.push_back(std::move(result));
  return steps;
}

// Ends an interrupted step-wise run, so that the algorithm holds nothing of
// it: a run on the empty matrix takes one step.
void _reset(MAlgorithm *algorithm, MMatrix *matrix) {
  MMatrixPointer empty(m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix)));
  empty->size = 0;
  MMatrixPointer step(m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix)));
  algorithm->prepare(empty.get());
  algorithm->compute_next_step(step.get());
}

MSteps _steps_until_end(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                        MComputationProgress progress, gpointer data) {
  const guint64 bound = m_computation_step_bound(matrix->size);
  MSteps steps;
  algorithm->prepare(matrix);
  for (;;) {
    if (steps.size() >= bound) {
      g_set_error(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_ENDLESS,
                  "the step-wise run of algorithm '%s' had not ended after %" G_GUINT64_FORMAT
                  " steps, the most a matrix of size %u may take",
                  algorithm->id, bound, matrix->size);
      return {};
    }
    if (!_go_on(progress, data, steps.size(), bound, algorithm, error))
      return {};
    MMatrixPointer step(m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix)));
    const int more = algorithm->compute_next_step(step.get());
    if (!_fits(step.get(), algorithm, steps.size() + 1, error))
      return {};
    steps.push_back(std::move(step));
    if (more == 0)
      return steps;
  }
}

MSteps _run_steps(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                  MComputationProgress progress, gpointer data) {
  MSteps steps = _steps_until_end(algorithm, matrix, error, progress, data);
  if (steps.empty())
    _reset(algorithm, matrix);
  return steps;
}

} // namespace

guint64 m_computation_step_bound(guint32 size) {
  const guint64 n = size;
  return n * n * n + 1000;
}

MSteps m_computation_run(MAlgorithm *algorithm, MMatrix *matrix, MComputation kind, GError **error,
                         MComputationProgress progress, gpointer progress_data) {
  g_return_val_if_fail(algorithm != nullptr && matrix != nullptr, MSteps());
  g_return_val_if_fail(kind == M_COMPUTATION_RESULT || kind == M_COMPUTATION_ALL_STEPS, MSteps());
  g_return_val_if_fail(matrix->size <= m_matrix_get_capacity(matrix), MSteps());
  MMatrixBinding binding(matrix->semiring, m_matrix_get_capacity(matrix));
  MSteps steps = kind == M_COMPUTATION_RESULT
                     ? _run_result(algorithm, matrix, error, progress, progress_data)
                     : _run_steps(algorithm, matrix, error, progress, progress_data);
  // The nodes stay the nodes of the initial matrix, whatever the algorithm
  // made its matrices of.
  for (MMatrixPointer &step : steps)
    m_matrix_copy_node_names(step.get(), matrix);
  return steps;
}

char *m_computation_caption(guint position, guint count) {
  if (position == 0)
    return g_strdup(_T("Initial matrix"));
  if (static_cast<guint64>(position) + 1 >= count)
    return g_strdup(_T("Final matrix"));
  return g_strdup_printf("%u. %s", position, _T("step"));
}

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

gboolean m_computation_execute(MComputation kind, GError **error) {
  MAlgorithm *algorithm = m_algorithms_get_selected();
  if (!_hasInitialMatrix || algorithm == nullptr || kind == M_COMPUTATION_NONE)
    return TRUE;
  auto *initial = static_cast<MMatrix *>(m_list_get(_computation, 0));
  if (_lastComputation == kind)
    return TRUE;

  _free_matrices_except(initial);
  m_list_clear(_computation);
  m_list_add(_computation, initial);
  m_list_set_active_item(_computation, 0);
  _lastComputation = M_COMPUTATION_NONE;

  MSteps steps = m_computation_run(algorithm, initial, kind, error);
  if (steps.empty())
    return FALSE;
  for (MMatrixPointer &step : steps)
    m_list_add(_computation, step.release());
  _lastComputation = kind;
  m_list_trigger(_computation, M_EVENT_COMPUTATION_FINISHED);
  return TRUE;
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

MMatrix *m_computation_get_after_selected(void) {
  gint32 index = m_list_get_active_index(_computation);
  if (index < 0)
    return nullptr;
  return static_cast<MMatrix *>(m_list_get(_computation, static_cast<guint>(index) + 1));
}

void m_computation_add_hook(int event, MHook hook) {
  m_list_add_hook(_computation, event, hook);
}

char *m_computation_get_caption(gint32 position) {
  const guint count = m_list_length(_computation);
  if (position >= 0)
    return m_computation_caption(static_cast<guint>(position), count);
  // Before the start (an empty list): as the last position when nothing
  // follows, else as a step.
  if (static_cast<gint64>(position) + 1 >= static_cast<gint64>(count))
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
