// compute() of each algorithm plug-in with each semiring it accepts, on
// dense random matrices of size 10, 50 and 100, through the real plug-ins
// and the program's own matrix functions: the core runs on a private
// program directory holding the built plug-ins, and the maximum matrix size
// is raised to the size measured.  Beside them, the same pivot loop written
// natively: the trisket pivot on a plain byte matrix (against trisket with
// boolean) and a min-plus pivot on doubles (against trisket with frimmel).
//
//   ./algorithm_bench [--benchmark_filter=REGEX]
//
// Sizes are smaller where the work outgrows a measurement: invert's exact
// fractions grow with every pivot, iteration forms n - 1 full products, and
// lexorin's written expressions grow exponentially with the number of
// pivots.  For lexorin, the counters text_bytes and longest_text give the
// total and the longest length of the result's cell texts.
//
// The "peer/" cases run on the inputs that bench/peers.py also gives to the
// programs we compare with (see the comment on peer_cell); with the
// environment variable QUORLANE_BENCH_INPUTS=DIR set, the bench writes each
// of those inputs to DIR/NAME.txt (first line the size, then one line of cell
// texts per row) so that the peers read exactly the same matrices.
#include "model.algorithms.h"
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include "program_dir.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

const char *const _algorithms[] = {"kelvor",  "dunmere",   "pelvast",
                                   "trisket", "iteration", "skimwell"};
const char *const _semirings[] = {"boolean", "probability", "capacity",
                                  "frimmel", "invert",      "lexorin"};

std::string _programDir;

// A program directory with every built plug-in, and the core started on it.
void start_core() {
  std::vector<benchsupport::Plugin> plugins;
  for (const char *id : _algorithms)
    plugins.emplace_back("algorithm", id);
  for (const char *id : _semirings)
    plugins.emplace_back("semiring", id);
  _programDir = benchsupport::make_program_directory("quorlane-bench", plugins);
  m_initialize((_programDir + "/quorlane").c_str());
  prop_initialize();
}

void stop_core() {
  m_clean_up();
  prop_clean_up();
  benchsupport::remove_tree(_programDir);
}

MAlgorithm *find_algorithm(const char *id, guint *index) {
  for (guint i = 0; i < m_algorithms_length(); i++)
    if (strcmp(m_algorithms_get(i)->id, id) == 0) {
      *index = i;
      return m_algorithms_get(i);
    }
  return nullptr;
}

bool accepts(MAlgorithm *algorithm, const char *semiring) {
  if (algorithm->accepts == nullptr || algorithm->accepts[0] == nullptr)
    return true;
  for (char **id = algorithm->accepts; *id != nullptr; id++)
    if (strcmp(*id, semiring) == 0)
      return true;
  return false;
}

// Selects the algorithm and the semiring with every matrix at size n; false
// when the semiring is not offered.
bool select(const char *algorithm, const char *semiring, guint32 n) {
  guint index = 0;
  if (find_algorithm(algorithm, &index) == nullptr)
    return false;
  // No matrix exists while the maximum size changes: the collection is
  // empty and the computation holds nothing before a matrix is selected.
  prop_set_max_matrix_size(n);
  m_algorithms_select(static_cast<gint32>(index));
  for (guint i = 0; i < m_semirings_length(); i++)
    if (strcmp(m_semirings_get(i)->id, semiring) == 0) {
      m_semirings_select(static_cast<gint32>(i));
      return true;
    }
  return false;
}

// The text of a random dense cell.  Invert's entries are small enough that
// the series converge, so the result holds numbers, not the undefined
// element.
std::string random_cell(const std::string &semiring, guint32 n, std::mt19937 &random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  if (semiring == "boolean")
    return std::to_string(pick(0, 1));
  if (semiring == "probability")
    return std::to_string(pick(0, 10)) + "/10";
  if (semiring == "capacity" || semiring == "frimmel")
    return std::to_string(pick(1, 99));
  if (semiring == "invert")
    return std::to_string(pick(0, 9)) + "/" + std::to_string(10 * n);
  return std::string(1, static_cast<char>('a' + pick(0, 25)));
}

// A matrix of the selected semiring with the given cell texts, row by row.
MMatrix *matrix_of(const std::vector<std::string> &cells, guint32 n) {
  MMatrix *m = m_matrix_new();
  MSemiring *s = m->semiring;
  for (guint32 i = 0; i < n; i++)
    for (guint32 j = 0; j < n; j++) {
      s->release(m->rows[i][j]);
      m->rows[i][j] = s->from_string(cells[i * n + j].c_str(), nullptr);
    }
  return m;
}

// The cell texts of a random dense matrix, row by row.
std::vector<std::string> random_cells(const std::string &semiring, guint32 n) {
  std::mt19937 random(12345);
  std::vector<std::string> cells;
  for (guint32 c = 0; c < n * n; c++)
    cells.push_back(random_cell(semiring, n, random));
  return cells;
}

