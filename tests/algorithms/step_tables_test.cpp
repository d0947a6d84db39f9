// Every matrix of a step-wise run, cell by cell, for small inputs: the worked
// examples on the Boolean semiring, and the exact order of the operations and
// their arguments shown with the recording semiring and with lexorin.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using harness::Matrix;

// steps holds the formatted output of each compute_next_step call in order. The last one is also
// the expected result of compute.
struct StepCase {
  const char *label;
  const char *algorithm;
  const char *semiring;
  std::string input;
  std::vector<std::string> steps;
};

// Makes Google Test print the case label instead of the struct's raw bytes.
void PrintTo(const StepCase &c, std::ostream *os) {
  *os << c.label;
}

// Cells of the recording semiring's 2 by 2 pelvast run on a b / c d.
const std::string pB = "(b+((a.a*).b))";
const std::string pC = "(c+((c.a*).a))";
const std::string pD = "(d+((c.a*).b))";
// pS is the star of the updated d cell, the pivot of the second step.
const std::string pS = pD + "*";

// Cells of lexorin's 2 by 2 pelvast run on a b / c d.
const std::string lB = "b+aa*b";
const std::string lC = "c+ca*a";
const std::string lD = "d+ca*b";

// X times X for X = a b c / d e f / g h i, terms added newest first.
const std::string letters = "a b c / d e f / g h i";
const std::string lettersSquared = "cg+bd+aa ch+be+ab ci+bf+ac / "
                                   "fg+ed+da fh+ee+db fi+ef+dc / "
                                   "ig+hd+ga ih+he+gb ii+hf+gc";

