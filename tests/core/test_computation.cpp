// The computation: its list of matrices, its events and the paging.
#include "model.computation.h"
#include "model.matrices.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::vector<int> events;
template <int Event> void record() {
  events.push_back(Event);
}

Rows rows_of(MMatrix *m) {
  Rows rows;
  for (guint i = 0; i < m->size; i++) {
    rows.emplace_back();
    for (guint j = 0; j < m->size; j++) {
      char *text = m->semiring->to_string(m->rows[i][j]);
      rows.back().push_back(text);
      g_free(text);
    }
  }
  return rows;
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
  while (m_computation_get_2nd_selected() != nullptr) {
    all.push_back(rows_of(m_computation_get_2nd_selected()));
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
  EXPECT_EQ(m_computation_get_2nd_selected(), nullptr);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(m_computation_has_next(), 0);
  EXPECT_EQ(m_computation_has_previous(), 1); // -1 is not 0
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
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

  m_computation_execute(M_COMPUTATION_ALL_STEPS);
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
  m_computation_execute(M_COMPUTATION_RESULT);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_RESULT);
  MMatrix *result = m_computation_get_2nd_selected();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(rows_of(result), (Rows{{"0", "1", "1"}, {"0", "0", "1"}, {"0", "0", "0"}}));
  events.clear();
  m_computation_execute(M_COMPUTATION_RESULT);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_computation_get_2nd_selected(), result);
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(std::count(events.begin(), events.end(), 6), 1);
  EXPECT_EQ(computed().size(), 4u);
  events.clear();
  m_computation_execute(M_COMPUTATION_RESULT);
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2, 0, 1, 2, 6}));
  EXPECT_EQ(computed().size(), 2u);
}

TEST_F(Computation, PagingWithinTheList) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_ALL_STEPS); // four entries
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
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
  EXPECT_EQ(computed().size(), 2u);
  EXPECT_EQ(m_computation_has_next(), 0);
  EXPECT_EQ(m_computation_has_previous(), 0);
}

TEST_F(Computation, AnotherMatrixOrNoneStartsAfresh) {
  select("Chain");
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
  events.clear();
  select("Single");
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2, 0, 1}));
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_NONE);
  EXPECT_EQ(computed(), (std::vector<Rows>{{{"1"}}}));
  m_matrices_select(-1);
  EXPECT_EQ(m_computation_get_selected(), nullptr);
  EXPECT_EQ(m_computation_get_selected_index(), -1);
  m_computation_execute(M_COMPUTATION_RESULT);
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
  m_computation_execute(M_COMPUTATION_RESULT);
  EXPECT_EQ(can(), std::pair(false, true));
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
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
  m_computation_execute(M_COMPUTATION_ALL_STEPS);
  std::vector<Rows> steps = computed();
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps.back(), (Rows(4, std::vector<std::string>(4, "1"))));
  m_computation_execute(M_COMPUTATION_RESULT);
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
  m_computation_execute(M_COMPUTATION_ALL_STEPS); // initial, 3 steps
  EXPECT_EQ(caption(0), "Initial matrix");
  EXPECT_EQ(caption(1), "1. step");
  EXPECT_EQ(caption(2), "2. step");
  EXPECT_EQ(caption(3), "Final matrix");
  EXPECT_EQ(caption(4), "Final matrix");
  m_computation_execute(M_COMPUTATION_RESULT);
  EXPECT_EQ(caption(0), "Initial matrix");
  EXPECT_EQ(caption(1), "Final matrix");
  // Asking for no computation changes nothing.
  m_computation_execute(M_COMPUTATION_NONE);
  EXPECT_EQ(m_computation_get_last(), M_COMPUTATION_RESULT);
}

} // namespace
