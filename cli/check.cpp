// The plug-in checker.  A plug-in file is first loaded through the program's
// own loader, so every reason for a refusal is the program's.  A semiring is
// then tried on a pool of sample elements: the user's samples and the cells
// of matrix files, zero and one, and what add, mult and star make of them,
// kept small so that word expressions stay readable.  Each law is tried on
// every pair and triple of the smallest elements and on random triples of
// the rest; the smallest counterexample found is reported.  An algorithm is
// run on random matrices of sizes 0 to 6 over each semiring, whole and step
// by step, against a matrix table of the checker's own.
#include "check.h"

#include "model.h"
#include "model.plugins.h"
#include "model.xml.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kExitPass = 0;
constexpr int kExitFail = 1;
constexpr int kExitUsage = 2;

// The pool of semiring samples: its size, the longest text an element made
// by the operations may have, and how many of the smallest elements every
// pair and every triple is formed from.
constexpr size_t kPoolSize = 300;
constexpr size_t kLongestText = 24;
constexpr size_t kPairElements = 120;
constexpr size_t kTripleElements = 22;
constexpr int kRandomTriples = 3000;
// Pairs on which every operation is watched for changing its arguments.
constexpr size_t kWatchedElements = 40;

// Matrices for the algorithm checks: storage size, largest size in use, how
// many per size, and the samples their cells are drawn from.
constexpr uint32_t kMatrixStorage = 8;
constexpr uint32_t kLargestMatrix = 6;
constexpr int kMatricesPerSize = 3;
constexpr size_t kMatrixPoolSize = 60;
constexpr size_t kMatrixLongestText = 12;
constexpr size_t kCellSamples = 16;
// A step-wise run that has not ended after this many steps never will.
constexpr int kMostSteps = 1000;

constexpr const char *_usage =
    "Usage: quorlane-cli check [--format text|json] [--samples TEXT,TEXT,...]\n"
    "                          [--matrix FILE]... [--semiring NAME]... PLUGIN_FILE...\n"
    "\n"
    "Loads each .semiring or .algorithm file as the program does and tells every\n"
    "reason why the program would refuse it.  A semiring is then tried on the\n"
    "semiring laws, an algorithm on random matrices over each semiring.\n"
    "\n"
    "  --format F        text (default, like a compiler's messages) or json\n"
    "  --samples LIST    sample elements, as the plug-in reads them, separated by commas\n"
    "  --matrix FILE     a matrix file whose cells become samples; a file named\n"
    "                    NAME.ID.matrix serves the semiring ID only\n"
    "  --semiring NAME   check an algorithm over this semiring (default: every loaded\n"
    "                    semiring it accepts); may be repeated\n"
    "\n"
    "Exit status: 0 every plug-in passes, 1 a plug-in is refused or fails a check,\n"
    "2 usage.\n";

struct Options {
  bool json = false;
  std::vector<std::string> samples;
  std::vector<std::string> matrices;
  std::vector<std::string> semirings;
  std::vector<std::string> files;
};

// What the checker found, in the order found.  check names the law or the
// check; severity is "error", "warning" or "note".
struct Diagnostic {
  std::string severity;
  std::string check;
  std::string message;
};

struct Report {
  std::string file;
  std::string kind;
  std::string id;
  bool refused = false;
  std::vector<Diagnostic> diagnostics;
  // Outcome of each law (semirings) or of each semiring (algorithms), for
  // the summary and the json output.
  std::vector<std::pair<std::string, std::string>> outcomes;

  void add(const char *severity, const std::string &check, const std::string &message) {
    diagnostics.push_back({severity, check, message});
  }
  int count(const char *severity) const {
    return static_cast<int>(
        std::count_if(diagnostics.begin(), diagnostics.end(),
                      [&](const Diagnostic &d) { return d.severity == severity; }));
  }
  bool passed() const { return !refused && count("error") == 0; }
};

std::string quoted(const std::string &text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      result += '\\';
    if (c == '\n') {
      result += "\\n";
      continue;
    }
    result += c;
  }
  return result + "\"";
}

std::string json_string(const std::string &text) {
  std::string result = "\"";
  for (unsigned char c : text) {
    switch (c) {
    case '"':
      result += "\\\"";
      break;
    case '\\':
      result += "\\\\";
      break;
    case '\n':
      result += "\\n";
      break;
    case '\t':
      result += "\\t";
      break;
    default:
      if (c < 0x20) {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\u%04x", c);
        result += escaped;
      } else {
        result += static_cast<char>(c);
      }
    }
  }
  return result + "\"";
}

// ---------------------------------------------------------------------------
// Elements

