// The semiring laws.  Each law is tried on every element of the pool, on
// every pair and triple of the smallest elements and on random triples of
// the rest; the smallest violation of each is kept, measured by the length
// of its arguments' texts.
#include "check.internal.h"

#include "check.isolate.h"
#include "model.descriptions.h"

#include <map>
#include <random>

namespace check {

namespace {

// The pool of semiring samples: its size, the longest text an element made
// by the operations may have, and how many of the smallest elements every
// pair and every triple is formed from.
constexpr size_t kPoolSize = 300;
// With 22 smallest elements every ordered triple among them is tried, 22 × 22 × 22 = 10648
// triples, besides the 3000 random ones.
constexpr size_t kLongestText = 24;
constexpr size_t kPairElements = 120;
constexpr size_t kTripleElements = 22;
// Random triples are drawn from the whole pool with replacement, so they reach elements beyond the
// smallest and may repeat.
constexpr int kRandomTriples = 3000;
// Pairs on which every operation is watched for changing its arguments.
constexpr size_t kWatchedElements = 40;

// The laws in the order they are reported.  Their names are the ones a
// description file uses to leave a law unclaimed.
struct Law {
  const char *name;
  const char *statement;
};

// Only these names are reported as laws; add-idempotent and mult-commutative are recorded by the
// checker too but reported as facts through report_fact.
constexpr Law kLaws[] = {
    {"add-associative", "(a + b) + c = a + (b + c)"},
    {"add-commutative", "a + b = b + a"},
    {"add-identity", "0 + a = a = a + 0"},
    {"mult-associative", "(a . b) . c = a . (b . c)"},
    {"mult-identity", "1 . a = a = a . 1"},
    {"zero-annihilates", "0 . a = 0 = a . 0"},
    {"left-distributive", "a . (b + c) = a . b + a . c"},
    {"right-distributive", "(a + b) . c = a . c + b . c"},
    {"star-unfold-left", "a* = 1 + a . a*"},
    {"star-unfold-right", "a* = 1 + a* . a"},
    {"copy", "copy(a) equals a"},
    {"equals-reflexive", "a equals a"},
    {"equals-symmetric", "a equals b exactly when b equals a"},
    {"text-round-trip", "from_string(to_string(a)) reads the whole text and equals a"},
    {"arguments-unchanged", "no operation changes its arguments"},
};

// Since only kLaws is searched, a description that leaves add-idempotent or mult-commutative
// unclaimed also draws the unclaimed-laws warning.
bool is_law(const std::string &name) {
  return std::any_of(std::begin(kLaws), std::end(kLaws),
                     [&](const Law &law) { return name == law.name; });
}

// One failed comparison: the formula that failed, the named arguments and
// the two texts that differ.
struct Violation {
  std::string formula;
  // Each argument pairs its letter, given in order from 'a', with the pool text of the element.
  std::vector<std::pair<char, std::string>> arguments;
  std::string left;
  std::string right;
  // The whole finding in words, for a fault that is no failed comparison;
  // the arguments follow it.
  std::string sentence;

  // The size of a violation is the total length of its argument texts; for a = "ab", b = "c" it is
  // 3.
  size_t weight() const {
    size_t sum = 0;
    for (const auto &argument : arguments)
      sum += argument.second.size();
    return sum;
  }
  std::string describe() const {
    std::string named;
    for (size_t i = 0; i < arguments.size(); i++)
      named += (i > 0 ? ", " : "") + std::string(1, arguments[i].first) + " = " +
               quoted(arguments[i].second);
    if (!sentence.empty())
      return sentence + " (" + named + ")";
    // A sentence, when set, replaces the formula with its left and right texts.
    std::string text =
        formula + " fails for " + named + ": " + quoted(left) + " against " + quoted(right);
    // Elements may print alike and still differ for equals.
    return left == right ? text + " (the same text, but equals tells them apart)" : text;
  }
};

// Tries the laws and the two facts on a pool and keeps the smallest
// violation of each.
class LawChecker {
public:
  // The pool is held by reference and must outlive the checker.
  LawChecker(MSemiring *s, const Pool &pool) : s_(s), pool_(pool) {}

