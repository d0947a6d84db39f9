// The application core: start and stop of its modules, the program's own
// directory, and listing directories by file-name suffix.
#pragma once

#include "model.list.h"

void m_initialize(const char *program_path);
void m_clean_up(void);
const char *m_get_application_path(void);

// A new list of new full paths of the entries of directory whose names end
// with suffix, in the order the directory delivers them.  The caller frees
// each path and then the list.
MEventList *m_list_file_paths(const char *directory, const char *suffix);

// The last path component up to its first "." after the first character,
// as a new string.
char *m_extract_name(const char *path);

// Frees every path of a list made by m_list_file_paths, then the list.
void m_free_file_list(MEventList *list);
