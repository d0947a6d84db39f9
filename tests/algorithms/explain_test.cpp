// Explanations of the six algorithms' steps: on a table of small matrices per
// semiring every cell of every step is explained by its declared update,
// evaluated again to the cell, and over the semirings declared selective
// every cell that is not the zero has a path whose edge values multiply to
// it.  A declaration that lies, one that cannot be read and a plug-in that
// declares nothing are told apart.
#include "harness.h"
#include "model.explain.h"
#include "model.matrix.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gmodule.h>

#include <map>
#include <string>
#include <vector>

namespace {

using harness::Matrix;

// Small matrices of each semiring: sizes 0 to 4, zeros, ones, cycles.
const std::map<std::string, std::vector<std::string>> kMatrices = {
    {"boolean",
     {"", "0", "0 1 0 / 0 0 1 / 1 0 0", "1 0 / 1 1", "0 1 1 0 / 0 0 0 1 / 0 1 0 0 / 1 0 0 0"}},
    {"frimmel",
     {"7", "0 7 9 / 7 0 -oo / 9 2 0", "-oo 3 / 1 -oo",
      "-oo 4 -oo -oo / -oo -oo 1 7 / 2 -oo -oo 1 / -oo -oo -oo -oo"}},
    {"capacity",
     {"0", "0 5 2 / 0 0 7/2 / 3 0 0", "oo 1 / 2 0", "0 4 0 1 / 0 0 2 0 / 0 0 0 9 / 5 0 0 0"}},
    {"probability", {"1/2", "0 1/2 1/4 / 0 0 1 / 1/3 0 0", "1 1/2 / 1/2 1"}},
    {"invert", {"1/2", "0 1/2 / 1/3 0", "1/4 0 1/2 / 0 0 1 / 1/5 0 0"}},
    {"lexorin", {"a", "O a b / O b a / a O O", "a b / E O"}},
};

struct StepRun {
  Matrix initial;
  std::vector<Matrix> outputs;
  std::vector<MMatrix *> steps;
};

StepRun run(MAlgorithm *algorithm, const std::string &text) {
  StepRun r{harness::parse(text), {}, {}};
  r.outputs = harness::run_steps(algorithm, r.initial.get());
  r.steps.push_back(r.initial.get());
  for (const Matrix &m : r.outputs)
    r.steps.push_back(m.get());
  return r;
}

std::string info_of(MSemiring *s) {
  return std::string(g_module_name(s->module)) + ".info";
}

TEST(Explain, EveryCellOfEveryStepEvaluatesAgainAndEveryPathMultipliesToItsCell) {
  for (const std::string &name : harness::algorithm_names()) {
    MAlgorithm *algorithm = harness::algorithm(name);
    ASSERT_NE(algorithm, nullptr) << name;
    std::string problem;
    auto updates = m_updates_for_algorithm(algorithm, &problem);
    ASSERT_NE(updates, nullptr) << name << ": " << problem;
    for (const auto &[id, matrices] : kMatrices) {
      MSemiring *s = harness::semiring(id);
      ASSERT_NE(s, nullptr) << id;
      harness::select_semiring(s);
      const MNotation notation = m_notation_read(info_of(s).c_str(), nullptr);
      for (const std::string &text : matrices) {
        SCOPED_TRACE(name + " over " + id + " on [" + text + "]");
        StepRun r = run(algorithm, text);
        MExplainer explainer(updates.get(), notation, r.steps);
        for (size_t step = 1; step < r.steps.size(); step++) {
          const uint32_t n = r.steps[step]->size;
          if (n > 0) {
            EXPECT_FALSE(explainer.step_phrase(step).empty()) << "step " << step;
          }
          for (uint32_t i = 0; i < n; i++) {
            for (uint32_t j = 0; j < n; j++) {
              MExplanation e = explainer.explain(step, i, j);
              EXPECT_TRUE(e.explained) << "step " << step << ": " << e.text();
              MPathWitness w = explainer.path(step, i, j);
              if (!notation.selective) {
                EXPECT_NE(w.note.find("No single path"), std::string::npos) << w.text();
                continue;
              }
              MElement zero = s->zero();
              const bool is_zero = s->equals(r.steps[step]->rows[i][j], zero) != 0;
              s->release(zero);
              EXPECT_TRUE(w.found || is_zero)
                  << "step " << step << " " << e.cell << ": " << w.text();
              if (w.found) {
                EXPECT_EQ(w.nodes.front(), i);
                EXPECT_EQ(w.nodes.back(), j);
              }
            }
          }
        }
      }
    }
  }
}

// The phrases of the steps, and the text of a changed and an unchanged cell.
TEST(Explain, StepPhrasesAndTheTextsOfChangedAndUnchangedCells) {
  MSemiring *s = harness::semiring("frimmel");
  harness::select_semiring(s);
  const MNotation notation = m_notation_read(info_of(s).c_str(), nullptr);
  struct PhraseCase {
    const char *algorithm;
    const char *matrix;
    std::vector<std::string> phrases;
  };
  const PhraseCase cases[] = {
      {"kelvor", "0 1 / 2 0", {"identity added", "pivot 1", "pivot 2"}},
      {"dunmere", "0 1 / 2 0", {"pivot 1", "pivot 2", "identity added"}},
      {"pelvast", "0 1 / 2 0", {"pivot 1", "pivot 2"}},
      {"iteration", "0 1 2 / 2 0 1 / 1 1 0", {"P \u2190 I\u00b7A", "P \u2190 P\u00b7A"}},
      {"iteration", "5", {"P \u2190 I"}},
      {"skimwell",
       "0 1 2 3 / 2 0 1 1 / 1 1 0 1 / 1 1 1 0",
       {"P \u2190 P\u00b7P", "P \u2190 P\u00b7P"}},
      {"skimwell", "0 1 / 2 0", {"no change"}},
  };
  for (const PhraseCase &c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " on " + c.matrix);
    MAlgorithm *algorithm = harness::algorithm(c.algorithm);
    auto updates = m_updates_for_algorithm(algorithm, nullptr);
    StepRun r = run(algorithm, c.matrix);
    MExplainer explainer(updates.get(), notation, r.steps);
    std::vector<std::string> phrases;
    for (size_t step = 1; step < r.steps.size(); step++)
      phrases.push_back(explainer.step_phrase(step));
    EXPECT_EQ(phrases, c.phrases);
  }

