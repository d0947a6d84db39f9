// The explanations of the shipped examples, under every algorithm that
// accepts their semiring, read as a student reads them: every path shown
// multiplies to its cell and repeats no node where a path that repeats none
// gives the cell, and every text stays within the explainer's bound.
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.explain.h"
#include "model.h"
#include "model.matrix.h"
#include "model.plugins.h"
#include "model.semirings.h"
#include "model.values.h"
#include "prop.h"
#include "support.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Program;

const std::vector<std::string> kSemirings = {"boolean", "capacity", "frimmel",
                                             "invert",  "lexorin",  "probability"};
const std::vector<std::string> kAlgorithms = {"kelvor",  "dunmere",   "pelvast",
                                              "trisket", "iteration", "skimwell"};

// One run of an example: the initial matrix first, then every step.
struct ExampleRun {
  std::string label;
  MSemiring *semiring;
  MAlgorithm *algorithm;
  std::vector<MMatrix *> steps;
};

class ShippedExamples : public testing::Test {
protected:
  // Calls check with every example under every algorithm that accepts its
  // semiring.
  void each_run(const std::function<void(const ExampleRun &)> &check) {
    namespace fs = std::filesystem;
    for (const auto &entry :
         fs::directory_iterator(std::string(QUORLANE_SOURCE_DIR) + "/examples")) {
      const std::string file = entry.path().filename();
      if (entry.path().extension() != ".matrix")
        continue;
      // "Roads.frimmel.matrix" belongs to frimmel.
      const std::string id = entry.path().stem().extension().string().substr(1);
      MSemiring *semiring = nullptr;
      for (guint k = 0; k < m_semirings_all_length(); k++)
        if (id == m_semirings_all_get(k)->id)
          semiring = m_semirings_all_get(k);
      ASSERT_NE(semiring, nullptr) << file;
      GError *error = nullptr;
      MMatrixPointer initial(
          m_matrix_load_for(entry.path().c_str(), semiring, 12, nullptr, &error));
      ASSERT_NE(initial, nullptr) << file << ": " << error->message;
      for (guint k = 0; k < m_algorithms_length(); k++) {
        MAlgorithm *algorithm = m_algorithms_get(k);
        if (!m_plugins_accepts(algorithm, id.c_str()))
          continue;
        MSteps computed =
            m_computation_run(algorithm, initial.get(), M_COMPUTATION_ALL_STEPS, nullptr);
        ASSERT_FALSE(computed.empty()) << file << " under " << algorithm->id;
        ExampleRun run{file + " under " + algorithm->id, semiring, algorithm, {initial.get()}};
        for (const MMatrixPointer &step : computed)
          run.steps.push_back(step.get());
        SCOPED_TRACE(run.label);
        check(run);
        runs++;
      }
    }
  }

  int runs = 0;
  Program program{12, kSemirings, kAlgorithms};
};

// The product of the initial matrix's edge values along nodes (transfer
// full); the one for a single node.
MElement walk_product(MSemiring *s, const MMatrix *initial, const std::vector<uint32_t> &nodes) {
  MElement product = s->one();
  for (size_t k = 0; k + 1 < nodes.size(); k++) {
    MElement next = s->mult(product, initial->rows[nodes[k]][nodes[k + 1]]);
    s->release(product);
    product = next;
  }
  return product;
}

// Whether some walk from the walk's first node to its last that repeats no
// node multiplies to value.
bool simple_walk_gives(MSemiring *s, const MMatrix *initial, std::vector<uint32_t> &walk,
                       uint32_t to, MElement value) {
  MElement product = walk_product(s, initial, walk);
  const bool gives = walk.back() == to && s->equals(product, value) != 0;
  s->release(product);
  if (gives)
    return true;
  if (walk.back() == to && walk.size() > 1)
    return false;
  for (uint32_t next = 0; next < initial->size; next++) {
    if (std::find(walk.begin(), walk.end(), next) != walk.end() && next != to)
      continue;
    if (next == to && std::find(walk.begin(), walk.end(), to) != walk.end())
      continue;
    walk.push_back(next);
    const bool found = simple_walk_gives(s, initial, walk, to, value);
    walk.pop_back();
    if (found)
      return true;
  }
  return false;
}

