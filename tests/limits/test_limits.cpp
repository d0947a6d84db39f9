// Files that ask for absurd sizes are refused without exhausting memory,
// while the largest legitimate files still load.  (Settings that ask for
// absurd matrix sizes, and matrix files whose size attribute is 10^9,
// 4294967295 or -1, are covered with the settings and the matrix files.)
#include "model.h"
#include "model.matrix.h"
#include "model.semirings.h"
#include "model.xml.h"
#include "prop.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Program;
using testsupport::TempDir;

namespace {

constexpr size_t MiB = 1024 * 1024;

// Growth of the process's peak resident memory since the object was made.
class PeakGrowth {
public:
  PeakGrowth() : start_(peak()) {}
  size_t mib() const { return (peak() - start_) / MiB; }

private:
  static size_t peak() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
  }
  size_t start_;
};

// Writes head, then filler bytes of c up to a total of size bytes less the
// tail, then tail; in chunks, so that the test itself stays small.
std::string write_sized(const std::string &path, const std::string &head, char c, size_t size,
                        const std::string &tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  std::string chunk(MiB, c);
  for (size_t left = size - head.size() - tail.size(); left > 0;) {
    size_t n = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
  out.close();
  EXPECT_EQ(std::filesystem::file_size(path), size);
  return path;
}

struct TreeDeleter {
  void operator()(MXmlNode *node) const { m_xml_free(node); }
};
using Tree = std::unique_ptr<MXmlNode, TreeDeleter>;

// Whether a file of exactly the given number of bytes, and one of a byte
// more, are read; the content is one element with one long text.
TEST(Limits, FileOfTheBoundIsReadAndOneByteMoreIsNot) {
  TempDir dir;
  for (size_t size : {M_XML_MAX_FILE_BYTES, M_XML_MAX_FILE_BYTES + 1}) {
    Tree root(m_xml_parse(write_sized(dir.file("doc.xml"), "<r>", 'x', size, "</r>").c_str()));
    if (size <= M_XML_MAX_FILE_BYTES) {
      ASSERT_TRUE(root);
      EXPECT_EQ(strlen(m_xml_get_content(root.get())), size - 7);
    } else {
      EXPECT_FALSE(root) << size;
    }
  }
}

TEST(Limits, NodesUpToTheBoundAreReadAndOneMoreIsNot) {
  TempDir dir;
  for (guint nodes : {M_XML_MAX_NODES, M_XML_MAX_NODES + 1}) {
    std::string text = "<r>";
    for (guint i = 1; i < nodes; i++)
      text += "<a/>";
    text += "</r>";
    Tree root(m_xml_parse(dir.write("doc.xml", text).c_str()));
    if (nodes <= M_XML_MAX_NODES) {
      ASSERT_TRUE(root);
      EXPECT_EQ(m_xml_get_number_of_children(root.get()), nodes - 1);
    } else {
      EXPECT_FALSE(root) << nodes;
    }
  }
  // Text nodes count as well.
  std::string text = "<r>";
  for (guint i = 1; i <= M_XML_MAX_NODES / 2; i++)
    text += "<a>x</a>";
  EXPECT_FALSE(Tree(m_xml_parse(dir.write("doc.xml", text + "</r>").c_str())));
}

TEST(Limits, DescriptionFileOf100MegabytesLeavesThePluginOut) {
  TempDir dir;
  testsupport::install_plugin(dir, "semiring", "boolean");
  testsupport::install_plugin(dir, "semiring", "probability");
  write_sized(dir.file("semirings/boolean.semiring.info"), "<semiring name=\"Big\"><description>",
              'x', 100 * MiB, "</description></semiring>");
  dir.mkdir("algorithms");
  PeakGrowth growth;
  m_initialize((dir.path() + "/quorlane").c_str());
  prop_initialize();
  ASSERT_EQ(m_semirings_all_length(), 1u);
  EXPECT_STREQ(m_semirings_all_get(0)->id, "probability");
  m_clean_up();
  prop_clean_up();
  EXPECT_LT(growth.mib(), 32u);
}

TEST(Limits, MatrixFileWithACellOf100MegabytesIsSkipped) {
  Program program(12, {"boolean"}, {"dunmere"});
  ASSERT_TRUE(program.select_algorithm("dunmere"));
  ASSERT_TRUE(program.select_semiring("boolean"));
  std::string path =
      write_sized(program.dir.file("Big.boolean.matrix"), "<matrix size=\"1\"><row><item>1", '0',
                  100 * MiB, "</item></row></matrix>");
  PeakGrowth growth;
  EXPECT_EQ(m_matrix_load(path.c_str()), nullptr);
  EXPECT_LT(growth.mib(), 32u);
}

// A pipe is no file: it is refused at once, without reading what a writer
// offers, so an endless writer can neither stall nor grow the program.
TEST(Limits, PipeIsRefusedUnread) {
  TempDir dir;
  std::string fifo = dir.file("settings.xml");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe has a writer without blocking.
  int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string chunk = "<r>" + std::string(1000, 'x');
  ASSERT_EQ(write(writer, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
  PeakGrowth growth;
  MXmlNode *root = m_xml_parse(fifo.c_str());
  EXPECT_EQ(root, nullptr);
  m_xml_free(root);
  // Everything written is still in the pipe.
  int waiting = 0;
  ASSERT_EQ(ioctl(writer, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, static_cast<int>(chunk.size()));
  close(writer);
  EXPECT_LT(growth.mib(), 32u);
}

// The largest files that users write are far inside the bounds: a 12 by 12
// matrix of long expressions, and a language file of a thousand entries.
TEST(Limits, LargestLegitimateFilesStillLoad) {
  Program program(12, {"lexorin"}, {"dunmere"});
  ASSERT_TRUE(program.select_algorithm("dunmere"));
  ASSERT_TRUE(program.select_semiring("lexorin"));
  std::vector<std::vector<std::string>> rows(12);
  for (int i = 0; i < 12; i++)
    for (int j = 0; j < 12; j++) {
      std::string cell;
      while (cell.size() < 5000)
        cell += std::string("(") + static_cast<char>('a' + i) + "+" + static_cast<char>('a' + j) +
                "c)*d";
      rows[i].push_back(cell);
    }
  std::string path = program.dir.write("Long.lexorin.matrix", testsupport::matrix_text(rows));
  MMatrix *m = m_matrix_load(path.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 12u);
  char *text = m->semiring->to_string(m->rows[11][3]);
  EXPECT_EQ(text, rows[11][3]);
  g_free(text);
  m_matrix_free(m);

  std::string language = "<language>";
  for (int i = 0; i < 1000; i++)
    language += "<item key=\"An interface text of ordinary length, number " + std::to_string(i) +
                "\">Ein Text der Oberfläche von üblicher Länge, Nummer " + std::to_string(i) +
                "</item>\n";
  Tree root(m_xml_parse(program.dir.write("language.xml", language + "</language>").c_str()));
  ASSERT_TRUE(root);
  EXPECT_EQ(m_xml_get_number_of_children(root.get()), 1000u);
}

} // namespace