// The text of an element, freed at once.
std::string text_of(MSemiring *s, MElement e) {
  char *text = s->to_string(e);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// One element, released once when it goes out of scope.
class Elem {
public:
  Elem(MSemiring *s, MElement e) : s_(s), e_(e) {}
  Elem(Elem &&other) noexcept : s_(other.s_), e_(other.e_) { other.e_ = nullptr; }
  Elem(const Elem &) = delete;
  Elem &operator=(const Elem &) = delete;
  ~Elem() {
    if (e_ != nullptr)
      s_->release(e_);
  }
  MElement get() const { return e_; }
  std::string text() const { return text_of(s_, e_); }

private:
  MSemiring *s_;
  MElement e_;
};

// Reads a text as the plug-in does.  Returns false (and releases the
// element) unless the whole text forms it.
bool read_whole(MSemiring *s, const std::string &text, MElement *element) {
  int32_t count = 0;
  MElement e = s->from_string(text.c_str(), &count);
  if (count != static_cast<int32_t>(text.size())) {
    s->release(e);
    return false;
  }
  *element = e;
  return true;
}

// The texts in the cells of a matrix file, or none when it is unreadable.
bool matrix_cells(const std::string &path, std::vector<std::string> *cells) {
  MXmlNode *root = m_xml_parse(path.c_str());
  if (root == nullptr)
    return false;
  for (MXmlNode *row = m_xml_get_next_child(root, "row", nullptr); row != nullptr;
       row = m_xml_get_next_child(root, "row", row)) {
    for (MXmlNode *item = m_xml_get_next_child(row, "item", nullptr); item != nullptr;
         item = m_xml_get_next_child(row, "item", item)) {
      MXmlNode *text = m_xml_get_child(item, 0);
      if (text != nullptr && m_xml_get_type(text) == M_XML_TEXT)
        cells->push_back(m_xml_get_name(text));
    }
  }
  m_xml_free(root);
  return true;
}

// Sample elements of one semiring, each with its text, all distinct as
// texts.  Owns its elements.
class Pool {
public:
  explicit Pool(MSemiring *s) : s_(s) {}
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;
  ~Pool() {
    for (MElement e : elements_)
      s_->release(e);
  }

  // Takes e; keeps it when its text is new and at most longest bytes long
  // (0: any length).
  bool offer(MElement e, size_t longest) {
    std::string text = text_of(s_, e);
    if ((longest > 0 && text.size() > longest) || !seen_.insert(text).second) {
      s_->release(e);
      return false;
    }
    elements_.push_back(e);
    texts_.push_back(text);
    return true;
  }

  // Adds stars, sums and products of the elements present, the smallest
  // combinations first, until the pool holds limit elements or nothing new
  // comes up.
  void grow(size_t limit, size_t longest) {
    for (int round = 0; round < 3 && elements_.size() < limit; round++) {
      size_t n = elements_.size();
      for (size_t i = 0; i < n && elements_.size() < limit; i++)
        offer(s_->star(elements_[i]), longest);
      for (size_t d = 0; d + 1 < 2 * n && elements_.size() < limit; d++) {
        for (size_t i = d < n ? 0 : d - n + 1; i <= d && i < n && elements_.size() < limit; i++) {
          offer(s_->add(elements_[i], elements_[d - i]), longest);
          if (elements_.size() < limit)
            offer(s_->mult(elements_[i], elements_[d - i]), longest);
        }
      }
      if (elements_.size() == n)
        break;
    }
    sort();
  }

  size_t size() const { return elements_.size(); }
  MElement operator[](size_t i) const { return elements_[i]; }
  const std::string &text(size_t i) const { return texts_[i]; }

private:
  // Shortest texts first, so that the first counterexample is a small one.
  void sort() {
    std::vector<size_t> order(elements_.size());
    for (size_t i = 0; i < order.size(); i++)
      order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return texts_[a].size() != texts_[b].size() ? texts_[a].size() < texts_[b].size()
                                                  : texts_[a] < texts_[b];
    });
    std::vector<MElement> elements;
    std::vector<std::string> texts;
    for (size_t i : order) {
      elements.push_back(elements_[i]);
      texts.push_back(texts_[i]);
    }
    elements_.swap(elements);
    texts_.swap(texts);
  }

  MSemiring *s_;
  std::vector<MElement> elements_;
  std::vector<std::string> texts_;
  std::unordered_set<std::string> seen_;
};

