// What the commands of quorlane-cli share: the exit statuses, usage errors,
// the reading of options, the maximum matrix size of a run, and the lookup
// of plug-ins by the name the user typed.
#pragma once

#include <glib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The exit statuses of every command.  Each command's --help names those it
// gives.
enum ExitStatus {
  EXIT_OK = 0,
  EXIT_FAILED = 1,        // output not written, or a checked plug-in failed
  EXIT_USAGE = 2,         // the command line is wrong
  EXIT_UNKNOWN = 3,       // no algorithm or semiring of that name
  EXIT_NOT_ACCEPTED = 4,  // the algorithm does not accept the semiring
  EXIT_BAD_MATRIX = 5,    // the matrix file is unreadable or invalid
  EXIT_BAD_INPUT = 6,     // import: the input is invalid
  EXIT_OUTPUT_FAILED = 7, // import: the output exists or cannot be written
};

// Where a usage error is told and where its help is: messages begin with
// prefix, and the line after them says "Try 'help'.".
struct Usage {
  const char *prefix;
  const char *help;
};

// Prints a usage error (two lines on standard error) and returns EXIT_USAGE.
int usage_error(const Usage &usage, const std::string &message);

// How an option matched the argument at argv[i].
enum class OptionMatch {
  No,      // another option
  Value,   // "--name value" (i moved on to the value) or "--name=value"
  Missing, // "--name" as the last argument
};

// Reads the arguments from argv[first] on.  Every option (an argument that
// begins with "-" and is longer than that, before an argument "--") goes to
// option with its index, which it moves on past a value it takes; every
// other argument goes to operand.  Each returns -1 when it took its
// argument, otherwise an exit status, which ends the reading.  Returns -1
// when every argument was taken, otherwise that status.
int read_arguments(int argc, char **argv, int first, const std::function<int(int &i)> &option,
                   const std::function<int(const std::string &operand)> &operand);

// Reads the option name from argv[i], given as "--name value" or
// "--name=value"; value receives its value.  This function can't fail.
OptionMatch option_value(int argc, char **argv, int &i, const char *name, std::string &value);

// Reads the value of --max-size into max_size; returns -1 when it is a whole
// number, otherwise the status of the usage error it printed.
int read_max_size(const Usage &usage, OptionMatch match, const std::string &value,
                  std::string &max_size);

// Why the maximum size of this run differs from the one given, for the
// messages of compute and import about a matrix that is too large: with
// --max-size (option not empty) "--max-size is N, more than the largest size
// L, so L was used"; else, for max_matrix_size in settings.xml that is no
// whole number or is above the largest size, a clause that says so with the
// value and the size used.  Empty when the size is the one given.  Needs the
// settings read.
std::string max_size_remark(const std::string &option);

// What follows "unknown algorithm 'X'" or "unknown semiring 'X'": when X is
// the id or display name of one of the plug-ins (id, display name) but for
// case, "; did you mean 'ID'?", else " (see 'quorlane-cli list')".
std::string unknown_plugin_hint(const std::string &given,
                                const std::vector<std::pair<std::string, std::string>> &plugins);

// The index of the loaded algorithm whose id is id; -1, after saying so
// with a hint, when there is none.  Needs the core running.
int find_algorithm(const std::string &id);

// Whether a semiring whose id is id is loaded; when not, says so with a
// hint.  Needs the core running.
bool semiring_is_known(const std::string &id);

// At most limit characters of text, with "…" when it was longer, for
// quoting a text in a message line.
std::string text_head(const char *text, glong limit);

// The plug-ins and the settings of one command's run, started on the
// program directory of program_path and stopped when the run ends; the
// window's matrix collection and computation are not started.  max_size
// (may be empty) is the --max-size of the run.  With user_matrices the
// matrices directory is prepared by the window's rule (made with the
// examples on a fresh account); otherwise it is never touched, so that no
// matrix of the user's is read or written.  The plug-ins' texts follow the
// chosen language.
class CliRun {
public:
  CliRun(const char *program_path, const std::string &max_size, bool user_matrices);
  ~CliRun();
  CliRun(const CliRun &) = delete;
  CliRun &operator=(const CliRun &) = delete;
};

// text as a message line may show it: its control characters written out,
// so that a text from a file or a plug-in cannot drive the terminal.  NULL
// is taken as "".  This function can't fail.
std::string shown(const char *text);
std::string shown(const std::string &text);
