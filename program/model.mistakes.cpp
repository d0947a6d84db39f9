// Named mistakes: the declared update of a cell evaluated again with one
// slip of the catalogue, and the sentence that names the slip behind a
// wrong answer.
#include "model.mistakes.h"

#include "model.explainer.h"
#include "model.formula.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "model.text.h"
#include "model.values.h"
#include "prop.h"

#include <glib.h>
#include <gmpxx.h>

#include <utility>

using formula::Env;
using formula::eval;
using formula::Expr;
using formula::Index;
using formula::Rule;
using formula::StepRule;

namespace {

// The mistake gives no value at this cell: a special text entered ordinary
// arithmetic, its result is no element of the semiring, or the evaluation
// would read outside the matrix or grow beyond the bounds.
struct NoValue {};

// An element owned while a mistaken update is evaluated.  An empty one is
// the empty sum of ordinary addition: a student who adds numbers starts
// from nothing, not from the semiring's zero.  Where a semiring operation
// takes an empty sum, the semiring's zero stands for it.
class Owned {
public:
  // Takes ownership of e, which is released through s's release when this goes, unless take gave
  // it away first.
  Owned(MSemiring *s, MElement e) : s_(s), e_(e) {}
  // The empty sum holds no element at all; get makes the semiring's zero for it only when an
  // element is actually needed.
  static Owned empty(MSemiring *s) {
    Owned o(s, nullptr);
    o.empty_ = true;
    return o;
  }
  // The source keeps no element after the move, so only one of the two ever releases it.
  Owned(Owned &&o) noexcept : s_(o.s_), e_(o.e_), empty_(o.empty_) { o.e_ = nullptr; }
  Owned &operator=(Owned &&o) noexcept {
    if (this != &o) {
      drop();
      s_ = o.s_;
      e_ = o.e_;
      empty_ = o.empty_;
      o.e_ = nullptr;
    }
    return *this;
  }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() { drop(); }

  bool is_empty() const { return empty_; }
  // Returns: (transfer none): the element, the zero for the empty sum.
  MElement get() {
    if (empty_) {
      e_ = s_->zero();
      empty_ = false;
    }
    return e_;
  }
  // Returns: (transfer full): the element; this holds none afterwards.
  MElement take() {
    MElement e = get();
    e_ = nullptr;
    return e;
  }

private:
  void drop() {
    if (e_ != nullptr)
      s_->release(e_);
    e_ = nullptr;
  }
  MSemiring *s_;
  MElement e_;
  bool empty_ = false;
};

// Evaluates a declared value as the student with one slip would: the
// semiring's own operations except where the slip changes them.
class Slip {
public:
  // steps is kept by reference and must outlive the Slip. step indexes the matrix being made: the
  // previous step is read at step - 1, and the step before that at step - 2.
  Slip(MSemiring *s, const MValues *values, const std::vector<MMatrix *> &steps, size_t step,
       MMistake mistake)
      : s_(s), values_(values), steps_(steps), step_(step), mistake_(mistake) {}

  // acc is the running value of the enclosing fold; an Acc node moves it out. Throws NoValue when
  // the mistake gives no value here.
  Owned value(const Expr &e, Env &env, Owned *acc);

  // Set only where the slip actually altered the evaluation; values drops a mistake that never
  // changed anything, since its result would be the right answer.
  bool changed = false; // the slip changed something in the formula
  // Empty when the first star left out was not over a single cell, which selects the sentence
  // without %1.
  std::string star_of;  // the cell whose star was left out first

private:
  Owned cell(const Expr &e, const Env &env);
  Owned operate(bool add, Owned a, Owned b);
  Owned ordinary(bool add, Owned a, Owned b);
  mpq_class number(MElement e) const;
  bool reads_itself(const Expr &e, const Env &env) const;

