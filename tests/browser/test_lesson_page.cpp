// The lesson page as text: its data escaped so that no cell text can end an
// element or open one, its markers filled in one pass, and a content
// security policy that allows exactly the page's own script and style.
#include "graph.draw.h"
#include "hostile_lesson.h"
#include "model.text.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>

namespace {

size_t count(const std::string &text, const std::string &part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    found++;
  return found;
}

std::string lower(const std::string &text) {
  char *lowered = g_ascii_strdown(text.c_str(), -1);
  std::string result = lowered;
  g_free(lowered);
  return result;
}

// The text between the first from after start and the to after it.
std::string between(const std::string &text, const std::string &from, const std::string &to,
                    size_t start = 0) {
  const size_t begin = text.find(from, start);
  if (begin == std::string::npos)
    return "";
  const size_t end = text.find(to, begin + from.size());
  return end == std::string::npos ? ""
                                  : text.substr(begin + from.size(), end - begin - from.size());
}

TEST(LessonPage, HostileTextsStayDataAndMarkersStayText) {
  hostile::Lesson lesson;
  const std::string page = m_lesson_page(lesson.lesson, GraphColour{}, nullptr);
  const std::string folded = lower(page);
  // The page's own two script elements and nothing that opens another
  // element of a text's making.
  EXPECT_EQ(count(folded, "<script"), 2u);
  EXPECT_EQ(count(folded, "</script"), 2u);
  for (const char *markup : {"<img", "<svg", "</svg", "<b>", "<i>", "<u>", "<x>", "<!--"})
    EXPECT_EQ(count(folded, markup), 0u) << markup;
  // The title names the algorithm as text.
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;"), std::string::npos);
  // A marker inside a cell text is left as it is, in the data only.
  const std::string data =
      between(page, "<script type=\"application/json\" id=\"lesson-data\">", "</script>");
  ASSERT_FALSE(data.empty());
  for (const char *marker : {"@SCRIPT@", "@DATA@"}) {
    EXPECT_GT(count(data, marker), 0u) << marker;
    EXPECT_EQ(count(page, marker), count(data, marker)) << marker;
  }
  EXPECT_EQ(count(page, "@STYLE@"), 0u);
  // Every hostile text is in the data, escaped.
  for (const std::string &text : hostile::texts())
    EXPECT_NE(data.find(m_text_json_string(text, MJsonUse::Script)), std::string::npos) << text;
  // So are the node names, one per node, null for the node without one.
  EXPECT_NE(data.find("\"names\":[" + m_text_json_string(hostile::names()[0], MJsonUse::Script) +
                      "," + m_text_json_string(hostile::names()[1], MJsonUse::Script) + ",null]"),
            std::string::npos);
}

TEST(LessonPage, APageWithoutNodeNamesHasNoNames) {
  hostile::Lesson lesson;
  for (MMatrix *matrix : lesson.matrices)
    for (guint32 node = 0; node < matrix->size; node++)
      ASSERT_TRUE(m_matrix_set_node_name(matrix, node, nullptr, nullptr));
  const std::string page = m_lesson_page(lesson.lesson, GraphColour{}, nullptr);
  EXPECT_EQ(page.find("\"names\""), std::string::npos);
  EXPECT_EQ(page.find("nodes: "), std::string::npos);
}

TEST(LessonPage, PolicyAllowsTheOwnScriptAndStyleOnly) {
  hostile::Lesson lesson;
  const std::string page = m_lesson_page(lesson.lesson, GraphColour{}, nullptr);
  const std::string policy =
      between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  const std::string data_end = "</script>\n<script>";
  const std::string script = between(page, data_end, "</script>");
  const std::string style = between(page, "<style>", "</style>");
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(style.empty());
  for (const std::string *part : {&script, &style}) {
    GChecksum *checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar *>(part->data()),
                      static_cast<gssize>(part->size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    char *encoded = g_base64_encode(digest, length);
    EXPECT_NE(policy.find(std::string("'sha256-") + encoded + "'"), std::string::npos);
    g_free(encoded);
  }
  EXPECT_EQ(policy.rfind("default-src 'none';", 0), 0u) << policy;
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
}

} // namespace
