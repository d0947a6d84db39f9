// The rules that fit element texts to cells and tooltips.
#include "model.text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string take(char *text) {
  std::string result = text;
  g_free(text);
  return result;
}

TEST(Text, CellsShowShortTextsAndCutLongOnesAtWholeCharacters) {
  struct Case {
    const char *text, *shown;
    bool exceeds;
  };
  const Case cases[] = {
      {"", "", false},
      {"12345", "12345", false},
      {"123456", "123...", true},
      {"\xc3\xa4\xc3\xa4\xc3\xa4", "\xc3\xa4...", true}, // "äää": the cut moves back
      {"a\xe2\x82\xac\xe2\x82\xac", "a...", true},       // "a€€"
      {"\xc3\xa4\xc3\xa4", "\xc3\xa4\xc3\xa4", false},   // four bytes fit
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(take(m_text_for_cell(c.text)), c.shown);
    EXPECT_EQ(m_text_exceeds_cell(c.text), c.exceeds);
  }
  EXPECT_EQ(take(m_text_for_cell(nullptr)), "");
  EXPECT_FALSE(m_text_exceeds_cell(nullptr));
}

// Tooltips keep the first 2,000 characters, counted as characters, not
// bytes, and say how long the whole text is.
TEST(Text, TooltipsAreBoundedToTwoThousandCharacters) {
  const std::string exact(2000, 'a');
  EXPECT_EQ(take(m_text_for_tooltip(exact.c_str())), exact);

  const std::string longer = exact + "b";
  EXPECT_EQ(take(m_text_for_tooltip(longer.c_str())), exact + "\u2026 (2001 characters)");

  std::string wide; // 3,000 two-byte characters
  for (int k = 0; k < 3000; k++)
    wide += "\xc3\xa4";
  const std::string tooltip = take(m_text_for_tooltip(wide.c_str()));
  EXPECT_EQ(tooltip, wide.substr(0, 4000) + "\u2026 (3000 characters)");

  const std::string huge(5 * 1024 * 1024, 'x');
  EXPECT_EQ(take(m_text_for_tooltip(huge.c_str())).size(),
            2000 + std::string("\u2026 (5242880 characters)").size());

  EXPECT_EQ(take(m_text_for_tooltip(nullptr)), "");
  EXPECT_EQ(take(m_text_for_tooltip("short")), "short");
}

// Other places quote texts with their own bound, cut the same way: with the
// count where a text is shown on its own (the editor's hint), with "…" alone
// inside a message line (the notes under the matrix list, the command
// line's warnings).
TEST(Text, CutsAtAnyBoundKeepWholeCharacters) {
  const struct {
    const char *text;
    glong limit;
    const char *cut;
    const char *head;
  } cases[] = {
      {"abc", 3, "abc", "abc"},
      {"abcd", 3, "abc\u2026 (4 characters)", "abc\u2026"},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", 2, "\xc3\xa4\xc3\xb6\u2026 (4 characters)",
       "\xc3\xa4\xc3\xb6\u2026"},
      {"x", 0, "\u2026 (1 characters)", "\u2026"},
      {"ab\xff"
       "cd",
       3, "ab\xef\xbf\xbd\u2026 (5 characters)", "ab\xef\xbf\xbd\u2026"},
      {nullptr, 5, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(take(m_text_cut(c.text, c.limit)), c.cut);
    EXPECT_EQ(take(m_text_head(c.text, c.limit)), c.head);
  }
}

// A plug-in may hand back bytes that are no UTF-8; the tooltip is still
// valid text and never reads past the end.
TEST(Text, TooltipsOfInvalidTextsAreValid) {
  for (const char *text : {"\xff", "ab\xc3", "\xf0\x9f", "a\x80z"}) {
    SCOPED_TRACE(text);
    const std::string tooltip = take(m_text_for_tooltip(text));
    EXPECT_TRUE(g_utf8_validate(tooltip.c_str(), -1, nullptr));
    EXPECT_FALSE(tooltip.empty());
  }
}