  MSemiring *s_;
  const MValues *values_;
  const std::vector<MMatrix *> &steps_;
  size_t step_;
  MMistake mistake_;
  // Counts evaluated nodes across folds; passing formula::kMostNodes throws NoValue, which bounds
  // how far nested folds can expand.
  size_t built_ = 0;
};

Owned Slip::value(const Expr &e, Env &env, Owned *acc) {
  if (++built_ > formula::kMostNodes)
    throw NoValue{};
  switch (e.kind) {
  case Expr::Acc:
    return std::move(*acc);
  // Starts from the value of a, then for k = 0 … n - 1 binds the name to k, or to n - 1 - k when
  // reversed (n = 3 gives 2, 1, 0), and evaluates b with the previous result as acc.
  case Expr::Fold: {
    Owned result = value(*e.a, env, acc);
    for (long k = 0; k < env.n; k++) {
      env.loops.push_back({e.name, e.reverse ? env.n - 1 - k : k});
      Owned inner = std::move(result);
      result = value(*e.b, env, &inner);
      env.loops.pop_back();
    }
    return result;
  }
  case Expr::Cell:
    return cell(e, env);
  // Under ordinary addition, zero becomes the empty sum, so a sum that starts from zero yields
  // just the numbers added and the semiring's zero is never turned into a number.
  case Expr::Zero:
    if (mistake_ == MMistake::OrdinaryAddition)
      return Owned::empty(s_);
    return Owned(s_, s_->zero());
  case Expr::One:
    return Owned(s_, s_->one());
  // Leaving the star out returns the argument itself. Only the first star met records its cell
  // name, and only when its argument is a plain cell read.
  case Expr::Star: {
    if (mistake_ != MMistake::StarLeftOut)
      return Owned(s_, s_->star(value(*e.a, env, acc).get()));
    if (!changed && e.a->kind == Expr::Cell)
      star_of = m_explain_cell_name(eval(*e.a->row, env), eval(*e.a->column, env));
    changed = true;
    return value(*e.a, env, acc);
  }
  case Expr::Add:
  case Expr::Mult:
    break;
  }
  const bool add = e.kind == Expr::Add;
  // An addition with an operand that reads the cell being made returns the other operand alone;
  // the left operand is checked first.
  if (add && mistake_ == MMistake::OldValueDropped) {
    if (reads_itself(*e.a, env)) {
      changed = true;
      return value(*e.b, env, acc);
    }
    if (reads_itself(*e.b, env)) {
      changed = true;
      return value(*e.a, env, acc);
    }
  }
  // Left before right, both with the same acc: the first Acc reached takes it.
  Owned a = value(*e.a, env, acc);
  Owned b = value(*e.b, env, acc);
  return operate(add, std::move(a), std::move(b));
}

// Whether e reads the cell being made from a matrix (the old value).
bool Slip::reads_itself(const Expr &e, const Env &env) const {
  return e.kind == Expr::Cell && e.matrix != MSourceMatrix::Identity &&
         eval(*e.row, env) == env.i && eval(*e.column, env) == env.j;
}

Owned Slip::cell(const Expr &e, const Env &env) {
  // A swap on the diagonal would change nothing, so it is neither done nor counted. The bounds are
  // checked after the swap, so a swapped read outside the matrix throws NoValue.
  long row = eval(*e.row, env), column = eval(*e.column, env);
  if (mistake_ == MMistake::RowColumnSwapped && e.matrix != MSourceMatrix::Identity &&
      row != column) {
    std::swap(row, column);
    changed = true;
  }
  if (row < 0 || column < 0 || row >= env.n || column >= env.n)
    throw NoValue{};
  if (e.matrix == MSourceMatrix::Identity)
    return Owned(s_, row == column ? s_->one() : s_->zero());
  // Every read other than an identity or initial one takes the previous step, step - 1.
  const MMatrix *from = e.matrix == MSourceMatrix::Initial ? steps_[0] : steps_[step_ - 1];
  if (e.matrix == MSourceMatrix::Previous) {
    const bool itself = row == env.i && column == env.j;
    // Reading the target cell itself from this step would give the right answer, so only the other
    // cells come from this step.
    if (mistake_ == MMistake::FromThisStep && !itself) {
      // The cell itself read from this step would be the answer.
      from = steps_[step_];
      changed = true;
    } else if (mistake_ == MMistake::FromStepBeforeThat) {
      from = steps_[step_ - 2];
      changed = true;
    }
  }
  // A copy, because the Owned releases what it holds.
  return Owned(s_, s_->copy(from->rows[row][column]));
}

Owned Slip::operate(bool add, Owned a, Owned b) {
  // The exchange happens before the ordinary-arithmetic test; each mistake is evaluated
  // separately, so the two never combine.
  if (mistake_ == MMistake::OperationsExchanged) {
    add = !add;
    changed = true;
  }
  if ((add && mistake_ == MMistake::OrdinaryAddition) ||
      (!add && mistake_ == MMistake::OrdinaryMultiplication)) {
    changed = true;
    return ordinary(add, std::move(a), std::move(b));
  }
  return Owned(s_, add ? s_->add(a.get(), b.get()) : s_->mult(a.get(), b.get()));
}

// a + b or a · b of ordinary arithmetic, as an element of the semiring.
Owned Slip::ordinary(bool add, Owned a, Owned b) {
  if (add && a.is_empty())
    return b;
  if (add && b.is_empty())
    return a;
  const mpq_class x = number(a.get()), y = number(b.get());
  const mpq_class result = add ? mpq_class(x + y) : mpq_class(x * y);
  const std::string text = result.get_str();
  gboolean whole = FALSE;
  Owned made(s_, m_semiring_read_text(s_, text.c_str(), &whole));
  if (!whole)
    throw NoValue{};
  return made;
}

// The exact number an element is written as; a special text is none.
mpq_class Slip::number(MElement e) const {
  const MValuesReading reading = m_values_read(*values_, m_explain_text(s_, e, false));
  if (!reading.read || !reading.key.empty() || reading.denominator.empty())
    throw NoValue{};
  mpq_class q(reading.numerator + "/" + reading.denominator, 10);
  q.canonicalize();
  return q;
}

// Whether an index uses the name.
bool _index_uses(const Index &x, const char *name) {
  if (x.kind == Index::Name)
    return x.name == name;
  if (x.kind == Index::Number)
    return false;
  return _index_uses(*x.a, name) || _index_uses(*x.b, name);
}

// Used by the pivot mistakes: a rule that never reads p gives the same value under a shifted
// pivot.
bool _uses(const Expr &e, const char *name) {
  if (e.kind == Expr::Cell)
    return _index_uses(*e.row, name) || _index_uses(*e.column, name);
  return (e.a && _uses(*e.a, name)) || (e.b && _uses(*e.b, name));
}

// text itself, or translated.
const char *_chosen(const char *text, bool translated) {
  return translated ? _T(text) : text;
}

// The sentence of a mistake, in English or translated; cell_named says
// whether %1 is filled (the star left out is that of one cell).
const char *_template(MMistake mistake, bool cell_named, bool translated) {
  switch (mistake) {
  case MMistake::StarLeftOut:
    return cell_named ? _chosen("This is what you get when the star of %1 is left out.", translated)
                      : _chosen("This is what you get when the star is left out.", translated);
  case MMistake::OldValueDropped:
    return _chosen("This is what you get when the old value of %1 is not kept.", translated);
  case MMistake::OperationsExchanged:
    return _chosen("This is what you get when the addition and the multiplication are exchanged.",
                   translated);
  case MMistake::OrdinaryAddition:
    return _chosen("This is what you get when ordinary addition is used for the semiring's "
                   "addition.",
                   translated);
  case MMistake::OrdinaryMultiplication:
    return _chosen("This is what you get when ordinary multiplication is used for the "
                   "semiring's multiplication.",
                   translated);
  case MMistake::FromThisStep:
    return _chosen("This is what you get when %1 is computed from values of this step instead "
                   "of the step before.",
                   translated);
  case MMistake::FromStepBeforeThat:
    return _chosen("This is what you get when %1 is computed from the table two steps back "
                   "instead of the step before.",
                   translated);
  case MMistake::PivotBefore:
  case MMistake::PivotAfter:
    return _chosen("This is what you get when %1 is taken as the pivot instead of %2.", translated);
  case MMistake::RowColumnSwapped:
    return _chosen("This is what you get when row and column are swapped in the cells that %1 "
                   "reads.",
                   translated);
  }
  return "";
}

std::string _filled(const char *words, const std::string &first, const std::string &second) {
  // Replaces only the first %1, then the first %2: "…%1 is taken as the pivot instead of %2." with
  // "3" and "2" gives "…3 is taken as the pivot instead of 2.".
  std::string text = words;
  for (const auto &[mark, by] : {std::pair<const char *, const std::string &>("%1", first),
                                 std::pair<const char *, const std::string &>("%2", second)}) {
    const size_t at = text.find(mark);
    if (at != std::string::npos)
      text.replace(at, 2, by);
  }
  return text;
}

// Whether two values are the same for the judge: equal, or written alike.
bool _same(MSemiring *s, MElement a, MElement b) {
  if (s->equals(a, b))
    return true;
  const std::string x = m_explain_text(s, a, false), y = m_explain_text(s, b, false);
  return !x.empty() && x == y;
}

} // namespace

