// The one plug-in loader: finds the plug-in files of both kinds, opens each
// library, calls its entry point and reads its description file.  The two
// registries load through it, and so does `quorlane-cli check`, so that the
// checker refuses exactly what the program refuses and says why.
#pragma once

#include "model.list.h"
#include "quorlane-plugin.h"

#include <memory>
#include <string>
#include <vector>

struct MDescription;

// The reasons why a plug-in is refused, in words, in the order they were
// found; empty when the plug-in loads.
using MPluginProblems = std::vector<std::string>;

// Loads the semiring plug-in at path, whose description file is path with
// ".info" appended.  Every check runs, so problems receives each reason for
// a refusal, not only the first one.
// Returns: (transfer full) (nullable): the complete record, or none when the
// plug-in is refused.  problems may be none.
MSemiring *m_plugins_load_semiring(const char *path, MPluginProblems *problems);

// Loads the algorithm plug-in at path like m_plugins_load_semiring; its
// entry point receives functions, which must outlive the record.
MAlgorithm *m_plugins_load_algorithm(const char *path, MMatrixFunctions *functions,
                                     MPluginProblems *problems);

// Reads the description file of the plug-in at path (path with ".info"
// appended) into its record as the loader does, without opening the
// library; algorithm tells which kind's elements to read.  For a checker
// that reports on a description however its plug-in behaves.
// Returns: (transfer full) (nullable): the record; none when the file is
// missing or does not read, and problems (which may be none) then says why.
std::unique_ptr<MDescription> m_plugins_read_description(const char *path, bool algorithm,
                                                         MPluginProblems *problems);

// The elements and attributes of description that the description format
// does not know for plug-ins of kind ("semiring" or "algorithm"), one
// sentence each in document order.  The program ignores them; the checker
// warns about them, since a misspelt optional element silently leaves its
// feature off.
// Returns: an empty list also for a record whose file did not read.
std::vector<std::string> m_plugins_unknown_info_names(const MDescription &description,
                                                      const char *kind);

// Free a record with everything it owns and close its library; none is
// accepted.  These functions can't fail.
void m_plugins_free_semiring(MSemiring *semiring);
void m_plugins_free_algorithm(MAlgorithm *algorithm);

// Whether the algorithm accepts the semiring of that identity name: its
// accept list is absent or empty, or one entry equals the name byte for
// byte.
bool m_plugins_accepts(const MAlgorithm *algorithm, const char *semiring_id);

// Whether the algorithm's description file says, with an empty element
// <needs-one-on-diagonal/> among the root's children, that its result is
// the closure only when every diagonal cell of the matrix holds the one.
// This function can't fail.
bool m_plugins_needs_one_on_diagonal(const MAlgorithm *algorithm);

// The user's own plug-in directory of a kind ("semirings" or "algorithms"):
// quorlane/<kind> under the user's data directory ($XDG_DATA_HOME, by
// default ~/.local/share).
// Returns: (transfer full): the path; the directory need not exist.
char *m_plugins_user_directory(const char *kind);

// Every plug-in file of a kind: those in <kind> inside application_directory
// and those in the user's directory, in natural order of their file names.
// A user's plug-in whose identity name is already taken by an installed one
// is left out, with a line on standard error.
// Returns: (transfer full): a list of paths, freed with m_free_file_list.
MEventList *m_plugins_find(const char *application_directory, const char *kind, const char *suffix);

// Puts entries in natural order of the names name_of gives them (M2 before
// M10, case set aside; see m_text_natural_key).  Entries of one name keep
// their order.  This function can't fail.
void m_plugins_sort_by_name(std::vector<gpointer> &entries, const char *(*name_of)(gpointer entry));

// Tells the user on standard error that the plug-in at path was refused and
// how to learn why.  This function can't fail.
void m_plugins_report_refused(const char *path);
