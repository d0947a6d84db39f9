// Explanations of the cells of a computation: the declared updates read
// from a description, the formula and the values of each cell, evaluated
// again with the semiring's own operations, and the phrase of each step.
#include "model.explain.h"

#include "model.descriptions.h"
#include "model.explainer.h"
#include "model.matrix.h"
#include "prop.h"

#include <glib.h>

#include <algorithm>

using formula::Env;
using formula::eval;
using formula::Expr;
using formula::Failure;
using formula::holds;
using formula::Index;
using formula::Node;
using formula::Rule;
using formula::StepRule;
using formula::TooLarge;

namespace {

// Deleter for updates that the returned pointer owns. Both deleters share one signature, so owned
// updates and borrowed updates fit the same UpdatesPointer type.
void _free_updates(MUpdates *updates) {
  delete updates;
}

// Updates borrowed from a description record, which frees them itself.
void _keep_updates(MUpdates *) {}

using UpdatesPointer = std::unique_ptr<MUpdates, void (*)(MUpdates *)>;

// Parses one <step>. The optional "when" condition and "pivot" index may use only t and n. The
// rules in the element's text may use t, n, i and j, and also p once a pivot is declared. Parse
// failures are thrown again with the attribute's own text in front, so the message shows what was
// written.
StepRule _parse_step(MXmlNode *node) {
  StepRule step;
  if (const char *when = m_xml_get_attribute(node, "when")) {
    try {
      step.when = formula::parse_condition(when, {"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its condition '") + when + "': " + f.what());
    }
  }
  // p joins the names only below, when a pivot attribute exists. A step without a pivot therefore
  // offers its rules no p to read.
  std::vector<std::string> names = {"t", "n", "i", "j"};
  if (const char *pivot = m_xml_get_attribute(node, "pivot")) {
    try {
      step.pivot = formula::parse_index(pivot, {"t", "n"});
    } catch (const Failure &f) {
      throw Failure(std::string("its pivot '") + pivot + "': " + f.what());
    }
    names.push_back("p");
  }
  if (const char *says = m_xml_get_attribute(node, "says"))
    step.says = says;
  const char *content = m_xml_get_content(node);
  // An element without text is parsed as empty text. That yields no rules, so the step is refused
  // with "it has no rule" rather than accepted empty.
  step.rules = formula::parse_rules(content != nullptr ? content : "", names);
  if (step.rules.empty())
    throw Failure("it has no rule");
  return step;
}

// Strips spaces only, not other blanks: "  + " gives "+", and a text of spaces alone gives "".
// needs_group uses it on the addition's infix.
std::string _trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  // Length from the first to the last non-space character, both included: for " ab " first is 1,
  // last is 2, so the length is 2.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Collects the operands of nested nodes of one operation, left to right.
void _flatten(const Node *node, Node::Kind kind, std::vector<const Node *> &out) {
  // Nested nodes of the same kind are opened, others kept whole. With kind Add, (a + b) + c gives
  // [a, b, c], while a + b·c gives [a, b·c].
  if (node->kind == kind) {
    _flatten(node->a.get(), kind, out);
    _flatten(node->b.get(), kind, out);
  } else {
    out.push_back(node);
  }
}

// The word a selective addition's declaration uses for the operand it
// keeps, in the language of the texts where it is one of the shipped words.
std::string _prefers_word(const std::string &word) {
  if (word == "smaller")
    return _T("smaller");
  if (word == "larger")
    return _T("larger");
  return word;
}

// Only sums and products count as operations. Cells, constants and stars are leaves for the
// purpose of grouping.
bool _is_operation(const Node *node) {
  return node->kind == Node::Add || node->kind == Node::Mult;
}

// Whether the zero or the one, written text by the semiring, may be written
// as number in a formula: where the values are no numbers, or text is it.
bool _as_number(const MValues *declared, const std::string &text, const char *number) {
  // Examples: with no declared values, or values that are not numbers, the answer is yes. Numeric
  // values whose zero is written "0", or not written at all, also give yes. Numeric values whose
  // zero is written as anything else give no, and the word is used instead.
  return declared == nullptr || declared->kind != MValuesKind::Numbers || text.empty() ||
         text == number;
}

// The formula of a tree in the common symbols: + for the sum, · for the
// product, a postfix * for the star, (i,j) for a cell of the step before,
// A(i,j) and I(i,j) for cells of the initial matrix and the identity.
std::string _symbols(const Node *node, const MValues *declared) {
  switch (node->kind) {
  case Node::Cell:
    return (node->matrix == MSourceMatrix::Initial    ? "A"
            : node->matrix == MSourceMatrix::Identity ? "I"
                                                      : "") +
           m_explain_cell_name(node->row, node->column);
  // The zero and the one as 0 and 1, but in words where the semiring's
  // values are numbers and it writes them otherwise: a 1 beside a one
  // written 0 would read as the number.
  case Node::Zero:
    // For example, a numeric semiring whose zero is written as a value other than "0" gets the
    // word for zero. A plain "0" there would read as the number.
    return _as_number(declared, declared != nullptr ? declared->zero : "", "0") ? "0" : _T("zero");
  case Node::One:
    return _as_number(declared, declared != nullptr ? declared->one : "", "1") ? "1" : _T("one");
  // Only a sum or product operand is parenthesised: "(x + y)*", but "(1,3)*".
  case Node::Star: {
    std::string inner = _symbols(node->a.get(), declared);
    return (_is_operation(node->a.get()) ? "(" + inner + ")" : inner) + "*";
  }
  case Node::Add:
  case Node::Mult: {
    std::vector<const Node *> operands;
    _flatten(node, node->kind, operands);
    std::string text;
    for (const Node *operand : operands) {
      std::string part = _symbols(operand, declared);
      // A sum inside a product needs parentheses; a product binds tighter.
      if (node->kind == Node::Mult && operand->kind == Node::Add)
        part = "(" + part + ")";
      // Sums are joined by " + " and products by a bare "·". A product of (x + y) and z gives "(x
      // + y)·z", and a sum nested in a sum stays flat: "x + y + z".
      text += (text.empty() ? "" : node->kind == Node::Add ? " + " : "\u00b7") + part;
    }
    return text;
  }
  }
  // Reached only for a kind the switch does not name; it gives empty text.
  return "";
}

// Collects the cells a tree reads, each once, in the order they appear.
void _sources(const Node *node, std::vector<MExplainSource> &out) {
  // The duplicate check compares the matrix as well as the position, so (1,3) of the step before
  // and A(1,3) are both kept. The check is linear in the cells found so far.
  if (node == nullptr)
    return;
  if (node->kind == Node::Cell) {
    for (const MExplainSource &s : out)
      if (s.matrix == node->matrix && s.row == node->row && s.column == node->column)
        return;
    out.push_back({node->matrix, node->row, node->column});
  }
  _sources(node->a.get(), out);
  _sources(node->b.get(), out);
}

} // namespace