  // Single elements cover the whole pool, ordered pairs its first 120 elements (14400 pairs), and
  // ordered triples its first 22.
  void run() {
    for (size_t a = 0; a < pool_.size(); a++)
      single(a);
    size_t pairs = std::min(pool_.size(), kPairElements);
    for (size_t a = 0; a < pairs; a++)
      for (size_t b = 0; b < pairs; b++)
        pair(a, b);
    size_t triples = std::min(pool_.size(), kTripleElements);
    for (size_t a = 0; a < triples; a++)
      for (size_t b = 0; b < triples; b++)
        for (size_t c = 0; c < triples; c++)
          triple(a, b, c);
    // The fixed seed makes every run draw the same random triples, so reports repeat.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<size_t> any(0, pool_.size() - 1);
    for (int i = 0; i < kRandomTriples; i++) {
      size_t a = any(random), b = any(random), c = any(random);
      triple(a, b, c);
    }
  }

  // The smallest violation of a law or fact, or none when it held.
  const Violation *violation(const std::string &name) const {
    auto found = found_.find(name);
    return found != found_.end() ? &found->second : nullptr;
  }

private:
  Elem op(MElement e) { return Elem(s_, e); }
  // Pool elements are handed to the operations as they are, not copied, which is what lets
  // unchanged see a change.
  MElement at(size_t i) const { return pool_[i]; }

  // Only a strictly lighter violation replaces the one kept, so among equal weights the first
  // found stays: a later violation of weight 5 does not replace one of weight 5, one of weight 3
  // does.
  void record(const char *name, const char *formula, std::initializer_list<size_t> indices,
              const std::string &left, const std::string &right, const std::string &sentence = "") {
    Violation v{formula, {}, left, right, sentence};
    char argument = 'a';
    for (size_t i : indices)
      v.arguments.push_back({argument++, pool_.text(i)});
    auto found = found_.find(name);
    if (found == found_.end() || v.weight() < found->second.weight())
      found_[name] = v;
  }

  // Records a violation unless the semiring finds the two elements equal.
  void expect(const char *name, const char *formula, std::initializer_list<size_t> indices,
              const Elem &left, const Elem &right) {
    // equals gives 0 for different elements; any other value counts as equal.
    if (s_->equals(left.get(), right.get()) == 0)
      record(name, formula, indices, left.text(), right.text());
  }

  // Records a violation when an argument's text changed under an operation.
  void unchanged(const char *operation, std::initializer_list<size_t> indices) {
    // The pool's text of each argument serves as its text before the operation; the letter
    // advances for every argument, so the second stays b even when the first is unchanged.
    char letter = 'a';
    for (size_t i : indices) {
      std::string now = text_of(s_, at(i));
      if (now != pool_.text(i)) {
        std::string formula = std::string(operation) + " keeps its arguments as they were";
        std::string sentence = std::string(operation) + " changes its argument " + letter + ": " +
                               quoted(pool_.text(i)) + " became " + quoted(now);
        record("arguments-unchanged", formula.c_str(), indices, now, pool_.text(i), sentence);
      }
      letter++;
    }
  }

  // Names the samples under test, for the report of a call that does not
  // come back.
  void note(std::initializer_list<size_t> indices) {
    // Callers pass one to three indices, each taking the next letter.
    const char letters[] = {'a', 'b', 'c'};
    std::vector<Operand> operands;
    for (size_t i : indices)
      operands.push_back({letters[operands.size()], at(i), pool_.text(i)});
    note_context("while the laws were tried", operands);
  }

