// Ending the program when nobody can be asked: the session closes (SIGTERM,
// SIGHUP) or the display connection is lost.
//
// Quit writes every changed matrix and asks the user about each matrix it
// could not write (the write failed, or another program changed the file
// since it was read).  Here nobody answers, so such a matrix is written as a
// copy into the directory of kept edits ($XDG_STATE_HOME/quorlane/unsaved,
// by default ~/.local/state/quorlane/unsaved) under its own file name, the
// file itself is left alone, and a note for the next start names the copy.
#pragma once

#include <glib.h>

// Stores the collection as described at the top.  The matrices whose
// changes went into a copy count as settled, so that a later store does not
// write them again.  Returns the number of matrices kept as copies.  Every
// failure is reported on standard error; this function can't fail
// otherwise.  Safe to call from an exit handler while the core still runs.
guint m_ending_store_unattended(void);

// The directory of kept edits (transfer full).  Never NULL.
char *m_ending_kept_directory(void);

// The note an earlier unattended ending left: one line per kept matrix
// ("NAME: 'COPY' (REASON)"), or NULL when there is none (transfer full).
// The note is removed, so it is given once.
char *m_ending_take_note(void);
