// The lexorin semiring driven through its plug-in record: word expressions,
// their texts and when two are equal.
#include "semiring_loader.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string.h>

#include <ostream>
#include <string>

namespace {

// SetUp stops a test at once when the plug-in did not load or left an operation empty.
class LexorinTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(s.error(), ""); }
  LoadedSemiring s{"lexorin"};
};

TEST_F(LexorinTest, ReadAndWrittenBack) {
  // Columns are the text, what it is written as, and the count read. Every accepted text counts as
  // its full length, unclosed groups included. Reading groups products to the left and unions to
  // the right.
  expect_reads(s.get(), {
                            {"a", "a", 1},
                            {"ab*", "ab*", 3},
                            {"a+bd", "a+bd", 4},
                            {"(a+b)d", "(a+b)d", 6},
                            {"a(b+d)", "a(b+d)", 6},
                            {"(ab)*", "(ab)*", 5},
                            {"(a+b)*", "(a+b)*", 6},
                            {"(a*)*", "(a*)*", 5},
                            {"(a+b)*d", "(a+b)*d", 7},
                            {"a+b+d", "a+b+d", 5},
                            {"(a+b)(d+e)", "(a+b)(d+e)", 10},
                            // A union operand is never parenthesised.
                            {"(a+b)+d", "a+b+d", 7},
                            {"((a))", "a", 5},
                            {"+a", "E+a", 2},
                            {"a+E", "a+E", 3},
                            {"Ea", "a", 2},
                            {"aO", "O", 2},
                            {"O*", "E", 2},
                            {"E*", "E", 2},
                            {"O+O", "O", 3},
                            {"(ab", "ab", 3},
                            {"(a+b", "a+b", 4},
                            {"z", "z", 1},
                        });
}

TEST_F(LexorinTest, RejectedTexts) {
  // The list includes a lone '+', a trailing '+', a double star, upper case, a space, a newline
  // and a two-byte non-ASCII character.
  for (const char *text : {"", "+", "a+", "()", "a)", "a**", "*a", "A", "ab#", "a b", "(+)", "a+)",
                           "(a))", "a(", "a\n", "\xc3\xa4",
                           // What to_string gives for a text that was cut.
                           "ab...[cut: 40000000 characters]"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    // The sentinel -7 shows that a rejected read still writes 0 through the count pointer and does
    // not leave it untouched.
    int32_t count = -7;
    Elem e = read(s.get(), text, &count);
    EXPECT_EQ(count, 0);
    // A rejected text reads as O both with and without a count.
    EXPECT_EQ(e.text(), "O");
    EXPECT_EQ(read(s.get(), text).text(), "O");
  }
}

TEST_F(LexorinTest, Operations) {
  // expect_operations also checks that no operand's text changed. Star, add and mult simplify only
  // by the O and E rules: a+a stays a+a, b+a is not equal to a+b, and a* starred is nested. abd
  // equals (ab)d because both read grouped to the left.
  expect_operations(s.get(), {
                                 {"zero", nullptr, nullptr, "O"},
                                 {"one", nullptr, nullptr, "E"},
                                 {"star", "a*", nullptr, "(a*)*"},
                                 {"star", "O", nullptr, "E"},
                                 {"star", "E", nullptr, "E"},
                                 {"star", "a+b", nullptr, "(a+b)*"},
                                 {"star", "ab", nullptr, "(ab)*"},
                                 {"add", "a", "O", "a"},
                                 {"add", "O", "a", "a"},
                                 {"add", "a", "a", "a+a"},
                                 {"add", "a+b", "d", "a+b+d"},
                                 {"add", "E", "a", "E+a"},
                                 // Factors keep their order.
                                 {"mult", "a", "b", "ab"},
                                 {"mult", "b", "a", "ba"},
                                 {"mult", "a+b", "d", "(a+b)d"},
                                 {"mult", "d", "a+b", "d(a+b)"},
                                 {"mult", "a+b", "d+e", "(a+b)(d+e)"},
                                 {"mult", "a*", "b", "a*b"},
                                 {"mult", "O", "a", "O"},
                                 {"mult", "a", "O", "O"},
                                 {"mult", "E", "a+b", "a+b"},
                                 {"mult", "a+b", "E", "a+b"},
                                 {"copy", "(a+b)*d", nullptr, "(a+b)*d"},
                                 {"equals", "a+b", "b+a", "0"},
                                 {"equals", "a+b", "a+b", "1"},
                                 {"equals", "ab", "ba", "0"},
                                 {"equals", "abd", "(ab)d", "1"},
                                 {"equals", "a", "a*", "0"},
                                 {"equals", "O", "O", "1"},
                             });
}

// Equality is of trees: a(bd) and (ab)d are both written abd.
TEST_F(LexorinTest, EqualityIsOfTreesNotTexts) {
  MSemiring *r = s.get();
  Elem a = read(r, "a"), b = read(r, "b"), d = read(r, "d");
  // The inner product b·d is held by a temporary that is released once the outer mult has
  // returned, so right must not depend on that handle.
  Elem right(r, r->mult(a.get(), Elem(r, r->mult(b.get(), d.get())).get()));
  Elem left = read(r, "abd");
  EXPECT_EQ(right.text(), "abd");
  EXPECT_EQ(left.text(), "abd");
  // Reading abd groups it as (ab)d, while right is a(bd), so their equal texts still give unequal
  // trees.
  EXPECT_EQ(r->equals(left.get(), right.get()), 0);
}

TEST_F(LexorinTest, NoneIsAccepted) {
  MSemiring *r = s.get();
  // A null element is accepted everywhere. Copying it gives null and releasing it does nothing.
  // Two nulls are equal, while a null and a real element are not.
  EXPECT_EQ(r->copy(nullptr), nullptr);
  r->release(nullptr);
  Elem a = read(r, "a");
  EXPECT_NE(r->equals(nullptr, nullptr), 0);
  EXPECT_EQ(r->equals(a.get(), nullptr), 0);
  EXPECT_EQ(r->equals(nullptr, a.get()), 0);
}

std::string repeat(const std::string &s, size_t n) {
  std::string result;
  // Reserving first avoids repeated growth when s is repeated 100000 times or more.
  result.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i)
    result += s;
  return result;
}

