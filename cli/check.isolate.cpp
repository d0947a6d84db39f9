// The child process of a plug-in check, its notes of the calls in progress,
// and the parent's reading of how it ended.  See check.isolate.h.
//
// The notes live in one anonymous shared mapping made before the fork.  The
// child writes them without system calls (a plug-in call costs a few
// stores), and the parent reads the counters while the child runs and the
// rest only once the child is gone, so nothing needs a lock.
//
// A crash must read the same in a sanitizer build: the child puts the
// default handlers back for the signals of a crash (the sanitizers catch
// them to print a report and exit), so that the kernel's signal reaches the
// parent; a fault the sanitizer finds itself (a double free) ends the child
// with SIGABRT, as the C library's own check would.  The leak check that
// such a build makes at exit runs in the child at the end of its work.
#include "check.isolate.h"

#include "model.text.h"

#include <glib.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// The sanitizer runtime's hooks, present only in a sanitizer build.
extern "C" {
void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));
int __lsan_do_recoverable_leak_check(void) __attribute__((weak));
}

namespace check {

namespace {

// The plug-in calls that are noted, and how each is shown with its
// arguments X and Y.
enum Operation : int32_t {
  kZero,
  kOne,
  kStar,
  kAdd,
  kMult,
  kEquals,
  kCopy,
  kFromString,
  kToString,
  kRelease,
  kCompute,
  kPrepare,
  kNextStep,
  kLoad,
};

struct OperationName {
  const char *name;
  const char *shape; // "" when the arguments are not shown
};

constexpr OperationName kOperations[] = {
    {"zero", ""},
    {"one", ""},
    {"star", "X*"},
    {"add", "X + Y"},
    {"mult", "X . Y"},
    {"equals", "equals(X, Y)"},
    {"copy", "copy(X)"},
    {"from_string", ""},
    {"to_string", "to_string(X)"},
    {"release", "release(X)"},
    {"compute", ""},
    {"prepare", ""},
    {"compute_next_step", ""},
    {"loading the library", ""},
};

constexpr size_t kOperandsMost = 3;

// What the child is doing, shared with the parent.
struct Notes {
  // Counts the outermost calls begun; depth is the number of calls in
  // progress, one inside the other.
  std::atomic<uint64_t> sequence;
  std::atomic<uint32_t> depth;
  std::atomic<int32_t> outer;
  std::atomic<uintptr_t> outerArguments[2];
  std::atomic<int32_t> inner;
  // Set for good once copy has returned its own argument.
  std::atomic<bool> copyReturnedArgument;
  // Set when a plug-in called exit, with the status it gave.
  std::atomic<bool> exited;
  std::atomic<int> exitStatus;
  // What the checker is trying; written by the child only between calls.
  uint32_t operandCount;
  char operandLetters[kOperandsMost];
  uintptr_t operandElements[kOperandsMost];
  char operandTexts[1024];
  char context[2048];
};

Notes *_notes = nullptr;
std::vector<std::string> _faults;

// Copies text into a buffer of size bytes, cut at a character boundary
// with "…" when it does not fit.
void _copy_cut(char *buffer, size_t size, const std::string &text) {
  if (text.size() < size) {
    memcpy(buffer, text.c_str(), text.size() + 1);
    return;
  }
  size_t keep = size - 4;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
    keep--;
  memcpy(buffer, text.data(), keep);
  memcpy(buffer + keep, "\u2026", 4);
}

// One plug-in call in progress, noted for the time it lasts.
class Call {
public:
  Call(Operation operation, const void *x = nullptr, const void *y = nullptr) {
    depth_ = _notes->depth.load(std::memory_order_relaxed);
    if (depth_ == 0) {
      _notes->outer.store(operation, std::memory_order_relaxed);
      _notes->outerArguments[0].store(reinterpret_cast<uintptr_t>(x), std::memory_order_relaxed);
      _notes->outerArguments[1].store(reinterpret_cast<uintptr_t>(y), std::memory_order_relaxed);
      _notes->sequence.fetch_add(1, std::memory_order_relaxed);
    }
    _notes->inner.store(operation, std::memory_order_relaxed);
    _notes->depth.store(depth_ + 1, std::memory_order_release);
  }
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;
  ~Call() { _notes->depth.store(depth_, std::memory_order_release); }

private:
  uint32_t depth_;
};

// The records as the plug-ins filled them; a guarded record calls through
// the slot it was given.  Slots are templates because the operations take
// no context of their own.
constexpr int kSlots = 32;
MSemiring _semirings[kSlots];
int _slotsUsed = 0;
MAlgorithm _algorithm;

template <int Slot> struct Guarded {
  static MSemiring &s() { return _semirings[Slot]; }
  static MElement zero() {
    Call call(kZero);
    return s().zero();
  }
  static MElement one() {
    Call call(kOne);
    return s().one();
  }
  static MElement star(MElement a) {
    Call call(kStar, a);
    return s().star(a);
  }
  static MElement add(MElement a, MElement b) {
    Call call(kAdd, a, b);
    return s().add(a, b);
  }
  static MElement mult(MElement a, MElement b) {
    Call call(kMult, a, b);
    return s().mult(a, b);
  }
  static int equals(MElement a, MElement b) {
    Call call(kEquals, a, b);
    return s().equals(a, b);
  }
  static MElement copy(MElement a) {
    Call call(kCopy, a);
    MElement result = s().copy(a);
    if (result == a)
      _notes->copyReturnedArgument.store(true, std::memory_order_relaxed);
    return result;
  }
  static MElement from_string(const char *text, int32_t *count) {
    Call call(kFromString);
    return s().from_string(text, count);
  }
  static char *to_string(MElement a) {
    char *text = nullptr;
    {
      Call call(kToString, a);
      text = s().to_string(a);
    }
    if (text != nullptr)
      return text;
    if (_faults.empty() || _faults.back().rfind("to_string", 0) != 0) {
      std::string where = _notes->context;
      _faults.push_back(std::string("to_string of ") + quoted(s().id) +
                        " gives no text (NULL); the program shows \"" M_TEXT_NO_TEXT
                        "\" instead and refuses to write a matrix holding such an element" +
                        (where.empty() ? "" : " (first seen " + where + ")"));
    }
    return g_strdup(M_TEXT_NO_TEXT);
  }
  static void release(MElement a) {
    Call call(kRelease, a);
    s().release(a);
  }
  static void install(MSemiring *record) {
    _semirings[Slot] = *record;
    record->zero = zero;
    record->one = one;
    record->star = star;
    record->add = add;
    record->mult = mult;
    record->equals = equals;
    record->copy = copy;
    record->from_string = from_string;
    record->to_string = to_string;
    record->release = release;
  }
};

template <int... Slots>
void _install(int slot, MSemiring *record, std::integer_sequence<int, Slots...>) {
  ((slot == Slots ? Guarded<Slots>::install(record) : void()), ...);
}

void _compute(MMatrix *result, MMatrix *a) {
  Call call(kCompute);
  _algorithm.compute(result, a);
}

void _prepare(MMatrix *a) {
  Call call(kPrepare);
  _algorithm.prepare(a);
}

int _compute_next_step(MMatrix *output) {
  Call call(kNextStep);
  return _algorithm.compute_next_step(output);
}

// A sanitizer that finds a fault (a double free) ends the process with an
// exit status of its own; an abort reads the same as in a plain build.
void _abort_on_death() {
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
}

// Reached when a plug-in calls exit: the status is kept where the parent
// finds it and the process ends at once, without running the handlers that
// belong to the parent (its buffered output would be written twice).
void _on_exit(int status, void *) {
  _notes->exitStatus.store(status);
  _notes->exited.store(true);
  _exit(status);
}

// The report as a sequence of length-prefixed strings.
void _put(std::string &out, const std::string &text) {
  out += std::to_string(text.size()) + ":" + text;
}

// The stream from child to parent is a sequence of records: "diagnostic"
// with severity, check and message, sent as each finding is made, and one
// "report" with the whole report at the end, which supersedes them.
std::string _serialise(const Report &report) {
  std::string out;
  _put(out, "report");
  _put(out, report.file);
  _put(out, report.kind);
  _put(out, report.id);
  _put(out, report.refused ? "1" : "0");
  _put(out, std::to_string(report.diagnostics.size()));
  for (const Diagnostic &d : report.diagnostics) {
    _put(out, d.severity);
    _put(out, d.check);
    _put(out, d.message);
  }
  _put(out, std::to_string(report.outcomes.size()));
  for (const auto &[name, outcome] : report.outcomes) {
    _put(out, name);
    _put(out, outcome);
  }
  return out;
}

// Reads what _serialise wrote; false when the text is cut short.
class Reader {
public:
  explicit Reader(const std::string &text) : text_(text) {}
  bool take(std::string &value) {
    size_t colon = text_.find(':', at_);
    if (colon == std::string::npos || colon == at_ || colon - at_ > 12)
      return false;
    size_t length = std::strtoull(text_.c_str() + at_, nullptr, 10);
    if (length > text_.size() - colon - 1)
      return false;
    value = text_.substr(colon + 1, length);
    at_ = colon + 1 + length;
    return true;
  }
  bool count(size_t &value) {
    std::string text;
    if (!take(text) || text.empty() || text.size() > 9)
      return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
  }

private:
  const std::string &text_;
  size_t at_ = 0;
};

bool _read_report(Reader &in, Report &report) {
  std::string refused;
  size_t count = 0;
  if (!in.take(report.file) || !in.take(report.kind) || !in.take(report.id) || !in.take(refused) ||
      !in.count(count))
    return false;
  report.refused = refused == "1";
  report.diagnostics.clear();
  for (size_t i = 0; i < count; i++) {
    Diagnostic d;
    if (!in.take(d.severity) || !in.take(d.check) || !in.take(d.message))
      return false;
    report.diagnostics.push_back(d);
  }
  if (!in.count(count))
    return false;
  report.outcomes.clear();
  for (size_t i = 0; i < count; i++) {
    std::pair<std::string, std::string> outcome;
    if (!in.take(outcome.first) || !in.take(outcome.second))
      return false;
    report.outcomes.push_back(outcome);
  }
  return true;
}

// Reads the records of the child into report: the whole report when it
// came (true), otherwise the findings sent before the child ended.
bool _deserialise(const std::string &text, Report &report) {
  Reader in(text);
  std::string tag;
  while (in.take(tag)) {
    if (tag == "report")
      return _read_report(in, report);
    Diagnostic d;
    if (tag != "diagnostic" || !in.take(d.severity) || !in.take(d.check) || !in.take(d.message))
      return false;
    report.diagnostics.push_back(d);
  }
  return false;
}

bool _write_all(int descriptor, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// The child's end of the stream to the parent.
int _channel = -1;

void _send_diagnostic(const Diagnostic &d) {
  std::string out;
  _put(out, "diagnostic");
  _put(out, d.severity);
  _put(out, d.check);
  _put(out, d.message);
  _write_all(_channel, out);
}

// The child: plain signal handling, no core files, output of the plug-in
// kept off the report's stream; then the work, whose findings go to the
// parent as they are made and its report at the end.
[[noreturn]] void _run_child(int descriptor, const std::function<Report()> &work) {
  _channel = descriptor;
  diagnosticSink = _send_diagnostic;
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    signal(number, SIG_DFL);
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  if (__sanitizer_set_death_callback != nullptr)
    __sanitizer_set_death_callback(_abort_on_death);
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  on_exit(_on_exit, nullptr);
  Report report = work();
  // Leaks of the checked plug-in are found here; the child ends without
  // the parent's exit handlers.
  int status = 0;
  diagnosticSink = nullptr;
  if (__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0)
    report.add("error", "leak",
               "memory was left unreleased during the check (the leaks are listed above)");
  if (!_write_all(descriptor, _serialise(report)))
    status = 1;
  _exit(status);
}

// The argument of a noted call as the checker named it: its letter, or "(a
// result)" for an element the checker made on the way.
std::string _argument(uintptr_t element) {
  for (uint32_t i = 0; i < _notes->operandCount && i < kOperandsMost; i++)
    if (_notes->operandElements[i] == element)
      return std::string(1, _notes->operandLetters[i]);
  return "(a result)";
}

// The noted call and what it was tried on, followed by outcome: "mult
// crashed (SIGSEGV) on a . b with a = "2", b = "3", while ...".
std::string _describe(const std::string &outcome) {
  const int32_t outer = _notes->outer.load();
  const int32_t inner = _notes->inner.load();
  const uint32_t depth = _notes->depth.load();
  if (depth == 0 || outer < 0 || outer > kLoad)
    return std::string("the check's process ") + outcome +
           (_notes->context[0] != '\0' ? std::string(", ") + _notes->context : "");
  std::string text = std::string(kOperations[outer].name) + " " + outcome;
  if (depth >= 2 && inner >= 0 && inner <= kLoad)
    text += std::string(" in its call of ") + kOperations[inner].name;
  std::string shape = kOperations[outer].shape;
  if (!shape.empty() && _notes->operandCount > 0) {
    std::string formula;
    for (char c : shape) {
      if (c == 'X' || c == 'Y')
        formula += _argument(_notes->outerArguments[c == 'X' ? 0 : 1].load());
      else
        formula += c;
    }
    text += " on " + formula + _notes->operandTexts;
  }
  if (_notes->context[0] != '\0')
    text += std::string(", ") + _notes->context;
  if (_notes->copyReturnedArgument.load())
    text += "; copy had returned its own argument, so one element may have been released twice";
  return text;
}

std::string _signal_name(int number) {
  const char *abbreviation = sigabbrev_np(number);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                 : "signal " + std::to_string(number);
}

std::string _seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Waits for the child's report, ending the child when a call exceeds the
// time limit.  Returns the child's wait status; hung tells whether the
// child was ended for that.
int _wait_for_child(pid_t child, int descriptor, double call_seconds, std::string &received,
                    bool &hung) {
  const gint64 limit = static_cast<gint64>(call_seconds * G_USEC_PER_SEC);
  uint64_t sequence = _notes->sequence.load();
  gint64 since = g_get_monotonic_time();
  bool ended = false;
  int status = 0;
  hung = false;
  for (;;) {
    if (descriptor >= 0) {
      struct pollfd ready = {descriptor, POLLIN, 0};
      if (poll(&ready, 1, 50) > 0) {
        char buffer[65536];
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got > 0)
          received.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
          descriptor = -1;
      }
    } else {
      g_usleep(10000);
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      if (descriptor < 0)
        break;
      continue; // the rest of the report is still in the pipe
    }
    if (ended)
      break;
    const uint64_t now_sequence = _notes->sequence.load();
    const gint64 now = g_get_monotonic_time();
    if (now_sequence != sequence || _notes->depth.load() == 0) {
      sequence = now_sequence;
      since = now;
    } else if (now - since > limit) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      hung = true;
      break;
    }
  }
  return status;
}

} // namespace

