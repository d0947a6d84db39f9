// Listing a directory by suffix, and names derived from paths.
#include "model.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::TempDir;

namespace {

// Copies each path out of the list before m_list_file_paths' result is handed to m_free_file_list,
// so nothing read later depends on what that call frees, then sorts them so the expectations do
// not depend on the order the directory is read in.
std::vector<std::string> listed(const std::string &directory, const char *suffix) {
  MEventList *list = m_list_file_paths(directory.c_str(), suffix);
  std::vector<std::string> paths;
  for (guint i = 0; i < m_list_length(list); i++)
    paths.push_back(static_cast<const char *>(m_list_get(list, i)));
  m_free_file_list(list);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Only names ending exactly in ".algorithm" are listed, as full paths: "kelvor.algorithm.info" and
// the upper-case name are left out. A name that is nothing but the suffix still counts, and so
// does a directory.
TEST(FileList, OnlyEntriesEndingInTheSuffixCaseSensitive) {
  TempDir dir;
  dir.write("kelvor.algorithm", "");
  dir.write("kelvor.algorithm.info", "");
  dir.write("readme.txt", "");
  dir.write("KELVOR.ALGORITHM", "");
  dir.write(".algorithm", "");
  dir.mkdir("folder.algorithm");
  EXPECT_EQ(listed(dir.path(), ".algorithm"),
            (std::vector<std::string>{dir.file(".algorithm"), dir.file("folder.algorithm"),
                                      dir.file("kelvor.algorithm")}));
}

// An absent path and a path that is a plain file both give an empty list rather than a failure.
TEST(FileList, MissingDirectoryOrPlainFileGivesAnEmptyList) {
  TempDir dir;
  EXPECT_TRUE(listed(dir.file("absent"), ".matrix").empty());
  EXPECT_TRUE(listed(dir.write("plain.matrix", "x"), ".matrix").empty());
}

struct NameCase {
  const char *path;
  const char *name;
};

class ExtractName : public testing::TestWithParam<NameCase> {};

// As the cases show, the name is the last path component up to its first dot after the first
// character. So ".hidden.boolean.matrix" gives ".hidden", ".algorithm" stays whole, and
// "a.b.boolean.matrix" gives "a". Dots in directories are ignored, and "" gives "".
TEST_P(ExtractName, NameUpToTheFirstDotAfterTheFirstCharacter) {
  char *name = m_extract_name(GetParam().path);
  EXPECT_STREQ(name, GetParam().name);
  g_free(name);
}

INSTANTIATE_TEST_SUITE_P(Names, ExtractName,
                         testing::Values(NameCase{"/x/algorithms/kelvor.algorithm", "kelvor"},
                                         NameCase{"Test.boolean.matrix", "Test"},
                                         NameCase{"/m/.hidden.boolean.matrix", ".hidden"},
                                         NameCase{"dir/plain", "plain"},
                                         NameCase{"/p/a.b.boolean.matrix", "a"},
                                         NameCase{"/p/.algorithm", ".algorithm"},
                                         NameCase{"/a.dir/file", "file"}, NameCase{"", ""}));

} // namespace
