// quorlane-cli import: square tables of values, as spreadsheets write them.
#include "import.internal.h"

namespace imports {

namespace {

// The separator of a table: a comma, unless the first line has none outside
// quotes but a semicolon or a tab, as spreadsheets write in locales whose
// decimal mark is the comma.
char csv_separator(const std::string &first_line) {
  bool quoted = false;
  bool semicolon = false, tab = false;
  for (char c : first_line) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == ',')
      return ',';
    else if (!quoted && c == ';')
      semicolon = true;
    else if (!quoted && c == '\t')
      tab = true;
  }
  return semicolon ? ';' : tab ? '\t' : ',';
}

// The fields of one CSV line with the column each begins at; quoted fields
// may hold the separator and doubled quotes.
std::optional<Failure> csv_fields(const std::string &line, int number, char separator,
                                  std::vector<std::pair<std::string, int>> &fields) {
  const auto blank = [separator](char c) { return is_space(c) && c != separator; };
  const std::string separator_name = separator == ','   ? "comma"
                                     : separator == ';' ? "semicolon"
                                                        : "tab";
  Columns columns(line, 0);
  size_t at = 0;
  for (;;) {
    while (at < line.size() && blank(line[at]))
      at++;
    const int column = columns.at(at);
    std::string field;
    if (at < line.size() && line[at] == '"') {
      at++;
      for (;;) {
        if (at >= line.size())
          return Failure{{number, column}, "a quoted value is not closed"};
        if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          at += 2;
        } else if (line[at] == '"') {
          at++;
          break;
        } else {
          field += line[at++];
        }
      }
      while (at < line.size() && blank(line[at]))
        at++;
      if (at < line.size() && line[at] != separator)
        return Failure{{number, columns.at(at)},
                       "a " + separator_name + " is missing after a quoted value"};
    } else {
      size_t end = line.find(separator, at);
      if (end == std::string::npos)
        end = line.size();
      size_t last = end;
      while (last > at && blank(line[last - 1]))
        last--;
      field = line.substr(at, last - at);
      at = end;
    }
    fields.push_back({field, column});
    if (at >= line.size())
      return std::nullopt;
    at++; // the separator
  }
}

} // namespace

std::optional<Failure> read_csv(const std::string &text, Parsed &parsed) {
  auto lines = lines_of(text);
  while (!lines.empty() && lines.back().second.find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  const guint32 size = static_cast<guint32>(lines.size());
  const char separator = size > 0 ? csv_separator(lines[0].second) : ',';
  for (guint32 i = 0; i < size; i++) {
    const int number = static_cast<int>(i + 1);
    std::vector<std::pair<std::string, int>> fields;
    if (auto failure = csv_fields(lines[i].second, number, separator, fields))
      return failure;
    if (fields.size() != size)
      return Failure{{number, 1},
                     "row " + std::to_string(number) + " has " + std::to_string(fields.size()) +
                         (fields.size() == 1 ? " value" : " values") + "; a matrix of " +
                         std::to_string(size) + " rows needs " + std::to_string(size) +
                         (number == 1 && (fields.size() == 2 || fields.size() == 3)
                              ? " (for an edge list FROM,TO[,VALUE] add --from edges)"
                              : "")};
    for (guint32 j = 0; j < size; j++) {
      if (fields[j].first.empty())
        continue;
      parsed.edges.push_back({i, j, fields[j].first, true, {number, fields[j].second}});
    }
  }
  parsed.size = size;
  return std::nullopt;
}

} // namespace imports
