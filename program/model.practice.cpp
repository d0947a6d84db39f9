// Practice exercises: the seeded generator, the exercises drawn from a
// semiring's declared values, the judging of a typed cell and the reading
// of seeds.
#include "model.practice.h"

#include "model.explain.h"
#include "model.semirings.h"
#include "model.values.h"
#include "prop.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>

// The state moves on before it is mixed, so the first draw from seed s already mixes s plus the
// step. Two states that start equal give equal series, and every call changes *state.
std::uint64_t m_practice_next(std::uint64_t *state) {
  std::uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// With bound 3, UINT64_MAX % 3 is 0, so limit is UINT64_MAX and only the single draw UINT64_MAX is
// drawn again. What lies below limit splits evenly into 3 remainders.
std::uint64_t m_practice_below(std::uint64_t *state, std::uint64_t bound) {
  // The largest multiple of bound that fits: draws at or above it would
  // make the low remainders more likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  // Each thrown-away draw still advances *state, so the numbers that follow depend on how many
  // were thrown away.
  for (;;) {
    std::uint64_t draw = m_practice_next(state);
    if (draw < limit)
      return draw % bound;
  }
}

// The static empty list lets a reference be returned for a null semiring and for one without
// declared values.
const std::vector<std::string> &m_practice_pool(const MSemiring *semiring) {
  static const std::vector<std::string> none;
  const MValues *values = semiring != nullptr ? m_values_of(semiring) : nullptr;
  return values != nullptr ? values->draw : none;
}

namespace {

// Makes an element with make, writes it with the semiring's to_string and releases it. A null text
// becomes the empty string.
std::string element_text(MSemiring *semiring, MElement (*make)(void)) {
  MElement e = make();
  char *text = semiring->to_string(e);
  semiring->release(e);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

} // namespace

// The state starts as a copy of seed and is drawn from once per cell, row by row. For example,
// size 9 clamps to 6 and makes 36 draws; with the pool {"0","1","1"}, each cell is "1" with odds
// of two in three.
std::vector<std::string> m_practice_exercise_texts(MSemiring *semiring, std::uint32_t size,
                                                   std::uint64_t seed) {
  size = CLAMP(size, M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE);
  std::vector<std::string> fallback;
  const std::vector<std::string> *pool = &m_practice_pool(semiring);
  // Without declared values, zero and one are each drawn with even odds.
  if (pool->empty()) {
    fallback = {element_text(semiring, semiring->zero), element_text(semiring, semiring->one)};
    pool = &fallback;
  }
  std::vector<std::string> texts;
  texts.reserve(size * size);
  std::uint64_t state = seed;
  for (std::uint32_t i = 0; i < size * size; i++)
    texts.push_back((*pool)[m_practice_below(&state, pool->size())]);
  return texts;
}

// " 42\n" trims to "42". The digit check refuses signs, which strtoull would otherwise take and
// wrap. "18446744073709551616" passes the 20-digit test but is one above the largest 64-bit value,
// so it fails on ERANGE.
bool m_practice_parse_seed(const char *text, std::uint64_t *seed) {
  if (text == nullptr)
    return false;
  std::string s = text;
  std::size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos)
    return false;
  std::size_t end = s.find_last_not_of(" \t\r\n");
  s = s.substr(begin, end - begin + 1);
  if (s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // strtoull sets errno only when it fails, so a stale value must be cleared first.
  errno = 0;
  unsigned long long value = std::strtoull(s.c_str(), nullptr, 10);
  if (errno == ERANGE)
    return false;
  *seed = value;
  return true;
}

// The clock fills the low bits and a random 32-bit number the high half. Passing through the
// series seed keeps the result below one million, like the seeds of a series.
std::uint64_t m_practice_fresh_seed(void) {
  std::uint64_t state = static_cast<std::uint64_t>(g_get_real_time()) ^
                        (static_cast<std::uint64_t>(g_random_int()) << 32);
  return m_practice_series_seed(&state);
}

// An empty pre-read text returns the default judgement: Refused, with the default refusal. The
// element read is released on every later path, including when the text does not read whole.
MPracticeJudgement m_practice_judge_answer(MSemiring *semiring, MElement expected,
                                           const char *typed) {
  const MValues *values = m_values_of(semiring);
  const std::string text = m_values_pre_read(values, typed);
  MPracticeJudgement judgement;
  if (text.empty())
    return judgement;
  gboolean whole = FALSE;
  MElement value = m_semiring_read_text(semiring, text.c_str(), &whole);
  if (whole) {
    judgement.verdict = MPracticeVerdict::Wrong;
    if (semiring->equals(value, expected)) {
      judgement.verdict = MPracticeVerdict::Right;
    } else {
      char *written = semiring->to_string(value);
      char *wanted = semiring->to_string(expected);
      // A null written form on either side leaves the verdict Wrong.
      if (written != nullptr && wanted != nullptr && g_strcmp0(written, wanted) == 0)
        judgement.verdict = MPracticeVerdict::Right;
      g_free(written);
      g_free(wanted);
    }
  } else if (values != nullptr) {
    // The plug-in only says that it does not read the text; the
    // declaration says why.
    judgement.refusal = m_values_read(*values, text).refusal;
  }
  semiring->release(value);
  return judgement;
}

MPracticeVerdict m_practice_judge(MSemiring *semiring, MElement expected, const char *typed) {
  return m_practice_judge_answer(semiring, expected, typed).verdict;
}

// Only the top-left size by size cells are replaced; cells beyond size keep their elements. The
// texts are read without asking whether they read whole.
void m_practice_fill_exercise(MMatrix *matrix, std::uint32_t size, std::uint64_t seed) {
  size = CLAMP(size, M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE);
  MSemiring *semiring = matrix->semiring;
  const std::vector<std::string> texts = m_practice_exercise_texts(semiring, size, seed);
  matrix->size = size;
  for (std::uint32_t i = 0; i < size; i++) {
    for (std::uint32_t j = 0; j < size; j++) {
      semiring->release(matrix->rows[i][j]);
      matrix->rows[i][j] =
          m_semiring_read_text(semiring, texts[static_cast<gsize>(i) * size + j].c_str(), nullptr);
    }
  }
}

// With 10 exercises, index times 5 divided by 10 gives sizes 2,2,3,3,4,4,5,5,6,6. The 64-bit
// product cannot overflow. A count of 0, or an index at or past count, still ends inside the
// clamp. A largest of 4 turns the last sizes into 4.
std::uint32_t m_practice_rising_size(std::uint32_t index, std::uint32_t count,
                                     std::uint32_t largest) {
  const std::uint32_t sizes = M_PRACTICE_MAX_SIZE - M_PRACTICE_MIN_SIZE + 1;
  // Each size takes an equal share of the exercises, the smallest first.
  const std::uint32_t size =
      M_PRACTICE_MIN_SIZE +
      (count > 0 ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(index) * sizes / count)
                 : 0);
  return CLAMP(size, M_PRACTICE_MIN_SIZE,
               MAX(M_PRACTICE_MIN_SIZE, MIN(largest, M_PRACTICE_MAX_SIZE)));
}

std::uint64_t m_practice_series_seed(std::uint64_t *state) {
  // Six digits are easy to note down and to type again.
  return m_practice_below(state, 1000000);
}

// A cell right after a hint counts as hint whatever its tries. A cell that is not right, in a step
// not shown, counts only among the cells.
void m_practice_count_step(const std::vector<MPracticeCell> &cells, bool shown,
                           MPracticeCounts *counts) {
  bool begun = shown;
  for (const MPracticeCell &cell : cells)
    begun = begun || cell.tries > 0;
  if (!begun)
    return;
  counts->cells += static_cast<std::uint32_t>(cells.size());
  for (const MPracticeCell &cell : cells) {
    if (cell.right) {
      if (cell.hinted)
        counts->hint++;
      else if (cell.tries == 1)
        counts->first++;
      else
        counts->tries++;
    } else if (shown) {
      counts->shown++;
    }
  }
}

std::pair<const char *, const char *> m_practice_score_words(void) {
  // The key and the text passed to _T are the same words, side by side.
  return {"%1 of %2 right at the first try; %3 after tries, %4 after a hint, %5 shown",
          _T("%1 of %2 right at the first try; %3 after tries, %4 after a hint, %5 shown")};
}

// The translated line is filled, not the key. The numbers go in as %1 to %5 in the order named
// above.
std::string m_practice_score_line(const MPracticeCounts &counts) {
  const std::string line = m_practice_score_words().second;
  return m_explain_fill(line, {std::to_string(counts.first), std::to_string(counts.cells),
                               std::to_string(counts.tries), std::to_string(counts.hint),
                               std::to_string(counts.shown)});
}
