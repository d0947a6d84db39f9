// quorlane-cli import: the command.  It reads the options and the input,
// has the input's reader (import.edges.cpp, import.csv.cpp, import.dot.cpp)
// turn it into nodes and edges, reads each value with the semiring, and
// writes the matrix file.
#include "import.h"

#include "model.values.h"

#include "common.h"
#include "import.internal.h"
#include "model.algorithms.h"
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.text.h"
#include "prop.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

using imports::column_at;
using imports::Edge;
using imports::Failure;
using imports::Parsed;
using imports::Place;

constexpr const char *_importHelp =
    "Usage: quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]\n"
    "                           [--undirected] [--reflexive] [--max-size N]\n"
    "                           INPUT OUTPUT.matrix\n"
    "\n"
    "Makes a matrix file for semiring NAME from a graph.\n"
    "\n"
    "  --from edges    one edge per line: FROM TO [VALUE], or FROM,TO[,VALUE] as\n"
    "                  spreadsheets write it (commas, semicolons or tabs, as the\n"
    "                  first line has them, and CSV quotes); nodes are numbers or\n"
    "                  words, a line with one name adds a node, a name in double\n"
    "                  quotes may hold blanks (\\\" and \\\\ inside), lines starting\n"
    "                  with # are comments, a first line such as from,to,km is\n"
    "                  skipped with a note (the default unless INPUT ends in .csv,\n"
    "                  .dot or .gv)\n"
    "  --from csv      a square table of values, one row per line, separated by\n"
    "                  commas (semicolons or tabs if the first line has no comma);\n"
    "                  an empty cell has no edge; a first row and/or column of names\n"
    "                  names the nodes\n"
    "  --from dot      a Graphviz digraph, or a graph whose -- edges stand for both\n"
    "                  directions; an edge's label attribute is its value, or\n"
    "                  without a label its weight attribute (also as set by\n"
    "                  edge [...] before it)\n"
    "  --undirected    every edge stands for both directions; an edge written both\n"
    "                  ways must have the same value both times\n"
    "  --reflexive     add the semiring's one to every diagonal cell\n"
    "  --force         replace OUTPUT if it exists\n"
    "  --max-size N    the largest matrix size for this run, bounded like the setting\n"
    "\n"
    "INPUT is UTF-8 text (a leading byte order mark, as spreadsheets write, is\n"
    "skipped). Nodes are numbered from 1 in the order they first appear (nodes\n"
    "named 1 to n keep those numbers); the numbering is printed, and the matrix\n"
    "file keeps each node's name (a DOT node's label, if it has one; a name that\n"
    "is the node's own number is not kept). A name has at most 32 characters and\n"
    "no control characters, blanks at its ends are trimmed, two nodes cannot\n"
    "share one, and it may not be the number another node without a name shows.\n"
    "A CSV table as 'compute --format csv' writes it (one line per cell) is read\n"
    "back with its names. A missing edge is the semiring's zero, an edge without\n"
    "a value its one. An empty value and - are no road, the zero; so are oo, inf\n"
    "and \u221e where the zero is an infinite distance, unless the semiring reads them\n"
    "itself. A decimal such as 7.5 is read as the exact fraction 15/2 by the\n"
    "semirings of fractions. At most 4 MiB of INPUT are read.\n"
    "\n"
    "Exit status: 0 success, 1 the matrix file was written but the numbering\n"
    "could not be printed, 2 usage, 3 unknown semiring, 6 invalid input, 7 output\n"
    "exists or cannot be written.\n";

enum class Source { Edges, Csv, Dot };

struct Options {
  std::string semiring;
  std::optional<Source> from;
  bool force = false;
  bool undirected = false;
  bool reflexive = false;
  std::string max_size;
  std::vector<std::string> files;
};

constexpr Usage _importUsage = {"quorlane-cli", "quorlane-cli import --help"};

