// Writing a file without losing both its old and new content: temporary
// file and rename, or in place behind a recovery copy.
#include "model.store.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void _set_errno_error(GError **error, int code, const char *path, const char *what, int number) {
  g_set_error(error, M_STORE_ERROR, code, "'%s' %s: %s", path, what, g_strerror(number));
}

// Writes all bytes; false with errno set at the first failure.
bool _write_all(int descriptor, const char *bytes, gsize length) {
  while (length > 0) {
    const ssize_t done = write(descriptor, bytes, length);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0) {
      if (done == 0)
        errno = EIO;
      return false;
    }
    bytes += done;
    length -= static_cast<gsize>(done);
  }
  return true;
}

// Writes, syncs and closes; 0 on success, otherwise the first errno.
int _write_sync_close(int descriptor, const char *bytes, gsize length) {
  int number = 0;
  if (!_write_all(descriptor, bytes, length))
    number = errno;
  if (number == 0 && fsync(descriptor) != 0)
    number = errno;
  if (close(descriptor) != 0 && number == 0)
    number = errno;
  return number;
}

// Copies everything from one descriptor to another; 0 or the errno.
int _copy_descriptor(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return errno;
    if (got == 0)
      return 0;
    if (!_write_all(to, buffer, static_cast<gsize>(got)))
      return errno;
  }
}

// Makes a rename or removal in directory last: without this a crash can
// bring back the old entry.
void _sync_directory(const char *directory) {
  int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
}

void _sync_parent(const char *path) {
  char *directory = g_path_get_dirname(path);
  _sync_directory(directory);
  g_free(directory);
}

// The file a path finally names: symbolic links followed one by one, a
// relative link taken from the directory of the link.  The last link's
// target need not exist.  NULL, with error, for a loop of links.
char *_follow_links(const char *path, GError **error) {
  char *current = g_strdup(path);
  for (int hops = 0; hops < 40; hops++) {
    struct stat info;
    if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode))
      return current;
    char *target = g_file_read_link(current, nullptr);
    if (target == nullptr)
      return current;
    if (!g_path_is_absolute(target)) {
      char *directory = g_path_get_dirname(current);
      char *joined = g_build_filename(directory, target, nullptr);
      g_free(directory);
      g_free(target);
      target = joined;
    }
    g_free(current);
    current = target;
  }
  g_free(current);
  g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
              "'%s' not written: too many levels of symbolic links", path);
  return nullptr;
}

// The part of a copy's name that names the file it belongs to by identity:
// a point, the device and the inode in hexadecimal.  Another name of the
// same file (a second hard link) finds the copy by it.
char *_identity_suffix(const struct stat &info) {
  return g_strdup_printf(".%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                         static_cast<unsigned long long>(info.st_ino));
}

// The copy's name without the identity: the target's base name and a digest
// of its full path with the directory's links resolved, so that every way
// of naming one file finds one copy.  NULL when the directory does not
// exist.
char *_path_key_of(const char *target) {
  char *directory = g_path_get_dirname(target);
  char *resolved = realpath(directory, nullptr);
  g_free(directory);
  if (resolved == nullptr)
    return nullptr;
  char *base = g_path_get_basename(target);
  char *full = g_build_filename(resolved, base, nullptr);
  free(resolved);
  char *digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, full, -1);
  digest[16] = '\0';
  char *key = g_strconcat(base, ".", digest, nullptr);
  g_free(digest);
  g_free(full);
  g_free(base);
  return key;
}

// The copy of target (links already followed): its path key and, when the
// file exists, its identity.
char *_recovery_path_of(const char *target) {
  char *key = _path_key_of(target);
  if (key == nullptr)
    return nullptr;
  struct stat info;
  char *identity = stat(target, &info) == 0 ? _identity_suffix(info) : g_strdup("");
  char *name = g_strconcat(key, identity, nullptr);
  char *recovery = m_store_recovery_directory();
  char *path = g_build_filename(recovery, name, nullptr);
  g_free(recovery);
  g_free(name);
  g_free(identity);
  g_free(key);
  return path;
}

