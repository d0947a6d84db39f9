// The reader of a semiring's value declaration, the readings of texts by
// it (numbers, truth values, expressions), the reasons of refusals and the
// declaration as the lesson page carries it.
#include "model.values.h"

#include "model.descriptions.h"

#include "model.text.h"
#include "prop.h"

#include <glib.h>

#include <cstring>
#include <optional>

namespace {

// ---------------------------------------------------------------------------
// Reading the declaration.

const char *_attribute(MXmlNode *node, const char *name) {
  // A missing attribute reads as the empty string, so callers test for "" to mean absent; a
  // missing negative attribute, for instance, counts as allowed.
  const char *value = m_xml_get_attribute(node, name);
  return value != nullptr ? value : "";
}

std::string _content(MXmlNode *node) {
  // A node without content gives the empty string, so the word splitting and meaning reading below
  // need no null checks.
  const char *content = m_xml_get_content(node);
  return content != nullptr ? content : "";
}

bool _all_digits(const std::string &text) {
  // Empty text is not a number, and a sign, dot or slash fails the test, so "+3" and "3.5" are
  // refused here.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> _words(const std::string &text) {
  std::vector<std::string> words;
  // Splitting at each blank leaves empty parts between neighbouring blanks, so "a  b" splits into
  // "a", "" and "b", and the loop keeps only "a" and "b".
  char **parts = g_strsplit_set(text.c_str(), " \t\r\n", -1);
  for (char **part = parts; *part != nullptr; part++)
    if (**part != '\0')
      words.emplace_back(*part);
  g_strfreev(parts);
  return words;
}

// One character of the vocabulary: exactly one printable ASCII byte that is
// no blank.
std::optional<char> _symbol(const char *text) {
  // strlen counts bytes, so a letter that takes two bytes in UTF-8 is refused, and g_ascii_isgraph
  // rules out the space and control characters.
  if (strlen(text) != 1 || !g_ascii_isgraph(text[0]))
    return std::nullopt;
  return text[0];
}

bool _read_numbers(MXmlNode *node, MValues &values, std::string &problem) {
  // Only the word "refused" turns negatives off at the next check; an absent or empty attribute
  // leaves them allowed.
  const std::string negative = _attribute(node, "negative");
  if (negative != "" && negative != "refused" && negative != "allowed") {
    problem = "negative must be refused or allowed";
    return false;
  }
  values.negative_allowed = negative != "refused";
  // The maximum stays a digit string, with empty meaning no bound; it must be all digits because
  // _read_number multiplies it with _times.
  values.maximum = _attribute(node, "maximum");
  if (!values.maximum.empty() && !_all_digits(values.maximum)) {
    problem = "maximum must be a whole number";
    return false;
  }
  // Each special is a literal text that _read_number matches whole, before any parsing, so it may
  // hold no blank that the pre-reading trim or the reader could split.
  for (MXmlNode *special = m_xml_get_next_child(node, "special", nullptr); special != nullptr;
       special = m_xml_get_next_child(node, "special", special)) {
    const std::string text = _attribute(special, "text");
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) {
      problem = "a special text must be given and hold no blank";
      return false;
    }
    values.specials.push_back(text);
  }
  return true;
}

bool _read_truth(MXmlNode *node, MValues &values, std::string &problem) {
  values.false_text = _attribute(node, "false");
  values.true_text = _attribute(node, "true");
  // Both texts must be non-empty and differ; otherwise m_values_read could not tell a false answer
  // from a true one.
  if (values.false_text.empty() || values.true_text.empty() ||
      values.false_text == values.true_text) {
    problem = "truth values need two different texts, false and true";
    return false;
  }
  return true;
}

// An identity "LEFT=RESULT": C<infix>x, x<infix>C, Cx, xC (juxtaposition)
// or C<postfix>, with RESULT x or a constant.
bool _read_identity(const std::string &text, MValues &values, std::string &problem) {
  // An operand place in an identity holds x, which matches any expression, or a declared constant,
  // so the constants must already be read when identities are read.
  const auto known = [&](char c) {
    return c == 'x' || values.constants.find(c) != std::string::npos;
  };
  // A text without "=" skips every form and ends at the refusal below.
  const size_t equals = text.find('=');
  MValuesIdentity identity{};
  if (equals != std::string::npos) {
    const std::string left = text.substr(0, equals), result = text.substr(equals + 1);
    // RESULT is one character, x or a constant; a longer result such as "00" is refused.
    bool shaped = result.size() == 1 && known(result[0]);
    // The infix form is tried first: with infix '+' and constant '0', "0+x=x" gives op '+', left
    // "0", right "x" and result "x".
    if (shaped && left.size() == 3 && left[1] == values.infix && known(left[0]) && known(left[2]))
      identity = {values.infix, left.substr(0, 1), left.substr(2, 1), result};
    else if (shaped && left.size() == 2 && left[1] == values.postfix && known(left[0]) &&
             left[0] != 'x')
      identity = {values.postfix, left.substr(0, 1), "", result};
    else if (shaped && left.size() == 2 && known(left[0]) && known(left[1]))
      identity = {'.', left.substr(0, 1), left.substr(1, 1), result};
    else
      shaped = false;
    if (shaped) {
      values.identities.push_back(identity);
      return true;
    }
  }
  problem = "the identity '" + text + "' is not of a form the vocabulary knows";
  return false;
}

