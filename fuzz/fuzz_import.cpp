// One of import's readers (FUZZ_READER: edges, csv or dot) on any text.
// Whatever it makes of the text, every edge joins two numbered nodes, the
// names are as many as the nodes, each with its place (an edge list's names
// are unique too; a DOT label may repeat another, which the command
// refuses), and every place it names lies in the text; a failure leaves a
// place within the text too.
#include "fuzz_common.h"
#include "import.internal.h"

#include <set>

namespace {

// A cell that reads as a value: what the CSV reader tells names from, and
// the edge list a header from an edge.
bool is_value(const std::string &cell) {
  return !cell.empty() && cell.find_first_not_of("0123456789/-+.") == std::string::npos;
}

void check_place(const imports::Place &place, int lines, size_t size) {
  FUZZ_CHECK(place.line >= 1 && place.line <= lines);
  FUZZ_CHECK(place.column >= 1 && static_cast<size_t>(place.column) <= size + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > imports::INPUT_BOUND)
    return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  // The command hands the readers only UTF-8 text.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return 0;
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  imports::Parsed parsed;
  const std::string reader = FUZZ_READER;
  std::optional<imports::Failure> failure;
  if (reader == "edges")
    failure = imports::read_edges(text, parsed, is_value);
  else if (reader == "csv")
    failure = imports::read_csv(text, parsed, is_value);
  else
    failure = imports::read_dot(text, parsed);
  if (failure) {
    check_place(failure->place, lines, size);
    FUZZ_CHECK(!failure->message.empty());
    return 0;
  }
  FUZZ_CHECK(parsed.header.empty() || (parsed.header_line >= 1 && parsed.header_line <= lines));
  FUZZ_CHECK(parsed.names.empty() || parsed.names.size() == parsed.size);
  FUZZ_CHECK(parsed.name_places.size() == parsed.names.size());
  for (const imports::Place &place : parsed.name_places)
    check_place(place, lines, size);
  if (reader == "edges")
    FUZZ_CHECK(std::set<std::string>(parsed.names.begin(), parsed.names.end()).size() ==
               parsed.names.size());
  for (const imports::Edge &edge : parsed.edges) {
    FUZZ_CHECK(edge.from < parsed.size && edge.to < parsed.size);
    FUZZ_CHECK(edge.has_value || edge.value.empty());
    check_place(edge.place, lines, size);
  }
  return 0;
}