// Fills a pool with zero, one and the samples of the options that the
// semiring reads whole: every --samples text, and the cells of every
// --matrix file that serves the semiring.  Texts that are not read whole
// go to rejected when it is given.
void fill_pool(Pool &pool, MSemiring *s, const Options &options,
               std::vector<std::string> *rejected) {
  pool.offer(s->zero(), 0);
  pool.offer(s->one(), 0);
  std::vector<std::string> texts = options.samples;
  for (const std::string &path : options.matrices) {
    // NAME.ID.matrix belongs to the semiring ID; other names to every one.
    char *base = g_path_get_basename(path.c_str());
    std::string name = base;
    g_free(base);
    std::string suffix = "." + std::string(s->id) + ".matrix";
    size_t dots = std::count(name.begin(), name.end(), '.');
    bool serves =
        dots < 2 || (name.size() > suffix.size() &&
                     name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
    if (serves)
      matrix_cells(path, &texts);
  }
  for (const std::string &text : texts) {
    MElement e = nullptr;
    if (read_whole(s, text, &e))
      pool.offer(e, 0);
    else if (rejected != nullptr)
      rejected->push_back(text);
  }
}

// ---------------------------------------------------------------------------
// Semiring laws

// The laws in the order they are reported.  Their names are the ones a
// description file uses to leave a law unclaimed.
struct Law {
  const char *name;
  const char *statement;
};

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

bool is_law(const std::string &name) {
  return std::any_of(std::begin(kLaws), std::end(kLaws),
                     [&](const Law &law) { return name == law.name; });
}

// One failed comparison: the formula that failed, the named arguments and
// the two texts that differ.
struct Violation {
  std::string formula;
  std::vector<std::pair<char, std::string>> arguments;
  std::string left;
  std::string right;

  size_t weight() const {
    size_t sum = 0;
    for (const auto &argument : arguments)
      sum += argument.second.size();
    return sum;
  }
  std::string describe() const {
    std::string text = formula + " fails for ";
    for (size_t i = 0; i < arguments.size(); i++)
      text += (i > 0 ? ", " : "") + std::string(1, arguments[i].first) + " = " +
              quoted(arguments[i].second);
    text += ": " + quoted(left) + " against " + quoted(right);
    // Elements may print alike and still differ for equals.
    return left == right ? text + " (the same text, but equals tells them apart)" : text;
  }
};

// Tries the laws and the two facts on a pool and keeps the smallest
// violation of each.
class LawChecker {
public:
  LawChecker(MSemiring *s, const Pool &pool) : s_(s), pool_(pool) {}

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
  MElement at(size_t i) const { return pool_[i]; }

  void record(const char *name, const char *formula, std::initializer_list<size_t> indices,
              const std::string &left, const std::string &right) {
    Violation v{formula, {}, left, right};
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
    if (s_->equals(left.get(), right.get()) == 0)
      record(name, formula, indices, left.text(), right.text());
  }

  // Records a violation when an argument's text changed under an operation.
  void unchanged(const char *operation, std::initializer_list<size_t> indices) {
    for (size_t i : indices) {
      std::string now = text_of(s_, at(i));
      if (now != pool_.text(i))
        record("arguments-unchanged", operation, indices, now, pool_.text(i));
    }
  }

  void single(size_t a) {
    Elem zero = op(s_->zero()), one = op(s_->one());
    MElement x = at(a);
    Elem same = op(s_->copy(x));
    expect("add-identity", "0 + a = a", {a}, op(s_->add(zero.get(), x)), same);
    expect("add-identity", "a + 0 = a", {a}, op(s_->add(x, zero.get())), same);
    expect("mult-identity", "1 . a = a", {a}, op(s_->mult(one.get(), x)), same);
    expect("mult-identity", "a . 1 = a", {a}, op(s_->mult(x, one.get())), same);
    expect("zero-annihilates", "0 . a = 0", {a}, op(s_->mult(zero.get(), x)), zero);
    expect("zero-annihilates", "a . 0 = 0", {a}, op(s_->mult(x, zero.get())), zero);
    Elem star = op(s_->star(x));
    Elem left = op(s_->mult(x, star.get())), right = op(s_->mult(star.get(), x));
    expect("star-unfold-left", "a* = 1 + a . a*", {a}, star, op(s_->add(one.get(), left.get())));
    expect("star-unfold-right", "a* = 1 + a* . a", {a}, star, op(s_->add(one.get(), right.get())));
    if (s_->equals(same.get(), x) == 0)
      record("copy", "copy(a) equals a", {a}, same.text(), pool_.text(a));
    if (s_->equals(x, x) == 0)
      record("equals-reflexive", "a equals a", {a}, pool_.text(a), pool_.text(a));
    expect("add-idempotent", "a + a = a", {a}, op(s_->add(x, x)), same);
    round_trip(a);
    if (a < kWatchedElements) {
      s_->release(s_->star(x));
      unchanged("star(a)", {a});
      s_->release(s_->copy(x));
      unchanged("copy(a)", {a});
      g_free(s_->to_string(x));
      unchanged("to_string(a)", {a});
    }
  }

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
    MElement x = at(a), y = at(b);
    if (a < b) {
      expect("add-commutative", "a + b = b + a", {a, b}, op(s_->add(x, y)), op(s_->add(y, x)));
      expect("mult-commutative", "a . b = b . a", {a, b}, op(s_->mult(x, y)), op(s_->mult(y, x)));
      bool forward = s_->equals(x, y) != 0, backward = s_->equals(y, x) != 0;
      if (forward != backward)
        record("equals-symmetric", "a equals b exactly when b equals a", {a, b},
               forward ? "a equals b" : "a differs from b",
               backward ? "b equals a" : "b differs from a");
    }
    if (a < kWatchedElements && b < kWatchedElements) {
      s_->release(s_->add(x, y));
      unchanged("a + b", {a, b});
      s_->release(s_->mult(x, y));
      unchanged("a . b", {a, b});
      s_->equals(x, y);
      unchanged("equals(a, b)", {a, b});
    }
  }

  void triple(size_t a, size_t b, size_t c) {
    MElement x = at(a), y = at(b), z = at(c);
    Elem xy = op(s_->add(x, y)), yz = op(s_->add(y, z));
    expect("add-associative", "(a + b) + c = a + (b + c)", {a, b, c}, op(s_->add(xy.get(), z)),
           op(s_->add(x, yz.get())));
    Elem pxy = op(s_->mult(x, y)), pyz = op(s_->mult(y, z));
    expect("mult-associative", "(a . b) . c = a . (b . c)", {a, b, c}, op(s_->mult(pxy.get(), z)),
           op(s_->mult(x, pyz.get())));
    Elem pxz = op(s_->mult(x, z));
    expect("left-distributive", "a . (b + c) = a . b + a . c", {a, b, c}, op(s_->mult(x, yz.get())),
           op(s_->add(pxy.get(), pxz.get())));
    Elem pyz2 = op(s_->mult(y, z));
    expect("right-distributive", "(a + b) . c = a . c + b . c", {a, b, c},
           op(s_->mult(xy.get(), z)), op(s_->add(pxz.get(), pyz2.get())));
  }

  MSemiring *s_;
  const Pool &pool_;
  std::map<std::string, Violation> found_;
};