const char *m_mistake_id(MMistake mistake) {
  // Indexed by the enumerator's value, so the order of these texts must follow MMistake, with
  // M_MISTAKE_COUNT entries.
  static const char *const ids[M_MISTAKE_COUNT] = {"star left out",
                                                   "old value not kept",
                                                   "operations exchanged",
                                                   "ordinary addition",
                                                   "ordinary multiplication",
                                                   "values of this step",
                                                   "values two steps back",
                                                   "pivot before",
                                                   "pivot after",
                                                   "row and column swapped"};
  return ids[static_cast<int>(mistake)];
}

std::string MMistakeValue::sentence() const {
  // A non-empty first selects the template with %1, which matters for the star left out.
  return _filled(_template(mistake, !first.empty(), false), first, second);
}

std::string MMistakeValue::sentence_translated() const {
  return _filled(_template(mistake, !first.empty(), true), first, second);
}

// Releases only the values still held; telling sets to null the values it hands on, so none is
// released twice.
MMistakeValues::~MMistakeValues() {
  for (MMistakeValue &v : all)
    if (v.value != nullptr)
      s->release(v.value);
}

MMistakes::MMistakes(const MUpdates *updates, MSemiring *semiring,
                     const std::vector<MMatrix *> &steps)
    : updates_(updates), s_(semiring), steps_(steps) {}