// Times compute() of algorithm over semiring on the matrix with the given
// cells; for word expressions it also counts the result's text.
void time_compute(benchmark::State &state, const char *algorithm, const char *semiring,
                  const std::vector<std::string> &cells) {
  auto n = static_cast<guint32>(state.range(0));
  if (!select(algorithm, semiring, n)) {
    state.SkipWithError("not offered");
    return;
  }
  MAlgorithm *a = m_algorithms_get_selected();
  MMatrix *x = matrix_of(cells, n);
  MMatrixBinding binding(x->semiring, n);
  MMatrix *result = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    m_matrix_free(result);
    result = m_matrix_new();
    state.ResumeTiming();
    a->compute(result, x);
  }
  if (strcmp(semiring, "lexorin") == 0) {
    size_t total = 0;
    size_t longest = 0;
    for (guint32 i = 0; i < result->size; i++)
      for (guint32 j = 0; j < result->size; j++) {
        char *text = result->semiring->to_string(result->rows[i][j]);
        size_t length = strlen(text);
        total += length;
        longest = std::max(longest, length);
        g_free(text);
      }
    state.counters["text_bytes"] = static_cast<double>(total);
    state.counters["longest_text"] = static_cast<double>(longest);
  }
  m_matrix_free(result);
  m_matrix_free(x);
}

void plugin_compute(benchmark::State &state, const char *algorithm, const char *semiring) {
  auto n = static_cast<guint32>(state.range(0));
  time_compute(state, algorithm, semiring, random_cells(semiring, n));
}

// The trisket loop on a plain byte matrix: every cell of the new matrix is
// m[i][j] | m[i][p] & m[p][j] from the matrix before the pivot, built in a
// scratch matrix and copied back, as the plug-in does.
void native_trisket_bytes(benchmark::State &state) {
  auto n = static_cast<size_t>(state.range(0));
  std::mt19937 random(12345);
  std::vector<unsigned char> x(n * n);
  for (auto &cell : x)
    cell = static_cast<unsigned char>(std::uniform_int_distribution(0, 1)(random));
  for (auto _ : state) {
    std::vector<unsigned char> m = x;
    std::vector<unsigned char> t(n * n);
    for (size_t p = 0; p < n; p++) {
      for (size_t i = 0; i < n; i++)
        for (size_t j = 0; j < n; j++)
          t[i * n + j] = m[i * n + j] | (m[i * n + p] & m[p * n + j]);
      m = t;
    }
    benchmark::DoNotOptimize(m.data());
  }
}

// The same pivot loop as a shortest-path closure on doubles: minimum as the
// addition, the sum as the product.
void native_min_plus_doubles(benchmark::State &state) {
  auto n = static_cast<size_t>(state.range(0));
  std::mt19937 random(12345);
  std::vector<double> x(n * n);
  for (auto &cell : x)
    cell = std::uniform_int_distribution(1, 99)(random);
  for (auto _ : state) {
    std::vector<double> m = x;
    std::vector<double> t(n * n);
    for (size_t p = 0; p < n; p++) {
      for (size_t i = 0; i < n; i++)
        for (size_t j = 0; j < n; j++)
          t[i * n + j] = std::min(m[i * n + j], m[i * n + p] + m[p * n + j]);
      m = t;
    }
    benchmark::DoNotOptimize(m.data());
  }
}

// The peer inputs, all drawn from one seeded generator per input:
// - "sparse": boolean, capacity and frimmel cells are an edge with
//   probability 0.05, of weight uniform in 1..20 (boolean: 1); probability's
//   edges weigh k/20 with k uniform in 1..20; elsewhere the semiring's zero;
// - "invert": a cell is k/m with probability 0.3, k uniform in 1..3 and m in
//   4n..8n, so that every row of A sums to less than 1/2 and I - A is
//   invertible; elsewhere 0.
std::string peer_cell(const std::string &semiring, guint32 n, std::mt19937 &random) {
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  if (semiring == "invert") {
    if (coin(random) >= 0.3)
      return "0";
    int k = pick(1, 3);
    int m = pick(4 * static_cast<int>(n), 8 * static_cast<int>(n));
    return std::to_string(k) + "/" + std::to_string(m);
  }
  bool edge = coin(random) < 0.05;
  int weight = pick(1, 20);
  if (semiring == "boolean")
    return edge ? "1" : "0";
  if (semiring == "probability")
    return edge ? std::to_string(weight) + "/20" : "0";
  if (semiring == "frimmel")
    return edge ? std::to_string(weight) : "-oo";
  return edge ? std::to_string(weight) : "0";
}

// The cell texts of a peer input, row by row; written to the inputs
// directory when one is given.
std::vector<std::string> peer_input(const std::string &semiring, guint32 n) {
  // One seed per size: the boolean, capacity, probability and frimmel inputs
  // of a size have the same edges and differ only in their texts.
  std::mt19937 random(20261216 + n);
  std::vector<std::string> cells;
  for (guint32 c = 0; c < n * n; c++)
    cells.push_back(peer_cell(semiring, n, random));
  if (const char *dir = std::getenv("QUORLANE_BENCH_INPUTS")) {
    std::string path = std::string(dir) + "/" + semiring + "_" + std::to_string(n) + ".txt";
    std::string text = std::to_string(n) + "\n";
    for (guint32 c = 0; c < n * n; c++)
      text += cells[c] + ((c + 1) % n == 0 ? "\n" : " ");
    g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr);
  }
  return cells;
}

