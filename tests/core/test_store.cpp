// Files written in place behind a recovery copy: a failed write puts the old
// bytes back, a write cut off by a kill is undone when the file is read.
#include "model.h"
#include "model.matrix.h"
#include "model.store.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::read_file;
using testsupport::TempDir;

namespace {

// The old file has a second hard link, so every write of it is in place.
class InPlace : public testing::Test {
protected:
  void SetUp() override {
    g_setenv("XDG_STATE_HOME", scratch.mkdir("state").c_str(), TRUE);
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
    path = scratch.write("dir/Old.boolean.matrix", old);
    other = scratch.file("dir/Other.boolean.matrix");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  }
  std::vector<std::string> copies() const { return testsupport::list_dir(recovery()); }
  std::string recovery() const { return scratch.file("state/quorlane/recovery"); }
  // Both names hold content, and they are still one file.
  void expect_both(const std::string &content) const {
    EXPECT_EQ(read_file(path), content);
    EXPECT_EQ(read_file(other), content);
    struct stat a, b;
    ASSERT_EQ(stat(path.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
  }

  Program program{4, {"boolean"}, {"fixture"}};
  TempDir scratch;
  const std::string old = matrix_text({{"1"}});
  std::string path, other;
};

// Runs action under a file size limit, as a full disk would stop a write.
template <typename Action> void with_size_limit(rlim_t bytes, Action action) {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  action();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
}

struct FullDiskCase {
  const char *what;
  rlim_t limit;        // the file size limit while writing
  const char *message; // a part of the error message
};

class InPlaceFullDisk : public InPlace, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(InPlaceFullDisk, OldBytesStayAndNoCopyIsLeft) {
  MMatrix *m = m_matrix_new(); // 4 by 4: longer than every limit below
  GError *error = nullptr;
  with_size_limit(GetParam().limit,
                  [&] { EXPECT_FALSE(m_matrix_store_checked(m, path.c_str(), 0, &error)); });
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_MATRIX_ERROR_WRITE);
  EXPECT_NE(std::string(error->message).find(GetParam().message), std::string::npos)
      << error->message;
  EXPECT_NE(std::string(error->message).find("'" + path + "'"), std::string::npos)
      << error->message;
  g_error_free(error);
  expect_both(old);
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Old.boolean.matrix", "Other.boolean.matrix"}));
  m_matrix_free(m);
}

INSTANTIATE_TEST_SUITE_P(
    Store, InPlaceFullDisk,
    testing::Values(
        // The copy fits, the new content does not: written, failed, put back.
        FullDiskCase{"cut_after_the_old_size", 150, "its old content was put back"},
        FullDiskCase{"cut_late", 250, "its old content was put back"},
        // Not even the copy fits: the file is not touched at all.
        FullDiskCase{"no_room_for_the_copy", 20, "no recovery copy could be made"}),
    [](const testing::TestParamInfo<FullDiskCase> &info) { return info.param.what; });

TEST_F(InPlace, SucceedsAndLeavesNoCopy) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  m->semiring->release(m->rows[0][0]);
  m->rows[0][0] = m->semiring->zero();
  ASSERT_TRUE(m_matrix_store_checked(m, path.c_str(), 0, nullptr));
  expect_both(matrix_text({{"0"}}));
  EXPECT_TRUE(copies().empty());
  m_matrix_free(m);
}

// A child process writes and is killed half-way through the new content,
// after its copy was made (a file size limit with SIGXFSZ left fatal stands
// in for the kill); reading the file then puts the old content back, under
// both names, whichever name is read: the copy is found by the file's
// identity too.
class InPlaceKilled : public InPlace, public testing::WithParamInterface<bool> {};

TEST_P(InPlaceKilled, AWriteCutOffByAKillIsUndoneAtTheNextLoadOfEitherName) {
  const std::string read_as = GetParam() ? other : path;
  MMatrix *m = m_matrix_new();
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {static_cast<rlim_t>(old.size() + 40), RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    m_matrix_store_checked(m, path.c_str(), 0, nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  const std::string torn = read_file(path);
  EXPECT_EQ(torn.size(), old.size() + 40);
  EXPECT_EQ(m_matrix_load(read_as.c_str()), nullptr);
  char *copy = m_store_recovery_path(path.c_str());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(read_file(copy), old);

  char *restored = nullptr;
  GError *error = nullptr;
  MMatrix *back = testsupport::load_recovering_as_selected(read_as, &restored, &error);
  ASSERT_NE(back, nullptr) << error->message;
  EXPECT_STREQ(restored, copy);
  EXPECT_EQ(back->size, 1u);
  expect_both(old);
  EXPECT_TRUE(copies().empty());
  g_free(restored);
  g_free(copy);
  m_matrix_free(back);
  m_matrix_free(m);
}

INSTANTIATE_TEST_SUITE_P(Store, InPlaceKilled, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                           return info.param ? "read_as_the_other_link" : "read_as_written";
                         });

// With the program's start, a file size limit is a failed write like a full
// disk: the process lives to say so, the old bytes stay and no temporary
// file is left, whether the file is replaced or written in place.
TEST_F(InPlace, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  const std::string single = scratch.write("dir/Single.boolean.matrix", old);
  MMatrix *m = m_matrix_new();
  const pid_t child = fork();
  if (child == 0) {
    // As a fresh process has it, then the program's start.
    signal(SIGXFSZ, SIG_DFL);
    m_initialize((program.dir.path() + "/quorlane").c_str());
    struct rlimit limit = {static_cast<rlim_t>(old.size() + 40), RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    int failed = 0;
    for (const std::string &target : {path, single}) {
      GError *error = nullptr;
      const bool written = m_matrix_store_checked(m, target.c_str(), 0, &error);
      if (!written && std::string(error->message).find("File too large") != std::string::npos)
        failed++;
      g_clear_error(&error);
    }
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  expect_both(old);
  EXPECT_EQ(read_file(single), old);
  EXPECT_TRUE(copies().empty());
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Old.boolean.matrix", "Other.boolean.matrix",
                                      "Single.boolean.matrix"}));
  m_matrix_free(m);
}

TEST_F(InPlace, ACopyBesideAFileThatReadsIsStaleAndRemoved) {
  // Killed after the new content was synced, before the copy was removed.
  char *copy = m_store_recovery_path(path.c_str());
  ASSERT_EQ(g_mkdir_with_parents(recovery().c_str(), 0700), 0);
  ASSERT_TRUE(g_file_set_contents(copy, "older", -1, nullptr));
  char *restored = nullptr;
  MMatrix *back = testsupport::load_recovering_as_selected(path, &restored, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(restored, nullptr);
  expect_both(old);
  EXPECT_TRUE(copies().empty());
  g_free(copy);
  m_matrix_free(back);
}

TEST_F(InPlace, NoWriteInPlaceWhileACopyWaits) {
  // A torn file whose copy was not put back yet: writing now would make the
  // copy of the torn bytes and lose the good ones.
  char *copy = m_store_recovery_path(path.c_str());
  ASSERT_EQ(g_mkdir_with_parents(recovery().c_str(), 0700), 0);
  ASSERT_TRUE(g_file_set_contents(copy, old.c_str(), -1, nullptr));
  FILE *file = fopen(path.c_str(), "w"); // in place: the link stays
  ASSERT_NE(file, nullptr);
  fputs("<matrix size=\"1\"><ro", file);
  fclose(file);
  MMatrix *m = m_matrix_new();
  GError *error = nullptr;
  EXPECT_FALSE(m_matrix_store_checked(m, path.c_str(), 0, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error->message).find(copy), std::string::npos) << error->message;
  g_error_free(error);
  EXPECT_EQ(read_file(copy), old);
  g_free(copy);
  m_matrix_free(m);
}

TEST(RecoveryNames, OneCopyPerFileAndNeverShared) {
  TempDir scratch;
  g_setenv("XDG_STATE_HOME", scratch.file("state").c_str(), TRUE);
  const std::string a = scratch.write("a/M.boolean.matrix", "a");
  const std::string b = scratch.write("b/M.boolean.matrix", "b");
  const std::string link = scratch.file("b/L.boolean.matrix");
  ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
  char *copy_a = m_store_recovery_path(a.c_str());
  char *copy_b = m_store_recovery_path(b.c_str());
  char *copy_link = m_store_recovery_path(link.c_str());
  char *copy_dotted = m_store_recovery_path((scratch.path() + "/b/../a/M.boolean.matrix").c_str());
  EXPECT_STRNE(copy_a, copy_b);
  EXPECT_STREQ(copy_a, copy_link);
  EXPECT_STREQ(copy_a, copy_dotted);
  for (const char *copy : {copy_a, copy_b}) {
    EXPECT_EQ(std::string(copy).rfind(scratch.file("state/quorlane/recovery/M.boolean.matrix."), 0),
              0u)
        << copy;
  }
  EXPECT_EQ(m_store_recovery_path(scratch.file("absent/M.boolean.matrix").c_str()), nullptr);
  for (char *copy : {copy_a, copy_b, copy_link, copy_dotted})
    g_free(copy);
}

TEST(StoreBytes, NewAndReplacedFilesHoldExactlyTheBytes) {
  TempDir scratch;
  const std::string path = scratch.file("settings.xml");
  const std::string bytes("a\0b", 3);
  EXPECT_TRUE(m_store_write(path.c_str(), bytes.data(), bytes.size(), M_STORE_NEW, nullptr));
  EXPECT_EQ(read_file(path), bytes);
  GError *error = nullptr;
  EXPECT_FALSE(m_store_write(path.c_str(), "x", 1, M_STORE_NEW, &error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, M_STORE_ERROR_EXISTS);
  g_error_free(error);
  EXPECT_TRUE(m_store_write(path.c_str(), "", 0, 0, nullptr));
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(testsupport::list_dir(scratch.path()), (std::vector<std::string>{"settings.xml"}));
}

} // namespace