  MAlgorithm *kelvor = harness::algorithm("kelvor");
  auto updates = m_updates_for_algorithm(kelvor, nullptr);
  StepRun r = run(kelvor, "0 3 9 / -oo 0 4 / -oo -oo 0");
  MExplainer explainer(updates.get(), notation, r.steps);
  // Pivot 2 (step 3) shortens 1 -> 3 from 9 to 7.
  MExplanation changed = explainer.explain(3, 0, 2);
  EXPECT_EQ(changed.text(),
            "(1,3) \u2190 (1,3) + (1,2)\u00b7(2,2)*\u00b7(2,3) = min(9, 3 + 0 + 4) = 7");
  ASSERT_EQ(changed.sources.size(), 4u);
  EXPECT_EQ(explainer.path(3, 0, 2).text(), "1 \u2192 2 \u2192 3: 3 + 4 = 7");
  EXPECT_EQ(explainer.path(0, 0, 2).text(), "1 \u2192 3: 9");
  EXPECT_EQ(explainer.path(3, 1, 1).text(), "2: the empty path, 0");
  EXPECT_EQ(explainer.path(3, 2, 0).text(),
            "No path leads from 3 to 1: the cell is -oo, the zero.");
  struct Unchanged {
    size_t step;
    uint32_t row, column;
    const char *text;
  };
  const Unchanged unchanged[] = {
      {1, 0, 1, "unchanged: this step takes the cell over as it was\n(1,2) \u2190 (1,2) = 3"},
      {2, 0, 2,
       "unchanged: the new term 9 is not smaller than 9\n(1,3) \u2190 (1,3) + "
       "(1,1)\u00b7(1,1)*\u00b7(1,3) = min(9, 0 + 0 + 9) = 9"},
      {2, 2, 1,
       "unchanged: the new term is -oo, the zero, which adds nothing\n(3,2) \u2190 (3,2) + "
       "(3,1)\u00b7(1,1)*\u00b7(1,2) = min(no road, no road + 0 + 3) = no road"},
  };
  for (const Unchanged &u : unchanged) {
    MExplanation e = explainer.explain(u.step, u.row, u.column);
    EXPECT_TRUE(e.explained && !e.changed);
    EXPECT_EQ(e.text(), u.text);
  }
}