bool _read_operators(MXmlNode *node, MValues &values, std::string &problem) {
  // Each form may appear once; the flags record which forms were seen, and after the loop all
  // three are required.
  bool infix = false, juxtaposition = false, postfix = false;
  for (MXmlNode *op = m_xml_get_next_child(node, "operator", nullptr); op != nullptr;
       op = m_xml_get_next_child(node, "operator", op)) {
    const std::string form = _attribute(op, "form"), binding = _attribute(op, "binding");
    const std::string grouping = _attribute(op, "grouping");
    // How a chain of one operator nests; chains are written without
    // parentheses, so under equal="written" it changes no verdict.
    if (grouping != "" && grouping != "left" && grouping != "right") {
      problem = "grouping must be left or right";
      return false;
    }
    const auto symbol = _symbol(_attribute(op, "text"));
    // The forms bind in this order only; a grammar that binds otherwise
    // is one the vocabulary does not describe.
    if (form == "infix" && binding == "1" && symbol && !infix) {
      infix = true;
      values.infix = *symbol;
      // With empty-left="one", an infix that has nothing before it takes the sequence's starting
      // value one() as its left side in ExpressionReader::read.
      values.empty_left_is_one = std::string(_attribute(op, "empty-left")) == "one";
    } else if (form == "juxtaposition" && binding == "2" && !juxtaposition) {
      juxtaposition = true;
    } else if (form == "postfix" && binding == "3" && symbol && !postfix) {
      postfix = true;
      values.postfix = *symbol;
      // Only "refused" stops a repeated postfix; without the attribute "a**" is read as a twice
      // repeated.
      values.postfix_repeats = std::string(_attribute(op, "repeat")) != "refused";
    } else {
      problem = "an operator is not one of infix (binding 1), juxtaposition (binding 2) and "
                "postfix (binding 3), each once with a one-character text";
      return false;
    }
  }
  if (!infix || !juxtaposition || !postfix) {
    problem = "expressions need an infix, a juxtaposition and a postfix operator";
    return false;
  }
  return true;
}

bool _read_expressions(MXmlNode *node, MValues &values, std::string &problem) {
  // Only equality of written forms is supported; m_values_equal compares expression keys as text.
  if (std::string(_attribute(node, "equal")) != "written") {
    problem = "expressions need equal=\"written\"";
    return false;
  }
  MXmlNode *letters = m_xml_get_next_child(node, "letters", nullptr);
  const auto from = letters != nullptr ? _symbol(_attribute(letters, "from")) : std::nullopt;
  const auto to = letters != nullptr ? _symbol(_attribute(letters, "to")) : std::nullopt;
  // from must be an ASCII letter no later than to, and to may be any printable character at or
  // after it; from a to z gives 26 operand letters.
  if (!from || !to || !g_ascii_isalpha(*from) || *from > *to) {
    problem = "expressions need letters from and to";
    return false;
  }
  values.first_letter = *from;
  values.last_letter = *to;
  for (MXmlNode *constant = m_xml_get_next_child(node, "constant", nullptr); constant != nullptr;
       constant = m_xml_get_next_child(node, "constant", constant)) {
    const auto symbol = _symbol(_attribute(constant, "text"));
    if (!symbol || *symbol == 'x') {
      problem = "a constant is one character other than x";
      return false;
    }
    // Constants gather in one string without a duplicate check; x is kept out because identities
    // use x as the open operand.
    values.constants += *symbol;
  }
  // Operators come before identities, since _read_identity checks the infix and postfix
  // characters.
  if (!_read_operators(node, values, problem))
    return false;
  MXmlNode *group = m_xml_get_next_child(node, "group", nullptr);
  const auto open = group != nullptr ? _symbol(_attribute(group, "open")) : std::nullopt;
  const auto close = group != nullptr ? _symbol(_attribute(group, "close")) : std::nullopt;
  if (!open || !close) {
    problem = "expressions need a group with open and close";
    return false;
  }
  values.open = *open;
  values.close = *close;
  // With unclosed="closed-at-end", the end of the text closes any groups still open; otherwise an
  // open group at the end is refused.
  values.unclosed_closed_at_end = std::string(_attribute(group, "unclosed")) == "closed-at-end";
  for (MXmlNode *identity = m_xml_get_next_child(node, "identity", nullptr); identity != nullptr;
       identity = m_xml_get_next_child(node, "identity", identity)) {
    // Blanks inside an identity are dropped, so "0 + x = x" reads as "0+x=x".
    std::string text;
    for (const std::string &word : _words(_content(identity)))
      text += word;
    if (!_read_identity(text, values, problem))
      return false;
  }
  return true;
}