NotedLoading::NotedLoading() {
  if (_notes != nullptr)
    call_ = new Call(kLoad);
}

NotedLoading::~NotedLoading() {
  delete static_cast<Call *>(call_);
}

void guard_semiring(MSemiring *semiring) {
  if (_notes == nullptr || _slotsUsed >= kSlots)
    return;
  _install(_slotsUsed++, semiring, std::make_integer_sequence<int, kSlots>());
}

void guard_algorithm(MAlgorithm *algorithm) {
  if (_notes == nullptr)
    return;
  _algorithm = *algorithm;
  algorithm->compute = _compute;
  algorithm->prepare = _prepare;
  algorithm->compute_next_step = _compute_next_step;
}

void note_context(const std::string &context, const std::vector<Operand> &operands) {
  if (_notes == nullptr)
    return;
  _copy_cut(_notes->context, sizeof _notes->context, context);
  std::string texts;
  uint32_t count = 0;
  for (const Operand &operand : operands) {
    if (count == kOperandsMost)
      break;
    _notes->operandLetters[count] = operand.letter;
    _notes->operandElements[count] = reinterpret_cast<uintptr_t>(operand.element);
    texts += (count == 0 ? " with " : ", ") + std::string(1, operand.letter) + " = " +
             quoted(operand.text);
    count++;
  }
  _notes->operandCount = count;
  _copy_cut(_notes->operandTexts, sizeof _notes->operandTexts, texts);
}

