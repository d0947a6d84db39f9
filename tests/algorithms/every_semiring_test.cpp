// Every algorithm on every semiring built now (and the recording semiring):
// the step-wise run ends in the result of compute, the input is left alone,
// a run can be restarted or interleaved with compute, every size has its
// number of steps, and no element or matrix outlives its owner.
#include "harness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using harness::Matrix;

const std::string letters = "a b c / d e f / g h i";

// Sizes and the number of steps each algorithm takes for them.
const uint32_t kSizes[] = {0, 1, 2, 3, 4, 5, 6, 9};
const std::map<std::string, std::vector<size_t>> kStepCounts = {
    {"kelvor", {1, 2, 3, 4, 5, 6, 7, 10}},   {"dunmere", {1, 2, 3, 4, 5, 6, 7, 10}},
    {"pelvast", {1, 1, 2, 3, 4, 5, 6, 9}},   {"trisket", {1, 1, 2, 3, 4, 5, 6, 9}},
    {"iteration", {1, 1, 1, 2, 3, 4, 5, 8}}, {"skimwell", {1, 1, 1, 1, 2, 2, 3, 3}},
};

size_t step_count(const std::string &algorithm, uint32_t size) {
  for (size_t i = 0; i < std::size(kSizes); i++)
    if (kSizes[i] == size)
      return kStepCounts.at(algorithm)[i];
  ADD_FAILURE() << "no step count for size " << size;
  return 0;
}

// Texts of a few elements of each semiring; the zero and the one are added.
std::vector<std::string> sample_texts(const std::string &id) {
  static const std::map<std::string, std::vector<std::string>> texts = {
      {"boolean", {"1", "0"}},
      {"probability", {"1/2", "2/3", "1"}},
      {"capacity", {"3", "oo", "5/2"}},
      {"frimmel", {"2", "-oo", "7/3"}},
      {"invert", {"1/3", "-1/2", "2", "u"}},
      {"lexorin", {"a", "b"}},
      {"recording", {"a", "b", "c"}},
  };
  auto found = texts.find(id);
  return found == texts.end() ? std::vector<std::string>() : found->second;
}

// A matrix of the given size that mixes the sample elements, zeros and ones;
// the seed varies the pattern.
Matrix sample(const std::string &id, uint32_t size, uint32_t seed) {
  std::vector<std::string> texts = sample_texts(id);
  Matrix m;
  MSemiring *s = m->semiring;
  m->size = size;
  for (uint32_t i = 0; i < size; i++) {
    for (uint32_t j = 0; j < size; j++) {
      size_t pick = (3 * i + 5 * j + seed) % (texts.size() + 2);
      s->release(m->rows[i][j]);
      if (pick < texts.size())
        m->rows[i][j] = s->from_string(texts[pick].c_str(), nullptr);
      else
        m->rows[i][j] = pick == texts.size() ? s->zero() : s->one();
    }
  }
  return m;
}

using Combination = std::tuple<std::string, std::string>;

std::vector<Combination> combinations() {
  std::vector<std::string> semirings = harness::built_semirings();
  semirings.push_back("recording");
  std::vector<Combination> all;
  for (const std::string &algorithm : harness::algorithm_names())
    for (const std::string &semiring : semirings)
      all.emplace_back(algorithm, semiring);
  return all;
}

class EverySemiring : public testing::TestWithParam<Combination> {
protected:
  void SetUp() override {
    id = std::get<1>(GetParam());
    MSemiring *plain = harness::semiring(id);
    ASSERT_NE(plain, nullptr);
    harness::select_semiring(harness::counted(plain));
    algorithm = harness::algorithm(std::get<0>(GetParam()));
    ASSERT_NE(algorithm, nullptr);
    matricesBefore = harness::live_matrices();
  }

  // Symbolic elements grow fast; the numeric ones take every size.
  uint32_t largest_size() const { return id == "lexorin" || id == "recording" ? 4 : 9; }

  // Every matrix of the test is gone by now: nothing may be left alive.
  void expect_nothing_left() {
    EXPECT_EQ(harness::live_matrices(), matricesBefore);
    EXPECT_EQ(harness::live_elements(), 0);
  }

  std::string id;
  MAlgorithm *algorithm = nullptr;
  long matricesBefore = 0;
};

TEST_P(EverySemiring, StepwiseRunEndsInTheResultOfCompute) {
  for (uint32_t size : kSizes) {
    if (size > largest_size())
      break;
    SCOPED_TRACE("size " + std::to_string(size));
    {
      Matrix x = sample(id, size, size);
      Matrix original = harness::copy_of(x.get());
      Matrix result;
      algorithm->compute(result.get(), x.get());
      std::vector<Matrix> steps = harness::run_steps(algorithm, x.get());

      EXPECT_EQ(steps.size(), step_count(std::get<0>(GetParam()), size));
      for (const Matrix &step : steps)
        EXPECT_EQ(step->size, size);
      EXPECT_TRUE(harness::equal(steps.back().get(), result.get()));
      EXPECT_TRUE(harness::equal(x.get(), original.get())) << "the input was changed";
    }
    // The last step released the working copy.
    expect_nothing_left();
  }
}

