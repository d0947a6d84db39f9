// The computation: its list of matrices, its events and the paging.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrices.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;
using testsupport::rows_of;

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::vector<int> events;
template <int Event> void record() {
  events.push_back(Event);
}

std::vector<Rows> computed() {
  std::vector<Rows> all;
  // Page from the start to the end, collecting each left matrix and the last
  // right one.
  while (m_computation_get_selected_index() > 0)
    m_computation_select_previous();
  if (m_computation_get_selected() == nullptr)
    return all;
  all.push_back(rows_of(m_computation_get_selected()));
  while (m_computation_get_after_selected() != nullptr) {
    all.push_back(rows_of(m_computation_get_after_selected()));
    if (!m_computation_has_next())
      break;
    m_computation_select_next();
  }
  return all;
}

class Computation : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/Chain.boolean.matrix",
                      matrix_text({{"0", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}}));
    program.dir.write("matrices/Single.boolean.matrix", matrix_text({{"1"}}));
    ASSERT_TRUE(program.select_algorithm("trisket"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    m_computation_add_hook(0, record<0>);
    m_computation_add_hook(1, record<1>);
    m_computation_add_hook(2, record<2>);
    m_computation_add_hook(4, record<4>);
    m_computation_add_hook(6, record<6>);
  }
  void select(const std::string &name) {
    for (guint i = 0; i < m_matrices_length(); i++)
      if (name == m_matrices_get(i)->name)
        m_matrices_select(static_cast<gint32>(i));
  }
  Program program{4, {"boolean"}, {"trisket"}};
};

TEST_F(Computation, EmptyUntilAMatrixIsSelected) {
  EXPECT_EQ(m_computation_get_selected_index(), -1);
  EXPECT_EQ(m_computation_get_selected(), nullptr);
  EXPECT_EQ(m_computation_get_after_selected(), nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(m_computation_has_next(), 0);
  EXPECT_EQ(m_computation_has_previous(), 1); // -1 is not 0
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  m_computation_select_next();
  m_computation_select_previous();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_computation_get_selected_index(), -1);
}

TEST_F(Computation, StepsOfTheChainAndTheirEvents) {
  select("Chain");
  EXPECT_EQ(events, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  MMatrix *copy = m_computation_get_selected();
  EXPECT_NE(copy, m_matrices_get_selected()); // its own copy
  events.clear();

  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2, 0, 1, 2, 2, 2, 6}));
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(m_computation_get_selected(), copy); // the same entry 0 is kept
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  const Rows input = {{"0", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}};
  const Rows closed = {{"0", "1", "1"}, {"0", "0", "1"}, {"0", "0", "0"}};
  EXPECT_EQ(computed(), (std::vector<Rows>{input, input, closed, closed}));
  // The selected matrix itself is unchanged.
  EXPECT_EQ(rows_of(m_matrices_get_selected()), input);
}

TEST_F(Computation, SameKindTwiceRecomputesNothing) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_RESULT);
  MMatrix *result = m_computation_get_after_selected();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(rows_of(result), (Rows{{"0", "1", "1"}, {"0", "0", "1"}, {"0", "0", "0"}}));
  events.clear();
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_computation_get_after_selected(), result);
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_EQ(std::count(events.begin(), events.end(), 6), 1);
  EXPECT_EQ(computed().size(), 4u);
  events.clear();
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2, 0, 1, 2, 6}));
  EXPECT_EQ(computed().size(), 2u);
}

TEST_F(Computation, PagingWithinTheList) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr); // four entries
  struct Expect {
    int index, has_next, has_previous;
  };
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  EXPECT_EQ(m_computation_has_previous(), 0);
  m_computation_select_previous(); // nothing before the start
  EXPECT_EQ(m_computation_get_selected_index(), 0);
  for (Expect e : {Expect{1, 1, 1}, Expect{2, 0, 1}, Expect{2, 0, 1}}) {
    events.clear();
    m_computation_select_next();
    EXPECT_EQ(m_computation_get_selected_index(), e.index);
    EXPECT_EQ(m_computation_has_next(), e.has_next);
    EXPECT_EQ(m_computation_has_previous(), e.has_previous);
  }
  EXPECT_TRUE(events.empty()); // the last move did nothing
  m_computation_select_previous();
  EXPECT_EQ(events, (std::vector<int>{0, 1}));
  EXPECT_EQ(m_computation_get_selected_index(), 1);
}