// The laws that the description file leaves unclaimed: the names in its
// element unclaimed-laws, separated by white space or commas.
std::vector<std::string> unclaimed_laws(const std::string &path) {
  std::vector<std::string> names;
  std::string info = path + ".info";
  MXmlNode *root = m_xml_parse(info.c_str());
  if (root == nullptr)
    return names;
  MXmlNode *element = m_xml_get_next_child(root, "unclaimed-laws", nullptr);
  const char *content = element != nullptr ? m_xml_get_content(element) : nullptr;
  if (content != nullptr) {
    char **parts = g_strsplit_set(content, " \t\r\n,", -1);
    for (char **part = parts; *part != nullptr; part++)
      if (**part != '\0')
        names.push_back(*part);
    g_strfreev(parts);
  }
  m_xml_free(root);
  return names;
}

void report_fact(Report &report, const LawChecker &checker, const char *name, const char *holds,
                 const char *fails) {
  const Violation *v = checker.violation(name);
  report.add("note", name, v == nullptr ? holds : std::string(fails) + ": " + v->describe());
  report.outcomes.push_back({name, v == nullptr ? "yes" : "no"});
}

void check_semiring_laws(Report &report, MSemiring *s, const std::string &path,
                         const Options &options) {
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

  std::vector<std::string> unclaimed = unclaimed_laws(path);
  for (const std::string &name : unclaimed)
    if (!is_law(name))
      report.add("warning", "unclaimed-laws",
                 "the description leaves " + quoted(name) + " unclaimed, which is no law's name");
  LawChecker checker(s, pool);
  checker.run();
  for (const Law &law : kLaws) {
    const Violation *v = checker.violation(law.name);
    bool claimed = std::find(unclaimed.begin(), unclaimed.end(), law.name) == unclaimed.end();
    if (v != nullptr && claimed)
      report.add("error", law.name, std::string("law ") + law.name + " fails: " + v->describe());
    else if (v != nullptr)
      report.add("note", law.name,
                 std::string("law ") + law.name + " is not claimed and fails: " + v->describe());
    else if (!claimed)
      report.add("note", law.name,
                 std::string("law ") + law.name + " is not claimed, yet it holds on every sample");
    report.outcomes.push_back(
        {law.name, std::string(claimed ? "" : "not claimed, ") + (v ? "fails" : "holds")});
  }
  report_fact(report, checker, "add-idempotent", "addition is idempotent on every sample",
              "addition is not idempotent");
  report_fact(report, checker, "mult-commutative", "multiplication is commutative on every sample",
              "multiplication is not commutative");
}