// A text from a file or a plug-in reaches the terminal with its control
// characters written out; everything else stays byte for byte.
TEST(Text, ControlCharactersAreWrittenOut) {
  struct Case {
    const char *text, *escaped;
  };
  const Case cases[] = {
      {"plain \xc3\xa4 text", "plain \xc3\xa4 text"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"line\nbreak\ttab\x7f", "line\\x0abreak\\x09tab\\x7f"},
      {"c1 \xc2\x9b control", "c1 \\u009b control"},
      {"\xc2\xa0 no-break space", "\xc2\xa0 no-break space"},
      {"cut \xc2", "cut \xc2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(take(m_text_escape_controls(c.text)), c.escaped);
  }
  EXPECT_EQ(take(m_text_escape_controls(nullptr)), "");
}

} // namespace

// JSON strings: the same escapes for a document and for a page's script
// data, which also keeps everything out that could end the element or be
// read as markup; invalid bytes never make invalid JSON.
TEST(Text, JsonStringsAreValidInADocumentAndInsideAScript) {
  struct Case {
    std::string text;
    std::string document;
    std::string script;
  } cases[] = {
      {"plain 1/2", "\"plain 1/2\"", "\"plain 1/2\""},
      {"quote \" backslash \\", "\"quote \\\" backslash \\\\\"", "\"quote \\\" backslash \\\\\""},
      {"line\nbreak\ttab\x01\x1b", "\"line\\nbreak\\ttab\\u0001\\u001b\"",
       "\"line\\nbreak\\ttab\\u0001\\u001b\""},
      {"</script><!--&amp;>", "\"</script><!--&amp;>\"",
       "\"\\u003c/script\\u003e\\u003c!--\\u0026amp;\\u003e\""},
      {"a\u2028b\u2029c", "\"a\u2028b\u2029c\"", "\"a\\u2028b\\u2029c\""},
      {"min(\u00e9, \u2295)", "\"min(\u00e9, \u2295)\"", "\"min(\u00e9, \u2295)\""},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\"", "\"bad \xef\xbf\xbd byte\""},
      {"", "\"\"", "\"\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(m_text_json_string(c.text), c.document);
    EXPECT_EQ(m_text_json_string(c.text, MJsonUse::Script), c.script);
  }
}

// A fraction is written as a decimal only where the decimal is exact and
// short; everything else keeps the form the semiring wrote.
TEST(Text, FractionsWithShortExactDecimalsAreWrittenAsDecimals) {
  struct Case {
    const char *fraction, *written;
  };
  const Case cases[] = {
      {"37/4", "9.25"},
      {"-1/8", "-0.125"},
      {"15/2", "7.5"},
      {"1/64", "0.015625"}, // six places
      {"1/128", "1/128"},   // seven places
      {"3/1000000", "0.000003"},
      {"1/1000000", "0.000001"},
      {"1/10000000", "1/10000000"}, // seven places
      {"-37/4", "-9.25"},
      {"1/3", "1/3"},   // no finite decimal
      {"7/30", "7/30"}, // a factor 3 beside the 2 and 5
      {"123456789012345678901/20", "6172839450617283945.05"},
      {"7", "7"},
      {"0", "0"},
      {"-oo", "-oo"},
      {"oo", "oo"},
      {"1/0", "1/0"},
      {"a/4", "a/4"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(take(m_text_fraction_as_decimal(c.fraction)), c.written);
  }
  EXPECT_EQ(take(m_text_fraction_as_decimal(nullptr)), "");
}

TEST(Text, DecimalsWithAPointOrACommaAreTheirExactFractions) {
  struct Case {
    const char *text;
    const char *fraction; // none: not a plain decimal
  };
  const std::vector<Case> cases = {
      {"7.5", "15/2"},    {"7,5", "15/2"}, {"0.1", "1/10"},   {"-0,25", "-1/4"},
      {"+2.50", "5/2"},   {"3.0", "3"},    {"-0.0", "0"},     {"007.50", "15/2"},
      {"7", nullptr},     {"7.", nullptr}, {",5", nullptr},   {"1.5.2", nullptr},
      {"1,5.2", nullptr}, {"1,000", "1"},  {"7.5 ", nullptr}, {"a.5", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char *fraction = m_text_decimal_as_fraction(c.text);
    EXPECT_STREQ(fraction, c.fraction);
    g_free(fraction);
  }
  // A decimal longer than a cell is meant to be is no cell value.
  EXPECT_EQ(m_text_decimal_as_fraction(("0." + std::string(300, '5')).c_str()), nullptr);
}