// The copy that waits for target (links already followed), or NULL: the
// copy of its name first; else a copy made under the same path key (a copy
// of an earlier program, without the identity, or one made before the file
// was replaced); else one of the same file made under another of its names.
char *_find_copy(const char *target) {
  char *own = _recovery_path_of(target);
  struct stat info;
  if (own == nullptr || (lstat(own, &info) == 0 && S_ISREG(info.st_mode)))
    return own;
  g_free(own);
  char *key = _path_key_of(target);
  char *identity = stat(target, &info) == 0 ? _identity_suffix(info) : nullptr;
  char *recovery = m_store_recovery_directory();
  GDir *dir = g_dir_open(recovery, 0, nullptr);
  char *byKey = nullptr, *byIdentity = nullptr;
  while (const char *entry = dir != nullptr ? g_dir_read_name(dir) : nullptr) {
    if (m_store_is_temporary_name(entry))
      continue;
    const bool keyed =
        g_str_has_prefix(entry, key) && (entry[strlen(key)] == '\0' || entry[strlen(key)] == '.');
    const bool same = identity != nullptr && g_str_has_suffix(entry, identity);
    char **slot = keyed && byKey == nullptr       ? &byKey
                  : same && byIdentity == nullptr ? &byIdentity
                                                  : nullptr;
    if (slot == nullptr)
      continue;
    char *path = g_build_filename(recovery, entry, nullptr);
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode))
      *slot = path;
    else
      g_free(path);
  }
  if (dir != nullptr)
    g_dir_close(dir);
  g_free(recovery);
  g_free(identity);
  g_free(key);
  if (byKey != nullptr) {
    g_free(byIdentity);
    return byKey;
  }
  return byIdentity;
}

// A file that does not exist yet: created exclusively, so that a file that
// appeared meanwhile is never replaced; removed again when writing fails.
bool _store_new(const char *target, const char *bytes, gsize length, GError **error) {
  int descriptor = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST)
      g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_EXISTS,
                  "'%s' not written: a file of that name is there already", target);
    else
      _set_errno_error(error, M_STORE_ERROR_WRITE, target, "not written", errno);
    return false;
  }
  if (int number = _write_sync_close(descriptor, bytes, length)) {
    g_unlink(target);
    _set_errno_error(error, M_STORE_ERROR_WRITE, target, "not written", number);
    return false;
  }
  _sync_parent(target);
  return true;
}

// A temporary file beside target that can stand in for it: same
// permissions, owner and group.  -1 when none can be made; *in_place then
// says whether writing in place is the right answer (the directory takes
// no new file, or the replacement could not keep what the old file has).
int _make_temporary(char *temporary, const struct stat &old, bool *in_place, GError **error) {
  int descriptor = g_mkstemp_full(temporary, O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    // A directory the user may not write or that is read-only: in place.
    // Anything else (a full disk) would fail in place too.
    *in_place = errno == EACCES || errno == EPERM || errno == EROFS;
    if (!*in_place)
      _set_errno_error(error, M_STORE_ERROR_WRITE, temporary, "cannot be made", errno);
    return -1;
  }
  // fchmod is not subject to the umask: the mode is copied exactly.
  bool same = fchmod(descriptor, old.st_mode & 07777) == 0;
  if (same && (old.st_uid != geteuid() || old.st_gid != getegid()))
    same = fchown(descriptor, old.st_uid, old.st_gid) == 0 &&
           fchmod(descriptor, old.st_mode & 07777) == 0; // chown may drop set-id bits
  if (!same) {
    close(descriptor);
    g_unlink(temporary);
    *in_place = true;
    return -1;
  }
  return descriptor;
}

bool _store_replacing(const char *target, const char *temporary, int descriptor, const char *bytes,
                      gsize length, GError **error) {
  int number = _write_sync_close(descriptor, bytes, length);
  if (number == 0 && g_rename(temporary, target) != 0)
    number = errno;
  if (number != 0) {
    g_unlink(temporary);
    _set_errno_error(error, M_STORE_ERROR_WRITE, target, "not written", number);
    return false;
  }
  _sync_parent(target);
  return true;
}