  void single(size_t a) {
    note({a});
    // Zero and one are made afresh for each element and compared with equals, not by identity.
    Elem zero = op(s_->zero()), one = op(s_->one());
    MElement x = at(a);
    // The copy stands for a on the right of every identity law here and is itself tried by the
    // copy law below.
    Elem same = op(s_->copy(x));
    expect("add-identity", "0 + a = a", {a}, op(s_->add(zero.get(), x)), same);
    expect("add-identity", "a + 0 = a", {a}, op(s_->add(x, zero.get())), same);
    expect("mult-identity", "1 . a = a", {a}, op(s_->mult(one.get(), x)), same);
    expect("mult-identity", "a . 1 = a", {a}, op(s_->mult(x, one.get())), same);
    expect("zero-annihilates", "0 . a = 0", {a}, op(s_->mult(zero.get(), x)), zero);
    expect("zero-annihilates", "a . 0 = 0", {a}, op(s_->mult(x, zero.get())), zero);
    Elem star = op(s_->star(x));
    // left is a . a* and right is a* . a, each fed to its own unfolding law.
    Elem left = op(s_->mult(x, star.get())), right = op(s_->mult(star.get(), x));
    expect("star-unfold-left", "a* = 1 + a . a*", {a}, star, op(s_->add(one.get(), left.get())));
    expect("star-unfold-right", "a* = 1 + a* . a", {a}, star, op(s_->add(one.get(), right.get())));
    if (s_->equals(same.get(), x) == 0)
      record("copy", "copy(a) equals a", {a}, same.text(), pool_.text(a));
    if (s_->equals(x, x) == 0)
      record("equals-reflexive", "a equals a", {a}, pool_.text(a), pool_.text(a));
    // Idempotence is not in kLaws, so a failure here only ever becomes a note through report_fact.
    expect("add-idempotent", "a + a = a", {a}, op(s_->add(x, x)), same);
    round_trip(a);
    // Only the first 40 elements are watched, since every check makes the text of each argument
    // again.
    if (a < kWatchedElements) {
      // The results are released at once; only what the call did to its argument matters.
      s_->release(s_->star(x));
      unchanged("star(a)", {a});
      s_->release(s_->copy(x));
      unchanged("copy(a)", {a});
      g_free(s_->to_string(x));
      unchanged("to_string(a)", {a});
    }
  }

  // count receives the number of bytes from_string read; equality is tried only when it read the
  // whole text, so a short read is reported with both byte counts, such as "read 3 bytes" against
  // "5 bytes".
  void round_trip(size_t a) {
    const std::string &text = pool_.text(a);
    int32_t count = 0;
    Elem back = op(s_->from_string(text.c_str(), &count));
    if (count != static_cast<int32_t>(text.size()))
      record("text-round-trip", "from_string reads the whole text of a", {a},
             "read " + std::to_string(count) + " bytes", std::to_string(text.size()) + " bytes");
    else if (s_->equals(back.get(), at(a)) == 0)
      record("text-round-trip", "from_string(to_string(a)) equals a", {a}, back.text(), text);
  }

  void pair(size_t a, size_t b) {
    note({a, b});
    MElement x = at(a), y = at(b);
    // Commutativity and symmetry are tried only for a < b, since b, a gives the same comparison
    // and a = b proves nothing.
    if (a < b) {
      expect("add-commutative", "a + b = b + a", {a, b}, op(s_->add(x, y)), op(s_->add(y, x)));
      expect("mult-commutative", "a . b = b . a", {a, b}, op(s_->mult(x, y)), op(s_->mult(y, x)));
      bool forward = s_->equals(x, y) != 0, backward = s_->equals(y, x) != 0;
      if (forward != backward)
        record("equals-symmetric", "a equals b exactly when b equals a", {a, b},
               forward ? "a equals b" : "a differs from b",
               backward ? "b equals a" : "b differs from a");
    }
    // The watched operations run on every ordered pair of the first 40, a = b included.
    if (a < kWatchedElements && b < kWatchedElements) {
      s_->release(s_->add(x, y));
      unchanged("a + b", {a, b});
      s_->release(s_->mult(x, y));
      unchanged("a . b", {a, b});
      // The result of equals is dropped; only its effect on the arguments is checked.
      s_->equals(x, y);
      unchanged("equals(a, b)", {a, b});
    }
  }