// Takes the first <updates> child of root. Without one it returns no updates and leaves problem
// untouched. number counts the step being parsed, so a failure in the third step reads "step 3 of
// 'updates': ...". An empty <updates> fails with number still 0, so its message has no step
// prefix.
UpdatesPointer m_updates_from_tree(MXmlNode *root, std::string *problem) {
  UpdatesPointer none(nullptr, _free_updates);
  MXmlNode *element = root != nullptr ? m_xml_get_next_child(root, "updates", nullptr) : nullptr;
  if (element == nullptr)
    return none;
  auto updates = new MUpdates;
  size_t number = 0;
  try {
    for (MXmlNode *step = m_xml_get_next_child(element, "step", nullptr); step != nullptr;
         step = m_xml_get_next_child(element, "step", step)) {
      number++;
      updates->steps.push_back(_parse_step(step));
    }
    if (number == 0)
      throw Failure("the element 'updates' holds no element 'step'");
  } catch (const Failure &f) {
    if (problem != nullptr)
      *problem = number > 0 ? "step " + std::to_string(number) + " of 'updates': " + f.what()
                            : std::string(f.what());
    // On failure the partly filled updates are freed here, because they are not yet owned by a
    // pointer.
    delete updates;
    return none;
  }
  return UpdatesPointer(updates, _free_updates);
}

