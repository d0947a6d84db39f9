// Matrices: creation, copies, and the matrix file read and written.
#include "model.matrix.h"
#include "model.semirings.h"
#include "prop.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using testsupport::matrix_text;
using testsupport::Program;
using testsupport::TempDir;

namespace {

class MatrixFile : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program.select_algorithm("fixture"));
    ASSERT_TRUE(program.select_semiring("boolean"));
  }
  std::string cell(MMatrix *m, guint i, guint j) {
    char *text = m->semiring->to_string(m->rows[i][j]);
    std::string result = text;
    g_free(text);
    return result;
  }
  MMatrix *load(const std::string &text) {
    return m_matrix_load(scratch.write("M.boolean.matrix", text).c_str());
  }
  Program program{4, {"boolean"}, {"fixture"}};
  TempDir scratch;
};

TEST_F(MatrixFile, NewMatrixHasMaximumSizeAndZeros) {
  MMatrix *m = m_matrix_new();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 4u);
  EXPECT_EQ(m->name, nullptr);
  EXPECT_EQ(m->semiring, m_semirings_get_selected());
  for (guint i = 0; i < 4; i++)
    for (guint j = 0; j < 4; j++)
      EXPECT_EQ(cell(m, i, j), "0");
  m_matrix_free(m);
  m_matrix_free(nullptr);
}

TEST_F(MatrixFile, CopyIsIndependentAndKeepsOuterCells) {
  MMatrix *source = load(matrix_text({{"1", "0", "1"}, {"0", "1", "0"}, {"1", "1", "1"}}));
  ASSERT_NE(source, nullptr);
  MMatrix *destination = m_matrix_new();
  destination->rows[3][3] = source->semiring->one(); // outside the copied block
  m_matrix_copy(destination, source);
  m_matrix_free(source);
  EXPECT_EQ(destination->size, 3u);
  EXPECT_STREQ(destination->name, "M");
  EXPECT_EQ(cell(destination, 0, 2), "1");
  EXPECT_EQ(cell(destination, 2, 1), "1");
  EXPECT_EQ(cell(destination, 1, 0), "0");
  EXPECT_EQ(cell(destination, 3, 3), "1");
  m_matrix_free(destination);
}

struct SizeCase {
  const char *what;
  std::string text;
  int size; // -1: rejected
};
void PrintTo(const SizeCase &c, std::ostream *os) {
  *os << c.what;
}

std::string with_size(const std::string &size, int rows, int items) {
  std::string text = "<matrix size=\"" + size + "\">";
  for (int i = 0; i < rows; i++) {
    text += "<row>";
    for (int j = 0; j < items; j++)
      text += "<item>1</item>";
    text += "</row>";
  }
  return text + "</matrix>";
}

class MatrixSizes : public MatrixFile, public testing::WithParamInterface<SizeCase> {};

TEST_P(MatrixSizes, SizeAttributeAndContent) {
  MMatrix *m = load(GetParam().text);
  if (GetParam().size < 0) {
    EXPECT_EQ(m, nullptr);
    return;
  }
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<int>(m->size), GetParam().size);
  m_matrix_free(m);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, MatrixSizes,
    testing::Values(SizeCase{"zero", with_size("0", 0, 0), 0},
                    SizeCase{"two_then_letter", with_size("2x", 2, 2), 2},
                    SizeCase{"leading_blank", with_size(" 2", 2, 2), 2},
                    SizeCase{"empty", with_size("", 2, 2), -1},
                    SizeCase{"letter", with_size("x", 2, 2), -1},
                    SizeCase{"minus_one", with_size("-1", 2, 2), -1},
                    SizeCase{"overflow_value", with_size("4294967295", 2, 2), -1},
                    SizeCase{"huge", with_size("1000000000", 2, 2), -1},
                    SizeCase{"the_maximum", with_size("4", 4, 4), 4},
                    SizeCase{"above_the_maximum", with_size("5", 5, 5), -1},
                    SizeCase{"no_size", "<matrix><row><item>1</item></row></matrix>", -1},
                    SizeCase{"too_few_rows", with_size("2", 1, 2), -1},
                    SizeCase{"too_few_items", with_size("2", 2, 1), -1},
                    SizeCase{"more_rows_and_items_ignored", with_size("2", 3, 3), 2},
                    SizeCase{"item_of_blanks", "<m size=\"1\"><row><item>   </item></row></m>", -1},
                    SizeCase{"empty_item", "<m size=\"1\"><row><item/></row></m>", -1},
                    SizeCase{"other_elements_between",
                             "<m size=\"1\"><x/><ROW><y/><ITEM>1</ITEM></ROW></m>", 1},
                    SizeCase{"malformed", "<m size=\"1\"><row>", -1}),
    [](const testing::TestParamInfo<SizeCase> &info) { return info.param.what; });