// ---------------------------------------------------------------------------
// Algorithm runs

// The matrix table handed to the algorithm under test: new matrices belong
// to the semiring being tried, with room for the largest matrix.
MSemiring *_matrixSemiring = nullptr;

MMatrix *_matrix_new(void) {
  auto *matrix = g_new0(MMatrix, 1);
  matrix->rows = g_new0(MElement *, kMatrixStorage);
  for (uint32_t i = 0; i < kMatrixStorage; i++) {
    matrix->rows[i] = g_new0(MElement, kMatrixStorage);
    for (uint32_t j = 0; j < kMatrixStorage; j++)
      matrix->rows[i][j] = _matrixSemiring->zero();
  }
  matrix->size = kMatrixStorage;
  matrix->semiring = _matrixSemiring;
  return matrix;
}

void _matrix_copy(MMatrix *destination, MMatrix *source) {
  if (destination == source)
    return;
  char *name = g_strdup(source->name);
  g_free(destination->name);
  destination->name = name;
  destination->size = source->size;
  for (uint32_t i = 0; i < source->size; i++) {
    for (uint32_t j = 0; j < source->size; j++) {
      MElement copy = source->semiring->copy(source->rows[i][j]);
      destination->semiring->release(destination->rows[i][j]);
      destination->rows[i][j] = copy;
    }
  }
  destination->semiring = source->semiring;
}

void _matrix_free(MMatrix *matrix) {
  if (matrix == nullptr)
    return;
  g_free(matrix->name);
  for (uint32_t i = 0; i < kMatrixStorage; i++) {
    for (uint32_t j = 0; j < kMatrixStorage; j++)
      matrix->semiring->release(matrix->rows[i][j]);
    g_free(matrix->rows[i]);
  }
  g_free(matrix->rows);
  g_free(matrix);
}

MMatrixFunctions _matrixFunctions = {_matrix_new, _matrix_copy, _matrix_free};

// A matrix of the table, freed when it goes out of scope.
class Matrix {
public:
  Matrix() : m_(_matrix_new()) {}
  Matrix(Matrix &&other) noexcept : m_(other.m_) { other.m_ = nullptr; }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
  Matrix &operator=(Matrix &&other) noexcept {
    std::swap(m_, other.m_);
    return *this;
  }
  ~Matrix() { _matrix_free(m_); }
  MMatrix *get() const { return m_; }

private:
  MMatrix *m_;
};

// A matrix as one line in brackets: rows separated by " / ", cells by
// blanks; [] for size 0.
std::string matrix_text(MMatrix *m) {
  std::string text = "[";
  for (uint32_t i = 0; i < m->size; i++)
    for (uint32_t j = 0; j < m->size; j++)
      text += (j > 0 ? " " : i > 0 ? " / " : "") + text_of(m->semiring, m->rows[i][j]);
  return text + "]";
}

// Where two matrices differ first, as a sentence; empty when they agree.
std::string difference(MMatrix *x, MMatrix *y) {
  if (x->size != y->size)
    return "size " + std::to_string(x->size) + " against size " + std::to_string(y->size);
  for (uint32_t i = 0; i < x->size; i++)
    for (uint32_t j = 0; j < x->size; j++)
      if (x->semiring->equals(x->rows[i][j], y->rows[i][j]) == 0)
        return "cell (" + std::to_string(i) + ", " + std::to_string(j) + ") is " +
               quoted(text_of(x->semiring, x->rows[i][j])) + " against " +
               quoted(text_of(y->semiring, y->rows[i][j]));
  return "";
}

// 1 + a . x (left) or 1 + x . a (right), with the sums in index order.
Matrix unfold(MMatrix *a, MMatrix *x, bool left) {
  MSemiring *s = a->semiring;
  Matrix result;
  uint32_t n = a->size;
  result.get()->size = n;
  for (uint32_t i = 0; i < n; i++) {
    for (uint32_t j = 0; j < n; j++) {
      MElement sum = s->zero();
      for (uint32_t k = 0; k < n; k++) {
        MElement term =
            left ? s->mult(a->rows[i][k], x->rows[k][j]) : s->mult(x->rows[i][k], a->rows[k][j]);
        MElement next = s->add(sum, term);
        s->release(sum);
        s->release(term);
        sum = next;
      }
      MElement one = s->one();
      MElement cell = i == j ? s->add(one, sum) : s->copy(sum);
      s->release(one);
      s->release(sum);
      s->release(result.get()->rows[i][j]);
      result.get()->rows[i][j] = cell;
    }
  }
  return result;
}

// What one semiring made of the algorithm: the first failure of each check
// (matrices come smallest first) and the step counts by size.
struct SemiringRun {
  std::map<std::string, std::string> failures;
  std::map<uint32_t, std::set<int>> steps;