TEST_P(EverySemiring, PrepareInMidRunStartsAfresh) {
  {
    Matrix first = sample(id, 4, 1);
    Matrix second = sample(id, 3, 2);
    std::vector<Matrix> expected = harness::run_steps(algorithm, second.get());

    algorithm->prepare(first.get());
    Matrix abandoned;
    ASSERT_NE(algorithm->compute_next_step(abandoned.get()), 0);
    std::vector<Matrix> steps = harness::run_steps(algorithm, second.get());

    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); i++)
      EXPECT_TRUE(harness::equal(steps[i].get(), expected[i].get())) << "step " << i + 1;
  }
  // The abandoned run's matrices were released by the second prepare.
  expect_nothing_left();
}

TEST_P(EverySemiring, ComputeLeavesARunningRunAlone) {
  {
    Matrix x = sample(id, 4, 3);
    Matrix other = sample(id, 3, 4);
    std::vector<Matrix> expected = harness::run_steps(algorithm, x.get());

    std::vector<Matrix> steps;
    algorithm->prepare(x.get());
    steps.emplace_back();
    ASSERT_NE(algorithm->compute_next_step(steps.back().get()), 0);
    Matrix result;
    algorithm->compute(result.get(), other.get());
    do {
      steps.emplace_back();
    } while (algorithm->compute_next_step(steps.back().get()) != 0 && steps.size() < 100);

    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); i++)
      EXPECT_TRUE(harness::equal(steps[i].get(), expected[i].get())) << "step " << i + 1;
  }
  expect_nothing_left();
}

class Lifecycle : public testing::TestWithParam<std::string> {};

// Out of the calling order, before any prepare (the plug-in is fresh in this
// test's process) or after the last step, there is no run to advance: a step
// returns 0 and leaves the output as it was.
TEST_P(Lifecycle, StepWithoutARunDoesNothing) {
  harness::select_semiring(harness::counted(harness::semiring("recording")));
  MAlgorithm *algorithm = harness::algorithm(GetParam());
  ASSERT_NE(algorithm, nullptr);
  long matricesBefore = harness::live_matrices();
  {
    Matrix before;
    EXPECT_EQ(algorithm->compute_next_step(before.get()), 0);
    EXPECT_EQ(before->size, harness::kMaxSize);

    Matrix x = harness::parse("a b / c d");
    harness::run_steps(algorithm, x.get());
    Matrix after;
    EXPECT_EQ(algorithm->compute_next_step(after.get()), 0);
    EXPECT_EQ(after->size, harness::kMaxSize);
  }
  EXPECT_EQ(harness::live_matrices(), matricesBefore);
  EXPECT_EQ(harness::live_elements(), 0);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, Lifecycle, testing::ValuesIn(harness::algorithm_names()));

// Several plug-ins share their step machine as source, but each holds its own
// run: stepping one algorithm's run neither advances nor drops another's.
TEST(SeparateRuns, RunsOfTwoAlgorithmsInterleave) {
  harness::select_semiring(harness::counted(harness::semiring("recording")));
  long matricesBefore = harness::live_matrices();
  {
    Matrix small = harness::parse("a b / c d");
    Matrix large = harness::parse(letters);
    for (const std::string &firstName : harness::algorithm_names()) {
      for (const std::string &secondName : harness::algorithm_names()) {
        if (firstName == secondName)
          continue;
        SCOPED_TRACE(firstName + " beside " + secondName);
        MAlgorithm *first = harness::algorithm(firstName);
        MAlgorithm *second = harness::algorithm(secondName);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::vector<Matrix> firstExpected = harness::run_steps(first, large.get());
        std::vector<Matrix> secondExpected = harness::run_steps(second, small.get());

        // Both runs started, then stepped in turn until both have ended.
        std::vector<Matrix> firstSteps;
        std::vector<Matrix> secondSteps;
        first->prepare(large.get());
        second->prepare(small.get());
        bool firstRunning = true;
        bool secondRunning = true;
        while ((firstRunning || secondRunning) && firstSteps.size() < 100) {
          if (firstRunning) {
            firstSteps.emplace_back();
            firstRunning = first->compute_next_step(firstSteps.back().get()) != 0;
          }
          if (secondRunning) {
            secondSteps.emplace_back();
            secondRunning = second->compute_next_step(secondSteps.back().get()) != 0;
          }
        }

        ASSERT_EQ(firstSteps.size(), firstExpected.size());
        ASSERT_EQ(secondSteps.size(), secondExpected.size());
        for (size_t i = 0; i < firstSteps.size(); i++)
          EXPECT_EQ(harness::format(firstSteps[i].get()), harness::format(firstExpected[i].get()))
              << firstName << " step " << i + 1;
        for (size_t i = 0; i < secondSteps.size(); i++)
          EXPECT_EQ(harness::format(secondSteps[i].get()), harness::format(secondExpected[i].get()))
              << secondName << " step " << i + 1;
      }
    }
  }
  EXPECT_EQ(harness::live_matrices(), matricesBefore);
  EXPECT_EQ(harness::live_elements(), 0);
}

INSTANTIATE_TEST_SUITE_P(Built, EverySemiring, testing::ValuesIn(combinations()),
                         [](const testing::TestParamInfo<Combination> &info) {
                           return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

} // namespace