TEST_F(Computation, SingleStepHasNoNextPair) {
  select("Single");
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_EQ(computed().size(), 2u);
  EXPECT_EQ(m_computation_has_next(), 0);
  EXPECT_EQ(m_computation_has_previous(), 0);
}

TEST_F(Computation, AnotherMatrixOrNoneStartsAfresh) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  events.clear();
  select("Single");
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2, 0, 1}));
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(computed(), (std::vector<Rows>{{{"1"}}}));
  m_matrices_select(-1);
  EXPECT_EQ(m_computation_get_selected(), nullptr);
  EXPECT_EQ(m_computation_get_selected_index(), -1);
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
}

// What the window's compute controls follow: each kind can be computed
// while a matrix is selected and that kind was not computed last.
TEST_F(Computation, EachKindCanBeComputedUnlessItWasTheLast) {
  const auto can = [] {
    return std::pair{m_computation_can_execute(M_COMPUTATION_RESULT) != FALSE,
                     m_computation_can_execute(M_COMPUTATION_ALL_STEPS) != FALSE};
  };
  EXPECT_EQ(can(), std::pair(false, false)); // no matrix
  select("Chain");
  EXPECT_EQ(can(), std::pair(true, true));
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(can(), std::pair(false, true));
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  EXPECT_EQ(can(), std::pair(true, false));
  select("Single");
  EXPECT_EQ(can(), std::pair(true, true));
  EXPECT_FALSE(m_computation_can_execute(M_COMPUTATION_NONE));
  m_matrices_select(-1);
  EXPECT_EQ(can(), std::pair(false, false));
}

// As a user would run it, without the window: every step computed, then the
// program stops; the file it read is written back byte for byte.
TEST(EndToEnd, ComputeAllStepsAndShutDown) {
  Program program(10, {"boolean"}, {"trisket"});
  const std::string original = matrix_text(
      {{"0", "1", "0", "0"}, {"0", "0", "1", "0"}, {"0", "0", "0", "1"}, {"1", "0", "0", "0"}});
  const std::string path = program.dir.write("matrices/Ring.boolean.matrix", original);
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  ASSERT_EQ(m_matrices_length(), 1u);
  m_matrices_select(0);
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr);
  std::vector<Rows> steps = computed();
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps.back(), (Rows(4, std::vector<std::string>(4, "1"))));
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  program.stop();
  EXPECT_EQ(read_file(path), original);
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Ring.boolean.matrix"}));
}

} // namespace

namespace {

std::string caption(gint32 position) {
  char *text = m_computation_get_caption(position);
  std::string result = text;
  g_free(text);
  return result;
}

// The captions by position: the first and the last are named, the steps in
// between numbered; a result alone is the final matrix.
TEST_F(Computation, CaptionsNameTheFirstAndLastAndNumberTheSteps) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr); // initial, 3 steps
  EXPECT_EQ(caption(0), "Initial matrix");
  EXPECT_EQ(caption(1), "1. step");
  EXPECT_EQ(caption(2), "2. step");
  EXPECT_EQ(caption(3), "Final matrix");
  EXPECT_EQ(caption(4), "Final matrix");
  m_computation_execute(M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(caption(0), "Initial matrix");
  EXPECT_EQ(caption(1), "Final matrix");
  // Asking for no computation changes nothing.
  m_computation_execute(M_COMPUTATION_NONE, nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_RESULT);
}

} // namespace