// Empty for no updates, step 0 (there is no step before it), a step or cell outside the steps, or
// a cell whose rule has no value. Otherwise it tries every mistake in enumeration order on the
// declared rule.
MMistakeValues MMistakes::values(size_t step, uint32_t row, uint32_t column) const {
  MMistakeValues out(s_);
  if (updates_ == nullptr || step == 0 || step >= steps_.size())
    return out;
  Env env;
  env.t = static_cast<long>(step);
  env.n = steps_[step]->size;
  env.i = row;
  env.j = column;
  if (row >= steps_[step]->size || column >= steps_[step]->size)
    return out;
  const StepRule *rule_step = formula::rule_of_step(updates_->steps, env);
  const Rule *right = rule_step != nullptr ? formula::rule_of_cell(*rule_step, env) : nullptr;
  if (right == nullptr || !right->value)
    return out;
  const MValues *values = m_values_of(s_);
  const bool numbers = values != nullptr && values->kind == MValuesKind::Numbers;
  for (int k = 0; k < M_MISTAKE_COUNT; k++) {
    const MMistake mistake = static_cast<MMistake>(k);
    const bool pivot = mistake == MMistake::PivotBefore || mistake == MMistake::PivotAfter;
    // The ordinary-arithmetic slips need numbers, so they are only tried on semirings whose values
    // are numbers.
    if ((mistake == MMistake::OrdinaryAddition || mistake == MMistake::OrdinaryMultiplication) &&
        !numbers)
      continue;
    if (mistake == MMistake::FromStepBeforeThat && step < 2)
      continue;
    Env slipped = env;
    const Rule *rule = right;
    if (pivot) {
      if (!rule_step->pivot)
        continue;
      // Moves the pivot one back or one forward. A pivot of 0 with PivotBefore gives -1, which is
      // outside 0 … n - 1 and skipped.
      slipped.p += mistake == MMistake::PivotBefore ? -1 : 1;
      if (slipped.p < 0 || slipped.p >= env.n)
        continue;
      // The shifted pivot may select another rule of the step.
      rule = formula::rule_of_cell(*rule_step, slipped);
      if (rule == nullptr || !rule->value)
        continue;
    }
    Slip slip(s_, values, steps_, step, mistake);
    try {
      Owned value = slip.value(*rule->value, slipped, nullptr);
      // A pivot slip counts as changed when it picks another rule or its rule reads p. The other
      // slips report this themselves through changed.
      const bool changed = pivot ? rule != right || _uses(*rule->value, "p") : slip.changed;
      if (!changed)
        continue;
      MMistakeValue v{mistake, value.take(), "", ""};
      const std::string cell = m_explain_cell_name(row, column);
      // The star names the cell whose star was left out, a pivot gives both pivots 1-based, and
      // the slips that name an operation fill nothing.
      if (mistake == MMistake::StarLeftOut)
        v.first = slip.star_of;
      else if (pivot) {
        v.first = std::to_string(slipped.p + 1);
        v.second = std::to_string(env.p + 1);
      } else if (mistake != MMistake::OperationsExchanged &&
                 mistake != MMistake::OrdinaryAddition &&
                 mistake != MMistake::OrdinaryMultiplication)
        v.first = cell;
      out.all.push_back(std::move(v));
    } catch (const NoValue &) {
    }
  }
  return out;
}