// Reads one option at argv[i]; -1 when it was read, otherwise the exit
// status (after --help, or a usage error).
int parse_option(int argc, char **argv, int &i, Options &options) {
  const std::string argument = argv[i];
  if (argument == "--help" || argument == "-h") {
    fputs(_importHelp, stdout);
    return EXIT_OK;
  }
  if (argument == "--force") {
    options.force = true;
    return -1;
  }
  if (argument == "--undirected") {
    options.undirected = true;
    return -1;
  }
  if (argument == "--reflexive") {
    options.reflexive = true;
    return -1;
  }
  std::string value;
  OptionMatch found = option_value(argc, argv, i, "--semiring", value);
  if (found != OptionMatch::No) {
    if (found == OptionMatch::Missing)
      return usage_error(_importUsage, "--semiring needs a value");
    options.semiring = value;
    return -1;
  }
  if ((found = option_value(argc, argv, i, "--from", value)) != OptionMatch::No) {
    if (found == OptionMatch::Missing)
      return usage_error(_importUsage, "--from needs a value");
    if (value == "edges")
      options.from = Source::Edges;
    else if (value == "csv")
      options.from = Source::Csv;
    else if (value == "dot")
      options.from = Source::Dot;
    else
      return usage_error(_importUsage, "unknown input form '" + value + "' (edges, csv or dot)");
    return -1;
  }
  if ((found = option_value(argc, argv, i, "--max-size", value)) != OptionMatch::No)
    return read_max_size(_importUsage, found, value, options.max_size);
  return usage_error(_importUsage, "unknown option '" + argument + "'");
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  const int status = read_arguments(
      argc, argv, 2, [&](int &i) { return parse_option(argc, argv, i, options); },
      [&](const std::string &file) {
        options.files.push_back(file);
        return -1;
      });
  if (status >= 0)
    return status;
  if (options.semiring.empty())
    return usage_error(_importUsage, "'import' needs --semiring NAME");
  if (options.files.size() != 2)
    return usage_error(_importUsage, "'import' needs INPUT OUTPUT.matrix");
  if (!g_str_has_suffix(options.files[1].c_str(), ".matrix"))
    return usage_error(_importUsage, "the output file's name must end in '.matrix'");
  return -1;
}

Source source_for(const Options &options) {
  if (options.from)
    return *options.from;
  const char *input = options.files[0].c_str();
  if (g_str_has_suffix(input, ".csv"))
    return Source::Csv;
  if (g_str_has_suffix(input, ".dot") || g_str_has_suffix(input, ".gv"))
    return Source::Dot;
  return Source::Edges;
}

std::string located(const std::string &input, const Place &place, const std::string &message) {
  return shown(input + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) +
               ": " + message);
}

// The text the semiring writes for element.
std::string element_text(MSemiring *semiring, MElement element) {
  char *text = semiring->to_string(element);
  const std::string written = text != nullptr ? text : "";
  g_free(text);
  return written;
}

// The element that stands for "no road": the value the semiring's
// description declares for it, else its zero (an edge that is not there).
MElement no_road(MSemiring *semiring) {
  const MValues *values = m_values_of(semiring);
  if (values != nullptr && !values->no_road.empty()) {
    gboolean whole = FALSE;
    MElement element = m_semiring_read_text(semiring, values->no_road.c_str(), &whole);
    if (whole)
      return element;
    semiring->release(element);
  }
  return semiring->zero();
}

// Whether the semiring writes "no road" as an infinity (-oo or oo): then it
// is an infinite distance, and the words for infinity mean it.
bool zero_is_infinite(MSemiring *semiring) {
  MElement zero = no_road(semiring);
  std::string text = element_text(semiring, zero);
  semiring->release(zero);
  if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    text.erase(0, 1);
  return imports::is_infinity_word(text);
}