namespace {

// The computation entry on its own: a matrix of a semiring and a size of
// its own, no selection, no list.
class ComputationRun : public testing::Test {
protected:
  MAlgorithm *algorithm(const std::string &id) {
    for (guint i = 0; i < m_algorithms_length(); i++)
      if (id == m_algorithms_get(i)->id)
        return m_algorithms_get(i);
    ADD_FAILURE() << "no algorithm " << id;
    return nullptr;
  }
  // The chain 1 -> 2 -> 3 in a matrix with room for capacity rows.
  MMatrixPointer chain(guint32 capacity) {
    MSemiring *boolean = m_semirings_all_get(0);
    MMatrixPointer m(m_matrix_new_for(boolean, capacity));
    m->size = 3;
    for (guint i = 0; i + 1 < 3; i++) {
      boolean->release(m->rows[i][i + 1]);
      m->rows[i][i + 1] = boolean->one();
    }
    return m;
  }
  Program program{4, {"boolean"}, {"trisket", "fixture", "fixture_endless", "fixture_oversize"}};
};

// Result and steps come back as lists the caller owns, made in the input's
// context; nothing outlives the list.
TEST_F(ComputationRun, GivesTheResultOrEveryStepInTheInputsContext) {
  MMatrixPointer input = chain(7); // not the maximum size 4
  ASSERT_TRUE(m_matrix_set_node_name(input.get(), 0, "Aston", nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(input.get(), 2, "Crewe", nullptr));
  const glong before = m_matrix_count_alive();
  const Rows closed = {{"0", "1", "1"}, {"0", "0", "1"}, {"0", "0", "0"}};
  {
    GError *error = nullptr;
    MSteps result =
        m_computation_run(algorithm("trisket"), input.get(), M_COMPUTATION_RESULT, &error);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(rows_of(result[0].get()), closed);
    EXPECT_EQ(m_matrix_get_capacity(result[0].get()), 7u);
    EXPECT_EQ(result[0]->semiring, input->semiring);
    MSteps steps =
        m_computation_run(algorithm("trisket"), input.get(), M_COMPUTATION_ALL_STEPS, &error);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(rows_of(steps.back().get()), closed);
    // Every matrix of the run names the nodes as the input does.
    steps.push_back(std::move(result[0]));
    for (const MMatrixPointer &step : steps) {
      EXPECT_EQ(m_matrix_get_capacity(step.get()), 7u);
      EXPECT_STREQ(m_matrix_get_node_name(step.get(), 0), "Aston");
      EXPECT_EQ(m_matrix_get_node_name(step.get(), 1), nullptr);
      EXPECT_STREQ(m_matrix_get_node_name(step.get(), 2), "Crewe");
    }
  }
  EXPECT_EQ(m_matrix_count_alive(), before);
  EXPECT_EQ(rows_of(input.get()), (Rows{{"0", "1", "0"}, {"0", "0", "1"}, {"0", "0", "0"}}));
  // The binding of the run is undone.
  EXPECT_EQ(m_matrix_get_bound_capacity(), 0u);
}

struct Misbehaviour {
  const char *algorithm;
  MComputation kind;
  int code;
  const char *message;
};
void PrintTo(const Misbehaviour &c, std::ostream *os) {
  *os << c.algorithm << "/" << c.kind;
}

class ComputationRefuses : public ComputationRun,
                           public testing::WithParamInterface<Misbehaviour> {};

// A plug-in that never ends or claims a size beyond its matrix's room ends
// the run with an error that says so; every matrix of the run is freed and
// a later run of a sound algorithm works.
TEST_P(ComputationRefuses, AMisbehavingAlgorithm) {
  const Misbehaviour &c = GetParam();
  MMatrixPointer input = chain(4);
  const glong before = m_matrix_count_alive();
  GError *error = nullptr;
  MSteps steps = m_computation_run(algorithm(c.algorithm), input.get(), c.kind, &error);
  EXPECT_TRUE(steps.empty());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain, M_COMPUTATION_ERROR);
  EXPECT_EQ(error->code, c.code);
  EXPECT_STREQ(error->message, c.message);
  g_error_free(error);
  EXPECT_EQ(m_matrix_count_alive(), before);
  EXPECT_EQ(m_computation_run(algorithm("trisket"), input.get(), c.kind, nullptr).size(),
            c.kind == M_COMPUTATION_RESULT ? 1u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ComputationRefuses,
    testing::Values(
        Misbehaviour{"fixture_endless", M_COMPUTATION_ALL_STEPS, M_COMPUTATION_ERROR_ENDLESS,
                     "the step-wise run of algorithm 'fixture_endless' had not ended after 1027 "
                     "steps, the most a matrix of size 3 may take"},
        Misbehaviour{"fixture_oversize", M_COMPUTATION_RESULT, M_COMPUTATION_ERROR_SIZE,
                     "algorithm 'fixture_oversize' gave its result the size 1000, beyond the 4 "
                     "rows and columns it has room for"},
        Misbehaviour{"fixture_oversize", M_COMPUTATION_ALL_STEPS, M_COMPUTATION_ERROR_SIZE,
                     "algorithm 'fixture_oversize' gave step 1 the size 1000, beyond the 4 rows "
                     "and columns it has room for"}));

TEST(ComputationStepBound, GrowsWithTheCube) {
  EXPECT_EQ(m_computation_step_bound(0), 1000u);
  EXPECT_EQ(m_computation_step_bound(3), 1027u);
  EXPECT_EQ(m_computation_step_bound(12), 2728u);
}

// The progress function sees every step before it is made and may stop the
// run; a run stopped is a failure that says so.
TEST_F(ComputationRun, ProgressIsCalledBetweenStepsAndMayStop) {
  MMatrixPointer input = chain(4);
  struct Seen {
    std::vector<guint64> done;
    guint64 bound = 0;
    guint64 stop_at = G_MAXUINT64;
  } seen;
  auto progress = [](guint64 done, guint64 bound, gpointer data) -> gboolean {
    auto *s = static_cast<Seen *>(data);
    s->done.push_back(done);
    s->bound = bound;
    return done < s->stop_at;
  };
  MSteps steps = m_computation_run(algorithm("fixture"), input.get(), M_COMPUTATION_ALL_STEPS,
                                   nullptr, progress, &seen);
  EXPECT_EQ(steps.size(), 3u);
  EXPECT_EQ(seen.done, (std::vector<guint64>{0, 1, 2}));
  EXPECT_EQ(seen.bound, 1027u);

  seen = Seen{};
  seen.stop_at = 1;
  steps.clear();
  const glong before = m_matrix_count_alive();
  GError *error = nullptr;
  steps = m_computation_run(algorithm("fixture_endless"), input.get(), M_COMPUTATION_ALL_STEPS,
                            &error, progress, &seen);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(seen.done, (std::vector<guint64>{0, 1}));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_COMPUTATION_ERROR_STOPPED);
  EXPECT_STREQ(error->message,
               "the run of algorithm 'fixture_endless' was stopped after 1 of at most 1027 steps");
  g_error_free(error);
  EXPECT_EQ(m_matrix_count_alive(), before);
}

// The result reached through the steps equals the steps' last and what
// compute gives, and holds one step at a time while it runs: the matrices
// alive never grow with the number of steps made.
TEST_F(ComputationRun, TheLastStepAloneIsKeptAsTheRunGoes) {
  MSemiring *boolean = m_semirings_all_get(0);
  MMatrixPointer input(m_matrix_new_for(boolean, 12)); // 12 steps of the fixture
  ASSERT_TRUE(m_matrix_set_node_name(input.get(), 1, "Crewe", nullptr));
  struct Seen {
    glong start = 0;
    glong most = 0;
  } seen;
  auto progress = [](guint64, guint64, gpointer data) -> gboolean {
    auto *s = static_cast<Seen *>(data);
    s->most = std::max(s->most, m_matrix_count_alive() - s->start);
    return TRUE;
  };
  seen.start = m_matrix_count_alive();
  MSteps all = m_computation_run(algorithm("fixture"), input.get(), M_COMPUTATION_ALL_STEPS,
                                 nullptr, progress, &seen);
  ASSERT_EQ(all.size(), 12u);
  EXPECT_GE(seen.most, 11);
  seen = Seen{m_matrix_count_alive(), 0};
  MSteps last =
      m_computation_run_last_step(algorithm("fixture"), input.get(), nullptr, progress, &seen);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_LE(seen.most, 2); // the working matrix of the algorithm and the latest step
  EXPECT_STREQ(m_matrix_get_node_name(last[0].get(), 1), "Crewe");
  EXPECT_EQ(rows_of(last[0].get()), rows_of(all.back().get()));
  MSteps result =
      m_computation_run(algorithm("fixture"), input.get(), M_COMPUTATION_RESULT, nullptr);
  EXPECT_EQ(rows_of(last[0].get()), rows_of(result[0].get()));

  // Stopped or failing, it ends as the full run does.
  GError *error = nullptr;
  EXPECT_TRUE(
      m_computation_run_last_step(algorithm("fixture_oversize"), input.get(), &error).empty());
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->message, "algorithm 'fixture_oversize' gave step 1 the size 1000, beyond the "
                               "12 rows and columns it has room for");
  g_clear_error(&error);
  seen = Seen{m_matrix_count_alive(), 0};
  auto stop_at_once = [](guint64, guint64, gpointer) -> gboolean { return FALSE; };
  EXPECT_TRUE(
      m_computation_run_last_step(algorithm("fixture"), input.get(), &error, stop_at_once, nullptr)
          .empty());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_COMPUTATION_ERROR_STOPPED);
  g_clear_error(&error);
  EXPECT_EQ(m_matrix_count_alive(), seen.start);
}