TEST_F(ShippedExamples, EveryPathMultipliesToItsCellAndRepeatsNoNodeWhereItNeedNot) {
  each_run([](const ExampleRun &run) {
    MSemiring *s = run.semiring;
    auto updates = m_updates_for_algorithm(run.algorithm, nullptr);
    const MNotation notation = m_notation_for_semiring(s);
    if (!notation.selective)
      return;
    MExplainer explainer(updates.get(), notation, run.steps);
    const MMatrix *initial = run.steps[0];
    for (size_t step = 1; step < run.steps.size(); step++) {
      for (uint32_t i = 0; i < initial->size; i++) {
        for (uint32_t j = 0; j < initial->size; j++) {
          const MPathWitness w = explainer.path(step, i, j);
          MElement cell = run.steps[step]->rows[i][j];
          MElement zero = s->zero();
          const bool is_zero = s->equals(cell, zero) != 0;
          s->release(zero);
          ASSERT_TRUE(w.found || is_zero) << "step " << step << ": " << w.text();
          if (!w.found)
            continue;
          MElement product = walk_product(s, initial, w.nodes);
          EXPECT_TRUE(s->equals(product, cell)) << "step " << step << ": " << w.text();
          s->release(product);
          const std::set<uint32_t> distinct(w.nodes.begin(), w.nodes.end());
          if (distinct.size() == w.nodes.size())
            continue;
          std::vector<uint32_t> start = {i};
          EXPECT_FALSE(simple_walk_gives(s, initial, start, j, cell))
              << "step " << step << " repeats a node where it need not: " << w.text();
        }
      }
    }
  });
  EXPECT_GT(runs, 0);
}

// Exact ordinary arithmetic of a written formula: whole numbers, + and −, ·
// and /, min and max of any number of terms, parentheses.  Anything else (a
// value named in words, oo) is not ordinary arithmetic, and the text then
// has no value here.
class Arithmetic {
public:
  explicit Arithmetic(const std::string &text) : text_(text) {}

  // Whether the whole text is ordinary arithmetic; value receives its value.
  bool evaluate(mpq_class *value) {
    try {
      *value = sum();
      blanks();
      return at_ == text_.size();
    } catch (const NotOrdinary &) {
      return false;
    }
  }

private:
  struct NotOrdinary {};

  void blanks() {
    while (at_ < text_.size() && text_[at_] == ' ')
      at_++;
  }
  bool take(const std::string &token) {
    blanks();
    if (text_.compare(at_, token.size(), token) != 0)
      return false;
    at_ += token.size();
    return true;
  }
  mpq_class sum() {
    mpq_class value = product();
    for (;;) {
      if (take("+"))
        value += product();
      else if (take("\u2212") || take("-"))
        value -= product();
      else
        return value;
    }
  }
  mpq_class product() {
    mpq_class value = factor();
    for (;;) {
      if (take("\u00b7")) {
        value *= factor();
      } else if (take("/")) {
        const mpq_class divisor = factor();
        if (divisor == 0)
          throw NotOrdinary();
        value /= divisor;
      } else {
        return value;
      }
    }
  }
  mpq_class factor() {
    if (take("-") || take("\u2212"))
      return -factor();
    if (take("(")) {
      mpq_class value = sum();
      if (!take(")"))
        throw NotOrdinary();
      return value;
    }
    for (const char *name : {"min(", "max("}) {
      if (!take(name))
        continue;
      mpq_class value = sum();
      while (take(",")) {
        const mpq_class next = sum();
        value = name[1] == 'i' ? std::min(value, next) : std::max(value, next);
      }
      if (!take(")"))
        throw NotOrdinary();
      return value;
    }
    blanks();
    const size_t start = at_;
    while (at_ < text_.size() && g_ascii_isdigit(text_[at_]))
      at_++;
    if (at_ == start)
      throw NotOrdinary();
    return mpq_class(mpz_class(text_.substr(start, at_ - start)));
  }

  std::string text_;
  size_t at_ = 0;
};