// Whether the semiring reads a value text whole; element receives what it
// made of it then.  A plain decimal that the semiring does not read is read
// as the exact fraction it writes, for the semirings of fractions.  The
// words teachers write for "no road" that the semiring does not read
// itself are its zero: an empty cell and "-" always, the words for
// infinity where the zero is an infinite distance.  A semiring that reads
// such a word keeps its own meaning (oo in the capacities is unlimited).
bool read_value(MSemiring *semiring, const std::string &text, MElement &element) {
  gboolean whole = FALSE;
  if (!text.empty()) {
    element = m_semiring_read_text(semiring, text.c_str(), &whole);
    if (whole)
      return true;
    semiring->release(element);
  }
  if (text.empty() || text == "-" ||
      (imports::is_infinity_word(text) && zero_is_infinite(semiring))) {
    element = no_road(semiring);
    return true;
  }
  char *fraction = m_text_decimal_as_fraction(text.c_str());
  if (fraction == nullptr)
    return false;
  element = m_semiring_read_text(semiring, fraction, &whole);
  g_free(fraction);
  if (!whole)
    semiring->release(element);
  return whole;
}

// The message for a value text the semiring does not read.  A word for
// infinity names what to write instead: it may have been meant as no road
// or, where the one is unlimited, as the one.
std::string refusal(MSemiring *semiring, const std::string &semiring_id, const std::string &text) {
  std::string message = "'" + text + "' is not a value of semiring '" + semiring_id + "'";
  if (!imports::is_infinity_word(text))
    return message;
  MElement zero = no_road(semiring), one = semiring->one();
  message += "; for no road write '-' or " + element_text(semiring, zero) + ", for its one " +
             element_text(semiring, one);
  semiring->release(one);
  semiring->release(zero);
  return message;
}

std::string node_name(const Parsed &parsed, guint32 node) {
  return parsed.names.empty() || parsed.names[node].empty() ? std::to_string(node + 1)
                                                            : parsed.names[node];
}

// The name text as a message quotes it: at most a little more than a name
// may have, so a name of a million characters makes no message of a million.
std::string quoted_name(const std::string &name) {
  char *head = m_text_head(name.c_str(), M_MATRIX_NODE_NAME_MAX + 8);
  const std::string quoted = "'" + std::string(head) + "'";
  g_free(head);
  return quoted;
}

// Gives the matrix's nodes the names parsed read, by the rule every matrix
// keeps: blanks at either end are trimmed, and a name the rule refuses, or
// one that is another node's after trimming, is a failure at the place the
// name is written.  A name that is just the node's own number (an edge
// list "1 2 3") is not kept: the node shows that number without it, and a
// graph of numbered nodes makes a matrix without names, as before.
std::optional<Failure> name_nodes(MMatrix *matrix, const Parsed &parsed) {
  std::map<std::string, guint32> given; // each trimmed name with its node
  for (guint32 node = 0; node < parsed.names.size() && node < parsed.size; node++) {
    const std::string &written = parsed.names[node];
    const size_t begin = written.find_first_not_of(" \t\n\v\f\r");
    if (begin == std::string::npos)
      continue; // no name, or only blanks: the node shows its number
    const size_t end = written.find_last_not_of(" \t\n\v\f\r");
    const std::string name = written.substr(begin, end + 1 - begin);
    const Place place = node < parsed.name_places.size() ? parsed.name_places[node] : Place{1, 1};
    if (name == std::to_string(node + 1))
      continue;
    GError *error = nullptr;
    if (!m_matrix_check_node_name(name.c_str(), &error)) {
      std::string why = error->message;
      g_error_free(error);
      if (g_utf8_strlen(name.c_str(), -1) > M_MATRIX_NODE_NAME_MAX)
        why += " (this one has " + std::to_string(g_utf8_strlen(name.c_str(), -1)) + ")";
      return Failure{place, "the node name " + quoted_name(name) + " cannot be kept: " + why};
    }
    const auto [it, added] = given.try_emplace(name, node);
    if (!added) {
      const std::string &other = parsed.names[it->second];
      const std::string line = std::to_string(parsed.name_places[it->second].line);
      if (other == written)
        return Failure{place, "the node name " + quoted_name(name) +
                                  " is given twice (first on line " + line + ")"};
      return Failure{place, "the node names " + quoted_name(other) + " (line " + line + ") and " +
                                quoted_name(written) +
                                " are one name once their blanks are trimmed"};
    }
  }
  // The names that are words first: a name that is a number may not be
  // the number a node without a name shows, and only once every word is
  // given is it known which nodes stay without one.
  for (const bool numbers : {false, true}) {
    for (const auto &[name, node] : given) {
      if ((name.find_first_not_of("0123456789") == std::string::npos) != numbers)
        continue;
      GError *error = nullptr;
      if (!m_matrix_set_node_name(matrix, node, name.c_str(), &error)) {
        const std::string why = error->message;
        g_error_free(error);
        const Place place =
            node < parsed.name_places.size() ? parsed.name_places[node] : Place{1, 1};
        return Failure{place, "the node name " + quoted_name(name) + " cannot be kept: " + why};
      }
    }
  }
  return std::nullopt;
}