// The window's computation on a misbehaving algorithm: the run fails with
// the reason, and the list holds the initial matrix alone, as before any run.
TEST(WindowComputation, AFailedRunLeavesTheInitialMatrixAlone) {
  Program program(4, {"boolean"}, {"fixture_oversize"});
  program.dir.write("matrices/Single.boolean.matrix", matrix_text({{"1"}}));
  ASSERT_TRUE(program.select_algorithm("fixture_oversize"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  m_matrices_select(0);
  for (MComputation kind : {M_COMPUTATION_RESULT, M_COMPUTATION_ALL_STEPS}) {
    GError *error = nullptr;
    EXPECT_FALSE(m_computation_execute(kind, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, M_COMPUTATION_ERROR_SIZE);
    g_error_free(error);
    EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
    EXPECT_EQ(m_computation_get_selected_index(), 0);
    EXPECT_EQ(m_computation_get_after_selected(), nullptr);
    EXPECT_EQ(rows_of(m_computation_get_selected()), (Rows{{"1"}}));
  }
}

// --- Runs on the worker thread -----------------------------------------------

// What the end of a run told its caller.
struct Ended {
  int calls = 0;
  gboolean computed = FALSE;
  int code = -1;
  std::string message;
};

void record_end(gboolean computed, const GError *error, gpointer data) {
  auto *ended = static_cast<Ended *>(data);
  ended->calls++;
  ended->computed = computed;
  ended->code = error != nullptr ? error->code : -1;
  ended->message = error != nullptr ? error->message : "";
}

// Runs the main loop until the run has ended.
void wait_for(const Ended &ended) {
  while (ended.calls == 0)
    g_main_context_iteration(nullptr, TRUE);
}

// Waits on the worker (without the main loop) until the run has made steps.
void wait_for_steps(guint64 steps) {
  guint64 done = 0;
  while (m_computation_is_running() && (m_computation_get_progress(&done, nullptr), done < steps))
    g_usleep(5000);
}

// The list as its entries and cursor, to compare before and after a run.
struct ListState {
  std::vector<MMatrix *> entries;
  gint32 cursor;
  MComputation last;
  bool operator==(const ListState &) const = default;
};
ListState list_state() {
  ListState state{{}, m_computation_get_selected_index(), m_computation_get_last()};
  for (guint k = 0; k < m_computation_length(); k++)
    state.entries.push_back(m_computation_get(k));
  return state;
}

class WorkerComputation : public testing::Test {
protected:
  void SetUp() override {
    program.dir.write("matrices/Chain.boolean.matrix", matrix_text({{"0", "1", "0", "0"},
                                                                    {"0", "0", "1", "0"},
                                                                    {"0", "0", "0", "1"},
                                                                    {"0", "0", "0", "0"}}));
    m_computation_add_hook(M_EVENT_COMPUTATION_FINISHED, record<6>);
  }
  void use(const std::string &algorithm) {
    ASSERT_TRUE(program.select_algorithm(algorithm));
    ASSERT_TRUE(program.select_semiring("boolean"));
    m_matrices_select(-1);
    m_matrices_select(0);
    events.clear();
  }
  Program program{4, {"boolean"}, {"trisket", "fixture_slow", "fixture_oversize"}};
};

// Each kind run on the worker gives what the synchronous run gives (the
// result only, too, though the worker reaches it step by step), with the
// same event, and the caller hears of the end once.
TEST_F(WorkerComputation, GivesWhatTheSynchronousRunGives) {
  for (const char *algorithm : {"trisket", "fixture_slow"}) {
    use(algorithm);
    for (MComputation kind : {M_COMPUTATION_ALL_STEPS, M_COMPUTATION_RESULT}) {
      SCOPED_TRACE(std::string(algorithm) + " " + std::to_string(kind));
      ASSERT_TRUE(m_computation_execute(kind, nullptr));
      const std::vector<Rows> expected = computed();
      m_matrices_select(-1); // a fresh list: nothing computed
      m_matrices_select(0);
      events.clear();
      Ended ended;
      ASSERT_TRUE(m_computation_start(kind, record_end, &ended));
      EXPECT_TRUE(m_computation_is_running());
      EXPECT_FALSE(m_computation_start(kind, record_end, &ended)); // one run at a time
      wait_for(ended);
      EXPECT_EQ(ended.calls, 1);
      EXPECT_TRUE(ended.computed);
      EXPECT_FALSE(m_computation_is_running());
      EXPECT_EQ(events, (std::vector<int>{6}));
      EXPECT_EQ(m_computation_get_last(), kind);
      EXPECT_EQ(m_computation_get_selected_index(), 0);
      EXPECT_EQ(computed(), expected);
      // The same kind again has nothing to do.
      EXPECT_FALSE(m_computation_start(kind, record_end, &ended));
    }
  }
}

// A run stopped or cancelled between its steps leaves the list, its cursor
// and the last kind exactly as they were, frees every matrix it made, and
// the algorithm is ready for the next run.
TEST_F(WorkerComputation, AStoppedRunLeavesTheListAsItWas) {
  use("fixture_slow");
  ASSERT_TRUE(m_computation_execute(M_COMPUTATION_RESULT, nullptr)); // compute is quick
  const ListState before = list_state();
  const Rows result = rows_of(m_computation_get_after_selected());
  const glong alive = m_matrix_count_alive();
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "stop");
    events.clear();
    Ended ended;
    ASSERT_TRUE(m_computation_start(M_COMPUTATION_ALL_STEPS, record_end, &ended));
    wait_for_steps(1);
    if (cancel) {
      m_computation_cancel();
      wait_for(ended);
    } else {
      m_computation_stop(); // waits, and reports before it returns
    }
    EXPECT_EQ(ended.calls, 1);
    EXPECT_FALSE(ended.computed);
    EXPECT_EQ(ended.code, M_COMPUTATION_ERROR_STOPPED);
    EXPECT_FALSE(m_computation_is_running());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list_state(), before);
    EXPECT_EQ(rows_of(m_computation_get_after_selected()), result);
    EXPECT_EQ(m_matrix_count_alive(), alive);
  }
  Ended ended;
  ASSERT_TRUE(m_computation_start(M_COMPUTATION_ALL_STEPS, record_end, &ended));
  wait_for(ended);
  EXPECT_TRUE(ended.computed);
  EXPECT_EQ(m_computation_length(), 5u);
  EXPECT_EQ(rows_of(m_computation_get(4)), result);
}