// Every explanation of the examples whose semiring writes its operations as
// ordinary arithmetic does (min, max, +, ·) reads true there: its values,
// evaluated exactly, give the value it ends with, and no infinity is written
// as if it were a number.
TEST_F(ShippedExamples, ExplanationsInOrdinaryNotationAreTrueOrdinaryArithmetic) {
  int evaluated = 0;
  each_run([&](const ExampleRun &run) {
    const MNotation notation = m_notation_for_semiring(run.semiring);
    const std::set<std::string> ordinary = {"min(a, b)", "max(a, b)", "a + b", "a \u00b7 b"};
    const MValues *values = m_values_of(run.semiring);
    if (!ordinary.count(notation.add) || !ordinary.count(notation.mult) || values == nullptr ||
        values->kind != MValuesKind::Numbers)
      return;
    auto updates = m_updates_for_algorithm(run.algorithm, nullptr);
    MExplainer explainer(updates.get(), notation, run.steps);
    for (size_t step = 1; step < run.steps.size(); step++) {
      for (uint32_t i = 0; i < run.steps[0]->size; i++) {
        for (uint32_t j = 0; j < run.steps[0]->size; j++) {
          const MExplanation e = explainer.explain(step, i, j);
          ASSERT_TRUE(e.explained) << e.text();
          SCOPED_TRACE("step " + std::to_string(step) + ": " + e.text());
          for (const std::string &written : {e.values, e.result})
            EXPECT_EQ(written.find("oo"), std::string::npos) << "an infinity written as a number";
          mpq_class sum, result;
          if (e.values.empty() || !Arithmetic(e.values).evaluate(&sum) ||
              !Arithmetic(e.result).evaluate(&result))
            continue;
          EXPECT_EQ(sum, result) << "false in ordinary arithmetic";
          evaluated++;
        }
      }
    }
  });
  EXPECT_GT(evaluated, 0);
}

// The arithmetic the test above reads by, on formulas of each kind.
TEST(ExplainArithmetic, ReadsOrdinaryFormulasExactlyAndNothingElse) {
  struct Case {
    const char *text;
    bool ordinary;
    const char *value;
  };
  const Case cases[] = {
      {"min(9, 3 + 0 + 4)", true, "7"},
      {"max(1/2, 1/3 \u00b7 3/4, 0)", true, "1/2"},
      {"1/2 + 1/3 \u00b7 (1/(1 \u2212 1/2)) \u00b7 1/4", true, "2/3"},
      {"-1/3 + 1", true, "2/3"},
      {"min(no road, 3 + 4)", false, ""},
      {"min(-oo, 0)", false, ""},
      {"1/(1 \u2212 1)", false, ""},
      {"min(1, 2", false, ""},
  };
  for (const Case &c : cases) {
    mpq_class value;
    EXPECT_EQ(Arithmetic(c.text).evaluate(&value), c.ordinary) << c.text;
    if (c.ordinary) {
      EXPECT_EQ(value, mpq_class(c.value)) << c.text;
    }
  }
}

// Texts cut at the bound as they are written: never longer than the bound,
// the full length named where it is known and "more than" where it is not.
TEST(ExplainCut, CutsAtTheBoundAndNamesTheLength) {
  const std::string long_text(50, 'x');
  struct Case {
    std::string text;
    size_t bound, characters;
    bool more;
    std::string expected;
  };
  const Case cases[] = {
      {"short", 0, 0, false, "short"},
      {"short", 30, 0, false, "short"},
      {long_text, 0, 0, false, long_text},
      {long_text, 30, 0, false, std::string(13, 'x') + "\u2026 (50 characters)"},
      {long_text, 30, 70, false, std::string(13, 'x') + "\u2026 (70 characters)"},
      {"short", 40, 0, true, "short\u2026 (more than 5 characters)"},
      {"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4"
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4",
       20, 0, false, "\u00e4\u00e4\u00e4\u2026 (22 characters)"},
      {"ab\xff", 30, 0, false, "ab\ufffd"},
  };
  for (const Case &c : cases) {
    const std::string cut = m_explain_cut(c.text, c.bound, c.characters, c.more);
    EXPECT_EQ(cut, c.expected) << c.text;
    if (c.bound > 0) {
      EXPECT_LE(g_utf8_strlen(cut.c_str(), -1), static_cast<glong>(c.bound)) << c.text;
    }
  }
}

