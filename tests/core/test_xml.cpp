// The XML reader: the tree it builds and the queries over it.
#include "model.h"
#include "model.matrix.h"
#include "model.plugins.h"
#include "model.xml.h"
#include "prop.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Lets a Tree release its parsed document through m_xml_free, so each test frees its tree even
// when an ASSERT returns early.
struct TreeDeleter {
  void operator()(MXmlNode *node) const { m_xml_free(node); }
};
using Tree = std::unique_ptr<MXmlNode, TreeDeleter>;

// Writes text to doc.xml in a TempDir and parses it there; the parse finishes before the TempDir
// object goes out of scope, and a failed parse gives an empty Tree that tests as false.
Tree parse_text(const std::string &text) {
  TempDir dir;
  return Tree(m_xml_parse(dir.write("doc.xml", text).c_str()));
}

// Gives null instead of dereferencing a missing child, so a wrong child count fails the check
// rather than crashing; for a text node the name is its text.
const char *child_name(MXmlNode *node, guint index) {
  MXmlNode *child = m_xml_get_child(node, index);
  return child != nullptr ? m_xml_get_name(child) : nullptr;
}

// Leading blanks are dropped and trailing ones kept, so "  7 " reads as "7 "; an item holding only
// blanks ends with no child at all, just like <item/>.
TEST(Xml, TextNodesDropLeadingAndKeepTrailingWhiteSpace) {
  Tree root = parse_text("<r><item>  7 </item><item>   </item><item/></r>");
  ASSERT_TRUE(root);
  MXmlNode *item = m_xml_get_child(root.get(), 0);
  ASSERT_EQ(m_xml_get_number_of_children(item), 1u);
  EXPECT_EQ(m_xml_get_type(m_xml_get_child(item, 0)), M_XML_TEXT);
  // An element's content is the text of its first child.
  EXPECT_STREQ(m_xml_get_content(item), "7 ");
  EXPECT_EQ(m_xml_get_parent(m_xml_get_child(item, 0)), item);
  for (guint i : {1u, 2u}) {
    MXmlNode *empty = m_xml_get_child(root.get(), i);
    EXPECT_EQ(m_xml_get_number_of_children(empty), 0u);
    EXPECT_EQ(m_xml_get_content(empty), nullptr);
    EXPECT_EQ(m_xml_get_child(empty, 0), nullptr);
  }
}

// The comment leaves two text children, "x" and "y", and content returns only the first; the CDATA
// section yields no child.
TEST(Xml, CommentSplitsTextAndCdataIsDropped) {
  Tree root = parse_text("<r><e>x<!-- note -->y</e><c><![CDATA[hidden]]></c></r>");
  ASSERT_TRUE(root);
  MXmlNode *e = m_xml_get_child(root.get(), 0);
  ASSERT_EQ(m_xml_get_number_of_children(e), 2u);
  EXPECT_STREQ(child_name(e, 0), "x");
  EXPECT_STREQ(child_name(e, 1), "y");
  EXPECT_STREQ(m_xml_get_content(e), "x");
  EXPECT_EQ(m_xml_get_number_of_children(m_xml_get_child(root.get(), 1)), 0u);
}