// Where the initial matrix names its nodes, the texts name them: a legend of
// the named nodes a formula reads before it (the formula keeps the numbers),
// names in paths, notes and the pivot; a node without a name keeps its
// number, and a text that reads only unnamed nodes is the text without names.
TEST(Explain, NamedNodesAreNamedInEveryText) {
  MSemiring *s = harness::semiring("frimmel");
  harness::select_semiring(s);
  const MNotation notation = m_notation_read(info_of(s).c_str(), nullptr);
  MAlgorithm *kelvor = harness::algorithm("kelvor");
  auto updates = m_updates_for_algorithm(kelvor, nullptr);
  StepRun r = run(kelvor, "0 3 9 / -oo 0 4 / -oo -oo 0");
  ASSERT_TRUE(m_matrix_set_node_name(r.steps[0], 0, "Aston", nullptr));
  ASSERT_TRUE(m_matrix_set_node_name(r.steps[0], 2, "Crewe & Co", nullptr));
  MExplainer explainer(updates.get(), notation, r.steps);
  MExplainer none(nullptr, notation, r.steps);

  std::vector<std::string> phrases;
  for (size_t step = 1; step < r.steps.size(); step++)
    phrases.push_back(explainer.step_phrase(step));
  EXPECT_EQ(phrases, (std::vector<std::string>{"identity added", "pivot 1 (Aston)", "pivot 2",
                                               "pivot 3 (Crewe & Co)"}));

  struct Form {
    const char *what;
    std::string text;
    std::string expected;
  };
  const Form forms[] = {
      {"a changed cell through the unnamed pivot", explainer.explain(3, 0, 2).text(),
       "nodes: 1 = Aston, 3 = Crewe & Co\n(1,3) \u2190 (1,3) + (1,2)\u00b7(2,2)*\u00b7(2,3) = "
       "min(9, 3 + 0 + 4) = 7"},
      {"an unchanged cell", explainer.explain(1, 0, 1).text(),
       "nodes: 1 = Aston\nunchanged: this step takes the cell over as it was\n(1,2) \u2190 (1,2) = "
       "3"},
      {"a cell that reads only unnamed nodes", explainer.explain(3, 1, 1).text(),
       "unchanged: the new term 0 is not smaller than 0\n(2,2) \u2190 (2,2) + "
       "(2,2)\u00b7(2,2)*\u00b7(2,2) = min(0, 0 + 0 + 0) = 0"},
      {"no explanation", none.explain(1, 2, 2).text(),
       "nodes: 3 = Crewe & Co\nno explanation: no explanation for this algorithm\n(3,3) = 0"},
      {"a path through an unnamed node", explainer.path(3, 0, 2).text(),
       "Aston \u2192 2 \u2192 Crewe & Co: 3 + 4 = 7"},
      {"an edge of the initial matrix", explainer.path(0, 0, 2).text(),
       "Aston \u2192 Crewe & Co: 9"},
      {"the empty path at a named node", explainer.path(4, 0, 0).text(),
       "Aston: the empty path, 0"},
      {"no path", explainer.path(3, 2, 0).text(),
       "No path leads from Crewe & Co to Aston: the cell is -oo, the zero."},
  };
  for (const Form &f : forms) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.text, f.expected);
  }
  // The path keeps its numbers beside the labels.
  const MPathWitness w = explainer.path(3, 0, 2);
  EXPECT_EQ(w.nodes, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(w.labels, (std::vector<std::string>{"Aston", "2", "Crewe & Co"}));

  // Over a semiring that keeps no single path, the note names the nodes.
  MSemiring *words = harness::semiring("lexorin");
  harness::select_semiring(words);
  StepRun w_run = run(kelvor, "a b / E O");
  ASSERT_TRUE(m_matrix_set_node_name(w_run.steps[0], 1, "Brook", nullptr));
  MExplainer word_explainer(updates.get(), m_notation_read(info_of(words).c_str(), nullptr),
                            w_run.steps);
  EXPECT_NE(word_explainer.path(1, 0, 1).text().find("all paths from 1 to Brook."),
            std::string::npos)
      << word_explainer.path(1, 0, 1).text();
}

