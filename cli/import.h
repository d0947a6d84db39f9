// quorlane-cli import: a matrix file made from a graph.
//
//   quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]
//                       [--max-size N] INPUT OUTPUT.matrix
//
// The input is an edge list (one "from to [value]" per line), a CSV
// adjacency matrix, or a Graphviz digraph.  Nodes are numbered in the order
// in which they first appear, and the mapping from names to numbers is
// printed on standard output.  A cell without an edge holds the semiring's
// zero, an edge without a value the semiring's one.  Every value must be
// read whole by the semiring; the first one that is not is reported with its
// line and column, and nothing is written.  The output is written under a
// temporary name and renamed into place, and an existing file is replaced
// only with --force.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Exit statuses of import beyond the common ones (0 success, 2 usage,
// 3 unknown semiring).
enum ImportStatus {
  IMPORT_BAD_INPUT = 6,
  IMPORT_OUTPUT_FAILED = 7,
};

// Runs the import command; argv[0] is the program's path and argv[1]
// "import".  Returns the exit status.  Starts and stops the core itself.
int import_main(int argc, char **argv);

// Why the maximum size of this run differs from the one given, for the
// messages of compute and import about a matrix that is too large: with
// --max-size (option not empty) "--max-size is N, more than the largest size
// L, so L was used"; else, for max_matrix_size in settings.xml that is no
// whole number or is above the largest size, a clause that says so with the
// value and the size used.  Empty when the size is the one given.
std::string max_size_remark(const std::string &option);

// What follows "unknown algorithm 'X'" or "unknown semiring 'X'": when X is
// the id or display name of one of the plug-ins (id, display name) but for
// case, "; did you mean 'ID'?", else " (see 'quorlane-cli list')".
std::string unknown_plugin_hint(const std::string &given,
                                const std::vector<std::pair<std::string, std::string>> &plugins);

// The (id, display name) pairs of every loaded semiring.
std::vector<std::pair<std::string, std::string>> semiring_names();