  void fail(const std::string &check, const std::string &message) {
    failures.emplace(check, message);
  }
};

// A step-wise run from prepare to the last step.  Returns the last state
// (none for a run without steps) and counts the steps; false when the run
// does not end.
bool run_steps(MAlgorithm *algorithm, MMatrix *a, Matrix *last, int *steps) {
  algorithm->prepare(a);
  *steps = 0;
  for (;;) {
    Matrix step;
    int more = algorithm->compute_next_step(step.get());
    ++*steps;
    *last = std::move(step);
    if (more == 0)
      return true;
    if (*steps >= kMostSteps)
      return false;
  }
}

void try_matrix(MAlgorithm *algorithm, MMatrix *a, MMatrix *interrupter, SemiringRun &run) {
  const std::string shown = "for A = " + matrix_text(a);
  const std::string before = matrix_text(a);
  Matrix result;
  algorithm->compute(result.get(), a);
  if (matrix_text(a) != before)
    run.fail("input-unchanged",
             "compute changed its input " + shown + ": it became " + matrix_text(a));
  Matrix last;
  int steps = 0;
  if (!run_steps(algorithm, a, &last, &steps)) {
    run.fail("run-ends", "the step-wise run " + shown + " has not ended after " +
                             std::to_string(kMostSteps) + " steps");
    return;
  }
  run.steps[a->size].insert(steps);
  if (matrix_text(a) != before)
    run.fail("input-unchanged",
             "the step-wise run changed its input " + shown + ": it became " + matrix_text(a));
  std::string differs = difference(last.get(), result.get());
  if (!differs.empty())
    run.fail("last-step", "the last step differs from compute " + shown + ": " + differs);
  // A second prepare in the middle of a run must start afresh.
  if (interrupter != nullptr) {
    algorithm->prepare(interrupter);
    Matrix first;
    if (algorithm->compute_next_step(first.get()) != 0) {
      Matrix again;
      int count = 0;
      if (run_steps(algorithm, a, &again, &count)) {
        differs = difference(again.get(), result.get());
        if (!differs.empty() || count != steps)
          run.fail("second-prepare", "a second prepare during a run does not start afresh " +
                                         shown + ": " +
                                         (differs.empty() ? "the step count differs" : differs));
      }
    }
  }
  if (result.get()->size != a->size)
    return;
  for (bool left : {true, false}) {
    differs = difference(result.get(), unfold(a, result.get(), left).get());
    if (!differs.empty())
      run.fail(left ? "closure-left" : "closure-right",
               std::string(left ? "X = 1 + A . X" : "X = 1 + X . A") + " fails " + shown + ": " +
                   differs);
  }
}

// Random matrices of sizes 0 to the largest over the semiring, their cells
// drawn from the smallest samples, half of them zero.
SemiringRun try_semiring(MAlgorithm *algorithm, MSemiring *s, const Options &options) {
  _matrixSemiring = s;
  Pool pool(s);
  fill_pool(pool, s, options, nullptr);
  pool.grow(kMatrixPoolSize, kMatrixLongestText);
  size_t cells = std::min(pool.size(), kCellSamples);
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> pick(0, cells - 1);
  std::bernoulli_distribution empty(0.5);
  SemiringRun run;
  Matrix previous;
  previous.get()->size = 0;
  for (uint32_t size = 0; size <= kLargestMatrix; size++) {
    for (int count = 0; count < (size == 0 ? 1 : kMatricesPerSize); count++) {
      Matrix a;
      a.get()->size = size;
      for (uint32_t i = 0; i < size; i++) {
        for (uint32_t j = 0; j < size; j++) {
          if (empty(random))
            continue;
          s->release(a.get()->rows[i][j]);
          a.get()->rows[i][j] = s->copy(pool[pick(random)]);
        }
      }
      try_matrix(algorithm, a.get(), previous.get()->size > 0 ? previous.get() : nullptr, run);
      previous = std::move(a);
    }
  }
  _matrixSemiring = nullptr;
  return run;
}

// Step counts by size, such as "0:1 1:1 2:2 3:3" or "4:3-5" where they vary.
std::string step_counts(const SemiringRun &run) {
  std::string text;
  for (const auto &[size, counts] : run.steps) {
    text +=
        (text.empty() ? "" : " ") + std::to_string(size) + ":" + std::to_string(*counts.begin());
    if (counts.size() > 1)
      text += "-" + std::to_string(*counts.rbegin());
  }
  return text;
}