void peer_compute(benchmark::State &state, const char *algorithm, const char *semiring) {
  auto n = static_cast<guint32>(state.range(0));
  time_compute(state, algorithm, semiring, peer_input(semiring, n));
}

// Bytes of cell text that the last word-expression run produced.
size_t _lexorinTextBytes = 0;

// kelvor over word expressions on a dense random matrix, with every cell of
// the result written as text, as the window and the CLI do.
void peer_lexorin_texts(benchmark::State &state) {
  auto n = static_cast<guint32>(state.range(0));
  if (!select("kelvor", "lexorin", n)) {
    state.SkipWithError("not offered");
    return;
  }
  MAlgorithm *a = m_algorithms_get_selected();
  MMatrix *x = matrix_of(random_cells("lexorin", n), n);
  MMatrixBinding binding(x->semiring, n);
  MMatrix *result = nullptr;
  size_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m_matrix_free(result);
    result = m_matrix_new();
    state.ResumeTiming();
    a->compute(result, x);
    total = 0;
    for (guint32 i = 0; i < n; i++)
      for (guint32 j = 0; j < n; j++) {
        char *text = result->semiring->to_string(result->rows[i][j]);
        total += strlen(text);
        g_free(text);
      }
  }
  _lexorinTextBytes = total;
  state.counters["text_bytes"] = static_cast<double>(total);
  m_matrix_free(result);
  m_matrix_free(x);
}

// As many bytes as the word-expression run wrote, copied with memcpy through
// one reused 3.5 MB buffer.
void native_memcpy_texts(benchmark::State &state) {
  const size_t chunk = 3500000;
  std::vector<char> source(chunk, 'a');
  std::vector<char> target(chunk);
  size_t total = _lexorinTextBytes != 0 ? _lexorinTextBytes : 350000000;
  for (auto _ : state) {
    for (size_t done = 0; done < total; done += chunk) {
      std::memcpy(target.data(), source.data(), std::min(chunk, total - done));
      benchmark::ClobberMemory();
    }
  }
  state.counters["bytes"] = static_cast<double>(total);
}

// The sizes measured for a pair.
std::vector<int> sizes(const std::string &algorithm, const std::string &semiring) {
  if (semiring == "lexorin")
    return {5, 10};
  if (semiring == "invert" || (algorithm == "iteration" && semiring != "boolean"))
    return {10, 50};
  return {10, 50, 100};
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  start_core();
  for (const char *algorithm : _algorithms) {
    guint index = 0;
    MAlgorithm *a = find_algorithm(algorithm, &index);
    if (a == nullptr) {
      std::fprintf(stderr, "algorithm %s not loaded\n", algorithm);
      return 1;
    }
    for (const char *semiring : _semirings) {
      if (!accepts(a, semiring))
        continue;
      auto *b = benchmark::RegisterBenchmark((std::string(algorithm) + "/" + semiring).c_str(),
                                             [algorithm, semiring](benchmark::State &state) {
                                               plugin_compute(state, algorithm, semiring);
                                             });
      for (int n : sizes(algorithm, semiring))
        b->Arg(n);
      b->Unit(benchmark::kMillisecond)->MinTime(0.2);
    }
  }
  for (auto *b : {benchmark::RegisterBenchmark("native/trisket_bytes", native_trisket_bytes),
                  benchmark::RegisterBenchmark("native/min_plus_doubles", native_min_plus_doubles)})
    b->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  // The inputs of bench/peers.py.
  const struct {
    const char *algorithm;
    const char *semiring;
    std::vector<int> sizes;
  } peerCases[] = {
      {"trisket", "boolean", {200}},     {"pelvast", "boolean", {200}},
      {"kelvor", "boolean", {200}},      {"trisket", "frimmel", {200}},
      {"kelvor", "frimmel", {200}},      {"pelvast", "frimmel", {200}},
      {"trisket", "capacity", {200}},    {"pelvast", "capacity", {200}},
      {"trisket", "probability", {200}}, {"pelvast", "probability", {200}},
      {"pelvast", "invert", {20, 40}},   {"dunmere", "invert", {20, 40}},
  };
  for (const auto &c : peerCases) {
    const char *algorithm = c.algorithm;
    const char *semiring = c.semiring;
    auto *b =
        benchmark::RegisterBenchmark((std::string("peer/") + algorithm + "/" + semiring).c_str(),
                                     [algorithm, semiring](benchmark::State &state) {
                                       peer_compute(state, algorithm, semiring);
                                     });
    for (int n : c.sizes)
      b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
  }
  benchmark::RegisterBenchmark("peer/kelvor/lexorin_texts", peer_lexorin_texts)
      ->Arg(10)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("native/memcpy_texts", native_memcpy_texts)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stop_core();
  return 0;
}
