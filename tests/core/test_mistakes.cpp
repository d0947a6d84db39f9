// Named mistakes.  Over every shipped example under every algorithm that
// accepts its semiring, each mistake's values are fed back as answers: a
// mistake is named on some cell where it differs from the right value
// (unless another mistake gives the same value wherever it differs, which
// is counted and printed as "not distinguishable"), a right value is never
// named, and no value is given another mistake's name.  A few fixed cells
// check the sentences word for word.
#include "harness.h"
#include "model.descriptions.h"
#include "model.mistakes.h"
#include "model.practice.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using harness::Matrix;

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

std::string text_of(MSemiring *s, MElement e) {
  char *text = s->to_string(e);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// The cells of a matrix file as the harness writes a matrix: "a b / c d".
std::string example_cells(const std::string &path) {
  char *content = nullptr;
  if (!g_file_get_contents(path.c_str(), &content, nullptr, nullptr))
    return "";
  const std::string file = content;
  g_free(content);
  std::string text;
  const std::regex row("<row>([\\s\\S]*?)</row>"), item("<item>([^<]*)</item>");
  for (std::sregex_iterator r(file.begin(), file.end(), row), end; r != end; ++r) {
    const std::string cells = (*r)[1];
    text += text.empty() ? "" : " / ";
    std::string line;
    for (std::sregex_iterator c(cells.begin(), cells.end(), item); c != end; ++c)
      line += (line.empty() ? "" : " ") + (*c)[1].str();
    text += line;
  }
  return text;
}

bool accepts(MAlgorithm *algorithm, const std::string &semiring) {
  const MDescription *d = m_description_of(algorithm);
  return d == nullptr || d->accepts.empty() ||
         std::find(d->accepts.begin(), d->accepts.end(), semiring) != d->accepts.end();
}

// What one mistake does on one run.
struct Outcome {
  bool applies = false; // it gives a value somewhere
  bool differs = false; // it gives a value other than the right one somewhere
  bool named = false;   // it is named on such a cell
  bool shadowed = true; // wherever it differs, another mistake gives the same value
};

TEST(Mistakes, EveryMistakeIsNamedSomewhereOnEveryExampleAndNoRightValueIs) {
  const std::string examples = QUORLANE_SOURCE_DIR "/examples";
  GDir *dir = g_dir_open(examples.c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> files;
  while (const char *name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, ".matrix"))
      files.push_back(name);
  g_dir_close(dir);
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 6u);
  for (const std::string &file : files) {
    const std::string id = file.substr(file.find('.') + 1, file.rfind('.') - file.find('.') - 1);
    MSemiring *s = harness::semiring(id);
    ASSERT_NE(s, nullptr) << id;
    harness::select_semiring(s);
    const std::string cells = example_cells(examples + "/" + file);
    ASSERT_FALSE(cells.empty()) << file;
    std::map<std::string, std::vector<std::string>> indistinct, nothing;
    for (const std::string &name : harness::algorithm_names()) {
      MAlgorithm *algorithm = harness::algorithm(name);
      ASSERT_NE(algorithm, nullptr) << name;
      if (!accepts(algorithm, id))
        continue;
      SCOPED_TRACE(file + " under " + name);
      auto updates = m_updates_for_algorithm(algorithm, nullptr);
      ASSERT_NE(updates, nullptr);
      StepRun r = run(algorithm, cells);
      MMistakes mistakes(updates.get(), s, r.steps);
      std::vector<Outcome> outcomes(M_MISTAKE_COUNT);
      for (size_t step = 1; step < r.steps.size(); step++) {
        const uint32_t n = r.steps[step]->size;
        for (uint32_t i = 0; i < n; i++) {
          for (uint32_t j = 0; j < n; j++) {
            MElement right = r.steps[step]->rows[i][j];
            MMistakeValues found(s);
            EXPECT_EQ(mistakes.name(step, i, j, text_of(s, right).c_str(), found), nullptr)
                << "the right value of step " << step << " (" << i + 1 << "," << j + 1
                << ") is given a mistake's name";
            for (const MMistakeValue &v : found.all) {
              const std::string typed = text_of(s, v.value);
              Outcome &o = outcomes[static_cast<int>(v.mistake)];
              o.applies = true;
              if (m_practice_judge(s, right, typed.c_str()) == MPracticeVerdict::Right)
                continue;
              o.differs = true;
              bool alone = true;
              for (const MMistakeValue &w : found.all)
                if (&w != &v &&
                    m_practice_judge(s, w.value, typed.c_str()) == MPracticeVerdict::Right)
                  alone = false;
              o.shadowed = o.shadowed && !alone;
              MMistakeValues again(s);
              const MMistakeValue *named = mistakes.name(step, i, j, typed.c_str(), again);
              if (named != nullptr) {
                EXPECT_EQ(named->mistake, v.mistake)
                    << typed << " at step " << step << ": " << named->sentence();
                o.named = o.named || named->mistake == v.mistake;
              }
              EXPECT_EQ(named != nullptr, alone)
                  << m_mistake_id(v.mistake) << " gives " << typed << " at step " << step << " ("
                  << i + 1 << "," << j + 1 << ")";
            }
          }
        }
      }
      for (int k = 0; k < M_MISTAKE_COUNT; k++) {
        const Outcome &o = outcomes[k];
        const char *mistake = m_mistake_id(static_cast<MMistake>(k));
        if (o.applies && !o.differs)
          nothing[name].push_back(mistake);
        else if (o.differs && !o.named)
          indistinct[name].push_back(mistake);
        EXPECT_TRUE(!o.differs || o.named || o.shadowed)
            << mistake << " differs but is never named";
      }
    }
    // The counts per algorithm, and which mistakes they are.
    const auto listed = [](const std::map<std::string, std::vector<std::string>> &all) {
      std::string text;
      for (const auto &[algorithm, names] : all) {
        text += "\n    " + algorithm + " " + std::to_string(names.size()) + ":";
        for (const std::string &mistake : names)
          text += " [" + mistake + "]";
      }
      return text;
    };
    printf("%s\n  not distinguishable:%s\n  applies, but gives only right values:%s\n",
           file.c_str(), listed(indistinct).c_str(), listed(nothing).c_str());
  }
}