// The predefined entities are replaced both in element text and in attribute values.
TEST(Xml, EntitiesAreReplacedInTextAndAttributes) {
  Tree root = parse_text("<r a=\"&quot;x&apos;\"><e>&lt;&gt; &amp;</e></r>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(m_xml_get_content(m_xml_get_child(root.get(), 0)), "<> &");
  EXPECT_STREQ(m_xml_get_attribute(root.get(), "a"), "\"x'");
}

// Element names match without regard to case, so <ROW> is found by "row", but "SIZE" does not find
// the attribute size; the text between the rows is child 1.
TEST(Xml, ChildrenMatchByNameIgnoringCaseAttributesExactly) {
  Tree root = parse_text("<matrix size=\"2\"><ROW n=\"1\"/>text<row n=\"2\"/></matrix>");
  ASSERT_TRUE(root);
  MXmlNode *first = m_xml_get_next_child(root.get(), "row", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(m_xml_get_attribute(first, "n"), "1");
  MXmlNode *second = m_xml_get_next_child(root.get(), "row", first);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(m_xml_get_attribute(second, "n"), "2");
  // After the last match the search returns null, which ends a loop over matching children.
  EXPECT_EQ(m_xml_get_next_child(root.get(), "row", second), nullptr);
  EXPECT_EQ(m_xml_get_attribute(root.get(), "SIZE"), nullptr);
  // Without a name every child matches; a node that is no match gives none.
  EXPECT_EQ(m_xml_get_next_child(root.get(), nullptr, first), m_xml_get_child(root.get(), 1));
  EXPECT_EQ(m_xml_get_next_child(root.get(), "row", m_xml_get_child(root.get(), 1)), nullptr);
}

// The text "row" matches the name "row", so it is found before the <row/> element that follows it.
TEST(Xml, TextNodeIsMatchedByItsText) {
  Tree root = parse_text("<r><e>row<row/></e></r>");
  ASSERT_TRUE(root);
  MXmlNode *e = m_xml_get_child(root.get(), 0);
  MXmlNode *found = m_xml_get_next_child(e, "row", nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(m_xml_get_type(found), M_XML_TEXT);
  // Text nodes answer like an element without attributes or children.
  EXPECT_EQ(m_xml_get_attribute(found, "x"), nullptr);
  EXPECT_EQ(m_xml_get_number_of_children(found), 0u);
  EXPECT_EQ(m_xml_get_child(found, 0), nullptr);
  EXPECT_EQ(m_xml_get_content(found), nullptr);
}

// Content is set only when the first child is text: <c> starts with <b/>, so its trailing "y" is
// not returned.
TEST(Xml, ContentIsTheFirstChildOnly) {
  Tree root = parse_text("<r><a>x<b/>y</a><c><b/>y</c></r>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(m_xml_get_content(m_xml_get_child(root.get(), 0)), "x");
  EXPECT_EQ(m_xml_get_content(m_xml_get_child(root.get(), 1)), nullptr);
}

// Also as an editor on another system saves it: a byte order mark first
// and CR LF line ends.
TEST(Xml, DeclarationsAndAByteOrderMarkProduceNoNodes) {
  const std::string body = "<matrix size=\"1\"><row><item>1</item></row></matrix>";
  Tree plain = parse_text(body);
  ASSERT_TRUE(plain);
  // Two starts and two line ends give four documents, each of which must give the same tree as the
  // plain body.
  for (const std::string start : {"", "\xEF\xBB\xBF"}) {
    for (const std::string end : {"\n", "\r\n"}) {
      Tree declared =
          parse_text(start + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + end +
                     "<!DOCTYPE matrix SYSTEM \"matrix.dtd\">" + end + end + body + end);
      ASSERT_TRUE(declared);
      EXPECT_STREQ(m_xml_get_name(declared.get()), "matrix");
      EXPECT_EQ(m_xml_get_number_of_children(declared.get()), 1u);
      EXPECT_STREQ(m_xml_get_content(m_xml_get_child(m_xml_get_child(declared.get(), 0), 0)), "1");
      // The declaration and DOCTYPE become neither parents nor siblings of the root.
      EXPECT_EQ(m_xml_get_parent(declared.get()), nullptr);
    }
  }
  // Only at the very start.
  EXPECT_FALSE(parse_text(" \xEF\xBB\xBF" + body));
}

// Each input here gives null; the unchecked parse reports no reason.
TEST(Xml, UnusableFilesGiveNone) {
  TempDir dir;
  EXPECT_EQ(m_xml_parse(dir.path().c_str()), nullptr);                     // a directory
  EXPECT_EQ(m_xml_parse(dir.file("absent.xml").c_str()), nullptr);         // missing
  EXPECT_EQ(m_xml_parse(dir.write("empty.xml", "").c_str()), nullptr);     // empty
  EXPECT_EQ(m_xml_parse(dir.write("blank.xml", " \n ").c_str()), nullptr); // white space
  // A file holding only a comment has no root element and so gives none.
  EXPECT_EQ(m_xml_parse(dir.write("comment.xml", "<!-- c -->").c_str()), nullptr);
  EXPECT_EQ(m_xml_parse(dir.write("mismatch.xml", "<a></b>").c_str()), nullptr);
  // &nbsp; is not one of the predefined entities and is not replaced.
  EXPECT_EQ(m_xml_parse(dir.write("entity.xml", "<a>&nbsp;</a>").c_str()), nullptr);
  EXPECT_EQ(m_xml_parse(dir.write("utf8.xml", "<a>\xff\xfe</a>").c_str()), nullptr);
  // Text before the root element makes the file unreadable.
  EXPECT_EQ(m_xml_parse(dir.write("text.xml", "x<a/>").c_str()), nullptr);
}

// End of file inside an open element, or inside an unfinished tag as in "</a", gives none.
TEST(Xml, TruncatedDocumentGivesNone) {
  for (const char *text :
       {"<matrix size=\"1\"><row><item>1</item>", "<matrix>", "<a><b/></a", "<a><b>text"}) {
    EXPECT_FALSE(parse_text(text)) << text;
  }
}

// Freeing null does nothing, so it may follow a failed parse.
TEST(Xml, FreeAcceptsNoneAndDeepTrees) {
  m_xml_free(nullptr);
  // Deep nesting is freed without recursion.
  std::string deep;
  for (int i = 0; i < 20000; i++)
    deep += "<a>";
  deep += "x";
  for (int i = 0; i < 20000; i++)
    deep += "</a>";
  // The 20000-level tree is freed by TreeDeleter when root leaves scope.
  Tree root = parse_text(deep);
  EXPECT_TRUE(root);
}

} // namespace

namespace {

// What stands where an XML file is expected.
struct Stand_in {
  // Names the case in SCOPED_TRACE output.
  const char *what;
  // Creates the thing at path; ASSERT failures inside only leave this lambda.
  std::function<void(const std::string &path)> make;
  int code; // the reader's M_XML_ERROR code
};

// Each entry puts something other than an ordinary text file at the path, together with the code
// m_xml_parse_checked reports for it.
const Stand_in _standIns[] = {
    // A pipe nobody writes to: opening it for reading would wait forever.
    {"fifo", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     M_XML_ERROR_NOT_A_FILE},
    // A device that never ends.
    {"dev_zero", [](const std::string &path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
     M_XML_ERROR_NOT_A_FILE},
    {"nul_bytes",
     [](const std::string &path) {
       // Writes ten bytes, "<a>", three NULs and "</a>"; the count is given explicitly because the
       // string's length would stop at the first NUL.
       FILE *file = fopen(path.c_str(), "wb");
       ASSERT_NE(file, nullptr);
       fwrite("<a>\0\0\0</a>", 1, 10, file);
       fclose(file);
     },
     M_XML_ERROR_NUL_BYTES},
};

// Every reader of an XML file, asked to read the one at path (relative to
// the program directory dir for the settings and the language file).
struct Reader {
  const char *what;
  // Relative to the program directory; make creates it there.
  const char *file; // where the stand-in goes in the program directory
  // Returns true only when the reader produced a result from that file.
  std::function<bool(const TempDir &dir)> reads;
};

// Each reader frees what it loaded before returning, and the two that initialize the program clean
// up both m_ and prop_ state, so the next case starts afresh.
const Reader _readers[] = {
    {"xml", "doc.xml",
     [](const TempDir &dir) {
       GError *error = nullptr;
       MXmlNode *root = m_xml_parse_checked(dir.file("doc.xml").c_str(), &error);
       m_xml_free(root);
       g_clear_error(&error);
       return root != nullptr;
     }},
    {"settings", "settings.xml",
     [](const TempDir &dir) {
       // The program path is dir/quorlane, so settings.xml and lang.xml are looked up in dir.
       m_initialize((dir.path() + "/quorlane").c_str());
       prop_initialize();
       const bool read = prop_settings_were_read() != 0;
       m_clean_up();
       prop_clean_up();
       return read;
     }},
    {"language", "lang.xml",
     [](const TempDir &dir) {
       // Points language_file at lang.xml, so that is the file this reader reads.
       dir.write("settings.xml",
                 "<settings><item key=\"language_file\">lang.xml</item></settings>");
       m_initialize((dir.path() + "/quorlane").c_str());
       prop_initialize();
       // A read language file would translate through its items; none is.
       const bool read = prop_get(PROP_LANGUAGE, "x") != nullptr;
       m_clean_up();
       prop_clean_up();
       return read;
     }},
    {"description", "semirings/boolean.semiring.info",
     [](const TempDir &dir) {
       MPluginProblems problems;
       MSemiring *semiring =
           m_plugins_load_semiring((dir.path() + "/semirings/boolean.semiring").c_str(), &problems);
       m_plugins_free_semiring(semiring);
       return semiring != nullptr;
     }},
    {"matrix", "M.boolean.matrix",
     [](const TempDir &dir) {
       // The plug-in must load for the matrix reader to be tested; returning true when it does not
       // makes the caller's EXPECT_FALSE fail as well.
       MSemiring *semiring =
           m_plugins_load_semiring((dir.path() + "/semirings/boolean.semiring").c_str(), nullptr);
       if (semiring == nullptr) {
         ADD_FAILURE() << "the boolean plug-in did not load";
         return true;
       }
       GError *error = nullptr;
       MMatrix *matrix =
           m_matrix_load_for(dir.file("M.boolean.matrix").c_str(), semiring, 4, nullptr, &error);
       const bool read = matrix != nullptr;
       m_matrix_free(matrix);
       m_plugins_free_semiring(semiring);
       g_clear_error(&error);
       return read;
     }},
};

} // namespace

// Each reader refuses, at once and within its bound, a pipe, an endless
// device and a file with NUL bytes standing where its file belongs.
TEST(XmlReaders, RefuseWhatIsNoTextFile) {
  // Five readers times three kinds of file give fifteen cases, each in a fresh TempDir with the
  // boolean plug-in installed.
  for (const Reader &reader : _readers) {
    for (const Stand_in &stand_in : _standIns) {
      SCOPED_TRACE(std::string(reader.what) + " x " + stand_in.what);
      TempDir dir;
      testsupport::install_plugin(dir, "semiring", "boolean");
      const std::string path = dir.file(reader.file);
      // Removes any file install_plugin put at this path, because mkfifo and symlink fail when the
      // path already exists.
      unlink(path.c_str());
      stand_in.make(path);
      alarm(20); // a reader that blocks fails here instead of hanging the suite
      EXPECT_FALSE(reader.reads(dir));
      // Cancels the pending alarm once the reader has returned.
      alarm(0);
    }
  }
}

// Goes beyond refusal: the error must belong to the M_XML_ERROR domain and carry the code the
// entry names.
TEST(XmlReaders, TheReasonNamesWhatTheFileIs) {
  for (const Stand_in &stand_in : _standIns) {
    SCOPED_TRACE(stand_in.what);
    TempDir dir;
    // A fresh directory without the plug-in, so nothing is at doc.xml yet and no unlink is needed.
    const std::string path = dir.file("doc.xml");
    stand_in.make(path);
    GError *error = nullptr;
    EXPECT_EQ(m_xml_parse_checked(path.c_str(), &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(g_error_matches(error, M_XML_ERROR, stand_in.code)) << error->message;
    g_clear_error(&error);
  }
}