// Fills matrix (of size parsed.size, all zeros) with the edges' values;
// the first value the semiring does not read whole, or a second edge
// between the same two nodes, is a failure.  In an undirected graph every
// edge stands for both directions: an edge written both ways must carry
// the same value both times.  With reflexive, the semiring's one is added
// to every diagonal cell.
std::optional<Failure> fill(MMatrix *matrix, const Parsed &parsed, const std::string &semiring_id,
                            bool reflexive) {
  MSemiring *semiring = matrix->semiring;
  std::map<std::pair<guint32, guint32>, int> seen; // the line of each edge written
  for (const Edge &edge : parsed.edges) {
    auto [it, added] = seen.try_emplace({edge.from, edge.to}, edge.place.line);
    if (!added)
      return Failure{edge.place, "a second edge from '" + node_name(parsed, edge.from) + "' to '" +
                                     node_name(parsed, edge.to) + "' (the first is on line " +
                                     std::to_string(it->second) + ")"};
    MElement element;
    if (!edge.has_value)
      element = semiring->one();
    else if (!read_value(semiring, edge.value, element))
      return Failure{edge.place, refusal(semiring, semiring_id, edge.value)};
    if (parsed.undirected && edge.from != edge.to) {
      const auto back = seen.find({edge.to, edge.from});
      if (back != seen.end()) {
        // Written both ways: the cell already holds the other one's value.
        const bool same = semiring->equals(element, matrix->rows[edge.from][edge.to]) != 0;
        semiring->release(element);
        if (!same)
          return Failure{edge.place, "the edge between '" + node_name(parsed, edge.from) +
                                         "' and '" + node_name(parsed, edge.to) +
                                         "' has another value on line " +
                                         std::to_string(back->second) +
                                         "; an undirected graph needs the same value both ways"};
        continue;
      }
      semiring->release(matrix->rows[edge.to][edge.from]);
      matrix->rows[edge.to][edge.from] = semiring->copy(element);
    }
    semiring->release(matrix->rows[edge.from][edge.to]);
    matrix->rows[edge.from][edge.to] = element;
  }
  if (reflexive) {
    MElement one = semiring->one();
    for (guint32 i = 0; i < parsed.size; i++) {
      MElement sum = semiring->add(matrix->rows[i][i], one);
      semiring->release(matrix->rows[i][i]);
      matrix->rows[i][i] = sum;
    }
    semiring->release(one);
  }
  return std::nullopt;
}

// Whether the file at path holds exactly matrix, its node names included.
bool stored_as(const std::string &path, MMatrix *matrix) {
  MMatrix *back = m_matrix_load_for(path.c_str(), matrix->semiring, m_matrix_get_capacity(matrix),
                                    nullptr, nullptr);
  bool same = back != nullptr && back->size == matrix->size;
  for (guint32 i = 0; same && i < matrix->size; i++)
    same = g_strcmp0(m_matrix_get_node_name(matrix, i), m_matrix_get_node_name(back, i)) == 0;
  for (guint32 i = 0; same && i < matrix->size; i++)
    for (guint32 j = 0; same && j < matrix->size; j++)
      same = matrix->semiring->equals(matrix->rows[i][j], back->rows[i][j]) != 0;
  m_matrix_free(back);
  return same;
}

