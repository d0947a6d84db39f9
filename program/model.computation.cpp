// Running an algorithm on a matrix, whole or step by step within a bound,
// and the window's computation list with its worker thread.
#include "model.computation.h"

#include "model.algorithms.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "prop.h"

#include <atomic>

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

// Runs step-wise until the algorithm's last step and keeps every step, or
// with last_only the latest one alone: each step before it is freed as soon
// as the next one is made.
MSteps _steps_until_end(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                        MComputationProgress progress, gpointer data, bool last_only = false) {
  const guint64 bound = m_computation_step_bound(matrix->size);
  MSteps steps;
  guint64 made = 0;
  algorithm->prepare(matrix);
  for (;;) {
    if (made >= bound) {
      g_set_error(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_ENDLESS,
                  "the step-wise run of algorithm '%s' had not ended after %" G_GUINT64_FORMAT
                  " steps, the most a matrix of size %u may take",
                  algorithm->id, bound, matrix->size);
      return {};
    }
    if (!_go_on(progress, data, made, bound, algorithm, error))
      return {};
    MMatrixPointer step(m_matrix_new_for(matrix->semiring, m_matrix_get_capacity(matrix)));
    const int more = algorithm->compute_next_step(step.get());
    if (!_fits(step.get(), algorithm, ++made, error))
      return {};
    if (last_only)
      steps.clear();
    steps.push_back(std::move(step));
    if (more == 0)
      return steps;
  }
}

MSteps _run_steps(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                  MComputationProgress progress, gpointer data, bool last_only = false) {
  MSteps steps = _steps_until_end(algorithm, matrix, error, progress, data, last_only);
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

MSteps m_computation_run_last_step(MAlgorithm *algorithm, MMatrix *matrix, GError **error,
                                   MComputationProgress progress, gpointer progress_data) {
  g_return_val_if_fail(algorithm != nullptr && matrix != nullptr, MSteps());
  g_return_val_if_fail(matrix->size <= m_matrix_get_capacity(matrix), MSteps());
  MMatrixBinding binding(matrix->semiring, m_matrix_get_capacity(matrix));
  MSteps steps = _run_steps(algorithm, matrix, error, progress, progress_data, true);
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
// Counts the rebuilds of the list for a new initial matrix: a run that
// started on an earlier one has nothing to give to this list.
guint64 _generation = 0;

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
  _generation++;
  _free_matrices_except(nullptr);
  m_list_clear(_computation);
  _hasInitialMatrix = selected != nullptr;
  if (selected != nullptr) {
    MMatrix *copy = m_matrix_new_for(selected->semiring, m_matrix_get_capacity(selected));
    m_matrix_copy(copy, selected);
    m_list_add(_computation, copy);
    m_list_set_active_item(_computation, 0);
  }
  _lastComputation = M_COMPUTATION_NONE;
}

// Empties the list down to its initial matrix, with the cursor on it and
// nothing computed.
void _restart_from(MMatrix *initial) {
  _free_matrices_except(initial);
  m_list_clear(_computation);
  m_list_add(_computation, initial);
  m_list_set_active_item(_computation, 0);
  _lastComputation = M_COMPUTATION_NONE;
}

// Puts the matrices of a run after the initial matrix and announces them.
void _append_run(MSteps &steps, MComputation kind) {
  for (MMatrixPointer &step : steps)
    m_list_add(_computation, step.release());
  steps.clear();
  _lastComputation = kind;
  m_list_trigger(_computation, M_EVENT_COMPUTATION_FINISHED);
}

// --- The worker thread ------------------------------------------------------
// One thread, started at the first run and ended at clean-up, takes runs
// from a queue one at a time.  A run is a Job: what the main thread gives
// (the algorithm, a copy of the initial matrix that the worker owns and
// frees) and what the worker gives back (the matrices, or the error).
// Between the two only the counters and the stop request are shared, as
// atomics; the rest changes hands through the queues, which order the
// memory.  Finished jobs go back through a second queue, and an idle
// callback on the main loop applies them there.

struct Job {
  MAlgorithm *algorithm = nullptr;
  MMatrix *initial = nullptr;
  MComputation kind = M_COMPUTATION_NONE;
  guint64 generation = 0;
  MComputationDone done = nullptr;
  gpointer doneData = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<guint64> stepsDone{0};
  std::atomic<guint64> bound{0};
  MSteps steps;
  GError *error = nullptr;
};

GThread *_worker = nullptr;
GAsyncQueue *_jobs = nullptr;
GAsyncQueue *_finished = nullptr;
// What the worker takes as the order to end.
char _endMark;
// The run under way, owned by the main thread once it is finished.
Job *_running = nullptr;

gboolean _on_progress(guint64 steps_done, guint64 bound, gpointer data) {
  auto *job = static_cast<Job *>(data);
  job->bound.store(bound);
  job->stepsDone.store(steps_done);
  return !job->stop.load();
}

// Runs a job where it is called.  A result-only run goes step by step too,
// so that it counts its steps and can stop between them; the last step is
// the result.
void _run_job(Job *job) {
  if (job->kind == M_COMPUTATION_RESULT)
    job->steps =
        m_computation_run_last_step(job->algorithm, job->initial, &job->error, _on_progress, job);
  else
    job->steps = m_computation_run(job->algorithm, job->initial, M_COMPUTATION_ALL_STEPS,
                                   &job->error, _on_progress, job);
  m_matrix_free(job->initial);
  job->initial = nullptr;
}

gboolean _on_job_finished(gpointer);

gpointer _work(gpointer) {
  for (;;) {
    gpointer item = g_async_queue_pop(_jobs);
    if (item == &_endMark)
      return nullptr;
    _run_job(static_cast<Job *>(item));
    g_async_queue_push(_finished, item);
    g_idle_add_full(G_PRIORITY_DEFAULT, _on_job_finished, nullptr, nullptr);
  }
}

// Applies a finished job to the list on the main thread and tells its
// caller; stopped treats it as stopped whatever it gave.
void _complete(Job *job, bool stopped) {
  if (job == _running)
    _running = nullptr;
  GError *error = job->error;
  job->error = nullptr;
  if (job->generation != _generation)
    stopped = true;
  if (error != nullptr && g_error_matches(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_STOPPED))
    stopped = true;
  gboolean computed = FALSE;
  if (stopped) {
    job->steps.clear();
    if (error == nullptr ||
        !g_error_matches(error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_STOPPED)) {
      g_clear_error(&error);
      g_set_error(&error, M_COMPUTATION_ERROR, M_COMPUTATION_ERROR_STOPPED,
                  "the run of algorithm '%s' was stopped", job->algorithm->id);
    }
  } else {
    _restart_from(static_cast<MMatrix *>(m_list_get(_computation, 0)));
    if (error == nullptr) {
      _append_run(job->steps, job->kind);
      computed = TRUE;
    }
  }
  job->done(computed, error, job->doneData);
  g_clear_error(&error);
  delete job;
}

gboolean _on_job_finished(gpointer) {
  // The job may have been taken already by m_computation_stop.
  if (_finished == nullptr)
    return G_SOURCE_REMOVE;
  // A stop asked for after the worker made the last step, but before its
  // result is applied here, still counts: the user cancelled the run.
  if (auto *job = static_cast<Job *>(g_async_queue_try_pop(_finished)))
    _complete(job, job->stop.load());
  return G_SOURCE_REMOVE;
}

bool _start_worker() {
  if (_worker != nullptr)
    return true;
  GError *error = nullptr;
  _jobs = g_async_queue_new();
  _finished = g_async_queue_new();
  _worker = g_thread_try_new("computation", _work, nullptr, &error);
  if (_worker != nullptr)
    return true;
  g_clear_error(&error);
  g_async_queue_unref(_jobs);
  g_async_queue_unref(_finished);
  _jobs = _finished = nullptr;
  return false;
}

void _end_worker() {
  if (_worker == nullptr)
    return;
  g_async_queue_push(_jobs, &_endMark);
  g_thread_join(_worker);
  _worker = nullptr;
  g_async_queue_unref(_jobs);
  g_async_queue_unref(_finished);
  _jobs = _finished = nullptr;
}

} // namespace