// A run that fails on the worker ends as the synchronous run does: the
// reason, and the initial matrix alone in the list.
TEST_F(WorkerComputation, AFailedRunLeavesTheInitialMatrixAlone) {
  use("fixture_oversize");
  Ended ended;
  ASSERT_TRUE(m_computation_start(M_COMPUTATION_ALL_STEPS, record_end, &ended));
  wait_for(ended);
  EXPECT_FALSE(ended.computed);
  EXPECT_EQ(ended.code, M_COMPUTATION_ERROR_SIZE);
  EXPECT_EQ(ended.message, "algorithm 'fixture_oversize' gave step 1 the size 1000, beyond the 4 "
                           "rows and columns it has room for");
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(m_computation_length(), 1u);
  EXPECT_EQ(m_computation_get_selected_index(), 0);
}

// Elements made on the worker and freed on the main thread: numbers far
// beyond a machine word, whose storage the arithmetic keeps per thread.
TEST(WorkerComputationNumbers, LargeFractionsMadeOnTheWorkerAreFreed) {
  Program program{2, {"probability"}, {"trisket"}};
  const std::string big = "1/1" + std::string(40, '3');
  program.dir.write("matrices/Big.probability.matrix", matrix_text({{"0", big}, {big, "0"}}));
  ASSERT_TRUE(program.select_algorithm("trisket"));
  ASSERT_TRUE(program.select_semiring("probability"));
  m_matrices_select(0);
  ASSERT_TRUE(m_computation_execute(M_COMPUTATION_ALL_STEPS, nullptr));
  const std::vector<Rows> expected = computed();
  ASSERT_GE(expected.back()[0][1].size(), big.size());
  m_matrices_select(-1);
  m_matrices_select(0);
  Ended ended;
  ASSERT_TRUE(m_computation_start(M_COMPUTATION_ALL_STEPS, record_end, &ended));
  wait_for(ended);
  EXPECT_TRUE(ended.computed);
  EXPECT_EQ(computed(), expected);
  program.stop();
  EXPECT_EQ(m_matrix_count_alive(), 0);
}

// Stopping the core while a run goes on stops the run and ends the worker.
TEST_F(WorkerComputation, StoppingTheCoreStopsTheRun) {
  use("fixture_slow");
  Ended ended;
  ASSERT_TRUE(m_computation_start(M_COMPUTATION_ALL_STEPS, record_end, &ended));
  wait_for_steps(1);
  program.stop();
  EXPECT_EQ(ended.calls, 1);
  EXPECT_EQ(ended.code, M_COMPUTATION_ERROR_STOPPED);
  EXPECT_EQ(m_matrix_count_alive(), 0);
}

} // namespace