// The tree is freed right after the updates are built. What they keep was parsed into their own
// strings and formulas.
UpdatesPointer m_updates_read(const char *info_path, std::string *problem) {
  MXmlNode *root = m_xml_parse(info_path);
  UpdatesPointer updates = m_updates_from_tree(root, problem);
  m_xml_free(root);
  return updates;
}

// The updates are borrowed from the description with a no-op deleter. An algorithm without a
// description gives none and leaves problem untouched. A recorded problem is copied out whenever
// there is one.
UpdatesPointer m_updates_for_algorithm(const MAlgorithm *algorithm, std::string *problem) {
  const MDescription *description = m_description_of(algorithm);
  if (description == nullptr)
    return UpdatesPointer(nullptr, _keep_updates);
  if (problem != nullptr && !description->updates_problem.empty())
    *problem = description->updates_problem;
  return UpdatesPointer(description->updates.get(), _keep_updates);
}

// Bound 0 means no limit. Otherwise whole pieces are appended while the total stays at most bound
// + 1, and the one character past the bound lets the cut see an overflow. Every piece is counted,
// written or not. Example: bound 10, 8 characters held, piece "abcde": 13 exceeds 11, so 3
// characters are wanted, the loop stops at byte 3 and appends "abc".
void MBoundedText::add(const std::string &piece) {
  const size_t count = m_explain_characters(piece);
  if (bound_ == 0 || characters_ + count <= bound_ + 1) {
    text_ += piece;
  } else if (characters_ <= bound_) {
    // Keep the characters up to one past the bound, whole characters only.
    size_t wanted = bound_ + 1 - characters_, end = 0;
    // Continuation bytes do not use up wanted, so a multibyte character is either kept whole or
    // left out.
    for (; end < piece.size(); end++)
      if ((static_cast<unsigned char>(piece[end]) & 0xC0) != 0x80 && wanted-- == 0)
        break;
    text_.append(piece, 0, end);
  }
  characters_ += count;
}

std::string m_explain_fill(const std::string &text, const std::vector<std::string> &values) {
  std::string result;
  for (size_t k = 0; k < text.size(); k++) {
    // Only one digit after % is read: text[k+1] - '1' maps '1'..'9' to 0..8. Any other character,
    // including '0', gives a number outside values, so the % is copied as it is. "%3" with two
    // values stays "%3". Values are appended, never scanned, so a % inside a value is not replaced
    // again.
    const size_t number = k + 1 < text.size() && text[k] == '%' ? text[k + 1] - '1' : values.size();
    if (number < values.size()) {
      result += values[number];
      k++;
    } else {
      result += text[k];
    }
  }
  return result;
}