// Saves the bytes of target in its recovery copy: written under a
// temporary name, synced and renamed, so that a copy that is there is
// always whole.  0 or the errno; *where names what failed.
int _save_copy(const char *target, const char *copy, const char **where) {
  char *directory = m_store_recovery_directory();
  *where = copy;
  int number = 0;
  if (g_mkdir_with_parents(directory, 0700) != 0) {
    number = errno;
    g_free(directory);
    return number;
  }
  int source = open(target, O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    number = errno;
    *where = target;
    g_free(directory);
    return number;
  }
  char *temporary = g_strconcat(copy, M_STORE_TEMPORARY_INFIX "XXXXXX", nullptr);
  int descriptor = g_mkstemp_full(temporary, O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    number = errno;
  } else {
    number = _copy_descriptor(source, descriptor);
    if (number == 0 && fsync(descriptor) != 0)
      number = errno;
    if (close(descriptor) != 0 && number == 0)
      number = errno;
    if (number == 0 && g_rename(temporary, copy) != 0)
      number = errno;
    if (number != 0)
      g_unlink(temporary);
    else
      _sync_directory(directory);
  }
  close(source);
  g_free(temporary);
  g_free(directory);
  return number;
}

// Writes the bytes of copy back into target; 0 or the errno.
int _put_back(const char *target, const char *copy) {
  int source = open(copy, O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return errno;
  int descriptor = open(target, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor < 0) {
    int number = errno;
    close(source);
    return number;
  }
  int number = _copy_descriptor(source, descriptor);
  if (number == 0 && fsync(descriptor) != 0)
    number = errno;
  if (close(descriptor) != 0 && number == 0)
    number = errno;
  close(source);
  return number;
}

void _remove_copy(const char *copy) {
  g_unlink(copy);
  _sync_parent(copy);
}

// Writes target in place behind a recovery copy; see the top of the header.
bool _store_in_place(const char *target, const char *bytes, gsize length, GError **error) {
  char *copy = _recovery_path_of(target);
  if (copy == nullptr) {
    _set_errno_error(error, M_STORE_ERROR_WRITE, target, "not written", errno);
    return false;
  }
  bool ok = false;
  const char *where = copy;
  if (char *waiting = _find_copy(target)) {
    // The copy holds the last good content of a file whose write was cut
    // off; writing over it could lose that.
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_RECOVERY,
                "'%s' not written: the copy '%s' of an earlier, cut-off write waits to be put "
                "back",
                target, waiting);
    g_free(waiting);
  } else if (int failed = _save_copy(target, copy, &where)) {
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
                "'%s' left as it is: no recovery copy could be made before writing it in place "
                "('%s': %s)",
                target, where, g_strerror(failed));
  } else {
    int descriptor = open(target, O_WRONLY | O_TRUNC | O_CLOEXEC);
    int number = descriptor < 0 ? errno : _write_sync_close(descriptor, bytes, length);
    if (number == 0) {
      _remove_copy(copy);
      ok = true;
    } else if (int lost = _put_back(target, copy)) {
      g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_LOST,
                  "'%s' not written: %s; its old content could not be put back (%s) and is kept "
                  "in '%s'",
                  target, g_strerror(number), g_strerror(lost), copy);
    } else {
      _remove_copy(copy);
      g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_WRITE,
                  "'%s' not written: %s; its old content was put back", target, g_strerror(number));
    }
  }
  g_free(copy);
  return ok;
}

// Writes over the existing regular file target.
bool _store_existing(const char *target, const struct stat &old, const char *bytes, gsize length,
                     GError **error) {
  // Each hard link is a name of the same file: only writing in place keeps
  // them all.
  bool in_place = old.st_nlink > 1;
  bool ok = false;
  char *temporary = g_strconcat(target, M_STORE_TEMPORARY_INFIX "XXXXXX", nullptr);
  int descriptor = in_place ? -1 : _make_temporary(temporary, old, &in_place, error);
  if (descriptor >= 0)
    ok = _store_replacing(target, temporary, descriptor, bytes, length, error);
  else if (in_place)
    ok = _store_in_place(target, bytes, length, error);
  g_free(temporary);
  return ok;
}

} // namespace

G_DEFINE_QUARK(m_store_error_quark, m_store_error)