// Writes an algorithm description with the given updates element.
std::string write_info(const std::string &directory, const std::string &updates) {
  std::string path = directory + "/fixture.algorithm.info";
  std::string text = "<?xml version=\"1.0\"?>\n<algorithm name=\"F\"><description>d</description>"
                     "<code>c</code>" +
                     updates + "</algorithm>\n";
  g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr);
  return path;
}

TEST(Explain, ADeclarationThatLiesIsNeverShownAndOneThatCannotBeReadSaysWhere) {
  char *directory = g_dir_make_tmp("explain-XXXXXX", nullptr);
  ASSERT_NE(directory, nullptr);
  MSemiring *s = harness::semiring("lexorin");
  harness::select_semiring(s);
  MAlgorithm *iteration = harness::algorithm("iteration");
  StepRun r = run(iteration, "a b c / b a c / c b a");

  // The plug-in folds newest first; the same sum in the other order is
  // another word expression, so the explanation is refused with the value
  // it would have given.
  std::string problem;
  auto reversed = m_updates_read(
      write_info(directory, "<updates><step when=\"t = 1\">cell(i,j) := fold(k, zero, id(i,k) * "
                            "init(k,j) + acc)</step><step>cell(i,j) := fold(k, zero, acc + "
                            "prev(i,k) * init(k,j))</step></updates>")
          .c_str(),
      &problem);
  ASSERT_NE(reversed, nullptr) << problem;
  MExplainer lying(reversed.get(), MNotation(), r.steps);
  EXPECT_TRUE(lying.explain(1, 0, 1).explained);
  MExplanation e = lying.explain(2, 0, 1);
  EXPECT_FALSE(e.explained);
  EXPECT_EQ(
      e.text().rfind("no explanation: the declared update (1,2) \u2190 0 + (1,1)\u00b7A(1,2) + "
                     "(1,2)\u00b7A(2,2) + (1,3)\u00b7A(3,2) gives ab+ba+cb, not cb+ba+ab",
                     0),
      0u)
      << e.text();
  EXPECT_NE(e.text().find("\n(1,2) = cb+ba+ab"), std::string::npos) << e.text();

  MExplainer none(nullptr, MNotation(), r.steps);
  EXPECT_EQ(none.explain(1, 0, 0).text(),
            "no explanation: no explanation for this algorithm\n(1,1) = a");
  EXPECT_EQ(none.step_phrase(1), "");

  struct BadCase {
    std::string updates;
    const char *problem;
  };
  const BadCase bad[] = {
      {"<updates/>", "the element 'updates' holds no element 'step'"},
      {"<updates><step>cell(i,j) := prev(i,q)</step></updates>",
       "step 1 of 'updates': rule 1: unknown name 'q' in an index"},
      {"<updates><step>cell(i,j) := prev(i,p)</step></updates>",
       "step 1 of 'updates': rule 1: unknown name 'p' in an index"},
      {"<updates><step>cell(i,j) := fold(k, zero, prev(i,k))</step></updates>",
       "step 1 of 'updates': rule 1: the step of a fold must use 'acc' exactly once"},
      {"<updates><step>cell(i,j) := prev(i,j) + acc</step></updates>",
       "step 1 of 'updates': rule 1: 'acc' is used outside a fold"},
      {"<updates><step when=\"t = 1\">cell(i,j) := prev(i,j)</step><step when=\"t\">cell(i,j) := "
       "one</step></updates>",
       "step 2 of 'updates': its condition 't': expected a comparison, not 'the end'"},
      {"<updates><step>cell(i,j) := " + std::string(5000, '(') + "one" + std::string(5000, ')') +
           "</step></updates>",
       "step 1 of 'updates': rule 1: the formula nests more than 100 levels deep"},
      {"<updates><step>cell(i,j) := prev(" + std::string(5000, '(') + "i" + std::string(5000, ')') +
           ",j)</step></updates>",
       "step 1 of 'updates': rule 1: an index nests more than 100 levels deep"},
      {"<updates><step>cell(i,j) := prev(i,j) $ one</step></updates>",
       "step 1 of 'updates': unexpected character '$'"},
  };
  for (const BadCase &c : bad) {
    problem.clear();
    auto updates = m_updates_read(write_info(directory, c.updates).c_str(), &problem);
    EXPECT_EQ(updates, nullptr) << c.updates;
    EXPECT_EQ(problem, c.problem) << c.updates;
  }
  // A description without the element declares nothing and is no problem.
  problem.clear();
  EXPECT_EQ(m_updates_read(write_info(directory, "").c_str(), &problem), nullptr);
  EXPECT_EQ(problem, "");

  // Folds nested six deep would make 3^6 terms per cell, and deeper ones
  // explode: beyond a bound the cell is not explained, and says why.
  std::string nested = "acc * init(i,j)";
  for (int level = 0; level < 12; level++)
    nested = "fold(k" + std::to_string(level) + ", one, " + nested + ") + acc";
  auto exploding =
      m_updates_read(write_info(directory, "<updates><step>cell(i,j) := fold(k, zero, " + nested +
                                               ")</step></updates>")
                         .c_str(),
                     &problem);
  ASSERT_NE(exploding, nullptr) << problem;
  MExplainer too_large(exploding.get(), MNotation(), r.steps);
  EXPECT_EQ(too_large.explain(1, 0, 0).reason,
            "the update makes more than 200000 terms, too many to show");

  // A rule that reads outside the matrix explains nothing, and says so.
  auto outside = m_updates_read(
      write_info(directory, "<updates><step>cell(i,j) := prev(i + 1,j)</step></updates>").c_str(),
      &problem);
  MExplainer reading_outside(outside.get(), MNotation(), r.steps);
  EXPECT_EQ(reading_outside.explain(1, 2, 0).reason,
            "the rule reads cell (4,1), which lies outside the matrix");
  std::string info = directory + std::string("/fixture.algorithm.info");
  g_unlink(info.c_str());
  g_rmdir(directory);
  g_free(directory);
}

