// Word expressions under a whole pivot closure: the identity step, then every
// pivot of a dense 10 by 10 matrix, every cell of each new matrix computed as
// M[i][j] + (M[i][p] M[p][p]*) M[p][j] from the matrix before the pivot, the
// star taken afresh for every cell.  At the end every cell is written as
// text.  The plug-in is loaded from the build tree and used only through its
// record, as the program does.
//
// Reported per run: the time (by the library), the total bytes of the cell
// texts, the longest cell text, and the peak resident memory of the process.
#include "quorlane-plugin.h"

#include <benchmark/benchmark.h>
#include <gmodule.h>
#include <string.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

MSemiring *lexorin() {
  static MSemiring record{};
  static bool loaded = false;
  if (!loaded) {
    std::string path = std::string(QUORLANE_BUILD_DIR) + "/semirings/lexorin.semiring";
    GModule *module = g_module_open(path.c_str(), G_MODULE_BIND_LAZY);
    gpointer entry = nullptr;
    if (module == nullptr || !g_module_symbol(module, M_SEMIRING_ENTRY_POINT, &entry)) {
      std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), g_module_error());
      std::exit(1);
    }
    reinterpret_cast<MSemiringInitialize>(entry)(&record);
    loaded = true;
  }
  return &record;
}

using Matrix = std::vector<std::vector<MElement>>;

// The text of cell (i, j) of the initial matrix.
using CellText = std::string (*)(int i, int j, int n);

std::string cycling_letters(int i, int j, int n) {
  return std::string(1, static_cast<char>('a' + (i * n + j) % 26));
}

// Two letters per cell, different in every cell of a matrix of up to 26 rows.
std::string distinct_words(int i, int j, int) {
  return {static_cast<char>('a' + i), static_cast<char>('a' + j)};
}

void release_all(MSemiring *s, Matrix &m) {
  for (auto &row : m)
    for (MElement e : row)
      s->release(e);
}

struct Outcome {
  size_t textBytes = 0;
  size_t longestText = 0;
};

Outcome closure(MSemiring *s, int n, CellText cellText) {
  Matrix m(n, std::vector<MElement>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m[i][j] = s->from_string(cellText(i, j, n).c_str(), nullptr);
  MElement one = s->one();
  for (int d = 0; d < n; ++d) {
    MElement old = m[d][d];
    m[d][d] = s->add(old, one);
    s->release(old);
  }
  s->release(one);
  for (int p = 0; p < n; ++p) {
    Matrix next(n, std::vector<MElement>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        MElement star = s->star(m[p][p]);
        MElement left = s->mult(m[i][p], star);
        MElement term = s->mult(left, m[p][j]);
        next[i][j] = s->add(m[i][j], term);
        s->release(term);
        s->release(left);
        s->release(star);
      }
    release_all(s, m);
    m = std::move(next);
  }
  Outcome outcome;
  for (auto &row : m)
    for (MElement e : row) {
      char *text = s->to_string(e);
      size_t length = strlen(text);
      outcome.textBytes += length;
      if (length > outcome.longestText)
        outcome.longestText = length;
      g_free(text);
    }
  release_all(s, m);
  return outcome;
}

double peak_resident_mib() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State &state, CellText cellText) {
  MSemiring *s = lexorin();
  int n = static_cast<int>(state.range(0));
  Outcome outcome;
  for (auto _ : state)
    outcome = closure(s, n, cellText);
  state.counters["text_bytes"] = static_cast<double>(outcome.textBytes);
  state.counters["longest_text"] = static_cast<double>(outcome.longestText);
  state.counters["peak_rss_MiB"] = peak_resident_mib();
}

void BM_LexorinPivotClosureLetters(benchmark::State &state) {
  run(state, cycling_letters);
}
void BM_LexorinPivotClosureDistinctWords(benchmark::State &state) {
  run(state, distinct_words);
}

BENCHMARK(BM_LexorinPivotClosureLetters)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexorinPivotClosureDistinctWords)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
