// The algorithm runs: random matrices of sizes 0 to 6 over each semiring,
// computed whole and step by step through the program's own computation,
// and the results held against the closure equations.
#include "check.internal.h"

#include "model.explain.h"

#include "check.isolate.h"
#include "model.computation.h"
#include "model.explain.h"
#include "model.h"
#include "model.matrix.h"
#include "model.plugins.h"

#include <cstring>
#include <map>
#include <random>
#include <set>

namespace check {

namespace {

// Matrices for the algorithm checks: storage size, largest size in use, how
// many per size, and the samples their cells are drawn from.
constexpr uint32_t kMatrixStorage = 8;
constexpr uint32_t kLargestMatrix = 6;
constexpr int kMatricesPerSize = 3;
constexpr size_t kMatrixPoolSize = 60;
constexpr size_t kMatrixLongestText = 12;
constexpr size_t kCellSamples = 16;

// A matrix of the semiring being tried, with room for the largest matrix,
// freed when it goes out of scope.
class Matrix {
public:
  Matrix() : m_(m_matrix_get_functions()->matrix_new()) {}
  explicit Matrix(MMatrixPointer &&m) : m_(m.release()) {}
  Matrix(Matrix &&other) noexcept : m_(other.m_) { other.m_ = nullptr; }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
  Matrix &operator=(Matrix &&other) noexcept {
    std::swap(m_, other.m_);
    return *this;
  }
  ~Matrix() { m_matrix_free(m_); }
  MMatrix *get() const { return m_; }

private:
  MMatrix *m_;
};

// A matrix as one line in brackets: rows separated by " / ", cells by
// blanks; [] for size 0.
std::string matrix_text(MMatrix *m) {
  std::string text = "[";
  for (uint32_t i = 0; i < m->size; i++)
    for (uint32_t j = 0; j < m->size; j++)
      text += (j > 0 ? " " : i > 0 ? " / " : "") + text_of(m->semiring, m->rows[i][j]);
  return text + "]";
}

// Where two matrices differ first, as a sentence; empty when they agree.
// Cells are counted from 1, as the window and the handout count them.
std::string difference(MMatrix *x, MMatrix *y) {
  if (x->size != y->size)
    return "size " + std::to_string(x->size) + " against size " + std::to_string(y->size);
  for (uint32_t i = 0; i < x->size; i++)
    for (uint32_t j = 0; j < x->size; j++)
      if (x->semiring->equals(x->rows[i][j], y->rows[i][j]) == 0)
        return "cell (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ") is " +
               quoted(text_of(x->semiring, x->rows[i][j])) + " against " +
               quoted(text_of(y->semiring, y->rows[i][j]));
  return "";
}

// 1 + a . x (left) or 1 + x . a (right), with the sums in index order.
Matrix unfold(MMatrix *a, MMatrix *x, bool left) {
  MSemiring *s = a->semiring;
  Matrix result;
  uint32_t n = a->size;
  result.get()->size = n;
  for (uint32_t i = 0; i < n; i++) {
    for (uint32_t j = 0; j < n; j++) {
      MElement sum = s->zero();
      for (uint32_t k = 0; k < n; k++) {
        MElement term =
            left ? s->mult(a->rows[i][k], x->rows[k][j]) : s->mult(x->rows[i][k], a->rows[k][j]);
        MElement next = s->add(sum, term);
        s->release(sum);
        s->release(term);
        sum = next;
      }
      MElement one = s->one();
      MElement cell = i == j ? s->add(one, sum) : s->copy(sum);
      s->release(one);
      s->release(sum);
      s->release(result.get()->rows[i][j]);
      result.get()->rows[i][j] = cell;
    }
  }
  return result;
}

// What one semiring made of the algorithm: the first failure of each check
// (matrices come smallest first) and the step counts by size.
struct SemiringRun {
  std::map<std::string, std::string> failures;
  std::map<uint32_t, std::set<int>> steps;