// A formula as long as a description file may hold, or folds nested so deep
// that the evaluated tree grows past what the explanation code walks, is
// refused with the reason and marked as a bound of the explanation code; a
// long chain within the bound is still explained, and its path found.
TEST(Explain, AnUpdateTooLargeToExplainIsRefusedWithTheReason) {
  char *directory = g_dir_make_tmp("explain-XXXXXX", nullptr);
  ASSERT_NE(directory, nullptr);
  auto chain = [](int terms) {
    std::string text = "prev(i,j)";
    for (int k = 1; k < terms; k++)
      text += " + prev(i,j)";
    return text;
  };
  // Folds in folds: 3^7 innermost steps, each one level deeper.
  std::string nested = "acc + init(i,j)";
  for (int level = 0; level < 6; level++)
    nested = "fold(k" + std::to_string(level) + ", acc, " + nested + ")";
  nested = "fold(k, zero, " + nested + ")";
  struct Case {
    const char *what;
    std::string rule;
    const char *reason;
  };
  const Case cases[] = {
      {"a flat chain of 30,000 terms", chain(30000),
       "the formula has more than 1000 terms, too many to explain"},
      {"folds nested in folds", nested,
       "the update nests more than 1000 levels deep, too deep to show"},
  };
  MSemiring *s = harness::semiring("frimmel");
  harness::select_semiring(s);
  const MNotation notation = m_notation_read(info_of(s).c_str(), nullptr);
  StepRun r = run(harness::algorithm("kelvor"), "0 3 9 / -oo 0 4 / -oo -oo 0");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string problem;
    auto updates = m_updates_read(write_info(directory, "<updates><step>cell(i,j) := " + c.rule +
                                                            "\ncell(i,j) := one</step></updates>")
                                      .c_str(),
                                  &problem);
    ASSERT_NE(updates, nullptr) << problem;
    MExplainer explainer(updates.get(), notation, r.steps);
    const MExplanation e = explainer.explain(1, 0, 1);
    EXPECT_FALSE(e.explained);
    EXPECT_TRUE(e.too_large);
    EXPECT_EQ(e.text(), std::string("no explanation: ") + c.reason + "\n(1,2) = 3");
    EXPECT_EQ(explainer.path(2, 0, 1).text(),
              std::string("No path could be followed back to the initial matrix: ") + c.reason +
                  ".");
  }
  // A long index in a rule's head is no rule at all: the declaration says so.
  std::string problem;
  std::string index = "i";
  for (int k = 0; k < 30000; k++)
    index += " + 0";
  EXPECT_EQ(m_updates_read(write_info(directory, "<updates><step>cell(" + index +
                                                     ",j) := one</step></updates>")
                               .c_str(),
                           &problem),
            nullptr);
  EXPECT_EQ(problem, "step 1 of 'updates': rule 1: the formula has more than 1000 terms, too "
                     "many to explain");

  // Within the bound a chain explains, and the path search follows it.
  auto within = m_updates_read(
      write_info(directory, "<updates><step>cell(i,j) := " + chain(900) + "</step></updates>")
          .c_str(),
      &problem);
  ASSERT_NE(within, nullptr) << problem;
  MExplainer explainer(within.get(), notation, r.steps);
  const MExplanation e = explainer.explain(1, 0, 1);
  EXPECT_TRUE(e.explained) << e.text();
  EXPECT_FALSE(e.too_large);
  EXPECT_EQ(explainer.path(1, 0, 1).text(), "1 \u2192 2: 3");

  std::string info = directory + std::string("/fixture.algorithm.info");
  g_unlink(info.c_str());
  g_rmdir(directory);
  g_free(directory);
}

