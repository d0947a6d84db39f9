// Practising the steps of a computation: random exercises that anyone can
// make again from their seed, the judgement of a typed cell and the score of
// a run.  Needs no toolkit; the window's practice mode builds on it.
//
// Pointers and references are annotated as in model.matrix.h: (transfer
// full) the receiver owns it, (transfer none) the giver keeps it, (nullable)
// it may be none; a pointer without (nullable) must not be none.
#pragma once

#include "model.values.h"
#include "quorlane-plugin.h"

#include <cstdint>
#include <string>
#include <vector>

// The smallest and largest size of a random exercise.
constexpr std::uint32_t M_PRACTICE_MIN_SIZE = 2;
constexpr std::uint32_t M_PRACTICE_MAX_SIZE = 6;

// The exercise generator: splitmix64.  The state advances by
// 0x9E3779B97F4A7C15 and the output is that state mixed by
//   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
//   z = (z ^ (z >> 27)) * 0x94D049BB133111EB
//   z =  z ^ (z >> 31)
// with 64-bit wrapping arithmetic, so every machine draws the same
// numbers from the same seed.
std::uint64_t m_practice_next(std::uint64_t *state);
// A number in [0, bound) (bound > 0) drawn from the generator without bias:
// draws that would favour the low values are thrown away and drawn again.
// state (transfer none) advances.  This function can't fail.
std::uint64_t m_practice_below(std::uint64_t *state, std::uint64_t bound);

// Returns: (transfer none): the texts random exercises over semiring take
// their cells from, as its description declares them (<draw>); a value
// that stands several times is drawn that much more often.  Empty for a
// semiring that declares none.
// Returns: (transfer none): the pool, valid while the semiring is loaded.
// This function can't fail.
const std::vector<std::string> &m_practice_pool(const MSemiring *semiring);

// The cell texts of the exercise of the given size (clamped to
// M_PRACTICE_MIN_SIZE..M_PRACTICE_MAX_SIZE) made from seed, row by row.  A
// semiring (transfer none) that declares no values gets its zero and one,
// as it writes them.
// Returns: size * size texts, the caller's.  This function can't fail.
std::vector<std::string> m_practice_exercise_texts(MSemiring *semiring, std::uint32_t size,
                                                   std::uint64_t seed);

// A seed as the student types it: a decimal number of up to 20 digits that
// fits 64 bits, blanks around it allowed.  text (transfer none)
// (nullable); False (seed untouched) for none and anything else.
bool m_practice_parse_seed(const char *text, std::uint64_t *seed);
// A fresh seed for a new exercise, from the clock and GLib's random source.
std::uint64_t m_practice_fresh_seed(void);

enum class MPracticeVerdict {
  Right,
  Wrong,
  // The semiring does not read the text whole (an empty text included).
  Refused,
};

// The judgement of a typed cell: the verdict and, for a refused text, why
// (MValuesWhy::None where the semiring declares no values, or for an empty
// text).
struct MPracticeJudgement {
  MPracticeVerdict verdict = MPracticeVerdict::Refused;
  MValuesRefusal refusal;
};

// Judges the text a student typed for a cell whose value is expected.  The
// text is pre-read first (m_values_pre_read: blanks before and after are no
// part of it, and in a semiring of numbers a decimal is its exact
// fraction); the verdict is then the semiring's own.  It is right when the
// text reads whole and the semiring finds it equal to expected, or when the
// semiring writes it back as it writes expected, so a value the semiring
// keeps as typed (2/4 for 1/2) and a word expression grouped otherwise are
// both judged fairly.  A refusal takes its reason from the semiring's
// declaration.  semiring and expected (transfer none); typed (transfer
// none) (nullable: as the empty text).  Every element made here is
// released.  This function can't fail.
MPracticeJudgement m_practice_judge_answer(MSemiring *semiring, MElement expected,
                                           const char *typed);
// The verdict of m_practice_judge_answer alone.
MPracticeVerdict m_practice_judge(MSemiring *semiring, MElement expected, const char *typed);

// The score of one practice run: the cells of the checked steps.
struct MPracticeScore {
  std::uint32_t steps = 0;
  std::uint32_t right = 0;
  std::uint32_t cells = 0;
  void add_step(std::uint32_t step_right, std::uint32_t step_cells) {
    steps += 1;
    right += step_right;
    cells += step_cells;
  }
};