void _read_common(MXmlNode *node, MValues &values) {
  // These fields are read for every kind, before the kind is checked.
  values.zero = _attribute(node, "zero");
  values.one = _attribute(node, "one");
  values.no_road = _attribute(node, "no-road");
  for (MXmlNode *draw = m_xml_get_next_child(node, "draw", nullptr); draw != nullptr;
       draw = m_xml_get_next_child(node, "draw", draw))
    for (const std::string &word : _words(_content(draw)))
      values.draw.push_back(word);
  for (MXmlNode *meaning = m_xml_get_next_child(node, "meaning", nullptr); meaning != nullptr;
       meaning = m_xml_get_next_child(node, "meaning", meaning)) {
    // The language is lowered so that m_values_meaning finds it in any case; without lang the key
    // is "", the fallback entry.
    char *language = g_ascii_strdown(_attribute(meaning, "lang"), -1);
    std::string &slot = values.meanings[_attribute(meaning, "text")][language];
    // For the same text and language the first meaning wins, and later ones are ignored.
    if (slot.empty())
      slot = _content(meaning);
    g_free(language);
  }
}

// ---------------------------------------------------------------------------
// Numbers: fractions of decimal digit strings of any length.

std::string _without_leading_zeros(const std::string &digits) {
  // An empty or all-zero string becomes "0", so "", "0" and "000" all give "0".
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// -1, 0 or 1 as a is below, equal to or above b (digit strings).
int _compare(const std::string &a, const std::string &b) {
  // Once leading zeros are gone, a longer string is the larger number, and strings of equal length
  // compare as text; "0120" against "99" gives 1.
  const std::string x = _without_leading_zeros(a), y = _without_leading_zeros(b);
  if (x.size() != y.size())
    return x.size() < y.size() ? -1 : 1;
  return x < y ? -1 : x == y ? 0 : 1;
}

std::string _times(const std::string &a, const std::string &b) {
  // Schoolbook multiplication from the last digits. The product of a[i] and b[j] goes to position
  // i+j+1 and its carry to i+j; that carry is folded in when a later step lands there as its own
  // i+j+1. For "12" times "3", position 2 gets 6 and position 1 gets 3, so "036" becomes "36".
  std::vector<unsigned> product(a.size() + b.size(), 0);
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;) {
      unsigned sum = product[i + j + 1] +
                     static_cast<unsigned>(a[i] - '0') * static_cast<unsigned>(b[j] - '0');
      product[i + j + 1] = sum % 10;
      product[i + j] += sum / 10;
    }
  std::string text;
  for (unsigned digit : product)
    text += static_cast<char>('0' + digit);
  return _without_leading_zeros(text);
}

MValuesReading _refused(MValuesWhy why, std::string detail = "") {
  // A refusal leaves read false, and its detail later fills %1 (and %2) of the reason text.
  MValuesReading reading;
  reading.refusal = {why, std::move(detail)};
  return reading;
}