// The declared count of steps: the first element whose condition holds
// gives it; a declaration that cannot be read or gives a negative count
// says why and counts as none.
TEST(Explain, DeclaredStepsByTheFirstConditionThatHolds) {
  char *directory = g_dir_make_tmp("steps-XXXXXX", nullptr);
  ASSERT_NE(directory, nullptr);
  struct Case {
    std::string steps;
    std::vector<std::pair<guint32, gint64>> counts; // size, count
    const char *problem;                            // for the first size
  };
  const Case cases[] = {
      {"", {{0, -1}, {5, -1}}, ""},
      {"<steps>n + 1</steps>", {{0, 1}, {1, 2}, {12, 13}}, ""},
      {"<steps when=\"n &lt;= 2\">1</steps><steps>n - 1</steps>",
       {{0, 1}, {2, 1}, {3, 2}, {12, 11}},
       ""},
      {"<steps when=\"n &gt; 1 and n &lt; 4\">7</steps>", {{1, -1}, {2, 7}, {3, 7}, {4, -1}}, ""},
      {"<steps>n - 1</steps>", {{0, -1}}, "element 'steps' 1: it gives -1 steps for size 0"},
      {"<steps>n * 2</steps>", {{1, -1}}, "element 'steps' 1: expected the end, not '*'"},
      {"<steps>1</steps><steps when=\"m = 1\">2</steps>",
       {{1, -1}},
       "element 'steps' 2: unknown name 'm' in an index"},
  };
  for (const Case &c : cases) {
    const std::string info = write_info(directory, c.steps);
    for (const auto &[size, count] : c.counts) {
      std::string problem;
      EXPECT_EQ(m_steps_read(info.c_str(), size, &problem), count) << c.steps << " n=" << size;
      if (size == c.counts.front().first) {
        EXPECT_EQ(problem, c.problem) << c.steps;
      }
    }
  }
  std::string info = directory + std::string("/fixture.algorithm.info");
  g_unlink(info.c_str());
  g_rmdir(directory);
  g_free(directory);
}

// Without a notation the operations are written with the common symbols; a
// sum inside a bare product and a value that reads like a sum are grouped.
TEST(Explain, NotationsGroupWhatWouldOtherwiseReadWrong) {
  MSemiring *s = harness::semiring("lexorin");
  harness::select_semiring(s);
  MAlgorithm *trisket = harness::algorithm("trisket");
  auto updates = m_updates_for_algorithm(trisket, nullptr);
  StepRun r = run(trisket, "a+b c / d E");
  MExplainer plain(updates.get(), MNotation(), r.steps);
  EXPECT_EQ(plain.explain(1, 0, 1).text(),
            "(1,2) \u2190 (1,2) + (1,1)\u00b7(1,2) = c \u2295 a+b \u2297 c = c+(a+b)c");
  MNotation words = m_notation_read(info_of(s).c_str(), nullptr);
  MExplainer written(updates.get(), words, r.steps);
  EXPECT_EQ(written.explain(1, 0, 1).text(),
            "(1,2) \u2190 (1,2) + (1,1)\u00b7(1,2) = c + (a+b) \u00b7 c = c+(a+b)c");
}

} // namespace
