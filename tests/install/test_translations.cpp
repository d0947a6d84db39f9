// The language files against the texts that the program's sources pass to
// _T, and the extraction of those texts.
#include "model.xml.h"
#include "support.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::TempDir;

namespace {

// Root of the source tree, fixed when the tests are built; every language file, template and
// source path below is built from it.
const std::string _sourceDir = QUORLANE_SOURCE_DIR;

std::vector<std::string> language_files() {
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(_sourceDir + "/lang"))
    if (entry.path().extension() == ".xml")
      files.push_back(entry.path().string());
  // directory_iterator yields entries in no set order, so sorting keeps the files, and the
  // SCOPED_TRACE output of their failures, in the same order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Translations, EveryLanguageFileHoldsExactlyTheProgramsTexts) {
  texts::Extraction extraction = texts::extract(texts::source_files(_sourceDir));
  // unfollowed holds each _T argument that could not be traced back to a literal; such a text
  // could not be checked against any language file, so none may remain.
  EXPECT_EQ(extraction.unfollowed, std::vector<std::string>{});
  // A floor against an extraction that finds nothing, which would make the checks of each file
  // below pass with nothing compared.
  ASSERT_GT(extraction.texts.size(), 50u);
  auto files = language_files();
  ASSERT_GE(files.size(), 2u); // the template and German
  // Each file is compared both ways: every extracted text must be a key, and every key must still
  // be an extracted text.
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    std::vector<std::string> keys;
    ASSERT_TRUE(texts::language_keys(file, keys));
    std::set<std::string> present(keys.begin(), keys.end());
    // A repeated key shrinks the set but not the vector: three keys with one repeated give 2
    // against 3.
    EXPECT_EQ(present.size(), keys.size()) << "a key occurs twice";
    for (const std::string &text : extraction.texts)
      EXPECT_TRUE(present.count(text)) << "missing: " << text;
    for (const std::string &key : present)
      EXPECT_TRUE(extraction.texts.count(key)) << "no longer used: " << key;
  }
}

TEST(Translations, TheTemplateIsTheGeneratedOne) {
  texts::Extraction extraction = texts::extract(texts::source_files(_sourceDir));
  // Compared byte for byte, so any change to a _T text in the sources fails here until the
  // template is made again.
  EXPECT_EQ(testsupport::read_file(_sourceDir + "/lang/template.xml"),
            texts::make_template(extraction.texts))
      << "run tools/update-translations.sh";
}

// An empty item counts as no translation, so the text would stay English.
TEST(Translations, EveryGermanTextIsTranslated) {
  MXmlNode *root = m_xml_parse((_sourceDir + "/lang/de.xml").c_str());
  ASSERT_NE(root, nullptr);
  // Passing nullptr starts at the first item; each later call passes the previous item to get the
  // next, until none is left.
  for (MXmlNode *item = m_xml_get_next_child(root, "item", nullptr); item != nullptr;
       item = m_xml_get_next_child(root, "item", item))
    EXPECT_NE(m_xml_get_child(item, 0), nullptr) << m_xml_get_attribute(item, "key");
  // Reached only when the parse succeeded, since ASSERT_NE returns from the test before the loop
  // otherwise.
  m_xml_free(root);
}

// One case: what names the test instance, source is the whole content of one file, texts the set
// expected, unfollowed how many arguments cannot be traced.
struct ExtractionCase {
  const char *what;
  const char *source;
  std::set<std::string> texts;
  size_t unfollowed;
};

class TextExtraction : public testing::TestWithParam<ExtractionCase> {};

TEST_P(TextExtraction, FindsTheTexts) {
  TempDir dir;
  texts::Extraction found = texts::extract({dir.write("view.cpp", GetParam().source)});
  EXPECT_EQ(found.texts, GetParam().texts);
  // Only the number of untraced arguments is checked, not what they are.
  EXPECT_EQ(found.unfollowed.size(), GetParam().unfollowed);
}

// In the escapes case \x41 and \101 both give A, hence "AA"; in the last case names[i] and other
// each count once as untraced, giving 2, and neither adds a text.
INSTANTIATE_TEST_SUITE_P(
    Translations, TextExtraction,
    testing::Values(
        ExtractionCase{"literal", "void f() { show(_T(\"Quit\")); }", {"Quit"}, 0},
        ExtractionCase{"joined_literals_over_lines",
                       "void f() { show(_T(\"Press this \"\n    \"button.\")); }",
                       {"Press this button."},
                       0},
        ExtractionCase{"escapes",
                       "void f() { show(_T(\"say \\\"hi\\\"\\n\\tit's \\x41\\101\")); }",
                       {"say \"hi\"\n\tit's AA"},
                       0},
        ExtractionCase{"universal_character_names_as_utf8",
                       "void f() { show(_T(\"i \\u2192 j, \\u00e9, \\U0001F600\")); }",
                       {"i \u2192 j, \u00e9, \U0001F600"},
                       0},
        ExtractionCase{"both_branches",
                       "void f(bool c) { show(_T(c ? \"Yes\" : \"No\")); }",
                       {"Yes", "No"},
                       0},
        ExtractionCase{"comments_and_preprocessor_ignored",
                       "#define X _T(\"macro\")\n"
                       "// _T(\"line comment\")\n"
                       "/* _T(\"block\n comment\") */\n"
                       "void f() { show(_T(\"kept\")); }",
                       {"kept"},
                       0},
        ExtractionCase{"wrapper_parameter",
                       "GtkWidget *_item(GtkWidget *menu, const char *label, int c = 0) {\n"
                       "  return gtk_menu_item_new(_T(label));\n}\n"
                       "void build() { _item(menu, \"Help\", 1); _item(menu, \"View\"); }",
                       {"Help", "View"},
                       0},
        ExtractionCase{"wrapper_of_a_wrapper",
                       "void _inner(const char *text) { show(_T(text)); }\n"
                       "void _outer(int n, const char *label) { if (n) { _inner(label); } }\n"
                       "void build() { _outer(1, \"Deep\"); }",
                       {"Deep"},
                       0},
        ExtractionCase{"declaration_is_no_call",
                       "const char *_T(const char *text);\n"
                       "const char *_T(const char *text) { return lookup(text); }",
                       {},
                       0},
        ExtractionCase{"text_that_cannot_be_followed",
                       "const char *names[] = {\"a\"};\n"
                       "void f(int i) { show(_T(names[i])); show(_T(other)); }",
                       {},
                       2}),
    [](const testing::TestParamInfo<ExtractionCase> &info) { return info.param.what; });

} // namespace