// Letters a to z over and over, n of them.
std::string letters(size_t n) {
  std::string result(n, 'a');
  // For example, letters(28) is the alphabet followed by ab.
  for (size_t i = 0; i < n; ++i)
    result[i] = static_cast<char>('a' + i % 26);
  return result;
}

// Deep texts: read, written, compared, copied and released without
// exhausting the call stack.
struct DeepCase {
  const char *name;
  std::string text;
  std::string written;
  // Compared exactly with the return of equals, so it must be 0 or 1 and equals must return
  // exactly 1 for equal trees.
  int sameTreeAsWritten; // does the written text read back to the same tree?
};

// gtest calls PrintTo to show a parameter; printing only the name keeps texts of a million
// characters out of the test output.
void PrintTo(const DeepCase &c, std::ostream *out) {
  *out << c.name;
}

class LexorinDeepText : public ::testing::TestWithParam<DeepCase> {};

TEST_P(LexorinDeepText, IsHandledWithoutRecursion) {
  // The suite has no fixture, so each case loads its own copy of the plug-in.
  LoadedSemiring s("lexorin");
  ASSERT_EQ(s.error(), "");
  MSemiring *r = s.get();
  const DeepCase &c = GetParam();
  int32_t count = -1;
  Elem e = read(r, c.text.c_str(), &count);
  EXPECT_EQ(count, static_cast<int32_t>(c.text.size()));
  // EXPECT_TRUE on == is used in place of EXPECT_EQ, which would print both texts, each up to a
  // million characters long, on a failure.
  EXPECT_TRUE(e.text() == c.written);
  Elem again = read(r, c.written.c_str());
  Elem copied(r, r->copy(e.get()));
  EXPECT_NE(r->equals(e.get(), copied.get()), 0);
  // Whether writing and reading back keep the tree depends on the case; see sameTreeAsWritten in
  // each row.
  EXPECT_EQ(r->equals(again.get(), e.get()), c.sameTreeAsWritten);
}

const size_t depth = 100000;