MValuesReading _read_number(const MValues &values, const std::string &text) {
  // Specials are matched exactly and first; such a reading has a key and no denominator, so
  // m_values_equal compares it by key.
  for (const std::string &special : values.specials)
    if (text == special) {
      MValuesReading reading;
      reading.read = true;
      reading.key = special;
      return reading;
    }
  size_t at = 0;
  bool negative = false;
  // One sign at most: "-" marks negative and "+" is skipped; "--3" leaves "-3", which is no digit
  // string and is refused.
  if (at < text.size() && (text[at] == '-' || text[at] == '+'))
    negative = text[at++] == '-';
  const size_t slash = text.find('/', at);
  // The numerator runs from after the sign to the slash, or to the end when there is none, because
  // an npos length takes the rest.
  const std::string numerator = text.substr(at, slash == std::string::npos ? slash : slash - at);
  // "3/" is the number 3: the reader stops before a "/" that no digit
  // follows and takes it as the number's end.
  std::string denominator = slash == std::string::npos ? "" : text.substr(slash + 1);
  // The numerator must be non-empty digits, so "/4" and "-" are refused; a given denominator must
  // be digits too, so "3/-4" is refused.
  if (!_all_digits(numerator) || (!denominator.empty() && !_all_digits(denominator)))
    return _refused(MValuesWhy::NotNumber);
  if (denominator.empty())
    denominator = "1";
  // "3/0" and "3/00" are refused, since leading zeros are stripped before the comparison.
  if (_compare(denominator, "0") == 0)
    return _refused(MValuesWhy::NotNumber);
  const bool zero = _compare(numerator, "0") == 0;
  // Negative zero such as "-0" counts as zero and passes even when negatives are refused.
  if (negative && !zero && !values.negative_allowed)
    return _refused(MValuesWhy::Negative);
  // Multiplying instead of dividing: with maximum 10, "21/2" compares 21 with 20 and is refused,
  // while "20/2" is equal and passes. Negative non-zero values skip this test.
  if (!values.maximum.empty() && (!negative || zero) &&
      _compare(numerator, _times(values.maximum, denominator)) > 0)
    return _refused(MValuesWhy::AboveMaximum, values.maximum);
  MValuesReading reading;
  reading.read = true;
  // The sign is kept only on a non-zero numerator, so "-0" and "0" both read as 0/1; the fraction
  // is not reduced, so "2/4" stays 2/4 and equality cross-multiplies.
  reading.numerator = (negative && !zero ? "-" : "") + _without_leading_zeros(numerator);
  reading.denominator = _without_leading_zeros(denominator);
  return reading;
}

// ---------------------------------------------------------------------------
// Expressions, read as the declaration describes: a sequence of operands
// joined by juxtaposition, sequences joined by the infix operator, groups
// and the postfix operator after an operand.  A value is kept as its
// written form with the fewest parentheses, which is what equality
// compares.

struct Expression {
  // shape records the outermost construction, which repeat and join use to decide where brackets
  // must be written.
  enum Shape { Leaf, Union, Sequence, Repeat } shape;
  std::string text;
};

class ExpressionReader {
public:
  ExpressionReader(const MValues &values, const std::string &text) : v(values), s(text) {}
  MValuesReading read();

private:
  struct Frame {
    // Whole is the outermost frame, Group follows an open symbol and Right holds the right side of
    // an infix; start is where the frame's text begins, so an empty operand is found when the
    // frame ends at its start.
    enum Kind { Whole, Group, Right } kind;
    size_t start;
    Expression value;
  };
  // Both are references, so the reader must not outlive the values or the text it was built with.
  const MValues &v;
  const std::string &s;

  Expression leaf(char c) const { return {Expression::Leaf, std::string(1, c)}; }
  bool is(const Expression &e, const std::string &operand) const {
    // A pattern x matches any expression; a constant matches only a leaf with that same text.
    return operand == "x" || (e.shape == Expression::Leaf && e.text == operand);
  }
  // The first identity for op that matches the operands, applied.
  std::optional<Expression> simplified(char op, const Expression &a, const Expression *b) const {
    // Identities are tried in declaration order, and the first one whose op and operands match
    // decides.
    for (const MValuesIdentity &identity : v.identities) {
      if (identity.op != op || !is(a, identity.left) || (b != nullptr && !is(*b, identity.right)))
        continue;
      if (identity.result != "x")
        return leaf(identity.result[0]);
      // x is the operand the pattern leaves open.
      return identity.left == "x" ? a : *b;
    }
    return std::nullopt;
  }
  Expression repeat(const Expression &a) const {
    if (auto done = simplified(v.postfix, a, nullptr))
      return *done;
    // A leaf is written bare and anything else in brackets, so repeating "ab" gives "(ab)*" and
    // repeating "a*" again gives "(a*)*".
    const std::string operand = a.shape == Expression::Leaf
                                    ? a.text
                                    : std::string(1, v.open) + a.text + std::string(1, v.close);
    return {Expression::Repeat, operand + v.postfix};
  }
  Expression unite(const Expression &a, const Expression &b) const {
    if (auto done = simplified(v.infix, a, &b))
      return *done;
    // A union is written without brackets here; join adds them where a union stands inside a
    // sequence.
    return {Expression::Union, a.text + v.infix + b.text};
  }
  Expression join(const Expression &a, const Expression &b) const {
    if (auto done = simplified('.', a, &b))
      return *done;
    const auto wrapped = [&](const Expression &e) {
      // Only unions are bracketed inside a sequence, since juxtaposition binds tighter than the
      // infix; joining "a+b" with "c" gives "(a+b)c".
      return e.shape == Expression::Union ? std::string(1, v.open) + e.text + v.close : e.text;
    };
    return {Expression::Sequence, wrapped(a) + wrapped(b)};
  }
  // Every sequence starts as this leaf, and joining onto it keeps it in the text unless a
  // juxtaposition identity such as 1x=x removes it; with one empty, 'E' is used.
  Expression one() const { return leaf(v.one.empty() ? 'E' : v.one[0]); }
  bool is_operand(char c) const {
    // An operand is a letter in the declared range or a constant; x counts only if it lies in that
    // range.
    return (c >= v.first_letter && c <= v.last_letter) || v.constants.find(c) != std::string::npos;
  }
};