// Reads at most imports::INPUT_BOUND bytes of the file at path (a pipe or
// a FIFO too) into text; -1 on success, otherwise the exit status after
// the message has been printed.  A larger input is refused as soon as the
// bound is passed, without reading on.
int read_bounded(const std::string &path, std::string &text) {
  const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    const int code = errno;
    fprintf(stderr, "quorlane-cli: cannot read '%s': %s\n", shown(path).c_str(), g_strerror(code));
    return EXIT_BAD_INPUT;
  }
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    fprintf(stderr, "quorlane-cli: cannot read '%s': %s\n", shown(path).c_str(),
            g_strerror(EISDIR));
    return EXIT_BAD_INPUT;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      const int code = errno;
      close(fd);
      fprintf(stderr, "quorlane-cli: cannot read '%s': %s\n", shown(path).c_str(),
              g_strerror(code));
      return EXIT_BAD_INPUT;
    }
    if (got == 0)
      break;
    text.append(buffer.data(), static_cast<size_t>(got));
    if (text.size() > imports::INPUT_BOUND) {
      close(fd);
      fprintf(stderr,
              "quorlane-cli: '%s' is larger than %zu MiB, more than any graph of at most %u "
              "nodes needs; nothing was written\n",
              shown(path).c_str(), imports::INPUT_BOUND >> 20, PROP_MAX_MATRIX_SIZE_LIMIT);
      return EXIT_BAD_INPUT;
    }
  }
  close(fd);
  return -1;
}

// A graph whose nodes are named by the numbers 1 to n, in whatever order
// they first appear ("1 3", "2 3"), is numbered by those numbers: node 3
// is the one named 3.  Numbered by first appearance, the node named 3
// would be node 2, its name would read as node 3's number, and a path
// through it would read wrong.
void number_by_names(Parsed &parsed) {
  if (parsed.names.size() != parsed.size)
    return;
  std::vector<guint32> number(parsed.size);
  std::vector<bool> taken(parsed.size, false);
  for (guint32 node = 0; node < parsed.size; node++) {
    const std::string &name = parsed.names[node];
    guint64 value = 0;
    if (name.empty() || name[0] == '0' ||
        name.find_first_not_of("0123456789") != std::string::npos ||
        !g_ascii_string_to_unsigned(name.c_str(), 10, 1, parsed.size, &value, nullptr))
      return;
    number[node] = static_cast<guint32>(value - 1);
    if (taken[number[node]])
      return; // a name given twice, which naming the nodes refuses
    taken[number[node]] = true;
  }
  std::vector<std::string> names(parsed.size);
  std::vector<Place> places(parsed.size);
  for (guint32 node = 0; node < parsed.size; node++) {
    names[number[node]] = parsed.names[node];
    if (node < parsed.name_places.size())
      places[number[node]] = parsed.name_places[node];
  }
  parsed.names = std::move(names);
  parsed.name_places = std::move(places);
  for (Edge &edge : parsed.edges) {
    edge.from = number[edge.from];
    edge.to = number[edge.to];
  }
}

