// Practice exercises: the seeded generator, the value pools, the judging of
// a typed cell and the reading of seeds.
#include "model.practice.h"

#include "model.semirings.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <map>

std::uint64_t m_practice_next(std::uint64_t *state) {
  std::uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t m_practice_below(std::uint64_t *state, std::uint64_t bound) {
  // The largest multiple of bound that fits: draws at or above it would
  // make the low remainders more likely.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  for (;;) {
    std::uint64_t draw = m_practice_next(state);
    if (draw < limit)
      return draw % bound;
  }
}

const std::vector<std::string> &m_practice_pool(const std::string &semiring_id) {
  // Zeros stand more often than other values so that the graph of an
  // exercise has some edges missing, as in the examples.
  static const std::map<std::string, std::vector<std::string>> pools = {
      {"boolean", {"0", "0", "1"}},
      {"frimmel",
       {"-oo", "-oo", "-oo", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "14",
        "15"}},
      {"capacity", {"0", "0", "0", "1", "2", "3", "4", "5", "6", "8", "10", "12", "15", "oo"}},
      {"probability",
       {"0", "0", "0", "1", "1/2", "1/3", "2/3", "1/4", "3/4", "1/5", "4/5", "9/10"}},
      {"invert", {"0", "0", "0", "1/2", "1/3", "1/4", "1/5", "2/5"}},
      {"lexorin", {"O", "O", "O", "E", "a", "b", "c"}},
  };
  static const std::vector<std::string> none;
  auto found = pools.find(semiring_id);
  return found == pools.end() ? none : found->second;
}

namespace {

std::string element_text(MSemiring *semiring, MElement (*make)(void)) {
  MElement e = make();
  char *text = semiring->to_string(e);
  semiring->release(e);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

} // namespace

std::vector<std::string> m_practice_exercise_texts(MSemiring *semiring, std::uint32_t size,
                                                   std::uint64_t seed) {
  size = CLAMP(size, M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE);
  std::vector<std::string> fallback;
  const std::vector<std::string> *pool =
      &m_practice_pool(semiring->id != nullptr ? semiring->id : "");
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
  errno = 0;
  unsigned long long value = std::strtoull(s.c_str(), nullptr, 10);
  if (errno == ERANGE)
    return false;
  *seed = value;
  return true;
}

std::uint64_t m_practice_fresh_seed(void) {
  std::uint64_t state = static_cast<std::uint64_t>(g_get_real_time()) ^
                        (static_cast<std::uint64_t>(g_random_int()) << 32);
  // Six digits are easy to note down and to type again.
  return m_practice_below(&state, 1000000);
}

MPracticeVerdict m_practice_judge(MSemiring *semiring, MElement expected, const char *typed) {
  gboolean whole = FALSE;
  MElement value = m_semiring_read_text(semiring, typed != nullptr ? typed : "", &whole);
  MPracticeVerdict verdict = MPracticeVerdict::Refused;
  if (whole) {
    verdict = MPracticeVerdict::Wrong;
    if (semiring->equals(value, expected)) {
      verdict = MPracticeVerdict::Right;
    } else {
      char *written = semiring->to_string(value);
      char *wanted = semiring->to_string(expected);
      if (written != nullptr && wanted != nullptr && g_strcmp0(written, wanted) == 0)
        verdict = MPracticeVerdict::Right;
      g_free(written);
      g_free(wanted);
    }
  }
  semiring->release(value);
  return verdict;
}