// Each case reads, writes, copies and compares a tree nested 100000 deep or a chain of up to a
// million factors. The test names come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Lexorin, LexorinDeepText,
    ::testing::Values(
        DeepCase{"NestedGroups", repeat("(", depth) + "a" + repeat(")", depth), "a", 1},
        DeepCase{"UnclosedGroups", repeat("(", depth) + "ab", "ab", 1},
        DeepCase{"NestedUnions", repeat("(a+", depth) + "b" + repeat(")", depth),
                 repeat("a+", depth) + "b", 1},
        // Concatenation grouped to the right is written without parentheses.
        DeepCase{"NestedConcatenations", repeat("(a", depth) + "b" + repeat(")", depth),
                 repeat("a", depth) + "b", 0},
        DeepCase{"NestedStars", repeat("(", depth) + "a*" + repeat(")*", depth),
                 repeat("(", depth) + "a*" + repeat(")*", depth), 1},
        DeepCase{"MillionLetters", letters(1000000), letters(1000000), 1},
        DeepCase{"LongUnion", repeat("a+b", 300000), repeat("a+b", 300000), 1}),
    [](const ::testing::TestParamInfo<DeepCase> &info) { return std::string(info.param.name); });

// Deep expressions built by the operations themselves.
TEST_F(LexorinTest, DeepExpressionsFromOperations) {
  // The loop alternates x = x·b and x = a + x, and on every thousandth step it also stars x right
  // after a product. This gives a tree 200000 levels deep that no text was read to build.
  MSemiring *r = s.get();
  Elem a = read(r, "a"), b = read(r, "b");
  Elem x = read(r, "a");
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    x = Elem(r, i % 2 == 0 ? r->mult(x.get(), b.get()) : r->add(a.get(), x.get()));
    if (i % 1000 == 0)
      x = Elem(r, r->star(x.get()));
  }
  char *text = r->to_string(x.get());
  // Every step adds at least one character to the text, so it must be longer than the number of
  // steps.
  EXPECT_GT(strlen(text), static_cast<size_t>(n));
  Elem back = read(r, text);
  // Reading the text back and copying the result must give exactly the same text.
  EXPECT_STREQ(Elem(r, r->copy(back.get())).text().c_str(), text);
  g_free(text);
}

// Subexpressions that occur many times are written once and copied; the text
// must be exactly what writing every occurrence out gives.
TEST_F(LexorinTest, SharedSubexpressionsWrittenInFull) {
  // Each round turns x into (x)(x)*+x, so the text roughly triples every round over nine rounds,
  // starting from ab+c.
  MSemiring *r = s.get();
  std::string x = "ab+c";
  for (int k = 0; k < 9; ++k)
    x = "(" + x + ")(" + x + ")*+" + x;
  Elem e = read(r, x.c_str());
  EXPECT_EQ(e.text(), x);
  // The same expression built by the operations.
  Elem y = read(r, "ab+c");
  // Each round uses y three times, so nodes can be shared; the written text must still equal x
  // character for character.
  for (int k = 0; k < 9; ++k) {
    Elem starred(r, r->star(y.get()));
    Elem product(r, r->mult(y.get(), starred.get()));
    y = Elem(r, r->add(product.get(), y.get()));
  }
  EXPECT_EQ(y.text(), x);
}

// Texts up to 4 MiB are written whole; a longer one is its first 4 MiB and
// a marker with the full length, which does not read as an expression.
TEST_F(LexorinTest, TextsBeyondTheLimitAreCut) {
  MSemiring *r = s.get();
  // The limit is 2^22 = 4194304 characters.
  const size_t limit = size_t{1} << 22;
  Elem x = read(r, "a");
  // Each squaring doubles the product, so 22 of them give exactly 2^22 letters, which is exactly
  // the limit and is written whole.
  for (int k = 0; k < 22; ++k)
    x = Elem(r, r->mult(x.get(), x.get()));
  char *whole = r->to_string(x.get());
  EXPECT_EQ(strlen(whole), limit);
  EXPECT_EQ(strspn(whole, "a"), limit);
  g_free(whole);

  // One more doubling gives 8388608 letters. Only the first 2^22 are written, followed by the
  // marker that names the full length.
  Elem longer(r, r->mult(x.get(), x.get()));
  char *cut = r->to_string(longer.get());
  const std::string marker = "...[cut: 8388608 characters]";
  ASSERT_EQ(strlen(cut), limit + marker.size());
  // Exactly limit leading letters means the marker starts right at the cut point.
  EXPECT_EQ(strspn(cut, "a"), limit);
  EXPECT_EQ(std::string(cut + limit), marker);
  g_free(cut);
}

} // namespace
