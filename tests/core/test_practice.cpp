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

// The one score rule: a cell scores when right at its first try without a
// hint; cells right after more tries, after a hint, and cells not right in
// a shown step are counted apart, out of every cell of the steps begun.
TEST(PracticeScore, CountsFirstTriesTriesHintsAndShownCellsOfTheStepsBegun) {
  using Cells = std::vector<MPracticeCell>;
  const MPracticeCell first{1, false, true}, again{3, false, true}, hinted{1, true, true},
      wrong{2, false, false}, blank{0, false, false};
  struct Case {
    const char *what;
    Cells cells;
    bool shown;
    MPracticeCounts counts;
  } cases[] = {
      {"untouched step: not begun", {blank, blank}, false, {0, 0, 0, 0, 0}},
      {"every kind once", {first, again, hinted, wrong}, false, {1, 1, 1, 0, 4}},
      {"a hint outweighs the first try", {hinted, hinted}, false, {0, 0, 2, 0, 2}},
      {"shown: the cells not right count as shown", {first, wrong, blank}, true, {1, 0, 0, 2, 3}},
      {"shown before any try", {blank, blank}, true, {0, 0, 0, 2, 2}},
  };
  for (const Case &c : cases) {
    MPracticeCounts counts;
    m_practice_count_step(c.cells, c.shown, &counts);
    EXPECT_EQ(std::vector<std::uint32_t>(
                  {counts.first, counts.tries, counts.hint, counts.shown, counts.cells}),
              std::vector<std::uint32_t>(
                  {c.counts.first, c.counts.tries, c.counts.hint, c.counts.shown, c.counts.cells}))
        << c.what;
  }
  // Steps add up; the line names the counts in the page's words.
  MPracticeCounts run;
  m_practice_count_step({first, first, again, hinted}, false, &run);
  m_practice_count_step({first, blank}, true, &run);
  EXPECT_EQ(m_practice_score_line(run),
            "3 of 6 right at the first try; 1 after tries, 1 after a hint, 1 shown");
  const auto [key, text] = m_practice_score_words();
  EXPECT_STREQ(key, text);
}

// Exercises of a page rise in size from the smallest to the largest, never
// beyond the largest a matrix may have.
TEST(PracticeExercises, SizesRiseWithinTheLargestMatrix) {
  std::vector<std::uint32_t> five, twenty, bounded;
  for (std::uint32_t k = 0; k < 5; k++)
    five.push_back(m_practice_rising_size(k, 5, 10));
  EXPECT_EQ(five, (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
  for (std::uint32_t k = 0; k < 20; k++)
    twenty.push_back(m_practice_rising_size(k, 20, 10));
  EXPECT_TRUE(std::is_sorted(twenty.begin(), twenty.end()));
  EXPECT_EQ(twenty.front(), M_PRACTICE_MIN_SIZE);
  EXPECT_EQ(twenty.back(), M_PRACTICE_MAX_SIZE);
  for (std::uint32_t k = 0; k < 5; k++)
    bounded.push_back(m_practice_rising_size(k, 5, 3));
  EXPECT_EQ(bounded, (std::vector<std::uint32_t>{2, 3, 3, 3, 3}));
  EXPECT_EQ(m_practice_rising_size(0, 1, 1), M_PRACTICE_MIN_SIZE);
}
