// What a semiring's description file declares about its values: how they
// are written (numbers, truth values or expressions, in a fixed vocabulary
// of data, never code), the values random exercises draw from, and what its
// special texts mean in words a student reads.  The declaration lets the
// program read a typed answer as the plug-in reads it without calling the
// plug-in, and say why a text is refused, which the plug-in interface cannot
// tell.  The lesson page carries the declaration and judges by it; `check`
// verifies it against the plug-in.
//
// The vocabulary, as the element <values> of a semiring's description:
//   kind="numbers"      [+|-]digits[/[digits]] compared by value (a "/" with
//                       no digits after it ends the number; a denominator of
//                       0 is no number); negative="refused" refuses values
//                       below 0, maximum="N" (a whole number) refuses values
//                       above N; <special text="oo"/> adds a text taken only
//                       exactly as written.
//   kind="truth"        exactly the texts false="0" and true="1".
//   kind="expressions"  <letters from="a" to="z"/>, <constant text="O"/>,
//                       one infix operator (binding 1, may say empty-left=
//                       "one": nothing before it in its sequence stands for
//                       the one), juxtaposition (binding 2), one postfix
//                       operator (binding 3, repeat="refused": at most once
//                       after an operand); each operator may say grouping=
//                       "left" or "right" (how a chain of it nests);
//                       <group open="(" close=")"
//                       unclosed="closed-at-end"/> and <identity>O+x=x
//                       </identity> rules applied as expressions are built;
//                       equal="written": two texts are equal when their
//                       simplified expressions are written alike, with the
//                       fewest parentheses.  Every symbol is one character.
//   Every kind: zero="T", one="T", no-road="T" name the texts of those
//   values; <draw>T T ...</draw> the exercise values (a text that stands
//   several times is drawn that often); <meaning text="T" [lang="de"]>words
//   </meaning> what a text means.
#pragma once

#include "model.xml.h"
#include "quorlane-plugin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

enum class MValuesKind { Numbers, Truth, Expressions };

// One identity of an expression grammar: op applied to left (and right)
// gives result.  An operand is "x" (anything) or a constant's text.
struct MValuesIdentity {
  char op;            // the infix symbol, '.' for juxtaposition, or the postfix symbol
  std::string left;   // "x" or a constant
  std::string right;  // "x" or a constant; empty for the postfix operator
  std::string result; // "x" or a constant
};

struct MValues {
  MValuesKind kind = MValuesKind::Numbers;
  std::string zero, one, no_road; // texts; empty when not declared
  // Numbers.
  bool negative_allowed = true;
  std::string maximum; // digits of a whole number; empty: no bound
  std::vector<std::string> specials;
  // Truth values.
  std::string false_text, true_text;
  // Expressions.
  char first_letter = 'a', last_letter = 'z';
  std::string constants; // one character each
  char infix = '+';
  bool empty_left_is_one = false;
  char postfix = '*';
  bool postfix_repeats = false;
  char open = '(', close = ')';
  bool unclosed_closed_at_end = false;
  std::vector<MValuesIdentity> identities;
  // Every kind.
  std::vector<std::string> draw;
  // text -> language ("" for the text without lang) -> words.
  std::map<std::string, std::map<std::string, std::string>> meanings;
};

// Why a declaration refuses a text.
enum class MValuesWhy {
  None,
  NotDeclared,    // the semiring declares no values
  NotNumber,      // not [+|-]digits[/digits] nor a special text
  Negative,       // below 0 where negative values are refused
  AboveMaximum,   // detail: the maximum
  NotTruth,       // detail: "0 or 1"
  BlankInside,    // a blank within an expression
  UnknownSymbol,  // detail: the character
  Misplaced,      // detail: the symbol out of place
  MissingOperand, // an empty operand, group or text
};

struct MValuesRefusal {
  MValuesWhy why = MValuesWhy::None;
  std::string detail;
};

// A text as a declaration reads it.
struct MValuesReading {
  bool read = false;
  MValuesRefusal refusal; // why, when not read
  // Numbers: the fraction's digits (the numerator with its sign), or the
  // special text in key; truth values and expressions: the text that
  // decides equality (for expressions the simplified written form).
  std::string key, numerator, denominator;
};

// Returns: (nullable): the declaration in the element <values> of root (the
// root of a semiring's description file), or none when root has no such
// element or it does not keep to the vocabulary; problem (nullable) then
// receives why, or "" when there is none.  This function reads the tree
// only.
std::unique_ptr<MValues> m_values_from_description(MXmlNode *root, std::string *problem);

// Returns: (transfer none) (nullable): the declaration of semiring, read
// with its description record when it loaded; none when it declares no
// values or has no record.
const MValues *m_values_of(const MSemiring *semiring);

// The core's pre-reading of a typed answer before any judge reads it:
// blanks before and after are no part of it, and where values are numbers
// (values nullable) a finite decimal is its exact fraction ("7,5" -> "15/2").
std::string m_values_pre_read(const MValues *values, const char *typed);

// Reads text (already pre-read) by the declaration.  This function can't
// fail.
MValuesReading m_values_read(const MValues &values, const std::string &text);
// Whether two readings (both read) are the same value.
bool m_values_equal(const MValuesReading &a, const MValuesReading &b);

// The reason of a refusal in English, as the shared judging cases and the
// page's word keys name it ("above 1"), and in the language of the loaded
// language file.
std::string m_values_reason(const MValuesRefusal &refusal);
std::string m_values_reason_translated(const MValuesRefusal &refusal);

// Returns: what text means in the language given (nullable: the text
// without lang), falling back to the text without lang; "" when the
// declaration says nothing of text.
std::string m_values_meaning(const MValues &values, const std::string &text, const char *language);

// Returns: the declaration as a JSON object for the lesson page (meanings
// in language, nullable), or "null" for values none.
std::string m_values_json(const MValues *values, const char *language);
// The page's words of the judge: English keys and their translations.
std::vector<std::pair<std::string, std::string>> m_values_page_words(void);
