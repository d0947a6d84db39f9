// Loading a built semiring plug-in as the program does, and driving it
// through its record.
#include "semiring_loader.h"

#include <gmodule.h>
#include <gtest/gtest.h>
#include <string.h>

std::string semiring_path(const std::string &id) {
  // QUORLANE_BUILD_DIR is set when the tests are compiled. For example, the id probability gives
  // <build>/semirings/probability.semiring.
  return std::string(QUORLANE_BUILD_DIR) + "/semirings/" + id + ".semiring";
}

const std::vector<std::string> &all_semiring_ids() {
  // Built once on first use; the PluginFiles tests are instantiated over this list.
  static const std::vector<std::string> ids = {"boolean", "probability", "capacity",
                                               "frimmel", "invert",      "lexorin"};
  return ids;
}

// Each failure sets error_ and returns early. record_ starts zeroed, so operations left unfilled
// stay null for the final check.
LoadedSemiring::LoadedSemiring(const std::string &id) {
  std::string path = semiring_path(id);
  module_ = g_module_open(path.c_str(), G_MODULE_BIND_LAZY);
  if (module_ == nullptr) {
    error_ = std::string("cannot open ") + path + ": " + g_module_error();
    return;
  }
  gpointer entry = nullptr;
  // A symbol that is found but null is treated as missing.
  if (!g_module_symbol(module_, M_SEMIRING_ENTRY_POINT, &entry) || entry == nullptr) {
    error_ = path + " has no " M_SEMIRING_ENTRY_POINT;
    return;
  }
  // The entry point fills the test's own record in place.
  reinterpret_cast<MSemiringInitialize>(entry)(&record_);
  if (record_.zero == nullptr || record_.one == nullptr || record_.star == nullptr ||
      record_.add == nullptr || record_.mult == nullptr || record_.equals == nullptr ||
      record_.copy == nullptr || record_.from_string == nullptr || record_.to_string == nullptr ||
      record_.release == nullptr)
    error_ = path + " left an operation empty";
}

LoadedSemiring::~LoadedSemiring() {
  // Elems hold a pointer into record_ and are released through it, so they must be destroyed
  // before this runs.
  if (module_ != nullptr)
    g_module_close(module_);
}

// The current element is released first. The other Elem's semiring is then cleared, and that is
// what stops its destructor from releasing the element again. Moving an Elem into itself does
// nothing.
Elem &Elem::operator=(Elem &&other) noexcept {
  if (this != &other) {
    if (semiring_ != nullptr)
      semiring_->release(element_);
    semiring_ = other.semiring_;
    element_ = other.element_;
    other.semiring_ = nullptr;
  }
  return *this;
}

Elem::~Elem() {
  if (semiring_ != nullptr)
    semiring_->release(element_);
}

std::string Elem::text() const {
  // to_string returns a string that is copied here and then freed with g_free.
  char *text = semiring_->to_string(element_);
  std::string result = text;
  g_free(text);
  return result;
}

Elem read(MSemiring *s, const char *text) {
  return Elem(s, s->from_string(text, nullptr));
}

Elem read(MSemiring *s, const char *text, int32_t *count) {
  return Elem(s, s->from_string(text, count));
}

namespace {

// Reads an operand of a table row, which must be a whole element.
Elem operand(MSemiring *s, const char *text) {
  // -1 shows whether the count was written at all; it must equal the full length, so an operand
  // that is read only in part, or rejected, fails.
  int32_t count = -1;
  Elem e = read(s, text, &count);
  EXPECT_EQ(count, static_cast<int32_t>(strlen(text))) << "operand \"" << text << "\"";
  return e;
}

} // namespace

void expect_operations(MSemiring *s, const std::vector<OperationCase> &cases) {
  for (const OperationCase &c : cases) {
    std::string op = c.operation;
    SCOPED_TRACE(op + "(" + (c.a ? c.a : "") + (c.b ? std::string(", ") + c.b : "") + ")");
    if (op == "zero" || op == "one") {
      // zero and one take no operands, so the rest of the row is skipped.
      Elem r(s, op == "zero" ? s->zero() : s->one());
      EXPECT_EQ(r.text(), c.expected);
      continue;
    }
    Elem a = operand(s, c.a);
    bool binary = op == "add" || op == "mult" || op == "equals";
    Elem b = binary ? operand(s, c.b) : Elem(s, s->zero());
    // The texts are taken before the operation so that any change the operation makes to its
    // operands shows up afterwards.
    std::string aText = a.text();
    std::string bText = b.text();
    if (op == "equals") {
      // Any nonzero answer counts as "1".
      EXPECT_EQ(s->equals(a.get(), b.get()) != 0 ? "1" : "0", std::string(c.expected));
    } else {
      MElement r = nullptr;
      if (op == "star")
        r = s->star(a.get());
      else if (op == "copy")
        r = s->copy(a.get());
      else if (op == "add")
        r = s->add(a.get(), b.get());
      else if (op == "mult")
        r = s->mult(a.get(), b.get());
      else
        ADD_FAILURE() << "unknown operation";
      Elem result(s, r);
      EXPECT_EQ(result.text(), c.expected);
    }
    // Operations must leave their operands as they were, even where the result may share their
    // nodes.
    EXPECT_EQ(a.text(), aText) << "first operand changed";
    EXPECT_EQ(b.text(), bText) << "second operand changed";
  }
}

void expect_reads(MSemiring *s, const std::vector<ReadCase> &cases) {
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(std::string("from_string(\"") + c.text + "\")");
    // -7 shows whether from_string writes the count; rejected rows expect 0 there.
    int32_t count = -7;
    Elem counted = read(s, c.text, &count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(counted.text(), c.written);
    // Without a count the same element comes back (and nothing is written
    // through the missing pointer).
    Elem uncounted = read(s, c.text);
    EXPECT_EQ(uncounted.text(), c.written);
    // The reads with and without a count must also give equal elements, not only equal texts.
    EXPECT_NE(s->equals(counted.get(), uncounted.get()), 0);
  }
}
