// The readers of quorlane-cli import and what they share: each turns the
// text of one input form into numbered nodes and edges with their value
// texts, or says where the text is wrong.  Values are only read as texts
// here; the command reads them with the semiring.
#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace imports {

// The most bytes import reads: a matrix has at most 12 nodes, and even a
// table of 144 long cells, or an edge list with comments, stays far below.
constexpr size_t INPUT_BOUND = size_t{4} << 20;

// A place in the input, counted from 1; the column counts characters.
struct Place {
  int line = 0;
  int column = 0;
};

struct Failure {
  Place place;
  std::string message;
};

// One edge of the input: node numbers from 0, the value text (empty: none)
// and where the value (or, without one, the edge) begins.
struct Edge {
  guint32 from = 0, to = 0;
  std::string value;
  bool has_value = false;
  Place place;
};

// What every reader makes of its input.
struct Parsed {
  // The names as the input writes them, by node number; empty for a CSV
  // without names.  A node the input gives no name has an empty one.
  std::vector<std::string> names;
  // Where each name is first written, beside names.
  std::vector<Place> name_places;
  guint32 size = 0;
  std::vector<Edge> edges;
  bool undirected = false; // every edge stands for both directions
  // The first line of an edge list when it names the columns instead of
  // giving an edge, and its number; empty when there is none.
  std::string header;
  int header_line = 0;
  std::pair<std::string, std::string> header_titles; // its first two fields
};

// Columns of one line counted as a reader walks it: each call counts only
// the characters since the previous one, so a line of many fields costs
// time linear in its length.  A position before the last one counts again
// from the line's start.  Characters are UTF-8 sequences; the bytes of a
// text that is not UTF-8 count as one character each.
class Columns {
public:
  Columns(const std::string &text, size_t begin) : text_(&text), begin_(begin), at_(begin) {}
  int at(size_t position) {
    if (position < at_) {
      at_ = begin_;
      column_ = 1;
    }
    for (; at_ < position && at_ < text_->size(); at_++)
      if ((static_cast<unsigned char>((*text_)[at_]) & 0xC0) != 0x80)
        column_++;
    return column_;
  }

private:
  const std::string *text_;
  size_t begin_;
  size_t at_;
  int column_ = 1;
};

// The characters of text from begin up to at, plus 1: the column of at.
inline int column_at(const std::string &text, size_t begin, size_t at) {
  return Columns(text, begin).at(at);
}

// The lines of text, without their line ends, with the offset each begins at.
inline std::vector<std::pair<size_t, std::string>> lines_of(const std::string &text) {
  std::vector<std::pair<size_t, std::string>> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back({begin, line});
    begin = end + 1;
  }
  return lines;
}

inline bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// Whether text is a word for infinity: oo, inf (in any case) or the sign.
inline bool is_infinity_word(const std::string &text) {
  return text == "oo" || text == "\u221e" || g_ascii_strcasecmp(text.c_str(), "inf") == 0;
}

// Numbers the nodes by first appearance, keeping where each first appears.
struct Names {
  std::vector<std::string> list;
  std::vector<Place> places;
  std::map<std::string, guint32> numbers;
  guint32 number(const std::string &name, const Place &place) {
    auto [it, added] = numbers.try_emplace(name, static_cast<guint32>(list.size()));
    if (added) {
      list.push_back(name);
      places.push_back(place);
    }
    return it->second;
  }
  // Hands the names and their places to parsed.
  void give(Parsed &parsed) {
    parsed.names = list;
    parsed.name_places = places;
    parsed.size = static_cast<guint32>(list.size());
  }
};

// The separator of the fields of a line as spreadsheets write them: a
// comma if the line has one outside double quotes, else a semicolon (the
// locales whose decimal mark is the comma), else a tab; none when the line
// has none of them.
std::optional<char> field_separator(const std::string &line);

// The fields of one line separated by separator, each with the column it
// begins at, blanks around it trimmed; a field in double quotes may hold
// the separator, and "" within it is one quote.
std::optional<Failure> csv_fields(const std::string &line, int number, char separator,
                                  std::vector<std::pair<std::string, int>> &fields);

// The readers of the three input forms.  Each fills parsed from text (UTF-8,
// without a byte order mark) and returns the first failure, if any.
// An edge list's first line that names its columns (from,to,km) is told
// from an edge by its third field, which is_value does not take.
std::optional<Failure> read_edges(const std::string &text, Parsed &parsed,
                                  const std::function<bool(const std::string &)> &is_value);
// A table may begin with a row or a column of names, told from values by
// is_value.
std::optional<Failure> read_csv(const std::string &text, Parsed &parsed,
                                const std::function<bool(const std::string &)> &is_value);
std::optional<Failure> read_dot(const std::string &text, Parsed &parsed);

} // namespace imports