void note_context_of_growth(const std::vector<Operand> &operands) {
  note_context("while the samples were grown", operands);
}

std::vector<std::string> take_faults() {
  std::vector<std::string> faults;
  faults.swap(_faults);
  return faults;
}

Report run_isolated(const Report &blank, const std::function<Report()> &work, double call_seconds) {
  Report report = blank;
  void *shared =
      mmap(nullptr, sizeof(Notes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int channel[2];
  if (shared == MAP_FAILED || pipe(channel) != 0) {
    report.add("error", "isolation",
               std::string("no process could be prepared for the check: ") + g_strerror(errno));
    if (shared != MAP_FAILED)
      munmap(shared, sizeof(Notes));
    return report;
  }
  _notes = new (shared) Notes();
  _notes->outer = -1;
  _notes->inner = -1;
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    _run_child(channel[1], work);
  }
  close(channel[1]);
  if (child < 0) {
    report.add("error", "isolation",
               std::string("no process could be started for the check: ") + g_strerror(errno));
  } else {
    std::string received;
    bool hung = false;
    int status = _wait_for_child(child, channel[0], call_seconds, received, hung);
    Report given = blank;
    bool complete = _deserialise(received, given);
    // What was found before the child ended stays in the report.
    if (!complete)
      report.diagnostics = given.diagnostics;
    if (hung) {
      report.add("error", "hang",
                 _describe("did not return within " + _seconds(call_seconds) + " s"));
    } else if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      report = given;
    } else if (WIFSIGNALED(status)) {
      int number = WTERMSIG(status);
      report.add(
          "error", "crash",
          _describe((number == SIGABRT ? "aborted (" : "crashed (") + _signal_name(number) + ")"));
    } else if (WIFEXITED(status)) {
      int code = _notes->exited.load() ? _notes->exitStatus.load() : WEXITSTATUS(status);
      report.add("error", "exit",
                 _describe("ended the process (exit status " + std::to_string(code) + ")"));
    }
  }
  close(channel[0]);
  _notes->~Notes();
  munmap(shared, sizeof(Notes));
  _notes = nullptr;
  return report;
}

} // namespace check
