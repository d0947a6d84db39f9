// Writing the bytes of a file so that neither a failure nor a killed process
// loses both the old and the new content.
//
// The usual way is a temporary file beside the target, synced and renamed
// over it: at every moment the name holds either the whole old or the whole
// new file.  Where a replacement could not keep what the old file has (a
// second hard link, an owner or group the process cannot give) or no
// temporary file can be made in the directory, the file is written in place
// instead.  Before that its old bytes go to a recovery copy in the user's
// state directory ($XDG_STATE_HOME/quorlane/recovery, by default
// ~/.local/state/quorlane/recovery), synced, so that a write that fails is
// undone from the copy and a write cut off by a kill is undone the next time
// the file is read (m_store_recover).  Space can run out in the middle of a
// rewrite even on a file system that had room for it, so the copy, not a
// reservation, is the guarantee.
//
// A copy's name is the target's base name, a dot and a digest of the
// target's full path, so two files of one base name in different directories
// never share a copy; then the file's identity (device and inode), so that a
// copy made under one hard link of a file is found under its other names.
#pragma once

#include <glib.h>

// Why a file was not written or not recovered (domain M_STORE_ERROR).  Each
// message is one English line that names the file.
enum MStoreError {
  M_STORE_ERROR_EXISTS = 0,   // M_STORE_NEW, and an entry of the name is there
  M_STORE_ERROR_NOT_A_FILE,   // the target is a directory or another non-file
  M_STORE_ERROR_NOT_WRITABLE, // exists and the user may not write it
  M_STORE_ERROR_WRITE,        // writing failed; the old content stays or was put back
  M_STORE_ERROR_LOST,         // writing failed and the old content is only in the copy
  M_STORE_ERROR_RECOVERY,     // a copy from an earlier, cut-off write waits for the file
};
GQuark m_store_error_quark(void);
#define M_STORE_ERROR (m_store_error_quark())

enum {
  // The file must not exist yet: an entry of the name that is there, a
  // dangling symbolic link included, is never replaced.
  M_STORE_NEW = 1 << 0,
};

// The ending of the temporary files made beside a target: the target's
// name, this text and six characters.
#define M_STORE_TEMPORARY_INFIX ".quorlane-tmp-"

// Writes length bytes to path, as described at the top:
// - a symbolic link is followed: its final target is written, the link stays;
// - a file that exists and may not be written by the user is left alone;
// - the permissions of a replaced file are kept exactly; a new file gets
//   0666 under the process's umask;
// - a write in place without a recovery copy is not begun.
// Returns FALSE with error (nullable) set when the new bytes are not all in
// the file; the message then says what the file holds.
gboolean m_store_write(const char *path, const char *bytes, gsize length, int flags,
                       GError **error);

// The directory of the recovery copies (transfer full).  Never NULL.
char *m_store_recovery_directory(void);

// The recovery copy that belongs to the file at path (links followed)
// whether it exists or not (transfer full); NULL when the path's directory
// does not exist.
char *m_store_recovery_path(const char *path);

enum MStoreRecovery {
  M_STORE_RECOVERY_NONE = 0, // no copy waits for the file
  M_STORE_RECOVERY_RESTORED, // the file holds the copy's bytes again; the copy is gone
  M_STORE_RECOVERY_FAILED,   // a copy waits but could not be put back; error says why
};

// Puts the bytes of the file's recovery copy back into the file at path and
// removes the copy.  Call it for a file that does not read: a copy only
// stays behind when a write in place was cut off.  copy (nullable) receives
// the copy's path (transfer full) unless the result is NONE.
int m_store_recover(const char *path, char **copy, GError **error);

// Removes the recovery copy of a file that reads whole: the write it
// belonged to completed before it was cut off.  Nothing when there is none.
void m_store_forget_recovery(const char *path);

// Makes a write beyond the process's file size limit (RLIMIT_FSIZE) fail
// like a full disk, with a message and the old content kept, instead of
// ending the process: SIGXFSZ is ignored from now on.  Called once at the
// start of the program; this function can't fail.
void m_store_initialize(void);

// Whether a file name is one of the temporary names this module makes
// beside a target (NAME, the infix above and six letters or digits).
gboolean m_store_is_temporary_name(const char *name);

// Removes the temporary files of this module's naming in directory that a
// killed process left: regular files of the user last changed before the
// time before (seconds since the epoch), so that a store of a process that
// runs now keeps its file.  Returns how many were removed; a directory that
// does not exist gives 0.
guint m_store_sweep_temporaries(const char *directory, gint64 before);
