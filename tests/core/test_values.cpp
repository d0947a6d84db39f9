// The reader of a semiring's value declaration: what it refuses to read,
// and the reading of texts by a declaration the vocabulary describes.
#include "model.values.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The declaration read from a description whose <values> element is
// values; problem receives why it was not read.
std::unique_ptr<MValues> declared(const std::string &values, std::string *problem) {
  testsupport::TempDir dir;
  const std::string path =
      dir.write("x.semiring.info",
                "<semiring name=\"x\"><description>x</description>" + values + "</semiring>");
  MXmlNode *root = m_xml_parse(path.c_str());
  auto read = m_values_from_description(root, problem);
  m_xml_free(root);
  return read;
}

} // namespace

TEST(Values, ADeclarationOutsideTheVocabularyIsNotReadAndSaysWhy) {
  const std::string operators =
      "<letters from=\"a\" to=\"z\"/><constant text=\"O\"/><group open=\"(\" close=\")\"/>"
      "<operator text=\"+\" form=\"infix\" binding=\"1\"/>"
      "<operator text=\"\" form=\"juxtaposition\" binding=\"2\"/>";
  struct Case {
    std::string values;
    const char *problem; // "" with no declaration read
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"<values kind=\"colours\"/>", "kind must be numbers, truth or expressions"},
      {"<values kind=\"numbers\" maximum=\"1/2\"/>", "maximum must be a whole number"},
      {"<values kind=\"numbers\" negative=\"sometimes\"/>", "negative must be refused or allowed"},
      {"<values kind=\"numbers\"><special text=\"o o\"/></values>",
       "a special text must be given and hold no blank"},
      {"<values kind=\"truth\" false=\"0\" true=\"0\"/>",
       "truth values need two different texts, false and true"},
      {"<values kind=\"expressions\" equal=\"written\">" + operators + "</values>",
       "expressions need an infix, a juxtaposition and a postfix operator"},
      // Juxtaposition binding less tightly than the infix operator.
      {"<values kind=\"expressions\" equal=\"written\">" + operators +
           "<operator text=\"*\" form=\"postfix\" binding=\"1\"/></values>",
       "an operator is not one of infix (binding 1), juxtaposition (binding 2) and postfix "
       "(binding 3), each once with a one-character text"},
      {"<values kind=\"expressions\" equal=\"written\">" + operators +
           "<operator text=\"*\" form=\"postfix\" binding=\"3\"/><identity>O+O+x=x</identity>"
           "</values>",
       "the identity 'O+O+x=x' is not of a form the vocabulary knows"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.values);
    std::string problem = "unset";
    EXPECT_EQ(declared(c.values, &problem), nullptr);
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(Values, NumbersAreComparedByValueAtAnyLength) {
  std::string problem;
  auto values = declared("<values kind=\"numbers\" maximum=\"1\"/>", &problem);
  ASSERT_NE(values, nullptr) << problem;
  const std::string third = "1" + std::string(40, '0') + "/3" + std::string(40, '0');
  const MValuesReading a = m_values_read(*values, third);
  const MValuesReading b = m_values_read(*values, "1/3");
  ASSERT_TRUE(a.read && b.read);
  EXPECT_TRUE(m_values_equal(a, b));
  EXPECT_FALSE(m_values_equal(a, m_values_read(*values, "1/4")));
  // Just above the bound, with digits far beyond a machine word.
  const MValuesReading above =
      m_values_read(*values, "1" + std::string(30, '0') + "1/1" + std::string(31, '0'));
  EXPECT_FALSE(above.read);
  EXPECT_EQ(m_values_reason(above.refusal), "above 1");
}
