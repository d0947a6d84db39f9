// What a semiring's description declares about its values, held against
// the plug-in: on edge texts and on random texts made of the declaration's
// own symbols, both must accept and refuse the same texts and find the same
// texts equal, after the program's pre-reading of a typed text; the values
// exercises draw and the texts of zero and one must be the plug-in's own.
#include "check.internal.h"

#include "model.practice.h"
#include "model.semirings.h"
#include "model.values.h"
#include "model.xml.h"

namespace check {

namespace {

// Random texts tried, and how many of the texts both read are compared
// pairwise for equality.
constexpr int kRandomTexts = 3000;
constexpr size_t kComparedTexts = 150;

// The characters random texts are made of: the declaration's symbols, their
// neighbours and a few that no declaration of its kind holds.
std::string alphabet(const MValues &v) {
  switch (v.kind) {
  case MValuesKind::Numbers:
    return "0123456789/-+.,  x";
  case MValuesKind::Truth:
    return v.false_text + v.true_text + "01 +-x";
  case MValuesKind::Expressions:
    return std::string{v.first_letter,
                       v.last_letter,
                       static_cast<char>(v.first_letter + 1),
                       static_cast<char>(v.first_letter - 1),
                       static_cast<char>(v.last_letter + 1),
                       v.infix,
                       v.postfix,
                       v.open,
                       v.close,
                       v.infix,
                       v.open,
                       v.close,
                       ' ',
                       'X'} +
           v.constants;
  }
  return "";
}

// Texts where a declaration most easily differs from its plug-in.
std::vector<std::string> edge_texts(const MValues &v) {
  std::vector<std::string> texts = {
      "",  " ", "0",  "1",   "-0",  "+1",  "-1", "3/", "3/0", "0/0", "1/2", "2/2", "3/2", "-1/2",
      "+", "-", "/2", "7.5", "7,5", "0.1", "1.", ".5", "1 ",  " 1",  "1 1", "01",  "10",  "x"};
  for (const std::string &text : {v.zero, v.one, v.no_road, v.false_text, v.true_text})
    if (!text.empty())
      texts.insert(texts.end(), {text, text + " ", " " + text, text + "x", "-" + text});
  for (const std::string &special : v.specials)
    texts.insert(texts.end(), {special, special + special, special + "/2", "+" + special});
  if (!v.maximum.empty())
    texts.insert(texts.end(), {v.maximum, v.maximum + "/1", "2" + v.maximum + "/2"});
  if (v.kind == MValuesKind::Expressions) {
    const std::string a(1, v.first_letter), b(1, v.last_letter), plus(1, v.infix),
        star(1, v.postfix), open(1, v.open), close(1, v.close);
    texts.insert(texts.end(), {a,
                               a + a,
                               a + " " + a,
                               open + a + close,
                               open + a,
                               a + close,
                               open + close,
                               plus + a,
                               a + plus,
                               a + plus + plus + b,
                               a + star,
                               a + star + star,
                               star + a,
                               open + a + close + star,
                               open + a + plus + b + close + star,
                               open + a + plus + b + close + b,
                               a + plus + b + b,
                               open + open + a,
                               open + plus + a + close,
                               a + open + close});
    for (char constant : v.constants)
      texts.insert(texts.end(), {std::string(1, constant) + a, a + constant,
                                 std::string(1, constant) + star, a + plus + constant});
  }
  return texts;
}

struct Read {
  std::string text; // as typed
  std::string pre;  // pre-read
  MValuesReading declared;
  MElement element; // the plug-in's, owned
};

// The plug-in's equality as the judge uses it: equal elements, or the same
// written text.
bool plugin_equal(MSemiring *s, MElement a, MElement b) {
  return s->equals(a, b) != 0 || text_of(s, a) == text_of(s, b);
}

std::string mismatch(const std::string &text, bool plugin, const MValuesReading &declared) {
  return "the declared values and the plug-in differ on the text " + quoted(text) +
         ": the plug-in " + (plugin ? "reads it" : "refuses it") + ", the declaration " +
         (declared.read ? "reads it" : "refuses it (" + m_values_reason(declared.refusal) + ")");
}

// The first text, or pair of texts, on which the declaration and the
// plug-in differ; empty when they agree on all tried.
std::string first_difference(MSemiring *s, const MValues &v) {
  std::vector<std::string> texts = edge_texts(v);
  texts.insert(texts.end(), v.draw.begin(), v.draw.end());
  const std::string symbols = alphabet(v);
  std::uint64_t state = 20261217;
  for (int k = 0; k < kRandomTexts; k++) {
    std::string text;
    const std::uint64_t length = 1 + m_practice_below(&state, 7);
    for (std::uint64_t n = 0; n < length; n++)
      text += symbols[m_practice_below(&state, symbols.size())];
    texts.push_back(text);
  }
  std::vector<Read> both;
  std::string difference;
  for (const std::string &text : texts) {
    Read read{text, m_values_pre_read(&v, text.c_str()), {}, nullptr};
    read.declared = m_values_read(v, read.pre);
    gboolean whole = FALSE;
    read.element = m_semiring_read_text(s, read.pre.c_str(), &whole);
    const bool plugin = whole && !read.pre.empty();
    if (plugin != read.declared.read) {
      difference = mismatch(text, plugin, read.declared);
      s->release(read.element);
      break;
    }
    if (plugin && both.size() < kComparedTexts)
      both.push_back(read);
    else
      s->release(read.element);
  }
  for (size_t a = 0; a < both.size() && difference.empty(); a++)
    for (size_t b = a + 1; b < both.size() && difference.empty(); b++) {
      const bool plugin = plugin_equal(s, both[a].element, both[b].element);
      if (plugin != m_values_equal(both[a].declared, both[b].declared))
        difference = "the declared values and the plug-in differ on the texts " +
                     quoted(both[a].text) + " and " + quoted(both[b].text) + ": the plug-in " +
                     (plugin ? "finds them equal" : "finds them different") +
                     ", the declaration does not";
    }
  for (Read &read : both)
    s->release(read.element);
  return difference;
}

// The texts of zero and one as the plug-in writes them must be the ones
// declared, and every value exercises draw must be read by the plug-in.
std::string named_values_differ(MSemiring *s, const MValues &v) {
  const std::pair<const char *, MElement (*)(void)> named[] = {{"zero", s->zero}, {"one", s->one}};
  for (const auto &[name, make] : named) {
    const std::string declared = std::string(name) == "zero" ? v.zero : v.one;
    Elem element(s, make());
    if (!declared.empty() && element.text() != declared)
      return std::string("the declared ") + name + " is " + quoted(declared) +
             ", the plug-in writes " + quoted(element.text());
  }
  for (const std::string &text : v.draw) {
    gboolean whole = FALSE;
    s->release(m_semiring_read_text(s, text.c_str(), &whole));
    if (!whole)
      return "the plug-in does not read the exercise value " + quoted(text);
  }
  return "";
}

} // namespace

void check_declared_values(Report &report, MSemiring *s, const std::string &path) {
  MXmlNode *root = m_xml_parse((path + ".info").c_str());
  std::string problem;
  std::unique_ptr<MValues> values = m_values_from_description(root, &problem);
  m_xml_free(root);
  if (values == nullptr) {
    if (!problem.empty())
      report.add("error", "declared-values", "the declared values cannot be read: " + problem);
    else
      report.add("note", "declared-values",
                 "the description declares no values, so lesson pages do not judge answers "
                 "and exercises take only the zero and the one");
    report.outcomes.push_back({"declared values", problem.empty() ? "not declared" : "fails"});
    return;
  }
  std::string difference = named_values_differ(s, *values);
  if (difference.empty())
    difference = first_difference(s, *values);
  if (!difference.empty())
    report.add("error", "declared-values", difference);
  report.outcomes.push_back({"declared values", difference.empty() ? "holds" : "fails"});
}

} // namespace check