// The semirings an algorithm is tried over: those named with --semiring,
// or else every loaded one (the accepted ones are checked, the others only
// probed).  Unknown names are reported.
std::vector<MSemiring *> load_semirings(const char *program, Report &report,
                                        const Options &options) {
  char *directory = g_path_get_dirname(program);
  MEventList *files = m_plugins_find(directory, "semirings", ".semiring");
  g_free(directory);
  std::vector<MSemiring *> all;
  for (guint i = 0; i < m_list_length(files); i++)
    if (MSemiring *s = m_plugins_load_semiring(static_cast<char *>(m_list_get(files, i)), nullptr))
      all.push_back(s);
  m_free_file_list(files);
  std::sort(all.begin(), all.end(),
            [](MSemiring *a, MSemiring *b) { return strcmp(a->id, b->id) < 0; });
  if (options.semirings.empty())
    return all;
  std::vector<MSemiring *> named;
  for (const std::string &id : options.semirings) {
    auto found = std::find_if(all.begin(), all.end(), [&](MSemiring *s) { return id == s->id; });
    if (found == all.end()) {
      report.add("error", "semiring", "no loaded semiring is named " + quoted(id));
      continue;
    }
    named.push_back(*found);
    all.erase(found);
  }
  for (MSemiring *s : all)
    m_plugins_free_semiring(s);
  return named;
}

// Reports what one semiring made of the algorithm.  Failures of the run are
// errors; the closure equations are a warning for a semiring the algorithm
// is meant for, and a semiring it does not accept is mentioned only when
// both equations hold.
void report_semiring_run(Report &report, MSemiring *s, bool accepted, bool named,
                         const SemiringRun &run) {
  const std::string over = std::string("over ") + quoted(s->id) + ": ";
  bool closure =
      run.failures.count("closure-left") == 0 && run.failures.count("closure-right") == 0;
  bool sound =
      run.failures.size() ==
      (closure ? 0u : run.failures.count("closure-left") + run.failures.count("closure-right"));
  if (!accepted && !named) {
    if (sound && closure)
      report.add("note", "not-accepted",
                 over + "not accepted, yet every result satisfies both closure equations");
    report.outcomes.push_back(
        {s->id, std::string("not accepted, closure ") + (sound && closure ? "holds" : "fails")});
    return;
  }
  if (!accepted)
    report.add("note", "not-accepted", over + "the algorithm does not accept this semiring");
  // Errors first, then the closure equations.
  for (bool equations : {false, true}) {
    for (const auto &[check, message] : run.failures) {
      bool equation = check == "closure-left" || check == "closure-right";
      if (equation == equations)
        report.add(equation ? "warning" : "error", check, over + message);
    }
  }
  report.add("note", "steps", over + "steps by size " + step_counts(run));
  report.outcomes.push_back({s->id, !sound    ? "errors"
                                    : closure ? "closure holds"
                                              : "closure fails"});
}

void check_algorithm_runs(Report &report, MAlgorithm *algorithm, const char *program,
                          const Options &options) {
  std::vector<MSemiring *> semirings = load_semirings(program, report, options);
  if (semirings.empty() && report.count("error") == 0)
    report.add("warning", "semiring", "no semiring is loaded to try the algorithm over");
  for (MSemiring *s : semirings) {
    bool accepted = m_plugins_accepts(algorithm, s->id);
    SemiringRun run = try_semiring(algorithm, s, options);
    report_semiring_run(report, s, accepted, !options.semirings.empty(), run);
  }
  for (MSemiring *s : semirings)
    m_plugins_free_semiring(s);
}

// ---------------------------------------------------------------------------
// Driver

