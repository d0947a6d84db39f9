// The application core: start and stop of its modules, the program's own
// directory, and listing directories by file-name suffix.
//
// Pointers are annotated as in model.matrix.h: (transfer full) the receiver
// owns it, (transfer none) the giver keeps it, (nullable) it may be none; a
// pointer without (nullable) must not be none.
#pragma once

#include "model.list.h"

// Records the program's directory and loads the plug-ins beside it into the
// registries: what a command of quorlane-cli needs.  program_path
// (nullable: the current directory).  No matrix is read or made.
void m_initialize_plugins(const char *program_path);
// m_initialize_plugins, then the window's matrix collection and
// computation, which follow the selections in the registries.  Settings are
// started apart, with prop_initialize.
void m_initialize(const char *program_path);
// Stops whatever m_initialize or m_initialize_plugins started, in reverse
// order; changed matrices are written back first.  Safe to call again.
void m_clean_up(void);
// Returns: (transfer none) (nullable): the program's own directory, valid
// until m_clean_up; none before m_initialize.
const char *m_get_application_path(void);

// Lists, without reading any of them, the entries of directory whose names
// end with suffix, in the order the directory delivers them; names that are
// not valid in the file-name encoding are left out.  A directory that cannot
// be opened gives an empty list.
// Returns: (transfer full): a list of new full paths; free with
// m_free_file_list.
MEventList *m_list_file_paths(const char *directory, const char *suffix);

// Returns: (transfer full): the last component of path up to its first "."
// after the first character (the identity name of a plug-in file).  Matrix
// files have their own rule (m_matrix_name_of_file), since a matrix name may
// hold points.
char *m_extract_name(const char *path);

// Frees every path of a list made by m_list_file_paths, then the list
// (transfer full) (nullable).  This function can't fail.
void m_free_file_list(MEventList *list);