MValuesReading ExpressionReader::read() {
  // The stack always holds the Whole frame at its bottom; each open symbol or infix pushes a frame
  // and each close or end pops frames back into it.
  std::vector<Frame> frames{{Frame::Whole, 0, one()}};
  size_t p = 0;
  // One postfix is always applied; more are applied only when repeats are allowed, and otherwise
  // the next postfix stays unread and is refused as misplaced.
  const auto postfix_after = [&](Expression e) {
    if (p < s.size() && s[p] == v.postfix) {
      e = repeat(e);
      p++;
      if (!v.postfix_repeats)
        return e;
      while (p < s.size() && s[p] == v.postfix) {
        e = repeat(e);
        p++;
      }
    }
    return e;
  };
  for (;;) {
    const char c = p < s.size() ? s[p] : '\0';
    if (c != '\0' && is_operand(c)) {
      p++;
      Expression atom = postfix_after(leaf(c));
      // An operand with its postfixes is joined onto the sequence of the innermost frame.
      frames.back().value = join(frames.back().value, atom);
    } else if (c != '\0' && (c == v.infix || c == v.open)) {
      // An infix at the very start of the current frame has nothing on its left; it is refused
      // unless empty-left is one, and then the frame's one() stands as the left side.
      if (c == v.infix && !v.empty_left_is_one && p == frames.back().start)
        return _refused(MValuesWhy::MissingOperand);
      p++;
      // A chain "a+b+c" pushes one Right frame per infix, and at the end these are united from the
      // inside out, as unite(a, unite(b, c)).
      frames.push_back({c == v.infix ? Frame::Right : Frame::Group, p, one()});
    } else if (c == '\0' || c == v.close) {
      // The innermost sequence ends here; a right operand that ends ends
      // the sequence that holds its operator at the same place.
      for (;;) {
        // A copy, because pop_back below destroys the frame.
        Frame done = frames.back();
        // An empty frame, as in "a+" or "()", has no operand.
        if (p == done.start)
          return _refused(MValuesWhy::MissingOperand);
        if (done.kind == Frame::Whole) {
          // A close that reaches the Whole frame had no open symbol before it, as in "a)".
          if (c != '\0')
            return _refused(MValuesWhy::Misplaced, std::string(1, c));
          MValuesReading reading;
          reading.read = true;
          reading.key = done.value.text;
          return reading;
        }
        frames.pop_back();
        Frame &outer = frames.back();
        // When a Right frame ends, it is united into the frame that holds its infix, and the loop
        // goes on, because the same close or end also ends that frame's sequence; in "(a+b)" the
        // ')' first unites b with a, then closes the group.
        if (done.kind == Frame::Right) {
          outer.value = unite(outer.value, done.value);
          continue;
        }
        if (c == '\0' && !v.unclosed_closed_at_end)
          return _refused(MValuesWhy::MissingOperand);
        // Only a close is consumed; at the end of the text p stays put, so the next turn sees '\0'
        // again and keeps closing outer frames.
        if (c == v.close)
          p++;
        // The brackets themselves are not kept, and join and repeat add them back only where
        // needed, so "(a)" reads as "a" and "(ab)*" keeps its brackets.
        outer.value = join(outer.value, postfix_after(done.value));
        break;
      }
    } else if (g_ascii_isspace(c)) {
      return _refused(MValuesWhy::BlankInside);
    } else if (c == v.postfix || c == v.close) {
      return _refused(MValuesWhy::Misplaced, std::string(1, c));
    } else {
      // The whole character, so that a letter outside ASCII is named whole.
      const char *at = s.c_str() + p;
      const char *next = g_utf8_find_next_char(at, nullptr);
      // At the last character, no next pointer is found and the rest of the text is taken; bytes
      // that are not valid UTF-8 are reported as "?".
      const size_t length = next != nullptr ? static_cast<size_t>(next - at) : s.size() - p;
      std::string symbol = s.substr(p, length);
      if (!g_utf8_validate(symbol.c_str(), -1, nullptr))
        symbol = "?";
      return _refused(MValuesWhy::UnknownSymbol, symbol);
    }
  }
}

