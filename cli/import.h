// quorlane-cli import: a matrix file made from a graph.
//
//   quorlane-cli import --semiring NAME [--from edges|csv|dot] [--force]
//                       [--max-size N] INPUT OUTPUT.matrix
//
// The input is an edge list (one "from to [value]" per line), a CSV
// adjacency matrix (or the one-line-per-cell table compute writes), or a
// Graphviz graph.  Nodes are numbered in the order in which they first
// appear; the matrix file keeps their names (a name that is just the node's
// number is not kept, and a name the matrix's rule refuses is an error
// naming its line), and the numbering is printed on standard output.  A cell without an edge holds
// the semiring's zero, an edge without a value the semiring's one.  Every value must be read whole
// by the semiring; the first one that is not is reported with its line and column, and nothing is
// written.  The output is written under a temporary name and renamed into place, and an existing
// file is replaced only with --force.
#pragma once

// Runs the import command; argv[0] is the program's path and argv[1]
// "import".  Returns the exit status (an ExitStatus of common.h).  Starts and
// stops the core itself.
int import_main(int argc, char **argv);