gboolean m_store_write(const char *path, const char *bytes, gsize length, int flags,
                       GError **error) {
  g_return_val_if_fail(path != nullptr && (bytes != nullptr || length == 0), FALSE);
  struct stat old;
  // For a new file any entry of the name counts, a dangling link included.
  if ((flags & M_STORE_NEW) && lstat(path, &old) == 0) {
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_EXISTS,
                "'%s' not written: a file of that name is there already", path);
    return FALSE;
  }
  char *target = _follow_links(path, error);
  if (target == nullptr)
    return FALSE;
  gboolean ok = FALSE;
  if (lstat(target, &old) != 0) {
    if (errno == ENOENT)
      ok = _store_new(target, bytes, length, error);
    else
      _set_errno_error(error, M_STORE_ERROR_WRITE, target, "not written", errno);
  } else if (flags & M_STORE_NEW) {
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_EXISTS,
                "'%s' not written: a file of that name is there already", target);
  } else if (!S_ISREG(old.st_mode)) {
    g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_NOT_A_FILE,
                "'%s' not written: it is not a regular file", target);
  } else if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) {
    // Opening it for writing would fail; replacing it would go round that.
    _set_errno_error(error, M_STORE_ERROR_NOT_WRITABLE, target, "left as it is", errno);
  } else {
    ok = _store_existing(target, old, bytes, length, error);
  }
  g_free(target);
  return ok;
}

char *m_store_recovery_directory(void) {
  // Read each time rather than through GLib's cached value, so that a
  // changed environment (as in the tests) is followed.
  const char *state = g_getenv("XDG_STATE_HOME");
  if (state != nullptr && g_path_is_absolute(state))
    return g_build_filename(state, "quorlane", "recovery", nullptr);
  const char *home = g_getenv("HOME");
  if (home == nullptr || !g_path_is_absolute(home))
    home = g_get_home_dir();
  return g_build_filename(home, ".local", "state", "quorlane", "recovery", nullptr);
}

char *m_store_recovery_path(const char *path) {
  g_return_val_if_fail(path != nullptr, nullptr);
  char *target = _follow_links(path, nullptr);
  if (target == nullptr)
    return nullptr;
  char *copy = _recovery_path_of(target);
  g_free(target);
  return copy;
}

int m_store_recover(const char *path, char **copy, GError **error) {
  char *target = _follow_links(path, nullptr);
  char *found = target != nullptr ? _find_copy(target) : nullptr;
  int result = M_STORE_RECOVERY_NONE;
  if (found != nullptr) {
    if (int number = _put_back(target, found)) {
      g_set_error(error, M_STORE_ERROR, M_STORE_ERROR_RECOVERY,
                  "'%s' could not be put back from its copy '%s': %s", target, found,
                  g_strerror(number));
      result = M_STORE_RECOVERY_FAILED;
    } else {
      _remove_copy(found);
      result = M_STORE_RECOVERY_RESTORED;
    }
  }
  if (copy != nullptr)
    *copy = result != M_STORE_RECOVERY_NONE ? g_strdup(found) : nullptr;
  g_free(found);
  g_free(target);
  return result;
}

void m_store_forget_recovery(const char *path) {
  char *target = _follow_links(path, nullptr);
  char *copy = target != nullptr ? _find_copy(target) : nullptr;
  if (copy != nullptr)
    _remove_copy(copy);
  g_free(copy);
  g_free(target);
}

void m_store_initialize(void) {
  // Without this a write beyond the limit ends the process at once, with a
  // temporary file left and no word to the user; ignored, the write fails
  // with EFBIG and is handled like a full disk.
  signal(SIGXFSZ, SIG_IGN);
}

gboolean m_store_is_temporary_name(const char *name) {
  g_return_val_if_fail(name != nullptr, FALSE);
  const char *infix = g_strrstr(name, M_STORE_TEMPORARY_INFIX);
  if (infix == nullptr || infix == name)
    return FALSE;
  const char *random = infix + strlen(M_STORE_TEMPORARY_INFIX);
  if (strlen(random) != 6)
    return FALSE;
  for (const char *c = random; *c != '\0'; c++)
    if (!g_ascii_isalnum(*c))
      return FALSE;
  return TRUE;
}

guint m_store_sweep_temporaries(const char *directory, gint64 before) {
  g_return_val_if_fail(directory != nullptr, 0);
  GDir *dir = g_dir_open(directory, 0, nullptr);
  if (dir == nullptr)
    return 0;
  guint removed = 0;
  while (const char *entry = g_dir_read_name(dir)) {
    if (!m_store_is_temporary_name(entry))
      continue;
    char *path = g_build_filename(directory, entry, nullptr);
    struct stat info;
    // Only the process's own user's regular files that nobody has touched
    // since before the limit: a store under way writes its file now.
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        static_cast<gint64>(info.st_mtime) < before && g_unlink(path) == 0)
      removed++;
    g_free(path);
  }
  g_dir_close(dir);
  return removed;
}