size_t m_explain_characters(const std::string &text) {
  size_t count = 0;
  for (char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// With bound 0 the text comes back untouched, without UTF-8 repair. Otherwise invalid bytes are
// first replaced, and the length taken is the larger of the caller's count and the text's own.
std::string m_explain_cut(const std::string &text, size_t bound, size_t characters, bool more) {
  if (bound == 0)
    return text;
  char *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  const std::string whole = valid;
  g_free(valid);
  const size_t count = std::max(characters, m_explain_characters(whole));
  if (count <= bound && !more)
    return whole;
  const std::string note =
      "\u2026 (" +
      m_explain_fill(more ? _T("more than %1 characters") : _T("%1 characters"),
                     {std::to_string(count)}) +
      ")";
  // The note's own length is taken from the room. Example in English: bound 20 and a 30-character
  // text give "… (30 characters)", 17 characters, leaving room for 3 characters of the text, so
  // the result is 20 characters long.
  const size_t room = bound > m_explain_characters(note) ? bound - m_explain_characters(note) : 0;
  const char *end = g_utf8_offset_to_pointer(whole.c_str(), static_cast<glong>(room));
  return whole.substr(0, static_cast<size_t>(end - whole.c_str())) + note;
}

// The legend line comes first. Then comes either the unexplained line or the formula with its
// values and result. The pieces go into a bounded buffer, and the buffer's count and partial flag
// feed the final cut.
std::string MExplanation::text() const {
  // Written piece by piece, so that under a bound a long value is counted
  // but never copied whole.
  MBoundedText out(bound);
  if (!legend.empty()) {
    out.add(legend);
    out.add("\n");
  }
  if (!explained) {
    out.add(m_explain_fill(_T("no explanation: %1"), {reason}));
    out.add("\n" + cell + " = ");
    out.add(value);
  } else {
    if (!changed) {
      out.add(m_explain_fill(_T("unchanged: %1"), {reason}));
      out.add("\n");
    }
    out.add(formula);
    if (!values.empty()) {
      out.add(" = ");
      out.add(values);
      // The values held only in part count whole, as far as they are known.
      const size_t held = m_explain_characters(values);
      // Adds, without text, the characters of the whole values that were never written. If values
      // holds 40 characters of 500, count(460) makes the note report 500.
      out.count(values_characters > held ? values_characters - held : 0);
      if (values_partial)
        out.skip();
    }
    out.add(" = ");
    out.add(result.empty() ? value : result);
  }
  return bound == 0 ? out.text()
                    : m_explain_cut(out.text(), bound, out.characters(), out.partial());
}

// nodes is taken by value so that it can be sorted and deduplicated here. Nodes at or beyond the
// matrix size, and nodes without a name, are skipped. {3, 0, 3} becomes {0, 3} and then "nodes: 1
// = X, 4 = Y" when both have names.
std::string m_explain_node_legend(const MMatrix *matrix, std::vector<uint32_t> nodes) {
  if (!m_matrix_has_node_names(matrix))
    return "";
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  std::string text;
  for (uint32_t node : nodes) {
    const char *name = node < matrix->size ? m_matrix_get_node_name(matrix, node) : nullptr;
    if (name != nullptr)
      text += (text.empty() ? "" : ", ") + std::to_string(node + 1) + " = " + name;
  }
  return text.empty() ? "" : m_explain_fill(_T("nodes: %1"), {text});
}

// A line is added only where the description says something. The ⊕/⊗ line appears when either
// operation differs from a default MNotation. The zero/one line needs both written. There is one
// line per meaning text whose meaning is not empty in the current language. Lines are joined by
// newlines, with no trailing newline.
std::string m_explain_meaning(const MSemiring *semiring) {
  if (semiring == nullptr)
    return "";
  const MNotation notation = m_notation_for_semiring(semiring);
  const MValues *values = m_values_of(semiring);
  std::vector<std::string> lines;
  if (notation.add != MNotation().add || notation.mult != MNotation().mult)
    lines.push_back(m_explain_fill(_T("Here a \u2295 b is %1 and a \u2297 b is %2."),
                                   {notation.add, notation.mult}));
  if (!notation.star.empty())
    lines.push_back(m_explain_fill(_T("The star a* is %1."), {notation.star}));
  if (values != nullptr && !values->zero.empty() && !values->one.empty())
    lines.push_back(
        m_explain_fill(_T("The zero is %1 and the one is %2."), {values->zero, values->one}));
  if (values != nullptr)
    for (const auto &[text, meanings] : values->meanings) {
      const std::string meaning = m_values_meaning(*values, text, prop_get_language());
      if (!meaning.empty())
        lines.push_back(text + ": " + meaning);
    }
  std::string result;
  for (const std::string &line : lines)
    result += (result.empty() ? "" : "\n") + line;
  return result;
}

// ---- The explainer

// The name of node, or its number from 1 when it has none.
std::string MExplainer::Impl::label(uint32_t node) const {
  // Without steps the label is the node's number from 1. Otherwise steps[0] names it, and the
  // allocated text is freed after copying.
  if (steps.empty())
    return std::to_string(node + 1);
  char *text = m_matrix_node_label(steps[0], node);
  std::string result = text;
  g_free(text);
  return result;
}

std::string MExplainer::Impl::legend(const std::vector<uint32_t> &nodes) const {
  return steps.empty() ? "" : m_explain_node_legend(steps[0], nodes);
}

// The rule of a step and its pivot; none with the reason when no rule of
// the declaration covers the step.
const StepRule *MExplainer::Impl::rule_for(size_t step, Env &env, std::string *why) const {
  // Needs why to be non-null. t and n are set in env before any condition is tested, and the first
  // rule whose condition holds wins, in declaration order. A pivot is evaluated with that env,
  // checked against 0..n-1, and left in env.p for the caller.
  if (updates == nullptr) {
    *why = _T("no explanation for this algorithm");
    return nullptr;
  }
  env.t = static_cast<long>(step);
  env.n = steps[step]->size;
  for (const StepRule &rule : updates->steps) {
    if (!holds(rule.when, env))
      continue;
    if (rule.pivot) {
      env.p = eval(*rule.pivot, env);
      // Example: on a matrix of size 4 a pivot evaluating to 4 is refused as "the declared pivot 5
      // lies outside the matrix".
      if (env.p < 0 || env.p >= env.n) {
        *why = m_explain_fill(_T("the declared pivot %1 lies outside the matrix"),
                              {std::to_string(env.p + 1)});
        return nullptr;
      }
    }
    return &rule;
  }
  *why = m_explain_fill(_T("the declared updates cover no step %1 of a matrix of size %2"),
                        {std::to_string(step), std::to_string(env.n)});
  return nullptr;
}

// The evaluated update of a cell; none with the reason when there is no
// rule for it.
// too_large (nullable) tells whether the reason is a bound on the work of
// the explanation code rather than a fault of the declaration.
std::unique_ptr<Node> MExplainer::Impl::evaluate(size_t step, uint32_t row, uint32_t column,
                                                 std::string *why, bool *too_large) const {
  // env arrives from rule_for with t, n and p set. i and j are added here, and the first rule
  // whose row and column expressions land on this cell gives the value. A rule that stored no
  // value only keeps its too_large message, so it is thrown as TooLarge and handled like an
  // evaluation that was too large.
  Env env;
  const StepRule *rule = rule_for(step, env, why);
  if (rule == nullptr)
    return nullptr;
  env.i = row;
  env.j = column;
  for (const Rule &r : rule->rules) {
    if (eval(*r.row, env) != env.i || eval(*r.column, env) != env.j)
      continue;
    try {
      if (!r.value)
        throw TooLarge(r.too_large);
      // TooLarge is caught before Failure so that its flag is set.
      return formula::Evaluator(s, steps).evaluate(*r.value, env, step);
    } catch (const TooLarge &f) {
      *why = f.what();
      if (too_large != nullptr)
        *too_large = true;
      return nullptr;
    } catch (const Failure &f) {
      *why = f.what();
      return nullptr;
    }
  }
  *why =
      m_explain_fill(_T("no declared rule covers the cell %1"), {m_explain_cell_name(row, column)});
  return nullptr;
}

// A leaf whose text contains the addition's operator, trimmed of spaces, needs parentheses inside
// a bare product, or it would read as a sum. An addition with no infix text never asks for
// grouping.
bool MExplainer::Impl::needs_group(const std::string &leaf) const {
  const std::string op = _trimmed(add.infix);
  return !op.empty() && leaf.find(op) != std::string::npos;
}

// The formula with every cell and star replaced by its value, in the
// semiring's notation, written into out until out is full: a value after
// that is not made into text at all.  The same operation nested is written
// as one.
void MExplainer::Impl::values(const Node *node, MBoundedText &out) const {
  // Leaves are formatted only while out has room. Once it is full, skip() marks the text partial
  // without building the value's text, which is what keeps long values cheap. When room runs out
  // among the operands, the function returns at once, without the template's suffix.
  if (!_is_operation(node)) {
    if (out.full())
      out.skip();
    else
      out.add(leaf(node));
    return;
  }
  const MNotationTemplate &t = node->kind == Node::Add ? add : mult;
  std::vector<const Node *> operands;
  _flatten(node, node->kind, operands);
  out.add(t.prefix);
  for (size_t k = 0; k < operands.size(); k++) {
    if (out.full()) {
      out.skip();
      return;
    }
    const Node *operand = operands[k];
    // Inside a bare product a sum, or a value written like one, is grouped.
    const bool bare_product = node->kind == Node::Mult && !t.enclosed();
    out.add(k > 0 ? t.infix : "");
    if (_is_operation(operand)) {
      // A nested sum is parenthesised only if its own template does not enclose it already.
      const bool group = bare_product && operand->kind == Node::Add && !add.enclosed();
      out.add(group ? "(" : "");
      values(operand, out);
      out.add(group ? ")" : "");
    } else {
      const std::string part = leaf(operand);
      // A star leaf shown in the star notation, longer than one character and different from its
      // plain value, is grouped like a sum inside a bare product.
      const bool formed =
          part.size() > 1 && operand->kind == Node::Star && part != written(operand->value);
      out.add(bare_product && (formed || needs_group(part)) ? "(" + part + ")" : part);
    }
  }
  out.add(t.suffix);
}

// Plain values are written as the semiring writes them. A declared special text is replaced by the
// words before the colon of its meaning: a meaning "no road: ..." gives "no road". A meaning
// without a colon is used whole, and an empty meaning keeps the text.
std::string MExplainer::Impl::written(MElement e) const {
  std::string text = m_explain_text(s, e, notation.decimals);
  if (declared == nullptr || std::find(declared->specials.begin(), declared->specials.end(),
                                       text) == declared->specials.end())
    return text;
  // The words before the colon of the text's meaning: "no road".
  const std::string meaning = m_values_meaning(*declared, text, prop_get_language());
  const std::string words = meaning.substr(0, meaning.find(':'));
  return words.empty() ? text : words;
}

// The star notation is used only when the notation declares a star and neither the star's value
// nor its operand is a special text. A special would otherwise end up inside a star form instead
// of in its words. A negative operand such as "-3" is written as "(-3)" between the two halves.
std::string MExplainer::Impl::star_form(const Node *star) const {
  if (notation.star.empty() || star->kind != Node::Star)
    return "";
  const std::string value = m_explain_text(s, star->value, notation.decimals),
                    operand = m_explain_text(s, star->a->value, notation.decimals);
  if (written(star->value) != value || written(star->a->value) != operand)
    return "";
  return star_before + (operand.rfind('-', 0) == 0 ? "(" + operand + ")" : operand) + star_after;
}

std::string MExplainer::Impl::leaf(const Node *node) const {
  const std::string formed = star_form(node);
  return formed.empty() ? written(node->value) : formed;
}

// The semiring's zero element is obtained for the comparison and released afterwards.
bool MExplainer::Impl::is_zero(MElement e) const {
  MElement zero = s->zero();
  bool result = equal(e, zero);
  s->release(zero);
  return result;
}

// Why an unchanged cell stayed as it was.
std::string MExplainer::Impl::unchanged_reason(const Node *root, uint32_t row,
                                               uint32_t column) const {
  // Three shapes are recognised. The update copies the cell itself. The update is a sum whose left
  // operand is the cell itself and whose right operand is a zero term, or a term a selective
  // addition does not prefer, or any other term. Every other shape, including a sum with the cell
  // on the right, gets the general sentence.
  auto same_cell = [&](const Node *n) {
    return n->kind == Node::Cell && n->matrix == MSourceMatrix::Previous && n->row == row &&
           n->column == column;
  };
  if (same_cell(root))
    return _T("this step takes the cell over as it was");
  if (root->kind == Node::Add && same_cell(root->a.get())) {
    const Node *term = root->b.get();
    const std::string old = m_explain_text(s, root->a->value, notation.decimals),
                      added = m_explain_text(s, term->value, notation.decimals);
    if (is_zero(term->value))
      return m_explain_fill(_T("the new term is %1, the zero, which adds nothing"), {added});
    if (notation.selective && !notation.prefers.empty())
      return m_explain_fill(_T("the new term %1 is not %2 than %3"),
                            {added, _prefers_word(notation.prefers), old});
    return m_explain_fill(_T("adding the new term %1 to %2 gives %2 again"), {added, old});
  }
  return _T("the update gives the value the cell had before");
}

// The templates fall back to "a ⊕ b" and "a ⊗ b" when the notation gives none. The semiring and
// its declared values are taken from steps[0], so all steps must share that semiring. A declared
// star is split into the text before and after its operand.
MExplainer::MExplainer(const MUpdates *updates, const MNotation &notation,
                       const std::vector<MMatrix *> &steps)
    : impl_(std::make_unique<Impl>()) {
  impl_->updates = updates;
  impl_->notation = notation;
  impl_->add = m_notation_template(notation.add, "a \u2295 b");
  impl_->mult = m_notation_template(notation.mult, "a \u2297 b");
  impl_->steps = steps;
  impl_->s = steps.empty() ? nullptr : steps[0]->semiring;
  impl_->declared = impl_->s != nullptr ? m_values_of(impl_->s) : nullptr;
  if (!notation.star.empty())
    m_notation_split_star(notation.star, &impl_->star_before, &impl_->star_after);
}

MExplainer::~MExplainer() = default;

// Only explanations made after the call use the new bound, because explain copies it into each
// explanation.
void MExplainer::set_bound(size_t characters) {
  impl_->bound = characters;
}

namespace {

bool _is_name(const Index *x, const char *name) {
  return x != nullptr && x->kind == Index::Name && x->name == name;
}

// Matches a cell of the given matrix whose row and column are the plain index names given, such as
// P(i,j).
bool _is_cell(const Expr *e, MSourceMatrix matrix, const char *row, const char *column) {
  return e != nullptr && e->kind == Expr::Cell && e->matrix == matrix &&
         _is_name(e->row.get(), row) && _is_name(e->column.get(), column);
}

const char *_matrix_letter(MSourceMatrix matrix) {
  return matrix == MSourceMatrix::Previous ? "P" : matrix == MSourceMatrix::Initial ? "A" : "I";
}

// The phrase of a step whose rules have a shape that says what it does.
std::string _phrase_of(const StepRule &rule) {
  // Any rule whose value was not kept rules out a phrase. "identity added" needs exactly two rules
  // in this order: (i,i) ← P(i,i) + one, then P(i,j) for the rest.
  const auto &rules = rule.rules;
  for (const Rule &r : rules)
    if (!r.value)
      return "";
  if (rules.size() == 2 && _is_name(rules[0].row.get(), "i") &&
      _is_name(rules[0].column.get(), "i") && rules[0].value->kind == Expr::Add &&
      _is_cell(rules[0].value->a.get(), MSourceMatrix::Previous, "i", "i") &&
      rules[0].value->b->kind == Expr::One &&
      _is_cell(rules[1].value.get(), MSourceMatrix::Previous, "i", "j"))
    return _T("identity added");
  if (rules.size() != 1 || !_is_name(rules[0].row.get(), "i") ||
      !_is_name(rules[0].column.get(), "j"))
    return "";
  const Expr *value = rules[0].value.get();
  if (value->kind == Expr::Cell && _is_name(value->row.get(), "i") &&
      _is_name(value->column.get(), "j"))
    return value->matrix == MSourceMatrix::Previous
               ? _T("no change")
               : std::string("P \u2190 ") + _matrix_letter(value->matrix);
  if (value->kind != Expr::Fold || value->b->kind != Expr::Add)
    return "";
  const Expr *sum = value->b.get();
  // The accumulator may stand on either side of the sum, and the other operand is the term. The
  // term must be X(i,k)·Y(k,j) with k the fold's own variable, giving for example "P ← P·A".
  const Expr *term = sum->a->kind == Expr::Acc ? sum->b.get() : sum->a.get();
  const char *k = value->name.c_str();
  if (term->kind != Expr::Mult || term->a->kind != Expr::Cell || term->b->kind != Expr::Cell ||
      !_is_name(term->a->row.get(), "i") || !_is_name(term->a->column.get(), k) ||
      !_is_name(term->b->row.get(), k) || !_is_name(term->b->column.get(), "j"))
    return "";
  return std::string("P \u2190 ") + _matrix_letter(term->a->matrix) + "\u00b7" +
         _matrix_letter(term->b->matrix);
}

} // namespace

// Step 0, the initial matrix, has no phrase. A pivot phrase takes precedence over the rule's
// "says" text, which takes precedence over the phrase read from the rule's shape. With a named
// node and pivot index 2 it reads "pivot 3 (name)".
std::string MExplainer::step_phrase(size_t step) const {
  if (step == 0 || step >= impl_->steps.size())
    return "";
  Env env;
  std::string why;
  const StepRule *rule = impl_->rule_for(step, env, &why);
  if (rule == nullptr)
    return "";
  if (rule->pivot) {
    const char *name = m_matrix_get_node_name(impl_->steps[0], static_cast<uint32_t>(env.p));
    return m_explain_fill(_T("pivot %1"), {std::to_string(env.p + 1)}) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return !rule->says.empty() ? rule->says : _phrase_of(*rule);
}

long MExplainer::step_pivot(size_t step) const {
  if (step == 0 || step >= impl_->steps.size())
    return -1;
  Env env;
  std::string why;
  const StepRule *rule = impl_->rule_for(step, env, &why);
  // env.p holds the pivot only because rule_for evaluated it for this step.
  return rule != nullptr && rule->pivot ? static_cast<long>(env.p) : -1;
}

// Cells outside the steps or the matrix size get a reason and nothing else. Otherwise the shown
// value is taken, the cell is compared with the step before, and the update is evaluated again.
// The legend names the row, the column and every cell read. Values are written only for a sum,
// product or star, since a bare cell or constant has nothing to expand.
MExplanation MExplainer::explain(size_t step, uint32_t row, uint32_t column) const {
  MExplanation e;
  e.bound = impl_->bound;
  e.cell = m_explain_cell_name(row, column);
  if (step == 0 || step >= impl_->steps.size() || row >= impl_->steps[step]->size ||
      column >= impl_->steps[step]->size) {
    e.reason = _T("there is no such cell");
    return e;
  }
  MSemiring *s = impl_->s;
  MElement shown = impl_->steps[step]->rows[row][column];
  e.value = m_explain_text(s, shown, impl_->notation.decimals);
  e.changed = m_matrix_cell_changed(impl_->steps[step], impl_->steps[step - 1], row, column);
  // The evaluation writes its failure reason and the too_large flag straight into the explanation.
  std::unique_ptr<Node> root = impl_->evaluate(step, row, column, &e.reason, &e.too_large);
  std::vector<uint32_t> nodes = {row, column};
  if (root == nullptr) {
    e.legend = impl_->legend(nodes);
    return e;
  }
  std::vector<MExplainSource> read;
  _sources(root.get(), read);
  for (const MExplainSource &source : read)
    nodes.insert(nodes.end(), {source.row, source.column});
  e.legend = impl_->legend(nodes);
  e.formula = e.cell + " \u2190 " + _symbols(root.get(), impl_->declared);
  if (_is_operation(root.get()) || root->kind == Node::Star) {
    MBoundedText out(impl_->bound);
    impl_->values(root.get(), out);
    e.values = out.text();
    e.values_characters = out.characters();
    e.values_partial = out.partial();
  }
  // equals returning 0 means the values differ. For example, an update giving 21 for a cell shown
  // as 20 yields "the declared update ... gives 21, not 20". Formula and values are then cleared,
  // and explained stays false.
  if (s->equals(root->value, shown) == 0) {
    e.reason = m_explain_fill(
        _T("the declared update %1 gives %2, not %3"),
        {e.formula, m_explain_text(s, root->value, impl_->notation.decimals), e.value});
    e.formula.clear();
    e.values.clear();
    return e;
  }
  e.explained = true;
  // The result is written through the special texts, so a special value ends the line with its
  // words.
  e.result = impl_->written(shown);
  e.sources = std::move(read);
  if (!e.changed)
    e.reason = impl_->unchanged_reason(root.get(), row, column);
  return e;
}