// Labels repeat across semirings, so the test name generator prefixes each with its semiring to
// keep names unique.
const StepCase kCases[] = {
    // Worked examples on the Boolean semiring.
    {"kelvor_path",
     "kelvor",
     "boolean",
     "0 1 0 / 0 0 1 / 0 0 0",
     {"1 1 0 / 0 1 1 / 0 0 1", "1 1 0 / 0 1 1 / 0 0 1", "1 1 1 / 0 1 1 / 0 0 1",
      "1 1 1 / 0 1 1 / 0 0 1"}},
    {"dunmere_path",
     "dunmere",
     "boolean",
     "0 1 0 / 0 0 1 / 0 0 0",
     {"0 1 0 / 0 0 1 / 0 0 0", "0 1 1 / 0 0 1 / 0 0 0", "0 1 1 / 0 0 1 / 0 0 0",
      "1 1 1 / 0 1 1 / 0 0 1"}},
    {"pelvast_path",
     "pelvast",
     "boolean",
     "0 1 0 / 0 0 1 / 0 0 0",
     {"1 1 0 / 0 0 1 / 0 0 0", "1 1 1 / 0 1 1 / 0 0 0", "1 1 1 / 0 1 1 / 0 0 1"}},
    {"trisket_path",
     "trisket",
     "boolean",
     "0 1 0 / 0 0 1 / 0 0 0",
     {"0 1 0 / 0 0 1 / 0 0 0", "0 1 1 / 0 0 1 / 0 0 0", "0 1 1 / 0 0 1 / 0 0 0"}},
    {"trisket_cycle", "trisket", "boolean", "0 1 / 1 0", {"0 1 / 1 1", "1 1 / 1 1"}},
    {"iteration_reflexive_path",
     "iteration",
     "boolean",
     "1 1 0 / 0 1 1 / 0 0 1",
     {"1 1 0 / 0 1 1 / 0 0 1", "1 1 1 / 0 1 1 / 0 0 1"}},
    {"iteration_bare_path",
     "iteration",
     "boolean",
     "0 1 0 / 0 0 1 / 0 0 0",
     {"0 1 0 / 0 0 1 / 0 0 0", "0 0 1 / 0 0 0 / 0 0 0"}},
    {"iteration_size_1_gives_identity", "iteration", "boolean", "0", {"1"}},
    {"iteration_size_2_gives_input", "iteration", "boolean", "0 1 / 0 0", {"0 1 / 0 0"}},
    {"skimwell_reflexive_path_3",
     "skimwell",
     "boolean",
     "1 1 0 / 0 1 1 / 0 0 1",
     {"1 1 1 / 0 1 1 / 0 0 1"}},
    {"skimwell_reflexive_path_4",
     "skimwell",
     "boolean",
     "1 1 0 0 / 0 1 1 0 / 0 0 1 1 / 0 0 0 1",
     {"1 1 1 0 / 0 1 1 1 / 0 0 1 1 / 0 0 0 1", "1 1 1 1 / 0 1 1 1 / 0 0 1 1 / 0 0 0 1"}},
    {"skimwell_size_1_gives_input", "skimwell", "boolean", "0", {"0"}},
    {"skimwell_size_2_gives_input", "skimwell", "boolean", "0 1 / 1 0", {"0 1 / 1 0"}},

    // Order of operations and arguments, written out by the recording semiring.
    {"kelvor_single_cell", "kelvor", "recording", "a", {"(a+1)", "((a+1)+(((a+1).(a+1)*).(a+1)))"}},
    {"dunmere_single_cell", "dunmere", "recording", "a", {"(a+((a.a*).a))", "((a+((a.a*).a))+1)"}},
    {"pelvast_single_cell", "pelvast", "recording", "a", {"a*"}},
    {"pelvast_2x2",
     "pelvast",
     "recording",
     "a b / c d",
     {"a* " + pB + " / " + pC + " " + pD, "(a*+((" + pB + "." + pS + ")." + pC + ")) (" + pB +
                                              "+((" + pB + "." + pS + ")." + pD + ")) / (" + pC +
                                              "+((" + pD + "." + pS + ")." + pC + ")) " + pS}},
    {"trisket_single_cell", "trisket", "recording", "a", {"(a+(a.a))"}},
    {"trisket_2x2",
     "trisket",
     "recording",
     "a b / c d",
     {"(a+(a.a)) (b+(a.b)) / (c+(c.a)) (d+(c.b))",
      "((a+(a.a))+((b+(a.b)).(c+(c.a)))) ((b+(a.b))+((b+(a.b)).(d+(c.b)))) / "
      "((c+(c.a))+((d+(c.b)).(c+(c.a)))) ((d+(c.b))+((d+(c.b)).(d+(c.b))))"}},
    {"iteration_2x2",
     "iteration",
     "recording",
     "a b / c d",
     {"((0.c)+((1.a)+0)) ((0.d)+((1.b)+0)) / ((1.c)+((0.a)+0)) ((1.d)+((0.b)+0))"}},
    {"skimwell_3x3",
     "skimwell",
     "recording",
     letters,
     {"((c.g)+((b.d)+((a.a)+0))) ((c.h)+((b.e)+((a.b)+0))) ((c.i)+((b.f)+((a.c)+0))) / "
      "((f.g)+((e.d)+((d.a)+0))) ((f.h)+((e.e)+((d.b)+0))) ((f.i)+((e.f)+((d.c)+0))) / "
      "((i.g)+((h.d)+((g.a)+0))) ((i.h)+((h.e)+((g.b)+0))) ((i.i)+((h.f)+((g.c)+0)))"}},

    // The same orders as lexorin writes them.
    {"kelvor_single_cell", "kelvor", "lexorin", "a", {"a+E", "a+E+(a+E)(a+E)*(a+E)"}},
    {"dunmere_single_cell", "dunmere", "lexorin", "a", {"a+aa*a", "a+aa*a+E"}},
    {"pelvast_2x2",
     "pelvast",
     "lexorin",
     "a b / c d",
     {"a* " + lB + " / " + lC + " " + lD, "a*+(" + lB + ")(" + lD + ")*(" + lC + ") " + lB + "+(" +
                                              lB + ")(" + lD + ")*(" + lD + ") / " + lC + "+(" +
                                              lD + ")(" + lD + ")*(" + lC + ") (" + lD + ")*"}},
    {"iteration_3x3", "iteration", "lexorin", letters, {letters, lettersSquared}},
    {"skimwell_3x3", "skimwell", "lexorin", letters, {lettersSquared}},
};

class StepTable : public testing::TestWithParam<StepCase> {};

TEST_P(StepTable, EveryStepAndTheResult) {
  const StepCase &c = GetParam();
  MSemiring *s = harness::semiring(c.semiring);
  // A semiring plug-in that was not built skips the case instead of failing it.
  if (s == nullptr)
    GTEST_SKIP() << c.semiring << " is not built";
  MAlgorithm *algorithm = harness::algorithm(c.algorithm);
  ASSERT_NE(algorithm, nullptr);
  // This must come before parse and every Matrix construction below, since matrix_new takes the
  // bound semiring.
  harness::select_semiring(s);

  Matrix x = harness::parse(c.input);
  std::vector<std::string> steps;
  for (const Matrix &step : harness::run_steps(algorithm, x.get()))
    steps.push_back(harness::format(step.get()));
  EXPECT_EQ(steps, c.steps);

  Matrix result;
  // The one-shot compute on a fresh matrix must agree with the last step.
  algorithm->compute(result.get(), x.get());
  EXPECT_EQ(harness::format(result.get()), c.steps.back());
  // Neither run may modify its input matrix.
  EXPECT_EQ(harness::format(x.get()), c.input);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, StepTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StepCase> &info) {
                           // Names a case such as "recording_pelvast_2x2".
                           return std::string(info.param.semiring) + "_" + info.param.label;
                         });

} // namespace