// Reads and parses INPUT into parsed; -1 on success, otherwise the exit
// status after the message has been printed.
int read_input(const Options &options, MSemiring *semiring, Parsed &parsed) {
  const std::string &input = options.files[0];
  std::string text;
  if (const int status = read_bounded(input, text); status >= 0)
    return status;
  // Spreadsheet programs often begin their text with a byte order mark; it
  // is no part of the table.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);
  // Node names are printed and values read as UTF-8, so other encodings
  // (Latin-1, UTF-16 from a spreadsheet's "Unicode text") are refused where
  // they first show instead of giving a garbled graph.
  const char *bad = nullptr;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &bad)) {
    const size_t offset = static_cast<size_t>(bad - text.data());
    const size_t newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    const Place place = {
        1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n')),
        column_at(text, newline == std::string::npos ? 0 : newline + 1, offset)};
    fprintf(stderr, "quorlane-cli: %s\n",
            located(input, place, "not UTF-8 text; save the file as UTF-8").c_str());
    return EXIT_BAD_INPUT;
  }
  const auto is_value = [semiring](const std::string &cell) {
    MElement element;
    const bool value = read_value(semiring, cell, element);
    if (value)
      semiring->release(element);
    return value;
  };
  std::optional<Failure> failure;
  switch (source_for(options)) {
  case Source::Edges:
    failure = imports::read_edges(text, parsed, is_value);
    break;
  case Source::Csv:
    failure = imports::read_csv(text, parsed, is_value);
    break;
  case Source::Dot:
    failure = imports::read_dot(text, parsed);
    break;
  }
  if (failure) {
    fprintf(stderr, "quorlane-cli: %s\n", located(input, failure->place, failure->message).c_str());
    return EXIT_BAD_INPUT;
  }
  number_by_names(parsed);
  parsed.undirected = parsed.undirected || options.undirected;
  if (parsed.size == 0) {
    fprintf(stderr, "quorlane-cli: '%s' holds no nodes\n", shown(input).c_str());
    return EXIT_BAD_INPUT;
  }
  return -1;
}

// Makes the matrix of parsed over the semiring and writes it to OUTPUT,
// with the core running; returns the exit status.
int write_output(const Options &options, MSemiring *semiring, const Parsed &parsed) {
  const std::string &input = options.files[0];
  const std::string &output = options.files[1];
  const guint32 max = prop_get_max_matrix_size();
  if (parsed.size > max) {
    const std::string remark = max_size_remark(options.max_size);
    const std::string why = remark.empty() ? "" : " (" + remark + ")";
    fprintf(stderr,
            "quorlane-cli: '%s' has %u nodes, more than the maximum matrix size %u%s; "
            "nothing was written\n",
            shown(input).c_str(), parsed.size, max, why.c_str());
    return EXIT_BAD_INPUT;
  }
  // A matrix of the semiring whether or not an algorithm accepts it.
  MMatrix *matrix = m_matrix_new_for(semiring, max);
  matrix->size = parsed.size;
  std::optional<Failure> failure = name_nodes(matrix, parsed);
  if (!failure)
    failure = fill(matrix, parsed, options.semiring, options.reflexive);
  if (failure) {
    m_matrix_free(matrix);
    fprintf(stderr, "quorlane-cli: %s\n", located(input, failure->place, failure->message).c_str());
    return EXIT_BAD_INPUT;
  }
  // A file named for another semiring is listed under that one by the
  // window, where its cells would be read wrongly.
  char *named = m_matrix_semiring_of_file(output.c_str());
  for (guint i = 0; i < m_semirings_all_length() && named != nullptr; i++) {
    const std::string id = m_semirings_all_get(i)->id;
    if (id != options.semiring && id == named)
      fprintf(stderr,
              "quorlane-cli: warning: '%s' is named for semiring '%s' but holds a matrix of "
              "semiring '%s'\n",
              shown(output).c_str(), id.c_str(), options.semiring.c_str());
  }
  g_free(named);
  // The store writes a temporary file and renames it into place, or writes
  // in place behind a recovery copy, and says why when it cannot; reading
  // the result back tells whether it arrived.  Without --force a file that
  // appeared since the start, a dangling link included, is never replaced.
  GError *error = nullptr;
  const int flags = options.force ? 0 : M_MATRIX_STORE_NEW;
  const bool stored = m_matrix_store_checked(matrix, output.c_str(), flags, &error);
  const bool written = stored && stored_as(output, matrix);
  m_matrix_free(matrix);
  if (!written) {
    if (error != nullptr)
      fprintf(stderr, "quorlane-cli: %s\n",
              shown(error->message).c_str()); // names the file and the reason
    else
      fprintf(stderr, "quorlane-cli: could not write '%s'\n", shown(output).c_str());
    g_clear_error(&error);
    return EXIT_OUTPUT_FAILED;
  }
  return EXIT_OK;
}