// Keeps only the mistakes whose value differs both from the right answer and from every other
// mistake's value, so each value kept points to exactly one mistake.
MMistakeValues MMistakes::telling(size_t step, uint32_t row, uint32_t column) const {
  MMistakeValues all = values(step, row, column);
  MMistakeValues out(s_);
  if (all.all.empty())
    return out;
  // Borrowed from the step matrix, never released here.
  MElement right = steps_[step]->rows[row][column];
  std::vector<bool> alone(all.all.size());
  for (size_t k = 0; k < all.all.size(); k++) {
    alone[k] = !_same(s_, all.all[k].value, right);
    for (size_t other = 0; alone[k] && other < all.all.size(); other++)
      alone[k] = other == k || !_same(s_, all.all[k].value, all.all[other].value);
  }
  for (size_t k = 0; k < all.all.size(); k++) {
    if (!alone[k])
      continue;
    out.all.push_back(all.all[k]);
    // The copy in out now owns the element, and the null stops all's destructor from releasing it.
    all.all[k].value = nullptr; // now out's
  }
  return out;
}

// found receives every mistake's value and keeps ownership of them. The result points into found
// and is valid while found lives. It is none when no mistake applies, when typed is right, or when
// no mistake, or more than one, matches typed.
const MMistakeValue *MMistakes::name(size_t step, uint32_t row, uint32_t column, const char *typed,
                                     MMistakeValues &found) const {
  MMistakeValues all = values(step, row, column);
  std::swap(found.all, all.all);
  if (found.all.empty() ||
      m_practice_judge(s_, steps_[step]->rows[row][column], typed) == MPracticeVerdict::Right)
    return nullptr;
  const MMistakeValue *named = nullptr;
  for (const MMistakeValue &v : found.all) {
    if (m_practice_judge(s_, v.value, typed) != MPracticeVerdict::Right)
      continue;
    if (named != nullptr)
      return nullptr; // two mistakes give this value: neither is named
    named = &v;
  }
  return named;
}

// "" when no single mistake explains the typed answer.
std::string MMistakes::named(size_t step, uint32_t row, uint32_t column, const char *typed) const {
  MMistakeValues found(s_);
  const MMistakeValue *mistake = name(step, row, column, typed, found);
  return mistake != nullptr ? mistake->sentence_translated() : "";
}

namespace {

// Whether text is valid UTF-8 of at most limit characters.
bool _page_fits(const std::string &text, long limit) {
  // Counts characters, not bytes, and refuses invalid UTF-8 before counting.
  return g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr) &&
         g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())) <= limit;
}

std::string _json_list(const std::vector<std::string> &items) {
  std::string json = "[";
  for (size_t k = 0; k < items.size(); k++)
    json += (k > 0 ? "," : "") + items[k];
  return json + "]";
}

} // namespace

// Nested JSON: rows, then cells, then per cell a list of [value text, template index, first,
// second]. A cell whose own text exceeds limit lists no mistakes.
std::string m_mistakes_page_json(const MMistakes &mistakes, const MMatrix *matrix, size_t step,
                                 long limit) {
  std::vector<std::string> rows;
  for (uint32_t i = 0; i < matrix->size; i++) {
    std::vector<std::string> row;
    for (uint32_t j = 0; j < matrix->size; j++) {
      std::vector<std::string> cell;
      if (_page_fits(m_explain_text(matrix->semiring, matrix->rows[i][j], false), limit)) {
        const MMistakeValues telling = mistakes.telling(step, i, j);
        for (const MMistakeValue &v : telling.all) {
          const std::string text = m_explain_text(telling.s, v.value, false);
          if (!_page_fits(text, limit))
            continue;
          // Index M_MISTAKE_COUNT selects the star sentence without a cell, which is the last
          // entry of m_mistakes_page_templates.
          const int index = v.mistake == MMistake::StarLeftOut && v.first.empty()
                                ? M_MISTAKE_COUNT
                                : static_cast<int>(v.mistake);
          cell.push_back(
              _json_list({m_text_json_string(text, MJsonUse::Script), std::to_string(index),
                          m_text_json_string(v.first, MJsonUse::Script),
                          m_text_json_string(v.second, MJsonUse::Script)}));
        }
      }
      row.push_back(_json_list(cell));
    }
    rows.push_back(_json_list(row));
  }
  return _json_list(rows);
}

std::string m_mistakes_page_templates(void) {
  // M_MISTAKE_COUNT + 1 translated templates: one per mistake in enumeration order, then the star
  // left out without %1.
  std::vector<std::string> all;
  for (int k = 0; k < M_MISTAKE_COUNT; k++)
    all.push_back(
        m_text_json_string(_template(static_cast<MMistake>(k), true, true), MJsonUse::Script));
  all.push_back(
      m_text_json_string(_template(MMistake::StarLeftOut, false, true), MJsonUse::Script));
  return _json_list(all);
}