std::string _json_list(const std::vector<std::string> &texts) {
  std::string json = "[";
  // "[" alone has size 1, so a comma goes before every entry but the first.
  for (const std::string &text : texts)
    json += (json.size() > 1 ? "," : "") + m_text_json_string(text, MJsonUse::Script);
  return json + "]";
}

std::string _json_char(char c) {
  return m_text_json_string(std::string(1, c), MJsonUse::Script);
}

} // namespace

std::unique_ptr<MValues> m_values_from_description(MXmlNode *root, std::string *problem) {
  std::string why;
  // Only the first values child of root is read; a null root or a missing child gives nullptr with
  // an empty problem.
  MXmlNode *node = root != nullptr ? m_xml_get_next_child(root, "values", nullptr) : nullptr;
  auto values = std::make_unique<MValues>();
  bool good = false;
  if (node != nullptr) {
    const std::string kind = _attribute(node, "kind");
    // The common fields are read even for an unknown kind, though the object is then dropped.
    _read_common(node, *values);
    if (kind == "numbers") {
      values->kind = MValuesKind::Numbers;
      good = _read_numbers(node, *values, why);
    } else if (kind == "truth") {
      values->kind = MValuesKind::Truth;
      good = _read_truth(node, *values, why);
    } else if (kind == "expressions") {
      values->kind = MValuesKind::Expressions;
      good = _read_expressions(node, *values, why);
    } else {
      why = "kind must be numbers, truth or expressions";
    }
  }
  // The problem is written on success too, and is then empty.
  if (problem != nullptr)
    *problem = why;
  // On any failure the partly filled values are dropped.
  return good ? std::move(values) : nullptr;
}

const MValues *m_values_of(const MSemiring *semiring) {
  const MDescription *description = m_description_of(semiring);
  // nullptr when the semiring has no description or its description declares no values.
  return description != nullptr ? description->values.get() : nullptr;
}

std::string m_values_pre_read(const MValues *values, const char *typed) {
  std::string text = typed != nullptr ? typed : "";
  // Blanks at both ends are trimmed, and text made only of blanks gives "".
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos)
    return "";
  text = text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
  if (values != nullptr && values->kind == MValuesKind::Numbers) {
    // For numbers, a decimal is turned into its fraction; when the conversion gives null, the
    // trimmed text is kept as it is.
    if (char *fraction = m_text_decimal_as_fraction(text.c_str())) {
      text = fraction;
      g_free(fraction);
    }
  }
  return text;
}

MValuesReading m_values_read(const MValues &values, const std::string &text) {
  // Empty text is refused for every kind before any kind is read.
  if (text.empty())
    return _refused(MValuesWhy::MissingOperand);
  switch (values.kind) {
  case MValuesKind::Numbers:
    return _read_number(values, text);
  case MValuesKind::Truth: {
    if (text != values.false_text && text != values.true_text)
      return _refused(MValuesWhy::NotTruth, values.false_text + "|" + values.true_text);
    MValuesReading reading;
    reading.read = true;
    reading.key = text;
    return reading;
  }
  case MValuesKind::Expressions:
    return ExpressionReader(values, text).read();
  }
  // Reached only with a kind value outside the three cases.
  return _refused(MValuesWhy::NotDeclared);
}

bool m_values_equal(const MValuesReading &a, const MValuesReading &b) {
  // A refused reading equals nothing, not even another refusal.
  if (!a.read || !b.read)
    return false;
  // Keyed readings (specials, truth values, expressions) have no denominator, while numbers always
  // have one, so a special never equals a fraction.
  if (a.denominator.empty() || b.denominator.empty())
    return a.denominator.empty() && b.denominator.empty() && a.key == b.key;
  // The signs are compared apart from the digits; zero never carries a sign, so 0 and -0 are
  // equal.
  const bool a_negative = a.numerator[0] == '-', b_negative = b.numerator[0] == '-';
  if (a_negative != b_negative)
    return false;
  const std::string x = a.numerator.substr(a_negative ? 1 : 0);
  const std::string y = b.numerator.substr(b_negative ? 1 : 0);
  // Cross-multiplication: 2/4 against 1/2 gives 2×2 = "4" and 1×4 = "4"; _times strips leading
  // zeros, so the texts compare as numbers.
  return _times(x, b.denominator) == _times(y, a.denominator);
}