// Whether an edge list gives no edge between two nodes in both directions,
// though it has edges between two nodes: a map of two-way roads written
// once each.
bool one_way_only(const Parsed &parsed) {
  std::set<std::pair<guint32, guint32>> written;
  for (const Edge &edge : parsed.edges)
    if (edge.from != edge.to)
      written.insert({edge.from, edge.to});
  for (const auto &[from, to] : written)
    if (written.count({to, from}) != 0)
      return false;
  return !written.empty();
}

// Says on standard error what was made of the input besides its edges: a
// first line taken for the names of the columns, and roads imported one
// way only.
void print_notes(const Options &options, const Parsed &parsed) {
  const std::string &input = options.files[0];
  if (!parsed.header.empty()) {
    char *head = m_text_head(parsed.header.c_str(), 60);
    fprintf(stderr, "quorlane-cli: note: %s\n",
            located(input, {parsed.header_line, 1},
                    "the first line '" + std::string(head) + "' names the columns; it was skipped")
                .c_str());
    g_free(head);
  }
  if (source_for(options) == Source::Edges && !parsed.undirected && one_way_only(parsed))
    fprintf(stderr,
            "quorlane-cli: note: no road of '%s' is written both ways: imported as one-way "
            "roads; --undirected makes every road two-way\n",
            shown(input).c_str());
}

// Prints which number each named node got; the exit status.  The matrix
// file is written by now: when standard output cannot take the numbering
// (a full disk), the message says that only the numbering is missing, so
// that a second run knows why it needs --force.  The numbering is written
// past the stream's buffer, so that the failure is told once, here.
int print_numbering(const std::string &output, const Parsed &parsed) {
  std::string numbering;
  for (size_t i = 0; i < parsed.names.size(); i++)
    if (!parsed.names[i].empty())
      numbering += std::to_string(i + 1) + " = " + shown(parsed.names[i]) + "\n";
  fflush(stdout);
  for (size_t done = 0; done < numbering.size();) {
    const ssize_t wrote = write(STDOUT_FILENO, numbering.data() + done, numbering.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      const int code = wrote < 0 ? errno : ENOSPC;
      fprintf(stderr,
              "quorlane-cli: '%s' was written, but the numbering of its nodes could not be "
              "printed: %s (to import again, add --force)\n",
              shown(output).c_str(), g_strerror(code));
      return EXIT_FAILED;
    }
    done += static_cast<size_t>(wrote);
  }
  return EXIT_OK;
}

} // namespace

int import_main(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  const std::string &output = options.files[1];
  Parsed parsed;
  {
    CliRun run(argv[0], options.max_size, true);
    // Any entry of the name is taken, a dangling symbolic link included.
    // Looked for once the run has prepared the user's matrices directory,
    // whose first preparation brings the shipped examples.
    struct stat entry;
    if (!options.force && lstat(output.c_str(), &entry) == 0) {
      fprintf(stderr, "quorlane-cli: '%s' exists; add --force to replace it\n",
              shown(output).c_str());
      return EXIT_OUTPUT_FAILED;
    }
    if (!semiring_is_known(options.semiring))
      return EXIT_UNKNOWN;
    MSemiring *semiring = nullptr;
    for (guint i = 0; i < m_semirings_all_length(); i++)
      if (options.semiring == m_semirings_all_get(i)->id)
        semiring = m_semirings_all_get(i);
    if ((status = read_input(options, semiring, parsed)) >= 0)
      return status;
    if ((status = write_output(options, semiring, parsed)) != EXIT_OK)
      return status;
    print_notes(options, parsed);
  }
  return print_numbering(output, parsed);
}
