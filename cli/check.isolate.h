// Checking a plug-in in a process of its own.  A plug-in under test may
// crash, abort, loop or end the process; the checker must outlive it and
// say which call did it.  Each plug-in file is checked in a child process
// (fork); the child notes every plug-in call it is about to make in memory
// shared with the parent, and the parent, waiting for the child's report,
// names the call that never came back.
//
// Time limit: each outermost plug-in call (a semiring operation made by the
// checker, or an algorithm entry with the semiring calls it makes) must
// return within the limit; the whole check of a plug-in has no limit of its
// own, since a slow but sound plug-in makes many quick calls.
#pragma once

#include "check.internal.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace check {

// The time limit of one plug-in call when none is given.
constexpr double kDefaultCallSeconds = 5.0;

// Runs work in a child process and returns its report.  When the child ends
// without one (a signal, an exit from inside the plug-in, a call beyond the
// time limit, which ends the child), the result is blank with one error
// that names the call in progress and what it was tried on.
Report run_isolated(const Report &blank, const std::function<Report()> &work, double call_seconds);

// In the child: every call of the record's operations (of the algorithm's
// entries) is noted before it is made, so that the parent can name it.
// to_string giving no text is recorded as a fault (see take_faults) and
// answered with the marked text the program shows.  Nothing is done outside
// a child of run_isolated.
void guard_semiring(MSemiring *semiring);
void guard_algorithm(MAlgorithm *algorithm);

// In the child: notes the loading of the plug-in under test (its library's
// constructors and its entry point) as one call for as long as it lives.
class NotedLoading {
public:
  NotedLoading();
  NotedLoading(const NotedLoading &) = delete;
  NotedLoading &operator=(const NotedLoading &) = delete;
  ~NotedLoading();

private:
  void *call_ = nullptr;
};

// Names what the checker is trying, for the report of a call that does not
// come back: context is a phrase such as "while the laws were tried", and
// operands the elements under test with their letters and texts
// (check.internal.h).  A call
// whose argument is one of them is reported with its letter.
void note_context(const std::string &context, const std::vector<Operand> &operands = {});

// The faults that the guards recorded so far (one sentence each, at most
// one per kind of fault), and forgets them.
std::vector<std::string> take_faults();

} // namespace check