namespace {

// The English form of each reason, with %1 for its detail; the page's words
// and the window's texts are keyed by it.
const char *_reason_form(MValuesWhy why) {
  // This English form is also the key under which m_values_page_words pairs it with its
  // translation.
  switch (why) {
  case MValuesWhy::None:
    return "";
  case MValuesWhy::NotDeclared:
    return "not declared";
  case MValuesWhy::NotNumber:
    return "not a number";
  case MValuesWhy::Negative:
    return "no negative values";
  case MValuesWhy::AboveMaximum:
    return "above %1";
  case MValuesWhy::NotTruth:
    return "only %1 or %2";
  case MValuesWhy::BlankInside:
    return "a blank inside";
  case MValuesWhy::UnknownSymbol:
    return "%1 is no part of an expression";
  case MValuesWhy::Misplaced:
    return "%1 out of place";
  case MValuesWhy::MissingOperand:
    return "an operand is missing";
  }
  return "";
}

// The translations, spelt out so that the translation tools find them.
const char *_reason_translated(MValuesWhy why) {
  // The cases match _reason_form one for one, so each key has its own translation.
  switch (why) {
  case MValuesWhy::None:
    return "";
  case MValuesWhy::NotDeclared:
    return _T("not declared");
  case MValuesWhy::NotNumber:
    return _T("not a number");
  case MValuesWhy::Negative:
    return _T("no negative values");
  case MValuesWhy::AboveMaximum:
    return _T("above %1");
  case MValuesWhy::NotTruth:
    return _T("only %1 or %2");
  case MValuesWhy::BlankInside:
    return _T("a blank inside");
  case MValuesWhy::UnknownSymbol:
    return _T("%1 is no part of an expression");
  case MValuesWhy::Misplaced:
    return _T("%1 out of place");
  case MValuesWhy::MissingOperand:
    return _T("an operand is missing");
  }
  return "";
}

// form with %1 and %2 replaced by the parts of detail (split at "|"); the
// detail is put in as text, never read as a form.
std::string _filled(const char *form, const std::string &detail) {
  // A detail without "|" fills %1 whole and leaves %2 empty; "above %1" with "100" gives "above
  // 100", and any other "%" sequence is copied as it stands.
  const size_t bar = detail.find('|');
  const std::string first = detail.substr(0, bar);
  const std::string second = bar == std::string::npos ? "" : detail.substr(bar + 1);
  std::string text;
  for (const char *p = form; *p != '\0'; p++) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      text += p[1] == '1' ? first : second;
      p++;
    } else {
      text += *p;
    }
  }
  return text;
}

} // namespace

std::string m_values_reason(const MValuesRefusal &refusal) {
  // The English text, filled from the refusal's detail.
  return _filled(_reason_form(refusal.why), refusal.detail);
}

std::string m_values_reason_translated(const MValuesRefusal &refusal) {
  // The same text, translated, filled from the same detail.
  return _filled(_reason_translated(refusal.why), refusal.detail);
}

std::string m_values_meaning(const MValues &values, const std::string &text, const char *language) {
  // A text with no declared meaning gives "".
  auto found = values.meanings.find(text);
  if (found == values.meanings.end())
    return "";
  if (language != nullptr) {
    // Lowered as at reading, so "EN" finds a meaning declared under "en"; without a match the
    // entry that has no language is used, else "".
    char *lower = g_ascii_strdown(language, -1);
    auto variant = found->second.find(lower);
    g_free(lower);
    if (variant != found->second.end())
      return variant->second;
  }
  auto plain = found->second.find("");
  return plain != found->second.end() ? plain->second : "";
}