  void fail(const std::string &check, const std::string &message) {
    failures.emplace(check, message);
  }
};

// A run of the program's computation: the result alone, or every step
// from prepare to the last.  Returns the last matrix and counts the steps;
// every step is kept in all (nullable) too.  False, with the reason in
// failure, when the run does not end within the program's bound or gives a
// matrix a size beyond its room.
bool run_computation(MAlgorithm *algorithm, MMatrix *a, MComputation kind, Matrix *last, int *steps,
                     std::string *failure, MSteps *all = nullptr) {
  GError *error = nullptr;
  MSteps computed = m_computation_run(algorithm, a, kind, &error);
  if (computed.empty()) {
    *failure = error->message;
    g_error_free(error);
    return false;
  }
  *steps = static_cast<int>(computed.size());
  if (all == nullptr) {
    *last = Matrix(std::move(computed.back()));
    return true;
  }
  // The last step stays in all; last is a copy of it.
  MMatrix *result = computed.back().get();
  *last = Matrix(MMatrixPointer(m_matrix_new_for(result->semiring, m_matrix_get_capacity(result))));
  m_matrix_copy(last->get(), result);
  *all = std::move(computed);
  return true;
}

// Whether the size an algorithm gave its matrix fits the matrix's rows;
// the failure names what gave it.  A larger size would make every reader of
// the matrix read beyond its rows.
bool size_fits(MMatrix *m, const char *what, const std::string &shown, SemiringRun &run) {
  if (m->size <= kMatrixStorage)
    return true;
  run.fail("result-size", std::string(what) + " gave its matrix the size " +
                              std::to_string(m->size) + ", beyond the " +
                              std::to_string(kMatrixStorage) + " rows it has, " + shown);
  return false;
}

void try_matrix(MAlgorithm *algorithm, MMatrix *a, MMatrix *interrupter, SemiringRun &run) {
  const std::string shown = "for A = " + matrix_text(a);
  const std::string before = matrix_text(a);
  note_context("over " + quoted(a->semiring->id) + " " + shown);
  Matrix result;
  int steps = 0;
  std::string failure;
  if (!run_computation(algorithm, a, M_COMPUTATION_RESULT, &result, &steps, &failure)) {
    run.fail("result-size", "compute " + shown + ": " + failure);
    return;
  }
  if (matrix_text(a) != before)
    run.fail("input-unchanged",
             "compute changes its argument " + shown + ": it became " + matrix_text(a));
  Matrix last;
  MSteps all;
  if (!run_computation(algorithm, a, M_COMPUTATION_ALL_STEPS, &last, &steps, &failure, &all)) {
    run.fail("run-ends", "the step-wise run " + shown + ": " + failure);
    return;
  }
  if (!size_fits(last.get(), "compute_next_step", shown, run) ||
      !size_fits(a, "the step-wise run", shown, run))
    return;
  run.steps[a->size].insert(steps);
  if (matrix_text(a) != before)
    run.fail("input-unchanged",
             "the step-wise run changes its argument " + shown + ": it became " + matrix_text(a));
  std::string differs = difference(last.get(), result.get());
  if (!differs.empty())
    run.fail("last-step", "the last step differs from compute " + shown + ": " + differs);
  std::vector<MMatrix *> run_matrices = {a};
  for (const MMatrixPointer &step : all)
    run_matrices.push_back(step.get());
  differs = declared_updates_differ(algorithm, run_matrices);
  if (!differs.empty())
    run.fail("declared-updates", differs + " " + shown);
  const gint64 declared = m_steps_for_algorithm(algorithm, a->size, nullptr);
  if (declared >= 0 && declared != steps)
    run.fail("declared-steps", "the description declares " + std::to_string(declared) +
                                   " steps for size " + std::to_string(a->size) +
                                   ", the step-wise run takes " + std::to_string(steps) + " " +
                                   shown);
  // A second prepare in the middle of a run must start afresh.
  if (interrupter != nullptr) {
    algorithm->prepare(interrupter);
    Matrix first;
    if (algorithm->compute_next_step(first.get()) != 0) {
      Matrix again;
      int count = 0;
      std::string ignored;
      if (run_computation(algorithm, a, M_COMPUTATION_ALL_STEPS, &again, &count, &ignored)) {
        differs = difference(again.get(), result.get());
        if (!differs.empty() || count != steps)
          run.fail("second-prepare", "a second prepare during a run does not start afresh " +
                                         shown + ": " +
                                         (differs.empty() ? "the step count differs" : differs));
      }
    }
  }
  if (result.get()->size != a->size)
    return;
  for (bool left : {true, false}) {
    differs = difference(result.get(), unfold(a, result.get(), left).get());
    if (!differs.empty())
      run.fail(left ? "closure-left" : "closure-right",
               std::string(left ? "X = 1 + A . X" : "X = 1 + X . A") + " fails " + shown + ": " +
                   differs);
  }
}

// Random matrices of sizes 0 to the largest over the semiring, their cells
// drawn from the smallest samples, half of them zero.
SemiringRun try_semiring(MAlgorithm *algorithm, MSemiring *s, const Options &options) {
  MMatrixBinding binding(s, kMatrixStorage);
  Pool pool(s);
  fill_pool(pool, s, options, nullptr);
  pool.grow(kMatrixPoolSize, kMatrixLongestText);
  size_t cells = std::min(pool.size(), kCellSamples);
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> pick(0, cells - 1);
  std::bernoulli_distribution empty(0.5);
  SemiringRun run;
  Matrix previous;
  previous.get()->size = 0;
  for (uint32_t size = 0; size <= kLargestMatrix; size++) {
    for (int count = 0; count < (size == 0 ? 1 : kMatricesPerSize); count++) {
      Matrix a;
      a.get()->size = size;
      for (uint32_t i = 0; i < size; i++) {
        for (uint32_t j = 0; j < size; j++) {
          if (empty(random))
            continue;
          s->release(a.get()->rows[i][j]);
          a.get()->rows[i][j] = s->copy(pool[pick(random)]);
        }
      }
      try_matrix(algorithm, a.get(), previous.get()->size > 0 ? previous.get() : nullptr, run);
      previous = std::move(a);
    }
  }
  return run;
}

// Step counts by size, such as "0:1 1:1 2:2 3:3" or "4:3-5" where they vary.
std::string step_counts(const SemiringRun &run) {
  std::string text;
  for (const auto &[size, counts] : run.steps) {
    text +=
        (text.empty() ? "" : " ") + std::to_string(size) + ":" + std::to_string(*counts.begin());
    if (counts.size() > 1)
      text += "-" + std::to_string(*counts.rbegin());
  }
  return text;
}

// The semirings an algorithm is tried over: those named with --semiring,
// or else every loaded one (the accepted ones are checked, the others only
// probed).  Unknown names are reported.
std::vector<MSemiring *> load_semirings(const char *program, Report &report,
                                        const Options &options) {
  char *directory = g_path_get_dirname(program);
  MEventList *files = m_plugins_find(directory, "semirings", ".semiring");
  g_free(directory);
  std::vector<MSemiring *> all;
  for (guint i = 0; i < m_list_length(files); i++) {
    if (MSemiring *s =
            m_plugins_load_semiring(static_cast<char *>(m_list_get(files, i)), nullptr)) {
      guard_semiring(s);
      all.push_back(s);
    }
  }
  m_free_file_list(files);
  std::sort(all.begin(), all.end(),
            [](MSemiring *a, MSemiring *b) { return strcmp(a->id, b->id) < 0; });
  if (options.semirings.empty())
    return all;
  std::vector<MSemiring *> named;
  for (const std::string &id : options.semirings) {
    auto found = std::find_if(all.begin(), all.end(), [&](MSemiring *s) { return id == s->id; });
    if (found == all.end()) {
      report.add("error", "semiring", "no loaded semiring is named " + quoted(id));
      continue;
    }
    named.push_back(*found);
    all.erase(found);
  }
  for (MSemiring *s : all)
    m_plugins_free_semiring(s);
  return named;
}

// Reports what one semiring made of the algorithm.  Failures of the run are
// errors; the closure equations are a warning for a semiring the algorithm
// is meant for, and a semiring it does not accept is mentioned only when
// both equations hold.
void report_semiring_run(Report &report, MSemiring *s, bool accepted, bool named,
                         const SemiringRun &run) {
  const std::string over = std::string("over ") + quoted(s->id) + ": ";
  bool closure =
      run.failures.count("closure-left") == 0 && run.failures.count("closure-right") == 0;
  bool sound =
      run.failures.size() ==
      (closure ? 0u : run.failures.count("closure-left") + run.failures.count("closure-right"));
  if (!accepted && !named) {
    if (sound && closure)
      report.add("note", "not-accepted",
                 over + "not accepted, yet every result satisfies both closure equations");
    report.outcomes.push_back(
        {s->id, std::string("not accepted, closure ") + (sound && closure ? "holds" : "fails")});
    return;
  }
  if (!accepted)
    report.add("note", "not-accepted", over + "the algorithm does not accept this semiring");
  // Errors first, then the closure equations.
  for (bool equations : {false, true}) {
    for (const auto &[check, message] : run.failures) {
      bool equation = check == "closure-left" || check == "closure-right";
      if (equation == equations)
        report.add(equation ? "warning" : "error", check, over + message);
    }
  }
  // No count when no run got as far as its steps.
  if (const std::string counts = step_counts(run); !counts.empty())
    report.add("note", "steps", over + "steps by size " + counts);
  report.outcomes.push_back({s->id, !sound    ? "errors"
                                    : closure ? "closure holds"
                                              : "closure fails"});
}

} // namespace

MMatrixFunctions *matrix_functions() {
  return m_matrix_get_functions();
}

void check_algorithm_runs(Report &report, MAlgorithm *algorithm, const char *program,
                          const Options &options) {
  check_updates_declaration(report, algorithm);
  std::vector<MSemiring *> semirings = load_semirings(program, report, options);
  if (semirings.empty() && report.count("error") == 0)
    report.add("warning", "semiring", "no semiring is loaded to try the algorithm over");
  for (MSemiring *s : semirings) {
    bool accepted = m_plugins_accepts(algorithm, s->id);
    SemiringRun run = try_semiring(algorithm, s, options);
    report_semiring_run(report, s, accepted, !options.semirings.empty(), run);
  }
  for (MSemiring *s : semirings)
    m_plugins_free_semiring(s);
}

} // namespace check