  void triple(size_t a, size_t b, size_t c) {
    note({a, b, c});
    MElement x = at(a), y = at(b), z = at(c);
    // xy serves associativity and right distributivity, yz associativity and left distributivity.
    Elem xy = op(s_->add(x, y)), yz = op(s_->add(y, z));
    expect("add-associative", "(a + b) + c = a + (b + c)", {a, b, c}, op(s_->add(xy.get(), z)),
           op(s_->add(x, yz.get())));
    // pxy is shared by mult associativity and left distributivity.
    Elem pxy = op(s_->mult(x, y)), pyz = op(s_->mult(y, z));
    expect("mult-associative", "(a . b) . c = a . (b . c)", {a, b, c}, op(s_->mult(pxy.get(), z)),
           op(s_->mult(x, pyz.get())));
    // pxz appears in both distributive laws.
    Elem pxz = op(s_->mult(x, z));
    expect("left-distributive", "a . (b + c) = a . b + a . c", {a, b, c}, op(s_->mult(x, yz.get())),
           op(s_->add(pxy.get(), pxz.get())));
    Elem pyz2 = op(s_->mult(y, z));
    expect("right-distributive", "(a + b) . c = a . c + b . c", {a, b, c},
           op(s_->mult(xy.get(), z)), op(s_->add(pxz.get(), pyz2.get())));
  }

  MSemiring *s_;
  const Pool &pool_;
  // Keyed by law or fact name; map entries keep their address, so pointers from violation stay
  // valid while further names are added.
  std::map<std::string, Violation> found_;
};

// A fact never gives an error: it adds one note either way and an outcome of yes or no.
void report_fact(Report &report, const LawChecker &checker, const char *name, const char *holds,
                 const char *fails) {
  const Violation *v = checker.violation(name);
  report.add("note", name, v == nullptr ? holds : std::string(fails) + ": " + v->describe());
  report.outcomes.push_back({name, v == nullptr ? "yes" : "no"});
}

} // namespace

void check_semiring_laws(Report &report, MSemiring *s, const std::string &path,
                         const Options &options) {
  // The pool gets zero, one and the samples the semiring reads whole, and is then grown with
  // kPoolSize and kLongestText before any law is tried.
  Pool pool(s);
  std::vector<std::string> rejected;
  fill_pool(pool, s, options, &rejected);
  for (const std::string &text : rejected)
    report.add("warning", "samples",
               "the sample " + quoted(text) + " is not read whole and is left out");
  pool.grow(kPoolSize, kLongestText);
  Elem zero(s, s->zero()), one(s, s->one());
  report.add("note", "samples",
             std::to_string(pool.size()) + " sample elements; zero is " + quoted(zero.text()) +
                 ", one is " + quoted(one.text()));

  // Without a description the list stays empty and every law counts as claimed.
  const MDescription *description = m_description_of(s);
  const std::vector<std::string> unclaimed =
      description != nullptr ? description->unclaimed_laws : std::vector<std::string>();
  for (const std::string &name : unclaimed)
    if (!is_law(name))
      report.add("warning", "unclaimed-laws",
                 "the description leaves " + quoted(name) + " unclaimed, which is no law's name");
  // All laws are tried before reporting; each entry then only looks up the violation kept under
  // its name.
  LawChecker checker(s, pool);
  checker.run();
  for (const Law &law : kLaws) {
    const Violation *v = checker.violation(law.name);
    // A law counts as claimed unless the description names it among the unclaimed laws.
    bool claimed = std::find(unclaimed.begin(), unclaimed.end(), law.name) == unclaimed.end();
    // Failing and claimed is an error, failing and unclaimed a note, holding and unclaimed a note;
    // a claimed law that holds adds only its outcome.
    if (v != nullptr && claimed)
      report.add("error", law.name, std::string("law ") + law.name + " fails: " + v->describe());
    else if (v != nullptr)
      report.add("note", law.name,
                 std::string("law ") + law.name + " is not claimed and fails: " + v->describe());
    else if (!claimed)
      report.add("note", law.name,
                 std::string("law ") + law.name + " is not claimed, yet it holds on every sample");
    // The outcome reads, for instance, "fails" or "not claimed, holds".
    report.outcomes.push_back(
        {law.name, std::string(claimed ? "" : "not claimed, ") + (v ? "fails" : "holds")});
  }
  report_fact(report, checker, "add-idempotent", "addition is idempotent on every sample",
              "addition is not idempotent");
  // Selectivity is checked on the same pool, and its report entries fall between those of the two
  // facts.
  check_declared_selectivity(report, s, path, pool);
  report_fact(report, checker, "mult-commutative", "multiplication is commutative on every sample",
              "multiplication is not commutative");
}

} // namespace check