// One cell worked by hand: dunmere over invert on [1/2 1 / 0 0], step 1
// (pivot 1), cell (1,2) = 1 + 1/2 · 1/2* · 1 = 1 + 1/2 · 2 · 1 = 2.
TEST(Mistakes, TheSentencesOfOneCellWorkedByHand) {
  MSemiring *s = harness::semiring("invert");
  ASSERT_NE(s, nullptr);
  harness::select_semiring(s);
  MAlgorithm *algorithm = harness::algorithm("dunmere");
  ASSERT_NE(algorithm, nullptr);
  auto updates = m_updates_for_algorithm(algorithm, nullptr);
  StepRun r = run(algorithm, "1/2 1 / 0 0");
  MMistakes mistakes(updates.get(), s, r.steps);
  const struct {
    const char *typed;
    const char *sentence; // "" when no mistake is named
  } cases[] = {
      {"5/4", "This is what you get when the star of (1,1) is left out."},
      {"10/8", "This is what you get when the star of (1,1) is left out."},
      {" 1.25 ", "This is what you get when the star of (1,1) is left out."},
      {"7/2", "This is what you get when the addition and the multiplication are exchanged."},
      {"0", "This is what you get when row and column are swapped in the cells that (1,2) reads."},
      {"u", "This is what you get when (1,2) is computed from values of this step instead of the "
            "step before."},
      // Both the old value dropped (1/2 · 2 · 1) and pivot 2 (1 + 1 · 0* · 0)
      // give 1: neither is named.
      {"1", ""},
      {"2", ""},   // right
      {"4/2", ""}, // right, written otherwise
      {"3", ""},
      {"", ""},
      {"abc", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    EXPECT_EQ(mistakes.named(1, 0, 1, c.typed), c.sentence);
  }
  // The telling ones, which the lesson page carries: neither the right
  // value (ordinary arithmetic is the semiring's here) nor the 1 that two
  // mistakes share.
  const MMistakeValues telling = mistakes.telling(1, 0, 1);
  std::vector<MMistake> kinds;
  for (const MMistakeValue &v : telling.all)
    kinds.push_back(v.mistake);
  EXPECT_EQ(kinds, (std::vector<MMistake>{MMistake::StarLeftOut, MMistake::OperationsExchanged,
                                          MMistake::FromThisStep, MMistake::RowColumnSwapped}));
  // Step 2 (pivot 2): (1,1) = 1 + 2 · 0* · 0 = 1; without the old value, 0.
  EXPECT_EQ(mistakes.named(2, 0, 0, "0"),
            "This is what you get when the old value of (1,1) is not kept.");
  // Step 3 adds the identity: (2,2) := 0 + one; exchanged, 0 · one = 0.
  // The rule has neither star nor pivot, so those mistakes do not apply.
  MMistakeValues found(s);
  const MMistakeValue *named = mistakes.name(3, 1, 1, "0", found);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->mistake, MMistake::OperationsExchanged);
  for (const MMistakeValue &v : found.all)
    EXPECT_TRUE(v.mistake != MMistake::StarLeftOut && v.mistake != MMistake::PivotBefore &&
                v.mistake != MMistake::PivotAfter)
        << m_mistake_id(v.mistake);
}

} // namespace