TEST_F(MatrixFile, CellTextsReachTheSemiringAsWritten) {
  // "1 " keeps its trailing blank and reads as one; a text the semiring
  // does not accept gives whatever element it falls back to.
  MMatrix *m = load("<m size=\"2\"><row><item>  1 </item><item>1x</item></row>"
                    "<row><item>x</item><item>0</item></row></m>");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(cell(m, 0, 0), "1");
  EXPECT_EQ(cell(m, 0, 1), "1");
  EXPECT_EQ(cell(m, 1, 0), "0");
  EXPECT_EQ(cell(m, 2, 2), "0"); // outside the matrix: zeros
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreWritesTheExactTextAndLoadReadsItBack) {
  MMatrix *m = m_matrix_new();
  m->size = 2;
  MSemiring *s = m->semiring;
  s->release(m->rows[0][0]);
  m->rows[0][0] = s->one();
  s->release(m->rows[1][1]);
  m->rows[1][1] = s->one();
  std::string path = program.matrices() + "/Test.boolean.matrix";
  m_matrix_store(m, path.c_str());
  EXPECT_EQ(testsupport::read_file(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n"
                                          "\n<matrix size=\"2\">\n"
                                          "<row>\n<item>1</item>\n<item>0</item>\n</row>\n"
                                          "<row>\n<item>0</item>\n<item>1</item>\n</row>\n"
                                          "</matrix>\n");
  MMatrix *back = m_matrix_load(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "Test");
  EXPECT_EQ(back->size, 2u);
  for (guint i = 0; i < 2; i++)
    for (guint j = 0; j < 2; j++)
      EXPECT_TRUE(s->equals(back->rows[i][j], m->rows[i][j]));
  // Only the finished file is left: no temporary beside it.
  EXPECT_EQ(testsupport::list_dir(program.matrices()),
            (std::vector<std::string>{"Test.boolean.matrix"}));
  m_matrix_free(back);
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreOfSizeZeroHasNoRows) {
  MMatrix *m = m_matrix_new();
  m->size = 0;
  std::string path = scratch.file("Empty.boolean.matrix");
  m_matrix_store(m, path.c_str());
  EXPECT_EQ(testsupport::read_file(path), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">\n"
                                          "\n<matrix size=\"0\">\n</matrix>\n");
  m_matrix_free(m);
}

TEST_F(MatrixFile, WriteFailingMidwayLeavesTheOldFileAndNoTemporary) {
  MMatrix *m = m_matrix_new(); // 4 by 4: longer than the limit below
  std::string path = scratch.write("dir/Old.boolean.matrix", "previous good copy");
  // A file size limit makes the write fail part of the way through, as a
  // full disk would.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  m_matrix_store(m, path.c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(testsupport::read_file(path), "previous good copy");
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Old.boolean.matrix"}));
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreOverADirectoryLeavesItAndNoTemporary) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  std::string target = scratch.mkdir("dir/Target.boolean.matrix");
  scratch.write("dir/Target.boolean.matrix/inside", "x");
  m_matrix_store(m, target.c_str());
  EXPECT_TRUE(g_file_test(target.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_EQ(testsupport::list_dir(scratch.file("dir")),
            (std::vector<std::string>{"Target.boolean.matrix"}));
  // A directory that does not exist: nothing is written anywhere.
  m_matrix_store(m, scratch.file("absent/X.boolean.matrix").c_str());
  EXPECT_FALSE(testsupport::exists(scratch.file("absent")));
  m_matrix_free(m);
}

TEST_F(MatrixFile, StoreKeepsThePermissionsOfTheReplacedFile) {
  MMatrix *m = m_matrix_new();
  m->size = 1;
  std::string path = scratch.write("P.boolean.matrix", "old");
  chmod(path.c_str(), 0640);
  m_matrix_store(m, path.c_str());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_NE(testsupport::read_file(path), "old");
  m_matrix_free(m);
}

TEST(MatrixWithoutSemiring, NewAndLoadGiveNone) {
  Program program(3, {"boolean"}, {"fixture"});
  EXPECT_EQ(m_matrix_new(), nullptr);
  std::string path = program.dir.write("A.boolean.matrix", with_size("1", 1, 1));
  EXPECT_EQ(m_matrix_load(path.c_str()), nullptr);
}

} // namespace