bool has_suffix(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Report check_file(const std::string &path, const char *program, const Options &options) {
  Report report;
  report.file = path;
  report.kind = has_suffix(path, ".semiring") ? "semiring" : "algorithm";
  char *id = m_extract_name(path.c_str());
  report.id = id;
  g_free(id);
  // A bare file name would make the library loader search its system
  // directories instead of opening the file the user means.
  char *absolute = g_canonicalize_filename(path.c_str(), nullptr);
  const std::string file = absolute;
  g_free(absolute);
  MPluginProblems problems;
  if (report.kind == "semiring") {
    MSemiring *s = m_plugins_load_semiring(file.c_str(), &problems);
    if (s != nullptr)
      check_semiring_laws(report, s, file, options);
    m_plugins_free_semiring(s);
  } else {
    MAlgorithm *a = m_plugins_load_algorithm(file.c_str(), &_matrixFunctions, &problems);
    if (a != nullptr)
      check_algorithm_runs(report, a, program, options);
    m_plugins_free_algorithm(a);
  }
  report.refused = !problems.empty();
  for (const std::string &problem : problems)
    report.add("error", "load", problem);
  if (report.refused)
    report.add("note", "load", "the program does not load this plug-in");
  return report;
}

void print_text(const std::vector<Report> &reports) {
  for (const Report &r : reports) {
    for (const Diagnostic &d : r.diagnostics)
      printf("%s: %s: %s [%s]\n", r.file.c_str(), d.severity.c_str(), d.message.c_str(),
             d.check.c_str());
    int errors = r.count("error"), warnings = r.count("warning");
    printf("%s: %s: %d error%s, %d warning%s\n", r.file.c_str(),
           r.refused    ? "refused"
           : r.passed() ? "passed"
                        : "failed",
           errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
  }
}

void print_json(const std::vector<Report> &reports) {
  printf("{\"plugins\": [");
  for (size_t i = 0; i < reports.size(); i++) {
    const Report &r = reports[i];
    printf("%s\n  {\"file\": %s, \"kind\": %s, \"id\": %s, \"verdict\": %s,\n", i > 0 ? "," : "",
           json_string(r.file).c_str(), json_string(r.kind).c_str(), json_string(r.id).c_str(),
           json_string(r.refused    ? "refused"
                       : r.passed() ? "passed"
                                    : "failed")
               .c_str());
    printf("   \"outcomes\": {");
    for (size_t k = 0; k < r.outcomes.size(); k++)
      printf("%s%s: %s", k > 0 ? ", " : "", json_string(r.outcomes[k].first).c_str(),
             json_string(r.outcomes[k].second).c_str());
    printf("},\n   \"diagnostics\": [");
    for (size_t k = 0; k < r.diagnostics.size(); k++) {
      const Diagnostic &d = r.diagnostics[k];
      printf("%s\n    {\"severity\": %s, \"check\": %s, \"message\": %s}", k > 0 ? "," : "",
             json_string(d.severity).c_str(), json_string(d.check).c_str(),
             json_string(d.message).c_str());
    }
    printf("]}");
  }
  printf("\n]}\n");
}

int usage_error(const std::string &message) {
  fprintf(stderr, "quorlane-cli check: %s\n", message.c_str());
  fprintf(stderr, "Try 'quorlane-cli check --help'.\n");
  return kExitUsage;
}

// Takes the value of "--name value" or "--name=value"; false when argument
// is not that option.
bool option_value(const std::string &argument, const std::string &name, int &i, int argc,
                  char **argv, std::string &value, bool &missing) {
  if (argument == name) {
    missing = i + 1 >= argc;
    if (!missing)
      value = argv[++i];
    return true;
  }
  if (argument.rfind(name + "=", 0) != 0)
    return false;
  value = argument.substr(name.size() + 1);
  return true;
}

// Returns -1 when parsing succeeded, otherwise the exit status.
int parse(int argc, char **argv, Options &options) {
  bool options_end = false;
  for (int i = 2; i < argc; i++) {
    std::string argument = argv[i], value;
    bool missing = false;
    if (options_end || argument.empty() || argument[0] != '-') {
      if (!has_suffix(argument, ".semiring") && !has_suffix(argument, ".algorithm"))
        return usage_error("'" + argument + "' is neither a .semiring nor an .algorithm file");
      options.files.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      fputs(_usage, stdout);
      return kExitPass;
    } else if (option_value(argument, "--format", i, argc, argv, value, missing)) {
      if (missing || (value != "text" && value != "json"))
        return usage_error("--format takes text or json");
      options.json = value == "json";
    } else if (option_value(argument, "--samples", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--samples needs a value");
      char **parts = g_strsplit(value.c_str(), ",", -1);
      for (char **part = parts; *part != nullptr; part++)
        options.samples.push_back(*part);
      g_strfreev(parts);
    } else if (option_value(argument, "--matrix", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--matrix needs a file");
      if (!g_file_test(value.c_str(), G_FILE_TEST_IS_REGULAR))
        return usage_error("'" + value + "' is not a readable matrix file");
      options.matrices.push_back(value);
    } else if (option_value(argument, "--semiring", i, argc, argv, value, missing)) {
      if (missing)
        return usage_error("--semiring needs a name");
      options.semirings.push_back(value);
    } else {
      return usage_error("unknown option '" + argument + "'");
    }
  }
  if (options.files.empty())
    return usage_error("no plug-in file given");
  return -1;
}

} // namespace

int cli_check(int argc, char **argv) {
  Options options;
  int status = parse(argc, argv, options);
  if (status >= 0)
    return status;
  std::vector<Report> reports;
  for (const std::string &file : options.files)
    reports.push_back(check_file(file, argv[0], options));
  if (options.json)
    print_json(reports);
  else
    print_text(reports);
  bool passed =
      std::all_of(reports.begin(), reports.end(), [](const Report &r) { return r.passed(); });
  if (fflush(stdout) != 0)
    return kExitFail;
  return passed ? kExitPass : kExitFail;
}