std::string m_values_json(const MValues *values, const char *language) {
  if (values == nullptr)
    return "null";
  const auto text = [](const std::string &t) { return m_text_json_string(t, MJsonUse::Script); };
  // Indexed by the enum value, so this order must match Numbers, Truth, Expressions.
  static const char *const kinds[] = {"numbers", "truth", "expressions"};
  std::string json = std::string("{\"kind\":\"") + kinds[static_cast<int>(values->kind)] + "\"";
  json += ",\"zero\":" + text(values->zero) + ",\"one\":" + text(values->one) +
          ",\"noRoad\":" + text(values->no_road);
  // Fields of every kind are written whatever the kind, and those of other kinds hold their
  // defaults.
  json += std::string(",\"negative\":") + (values->negative_allowed ? "true" : "false");
  json += ",\"maximum\":" + text(values->maximum) + ",\"specials\":" + _json_list(values->specials);
  json += ",\"false\":" + text(values->false_text) + ",\"true\":" + text(values->true_text);
  json += ",\"letters\":[" + _json_char(values->first_letter) + "," +
          _json_char(values->last_letter) + "],\"constants\":" + text(values->constants);
  json += ",\"infix\":" + _json_char(values->infix) +
          ",\"emptyLeftIsOne\":" + (values->empty_left_is_one ? "true" : "false");
  json += ",\"postfix\":" + _json_char(values->postfix) +
          ",\"postfixRepeats\":" + (values->postfix_repeats ? "true" : "false");
  json += ",\"open\":" + _json_char(values->open) + ",\"close\":" + _json_char(values->close) +
          ",\"unclosedClosedAtEnd\":" + (values->unclosed_closed_at_end ? "true" : "false");
  json += ",\"identities\":[";
  for (size_t k = 0; k < values->identities.size(); k++) {
    const MValuesIdentity &identity = values->identities[k];
    json += std::string(k > 0 ? "," : "") + "{\"op\":" + _json_char(identity.op) +
            ",\"left\":" + text(identity.left) + ",\"right\":" + text(identity.right) +
            ",\"result\":" + text(identity.result) + "}";
  }
  json += "],\"meanings\":{";
  bool first = true;
  // Each meant text is written with its meaning in the asked language, through the same fallback
  // as m_values_meaning.
  for (const auto &[meant, variants] : values->meanings) {
    json +=
        (first ? "" : ",") + text(meant) + ":" + text(m_values_meaning(*values, meant, language));
    first = false;
  }
  return json + "}}";
}

std::vector<std::pair<std::string, std::string>> m_values_page_words(void) {
  std::vector<std::pair<std::string, std::string>> words;
  // Pairs of English key and translation; None is left out because it has no text.
  for (MValuesWhy why :
       {MValuesWhy::NotDeclared, MValuesWhy::NotNumber, MValuesWhy::Negative,
        MValuesWhy::AboveMaximum, MValuesWhy::NotTruth, MValuesWhy::BlankInside,
        MValuesWhy::UnknownSymbol, MValuesWhy::Misplaced, MValuesWhy::MissingOperand})
    words.emplace_back(_reason_form(why), _reason_translated(why));
  // The rule line that says how the page reads answers.
  static const char *const rule[][2] = {
      {"This semiring does not declare how its values are written, so answers are not judged "
       "on this page.",
       _T("This semiring does not declare how its values are written, so answers are not "
          "judged on this page.")},
      {"Answers are read as the semiring reads a cell: a whole number or a fraction such as "
       "3/4, compared by value, so 2/4 equals 1/2.",
       _T("Answers are read as the semiring reads a cell: a whole number or a fraction such as "
          "3/4, compared by value, so 2/4 equals 1/2.")},
      {"Only values from 0 to %1.", _T("Only values from 0 to %1.")},
      {"No negative values.", _T("No negative values.")},
      {"Also %1, written exactly so.", _T("Also %1, written exactly so.")},
      {"Blanks before and after are ignored, and a decimal such as 7.5 or 7,5 is read as its "
       "exact fraction; any other text that is not read whole is refused.",
       _T("Blanks before and after are ignored, and a decimal such as 7.5 or 7,5 is read as its "
          "exact fraction; any other text that is not read whole is refused.")},
      {"Answers are %1 or %2.", _T("Answers are %1 or %2.")},
      {"Blanks before and after are ignored; any other text is refused.",
       _T("Blanks before and after are ignored; any other text is refused.")},
      {"Answers are expressions, read as the semiring reads a cell and compared as they are "
       "written once simplified, so (a) equals a.",
       _T("Answers are expressions, read as the semiring reads a cell and compared as they are "
          "written once simplified, so (a) equals a.")},
      {"Blanks before and after are ignored; a blank inside is refused.",
       _T("Blanks before and after are ignored; a blank inside is refused.")},
  };
  // The rule lines follow the reasons in the same list.
  for (const auto &pair : rule)
    words.emplace_back(pair[0], pair[1]);
  return words;
}
