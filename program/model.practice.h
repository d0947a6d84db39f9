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
#include <utility>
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

// Fills matrix (transfer none), made with room for at least the clamped
// size, with the exercise of m_practice_exercise_texts: its size is set and
// every cell's element is released and replaced by the one read from its
// text.  The window's "New exercise", the lesson page's exercises and the
// command line's exercise command all make their matrices here, so one seed
// gives one exercise everywhere.  This function can't fail.
void m_practice_fill_exercise(MMatrix *matrix, std::uint32_t size, std::uint64_t seed);

// The size of exercise index (from 0) of count exercises that rise from
// M_PRACTICE_MIN_SIZE to M_PRACTICE_MAX_SIZE, never above largest (the
// most a matrix may have; at least M_PRACTICE_MIN_SIZE is given).  Sizes
// never fall from one exercise to the next.  This function can't fail.
std::uint32_t m_practice_rising_size(std::uint32_t index, std::uint32_t count,
                                     std::uint32_t largest);

// The next seed of a series drawn from state (transfer none, advances): a
// number below one million, as "New exercise" shows its fresh seeds.
std::uint64_t m_practice_series_seed(std::uint64_t *state);

// What the student did with one cell of a step in practice.
struct MPracticeCell {
  // How often a new text was judged: a corrected cell counts as a try.
  std::uint32_t tries = 0;
  // Whether a hint was shown for it before it was right.
  bool hinted = false;
  bool right = false;
};

// The counts of a score line.  A cell scores when it is right at its first
// try without a hint; the line also counts the cells right after more tries,
// the cells right after a hint, and the cells shown (not right when their
// step was shown), out of every cell of the steps begun.
struct MPracticeCounts {
  std::uint32_t first = 0;
  std::uint32_t tries = 0;
  std::uint32_t hint = 0;
  std::uint32_t shown = 0;
  std::uint32_t cells = 0;
};

// Adds one step's cells to counts.  A step counts once begun: a cell of it
// judged, or the step shown.  The lesson page counts with the same rules in
// its script.  This function can't fail.
void m_practice_count_step(const std::vector<MPracticeCell> &cells, bool shown,
                           MPracticeCounts *counts);

// The score line's words: first its English key, which the lesson page
// looks its words up by, then its translation (the key itself without a
// language file).  The five numbers stand in the order of MPracticeCounts:
// first, cells, tries, hint, shown.  This function can't fail.
std::pair<const char *, const char *> m_practice_score_words(void);

// Returns: "21 of 25 right at the first try; 2 after tries, 1 after a hint,
// 1 shown", translated.  The numbers go in as text, so no translation can
// act as a format.  This function can't fail.
std::string m_practice_score_line(const MPracticeCounts &counts);
