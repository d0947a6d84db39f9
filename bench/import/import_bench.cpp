// The readers of quorlane-cli import on inputs of growing length, up to the
// 4 MiB the command reads: a CSV line of many fields, a DOT chain of many
// nodes, and an edge list of many lines.  The bytes per second are
// reported; they stay about the same from the smallest input to the
// largest when reading takes time linear in the input.
#include "import.internal.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One line of count fields: "1,1,...,1".
std::string csv_line(size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (size_t k = 0; k < count; k++)
    text += k == 0 ? "1" : ",1";
  text += '\n';
  return text;
}

// digraph { n0 -> n1 -> ... }
std::string dot_chain(size_t count) {
  std::string text = "digraph {";
  for (size_t k = 0; k < count; k++)
    text += (k == 0 ? "n" : " -> n") + std::to_string(k);
  text += "}\n";
  return text;
}

// "a<k> a<k+1> 7.5" on count lines, every name new but the last.
std::string edge_list(size_t count) {
  std::string text;
  for (size_t k = 0; k < count; k++)
    text += "\"town " + std::to_string(k) + "\" t" + std::to_string(k + 1) + " 7.5\n";
  return text;
}

bool is_value(const std::string &cell) {
  return cell.find_first_not_of("0123456789") == std::string::npos;
}

void run(benchmark::State &state, const std::string &text,
         std::optional<imports::Failure> (*read)(const std::string &, imports::Parsed &)) {
  for (auto _ : state) {
    imports::Parsed parsed;
    auto failure = read(text, parsed);
    benchmark::DoNotOptimize(failure);
    benchmark::DoNotOptimize(parsed.edges.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

std::optional<imports::Failure> read_csv(const std::string &text, imports::Parsed &parsed) {
  return imports::read_csv(text, parsed, is_value);
}

void BM_CsvLine(benchmark::State &state) {
  run(state, csv_line(static_cast<size_t>(state.range(0))), read_csv);
}
void BM_DotChain(benchmark::State &state) {
  run(state, dot_chain(static_cast<size_t>(state.range(0))), imports::read_dot);
}
std::optional<imports::Failure> read_edges(const std::string &text, imports::Parsed &parsed) {
  return imports::read_edges(text, parsed, is_value);
}

void BM_EdgeList(benchmark::State &state) {
  run(state, edge_list(static_cast<size_t>(state.range(0))), read_edges);
}

// From a thousand items to as many as fill about 4 MiB.
BENCHMARK(BM_CsvLine)->RangeMultiplier(10)->Range(1000, 1000000)->Arg(2000000);
BENCHMARK(BM_DotChain)->RangeMultiplier(10)->Range(1000, 100000)->Arg(400000);
BENCHMARK(BM_EdgeList)->RangeMultiplier(10)->Range(1000, 100000)->Arg(200000);

} // namespace

BENCHMARK_MAIN();