gboolean m_computation_start(MComputation kind, MComputationDone done, gpointer done_data) {
  g_return_val_if_fail(done != nullptr, FALSE);
  MAlgorithm *algorithm = m_algorithms_get_selected();
  if (_running != nullptr || !_hasInitialMatrix || algorithm == nullptr ||
      kind == M_COMPUTATION_NONE || _lastComputation == kind)
    return FALSE;
  auto *initial = static_cast<MMatrix *>(m_list_get(_computation, 0));
  auto *job = new Job;
  job->algorithm = algorithm;
  job->initial = m_matrix_new_for(initial->semiring, m_matrix_get_capacity(initial));
  m_matrix_copy(job->initial, initial);
  job->kind = kind;
  job->generation = _generation;
  job->done = done;
  job->doneData = done_data;
  _running = job;
  if (_start_worker()) {
    g_async_queue_push(_jobs, job);
    return TRUE;
  }
  // Without a thread the run goes on here, to its end.
  _run_job(job);
  _complete(job, false);
  return TRUE;
}

gboolean m_computation_is_running(void) {
  return _running != nullptr;
}

void m_computation_get_progress(guint64 *steps_done, guint64 *bound) {
  if (steps_done != nullptr)
    *steps_done = _running != nullptr ? _running->stepsDone.load() : 0;
  if (bound != nullptr)
    *bound = _running != nullptr ? _running->bound.load() : 0;
}

void m_computation_cancel(void) {
  if (_running != nullptr)
    _running->stop.store(true);
}

void m_computation_stop(void) {
  if (_running == nullptr)
    return;
  _running->stop.store(true);
  auto *job = static_cast<Job *>(g_async_queue_pop(_finished));
  _complete(job, true);
}

void m_computation_initialize(void) {
  _hasInitialMatrix = 0;
  _lastComputation = M_COMPUTATION_NONE;
  _computation = m_list_new();
  m_matrices_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, _on_active_matrix_changed);
}

void m_computation_clean_up(void) {
  m_computation_stop();
  _end_worker();
  if (_computation == nullptr)
    return;
  _free_matrices_except(nullptr);
  m_list_free(_computation);
  _computation = nullptr;
  _hasInitialMatrix = 0;
  _lastComputation = M_COMPUTATION_NONE;
  _generation++;
}

gboolean m_computation_execute(MComputation kind, GError **error) {
  // A run on the worker would otherwise end into the list rebuilt here.
  m_computation_stop();
  MAlgorithm *algorithm = m_algorithms_get_selected();
  if (!_hasInitialMatrix || algorithm == nullptr || kind == M_COMPUTATION_NONE)
    return TRUE;
  auto *initial = static_cast<MMatrix *>(m_list_get(_computation, 0));
  if (_lastComputation == kind)
    return TRUE;

  _restart_from(initial);
  MSteps steps = m_computation_run(algorithm, initial, kind, error);
  if (steps.empty())
    return FALSE;
  _append_run(steps, kind);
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