// Under a bound every explanation and path of the examples keeps within it
// and begins as the whole text begins.
TEST_F(ShippedExamples, BoundedTextsBeginAsTheWholeTextsAndKeepWithinTheBound) {
  each_run([](const ExampleRun &run) {
    auto updates = m_updates_for_algorithm(run.algorithm, nullptr);
    const MNotation notation = m_notation_for_semiring(run.semiring);
    MExplainer whole(updates.get(), notation, run.steps), cut(updates.get(), notation, run.steps);
    constexpr size_t bound = 40;
    cut.set_bound(bound);
    const size_t last = run.steps.size() - 1;
    for (uint32_t i = 0; i < run.steps[0]->size; i++) {
      for (uint32_t j = 0; j < run.steps[0]->size; j++) {
        for (auto [full, shown] :
             {std::pair{whole.explain(last, i, j).text(), cut.explain(last, i, j).text()},
              std::pair{whole.path(last, i, j).text(), cut.path(last, i, j).text()}}) {
          EXPECT_LE(g_utf8_strlen(shown.c_str(), -1), static_cast<glong>(bound)) << shown;
          if (g_utf8_strlen(full.c_str(), -1) <= static_cast<glong>(bound)) {
            EXPECT_EQ(shown, full);
            continue;
          }
          const size_t head = shown.rfind("\u2026 (");
          ASSERT_NE(head, std::string::npos) << shown;
          EXPECT_EQ(full.substr(0, head), shown.substr(0, head));
          const std::string note = shown.substr(head);
          const std::string length = std::to_string(g_utf8_strlen(full.c_str(), -1));
          EXPECT_TRUE(note == "\u2026 (" + length + " characters)" ||
                      note.find("more than") != std::string::npos)
              << note << " for " << full;
        }
      }
    }
  });
}

} // namespace

namespace {

// With the German language file the step phrases, the sentences around the
// formulas and the semiring's meanings are German; the formulas keep their
// symbols and the semiring's own texts.
TEST(ExplainInGerman, PhrasesSentencesAndMeaningsAreGerman) {
  Program program(12, {"frimmel"}, {"kelvor"});
  gchar *german = nullptr;
  ASSERT_TRUE(g_file_get_contents(QUORLANE_SOURCE_DIR "/lang/de.xml", &german, nullptr, nullptr));
  program.dir.write("lang.xml", german);
  g_free(german);
  program.dir.write("settings.xml", "<settings><item key=\"matrices_directory\">$matrices</item>"
                                    "<item key=\"max_matrix_size\">12</item>"
                                    "<item key=\"language_file\">lang.xml</item></settings>");
  program.stop();
  m_initialize((program.dir.path() + "/quorlane").c_str());
  prop_initialize();
  {
    MSemiring *frimmel = nullptr;
    for (guint k = 0; k < m_semirings_all_length(); k++)
      if (std::string(m_semirings_all_get(k)->id) == "frimmel")
        frimmel = m_semirings_all_get(k);
    ASSERT_NE(frimmel, nullptr);
    MMatrixPointer roads(m_matrix_load_for(QUORLANE_SOURCE_DIR "/examples/Roads.frimmel.matrix",
                                           frimmel, 12, nullptr, nullptr));
    ASSERT_NE(roads, nullptr);
    MAlgorithm *kelvor = m_algorithms_get(0);
    MSteps computed = m_computation_run(kelvor, roads.get(), M_COMPUTATION_ALL_STEPS, nullptr);
    std::vector<MMatrix *> steps = {roads.get()};
    for (const MMatrixPointer &step : computed)
      steps.push_back(step.get());
    auto updates = m_updates_for_algorithm(kelvor, nullptr);
    MExplainer explainer(updates.get(), m_notation_for_semiring(frimmel), steps);
    EXPECT_EQ(explainer.step_phrase(1), "Einheitsmatrix addiert");
    EXPECT_EQ(explainer.step_phrase(2), "Pivot 1");
    // Pivot 1 leaves (1,4), which no road reaches, as it was.
    EXPECT_EQ(explainer.explain(2, 0, 3).text(),
              "unver\u00e4ndert: der neue Term ist -oo, die Null, die nichts hinzuf\u00fcgt\n"
              "(1,4) \u2190 (1,4) + (1,1)\u00b7(1,1)*\u00b7(1,4) = min(kein Weg, 0 + 0 + kein Weg) "
              "= kein Weg");
    EXPECT_EQ(explainer.path(1, 1, 1).text(), "2: der leere Pfad, 0");
    const std::string meaning = m_explain_meaning(frimmel);
    EXPECT_NE(meaning.find("Hier ist a \u2295 b gleich min(a, b) und a \u2297 b gleich a + b."),
              std::string::npos)
        << meaning;
    EXPECT_NE(meaning.find("-oo: kein Weg"), std::string::npos) << meaning;
  }
  m_clean_up();
  prop_clean_up();
}

} // namespace
