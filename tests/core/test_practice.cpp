// The practice core: the exercise generator, its value pools, the judgement
// of typed cells and the seed a student types in again.
#include "model.practice.h"
#include "model.semirings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using testsupport::Program;

namespace {

// An element read from text, released at the end of the scope.
struct Element {
  MSemiring *semiring;
  MElement value;
  Element(MSemiring *s, const char *text)
      : semiring(s), value(m_semiring_read_text(s, text, nullptr)) {}
  ~Element() { semiring->release(value); }
};

} // namespace

TEST(PracticeGenerator, SplitmixFromAFixedSeedGivesTheSameNumbersEverywhere) {
  // splitmix64's published first outputs for seed 0 and seed 1234567.
  std::uint64_t state = 0;
  EXPECT_EQ(m_practice_next(&state), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(m_practice_next(&state), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(m_practice_next(&state), 0x06C45D188009454FULL);
  state = 1234567;
  EXPECT_EQ(m_practice_next(&state), 6457827717110365317ULL);
  EXPECT_EQ(m_practice_next(&state), 3203168211198807973ULL);
}

TEST(PracticeGenerator, DrawsBelowABoundStayInRangeAndReachEveryValue) {
  std::uint64_t state = 42;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 600; i++) {
    std::uint64_t v = m_practice_below(&state, 6);
    ASSERT_LT(v, 6u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(m_practice_below(&state, 1), 0u);
}

TEST(PracticeExercise, ExercisesArePinnedBySeedAndTakeTheirValuesFromThePool) {
  Program program(8, {"boolean", "frimmel", "capacity", "probability", "invert", "lexorin"},
                  {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  struct Case {
    const char *semiring;
    std::uint32_t size;
    std::uint64_t seed;
    std::vector<std::string> first; // the first cells, pinned
  };
  const std::vector<Case> cases = {
      {"boolean", 2, 1, {"1", "0", "0", "1"}},
      {"frimmel", 3, 20261216, {"7", "14", "4", "7"}},
      {"capacity", 4, 7, {"8", "10", "0", "1", "15", "oo"}},
      {"probability", 2, 99, {"9/10", "0", "1/4", "9/10"}},
      {"invert", 6, 123456, {"0", "0", "1/4", "0", "2/5", "1/2"}},
      {"lexorin", 3, 0, {"O", "O", "O", "a"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.semiring);
    ASSERT_TRUE(program.select_semiring(c.semiring));
    MSemiring *semiring = m_semirings_get_selected();
    std::vector<std::string> texts = m_practice_exercise_texts(semiring, c.size, c.seed);
    ASSERT_EQ(texts.size(), c.size * c.size);
    EXPECT_EQ(texts, m_practice_exercise_texts(semiring, c.size, c.seed));
    const std::vector<std::string> &pool = m_practice_pool(semiring);
    ASSERT_FALSE(pool.empty());
    for (const std::string &text : texts) {
      EXPECT_NE(std::find(pool.begin(), pool.end(), text), pool.end()) << text;
      gboolean whole = FALSE;
      semiring->release(m_semiring_read_text(semiring, text.c_str(), &whole));
      EXPECT_TRUE(whole) << text;
    }
    for (std::size_t i = 0; i < c.first.size(); i++)
      EXPECT_EQ(texts[i], c.first[i]) << i;
  }
  // Sizes outside 2..6 are brought into it.
  ASSERT_TRUE(program.select_semiring("boolean"));
  EXPECT_EQ(m_practice_exercise_texts(m_semirings_get_selected(), 1, 5).size(), 4u);
  EXPECT_EQ(m_practice_exercise_texts(m_semirings_get_selected(), 9, 5).size(), 36u);
  EXPECT_TRUE(m_practice_pool(nullptr).empty());
}

TEST(PracticeSeed, OnlyWholeDecimalNumbersThatFitAreSeeds) {
  struct Case {
    const char *text;
    bool ok;
    std::uint64_t seed;
  };
  const std::vector<Case> cases = {
      {"0", true, 0},
      {"  4711 ", true, 4711},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t seed = 77;
    EXPECT_EQ(m_practice_parse_seed(c.text, &seed), c.ok);
    EXPECT_EQ(seed, c.ok ? c.seed : 77u);
  }
  EXPECT_FALSE(m_practice_parse_seed(nullptr, nullptr));
}

TEST(PracticeJudge, TypedCellsAreJudgedByValueOrByTheirWrittenForm) {
  Program program(4, {"boolean", "frimmel", "capacity", "probability", "lexorin"}, {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  using V = MPracticeVerdict;
  struct Case {
    const char *semiring;
    const char *expected;
    const char *typed;
    V verdict;
  };
  const std::vector<Case> cases = {
      {"boolean", "1", "1", V::Right},
      {"boolean", "1", "0", V::Wrong},
      {"boolean", "1", "1  ", V::Right}, // trailing blanks are no part of it
      {"boolean", "1", "", V::Refused},
      {"boolean", "1", "1x", V::Refused},
      {"frimmel", "-oo", "-oo", V::Right},
      {"frimmel", "7", "7 \t", V::Right},
      {"frimmel", "7", "8", V::Wrong},
      {"frimmel", "7", "seven", V::Refused},
      {"capacity", "oo", "oo ", V::Right},
      {"capacity", "oo", "oo x", V::Refused},
      {"capacity", "15/2", "30/4", V::Right},
      // A fraction kept as typed is right for its value.
      {"probability", "1/2", "2/4", V::Right},
      {"probability", "1/2", "1/3", V::Wrong},
      {"probability", "1/2", "3/2", V::Refused},
      {"lexorin", "a", "a", V::Right},
      {"lexorin", "a", "b", V::Wrong},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.semiring) + " '" + c.expected + "' typed '" + c.typed + "'");
    ASSERT_TRUE(program.select_semiring(c.semiring));
    MSemiring *semiring = m_semirings_get_selected();
    Element expected(semiring, c.expected);
    EXPECT_EQ(m_practice_judge(semiring, expected.value, c.typed), c.verdict);
  }
}

// The shared judging cases, which the lesson page's judge passes too: each
// row judged by the real plug-in after the core's pre-reading, with the
// reason the declaration gives for a refusal.
TEST(PracticeJudge, TheSharedJudgingCasesPassWithTheirReasons) {
  Program program(4, {"boolean", "frimmel", "capacity", "probability", "invert", "lexorin"},
                  {"fixture"});
  ASSERT_TRUE(program.select_algorithm("fixture"));
  std::ifstream file(QUORLANE_JUDGING_CASES);
  ASSERT_TRUE(file.good());
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');)
      fields.push_back(field);
    if (fields.size() == 4)
      fields.emplace_back();
    ASSERT_EQ(fields.size(), 5u) << line;
    SCOPED_TRACE(fields[0] + " '" + fields[1] + "' typed '" + fields[2] + "'");
    ASSERT_TRUE(program.select_semiring(fields[0]));
    MSemiring *semiring = m_semirings_get_selected();
    Element expected(semiring, fields[1].c_str());
    const MPracticeJudgement judgement =
        m_practice_judge_answer(semiring, expected.value, fields[2].c_str());
    static const char *const names[] = {"right", "wrong", "refused"};
    EXPECT_EQ(names[static_cast<int>(judgement.verdict)], fields[3]);
    EXPECT_EQ(m_values_reason(judgement.refusal), fields[4]);
    rows++;
  }
  EXPECT_GT(rows, 0);
}

TEST(PracticeScore, AddsTheCheckedStepsOfARun) {
  MPracticeScore score;
  score.add_step(12, 16);
  score.add_step(16, 16);
  EXPECT_EQ(score.steps, 2u);
  EXPECT_EQ(score.right, 28u);
  EXPECT_EQ(score.cells, 32u);
}
