// Plug-in discovery: only complete plug-ins are listed; selecting an
// algorithm fills the suitable semirings.
#include "model.algorithms.h"
#include "model.descriptions.h"
#include "model.h"
#include "model.plugin_texts.h"
#include "model.plugins.h"
#include "model.semirings.h"
#include "prop.h"
#include "support.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// This is the path of an algorithm library built for the tests, taken from a macro defined outside
// this file.
const std::string fixture_algorithm = QUORLANE_FIXTURE_ALGORITHM;
// A real semiring library. Copied under an algorithm name, it also serves as a library without the
// algorithm entry point.
const std::string boolean_library = testsupport::build_dir() + "/semirings/boolean.semiring";

std::string algorithm_info(const std::string &body) {
  return "<?xml version=\"1.0\"?>\n<algorithm name=\"Fixture\">" + body + "</algorithm>";
}

// The least an algorithm description needs in order to be listed: a description and code that each
// start with text.
const std::string complete_body = "<description>Adds one.</description><code>for d: add one</code>";

// A program directory with crafted plug-ins; the core runs on it.
class Registry : public testing::Test {
protected:
  // Copies the library into algorithms/ under the given name. The description file is written
  // beside it, as name plus ".algorithm.info", unless info is null, which leaves the plug-in
  // without one. dir.mkdir is called for every plug-in, so it must succeed on a directory that
  // already exists.
  void add_algorithm(const std::string &name, const std::string *info,
                     const std::string &library = fixture_algorithm) {
    std::string path = dir.mkdir("algorithms") + "/" + name + ".algorithm";
    fs::copy_file(library, path);
    if (info != nullptr)
      dir.write("algorithms/" + name + ".algorithm.info", *info);
  }
  // Same as add_algorithm, for the semirings directory, with the semiring suffixes and the boolean
  // library as default.
  void add_semiring(const std::string &name, const std::string *info,
                    const std::string &library = boolean_library) {
    std::string path = dir.mkdir("semirings") + "/" + name + ".semiring";
    fs::copy_file(library, path);
    if (info != nullptr)
      dir.write("semirings/" + name + ".semiring.info", *info);
  }
  // Starts the core on the prepared directory; the flag lets TearDown stop only what was started.
  void start() {
    m_initialize((dir.path() + "/quorlane").c_str());
    prop_initialize();
    started = true;
  }
  // Tests that never call start leave the core untouched, so the clean-up calls are skipped for
  // them.
  void TearDown() override {
    if (started) {
      m_clean_up();
      prop_clean_up();
    }
  }
  // A set is used because the listing order is not part of what these tests check.
  std::set<std::string> algorithm_ids() {
    std::set<std::string> ids;
    for (guint i = 0; i < m_algorithms_length(); i++)
      ids.insert(m_algorithms_get(i)->id);
    return ids;
  }
  // A vector keeps the registry's order for the tests that do check order.
  std::vector<std::string> suitable_ids() {
    std::vector<std::string> ids;
    for (guint i = 0; i < m_semirings_length(); i++)
      ids.push_back(m_semirings_get(i)->id);
    return ids;
  }
  TempDir dir;
  bool started = false;
};

// Only "complete" and "capitals" may be listed, so element names inside the description are
// matched without regard to case. Each other entry is refused for one reason. These are: an
// accepts element without a semiring attribute, no name attribute, a description starting with an
// element, an empty description, no code, malformed XML, a missing description file, a library
// without the algorithm entry point, a directory named like a plug-in, and a text file.
TEST_F(Registry, OnlyCompleteAlgorithmsAreListed) {
  const std::string complete = algorithm_info(complete_body);
  const std::string no_accepts_attribute = algorithm_info(
      "<description>d</description><accepts semiring=\"boolean\"/><accepts/><code>c</code>");
  const std::string no_name = "<algorithm><description>d</description><code>c</code></algorithm>";
  const std::string element_first =
      algorithm_info("<description><b/>text after</description><code>c</code>");
  const std::string empty_description = algorithm_info("<description/><code>c</code>");
  const std::string no_code = algorithm_info("<description>d</description>");
  const std::string malformed = algorithm_info("<description>d</description><code>c");
  const std::string capitals = algorithm_info("<Description>d</Description><CODE>c</CODE>");

  add_algorithm("complete", &complete);
  add_algorithm("capitals", &capitals);
  add_algorithm("noaccepts", &no_accepts_attribute);
  add_algorithm("noname", &no_name);
  add_algorithm("elementfirst", &element_first);
  add_algorithm("emptydescription", &empty_description);
  add_algorithm("nocode", &no_code);
  add_algorithm("malformed", &malformed);
  add_algorithm("noinfo", nullptr);
  add_algorithm("notaplugin", &complete, boolean_library); // no algorithm_initialize
  dir.mkdir("algorithms/folder.algorithm");
  dir.write("algorithms/folder.algorithm.info", complete);
  dir.write("algorithms/text.algorithm", "not a library");
  dir.write("algorithms/text.algorithm.info", complete);
  start();

  EXPECT_EQ(algorithm_ids(), (std::set<std::string>{"complete", "capitals"}));
  for (guint i = 0; i < m_algorithms_length(); i++) {
    MAlgorithm *a = m_algorithms_get(i);
    EXPECT_STREQ(a->name, "Fixture");
    ASSERT_NE(a->accepts, nullptr);
    EXPECT_EQ(a->accepts[0], nullptr); // no accepts: every semiring
  }
  // An index past the end of the list yields null rather than an element.
  EXPECT_EQ(m_algorithms_get(2), nullptr);
}

// Leading blanks of the description are dropped but trailing ones kept: "  Adds one. " becomes
// "Adds one. ". Code is kept byte for byte, line breaks included. Accepts values keep file order
// and end with a null entry.
TEST_F(Registry, DescriptionContentKeepsTrailingWhiteSpaceAndLineBreaks) {
  const std::string info = algorithm_info("<description>  Adds one. </description>"
                                          "<accepts semiring=\"b\"/><accepts semiring=\"a\"/>"
                                          "<code>for d\n  add one\n</code>");
  add_algorithm("fixture", &info);
  start();
  MAlgorithm *a = m_algorithms_get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->description, "Adds one. ");
  EXPECT_STREQ(a->code, "for d\n  add one\n");
  ASSERT_NE(a->accepts[1], nullptr);
  EXPECT_STREQ(a->accepts[0], "b");
  EXPECT_STREQ(a->accepts[1], "a");
  EXPECT_EQ(a->accepts[2], nullptr);
}

// A description holding only a blank counts as empty, and a library without the semiring entry
// point is refused. Semiring element names, like algorithm ones, are matched without regard to
// case.
TEST_F(Registry, OnlyCompleteSemiringsAreListed) {
  const std::string complete = "<semiring name=\"B\"><description>d</description></semiring>";
  const std::string no_name = "<semiring><description>d</description></semiring>";
  const std::string empty = "<semiring name=\"B\"><description> </description></semiring>";
  const std::string capitals = "<semiring name=\"B\"><DESCRIPTION>d</DESCRIPTION></semiring>";
  add_semiring("complete", &complete);
  add_semiring("capitals", &capitals);
  add_semiring("noname", &no_name);
  add_semiring("emptydescription", &empty);
  add_semiring("noinfo", nullptr);
  add_semiring("notaplugin", &complete, fixture_algorithm); // no semiring_initialize
  dir.mkdir("semirings/folder.semiring");
  dir.write("semirings/folder.semiring.info", complete);
  const std::string info = algorithm_info(complete_body);
  add_algorithm("fixture", &info);
  start();

  // The semiring list holds only the semirings suitable for the selected algorithm, so an
  // algorithm must be selected first. This one has no accepts elements, so every listed semiring
  // is suitable.
  m_algorithms_select(0);
  std::vector<std::string> ids = suitable_ids();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"capitals", "complete"}));
  EXPECT_STREQ(m_semirings_get(0)->name, "B");
  EXPECT_STREQ(m_semirings_get(0)->description, "d");
}

// Records the events on the suitable-semiring list.
std::vector<int> events;
void on_will_change() {
  events.push_back(0);
}
void on_changed() {
  events.push_back(1);
}
void on_added() {
  events.push_back(2);
}
void on_cleared() {
  events.push_back(4);
}
void on_possible() {
  events.push_back(5);
}
// Codes 0 and 1 here are the algorithm list's will-change and changed events.
std::vector<int> algorithm_events;
void on_algorithm_will_change() {
  algorithm_events.push_back(0);
}
void on_algorithm_changed() {
  algorithm_events.push_back(1);
}

class Suitability : public Registry {
protected:
  // Semirings boolean, capacity, probability (all the boolean library, which
  // is all a filter needs) and algorithms with the given accept lists.
  void start_with(const std::vector<std::vector<std::string>> &accept_lists) {
    // All three semirings share one description and one library; their ids come only from the file
    // names.
    const std::string info = "<semiring name=\"S\"><description>d</description></semiring>";
    for (const char *id : {"boolean", "capacity", "probability"})
      add_semiring(id, &info);
    int number = 0;
    for (const auto &accepts : accept_lists) {
      std::string body = "<description>d</description>";
      for (const auto &id : accepts)
        body += "<accepts semiring=\"" + id + "\"/>";
      body += "<code>c</code>";
      const std::string algorithm = algorithm_info(body);
      // The algorithms are named a0, a1 and so on, in the order of accept_lists.
      add_algorithm("a" + std::to_string(number++), &algorithm);
    }
    start();
    // Hooks are added after start, so loading the plug-ins records no events and only later
    // selections do.
    m_semirings_add_hook(M_EVENT_ACTIVE_WILL_CHANGE, on_will_change);
    m_semirings_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, on_changed);
    m_semirings_add_hook(M_EVENT_ITEM_ADDED, on_added);
    m_semirings_add_hook(M_EVENT_CLEARED, on_cleared);
    m_semirings_add_hook(M_EVENT_SELECTING_POSSIBLE_CHANGED, on_possible);
    m_algorithms_add_hook(M_EVENT_ACTIVE_WILL_CHANGE, on_algorithm_will_change);
    m_algorithms_add_hook(M_EVENT_ACTIVE_HAS_CHANGED, on_algorithm_changed);
  }
  // The algorithm whose id is "a" + number (directory order is arbitrary).
  gint32 algorithm_index(int number) {
    for (guint i = 0; i < m_algorithms_length(); i++)
      if (m_algorithms_get(i)->id == "a" + std::to_string(number))
        return static_cast<gint32>(i);
    return -1;
  }
  std::vector<std::string> sorted_suitable() {
    std::vector<std::string> ids = suitable_ids();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

// Ids must match exactly, so "Boolean" accepts nothing, an empty list accepts all, and an unknown
// id accepts nothing. Before any algorithm is chosen the list is empty and selecting is
// impossible. Once one is chosen, selecting is possible even when nothing is suitable.
TEST_F(Suitability, AcceptListsFilterByExactIdentityName) {
  start_with({{"boolean", "probability"}, {"Boolean"}, {}, {"lexorin"}});
  EXPECT_EQ(m_semirings_is_selecting_possible(), 0);
  EXPECT_EQ(m_semirings_length(), 0u);

  m_algorithms_select(algorithm_index(0));
  EXPECT_EQ(sorted_suitable(), (std::vector<std::string>{"boolean", "probability"}));
  // Suitable semirings keep the order of all semirings.
  std::vector<std::string> all;
  // The expected order is built from the list of all semirings with capacity left out, so the
  // check does not depend on directory order.
  for (guint i = 0; i < m_semirings_all_length(); i++)
    if (std::string(m_semirings_all_get(i)->id) != "capacity")
      all.push_back(m_semirings_all_get(i)->id);
  EXPECT_EQ(suitable_ids(), all);

  m_algorithms_select(algorithm_index(1));
  EXPECT_TRUE(suitable_ids().empty()); // "Boolean" is not "boolean"
  m_algorithms_select(algorithm_index(2));
  EXPECT_EQ(sorted_suitable(), (std::vector<std::string>{"boolean", "capacity", "probability"}));
  m_algorithms_select(algorithm_index(3));
  EXPECT_TRUE(suitable_ids().empty());
  EXPECT_EQ(m_semirings_is_selecting_possible(), 1);
}

// With no algorithm selected, a semiring selection raises no event and leaves the index at -1 and
// the selection at null.
TEST_F(Suitability, SelectingBeforeAnyAlgorithmDoesNothing) {
  start_with({{}});
  m_semirings_select(0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(m_semirings_get_selected_index(), -1);
  EXPECT_EQ(m_semirings_get_selected(), nullptr);
}

// Selecting a0, which accepts only an unknown id, raises only 5. Selecting a1 then adds all three
// semirings, with no 4 because the list was already empty. After a semiring is selected, choosing
// a2 clears the list (4), drops the selection (0, 1) and adds the one boolean semiring (2).
// Deselecting the algorithm then clears the list (4) and makes selecting impossible (5).
TEST_F(Suitability, EventsWhileTheListIsRebuilt) {
  start_with({{"lexorin"}, {}, {"boolean"}});
  // The first selection raises event 5 although nothing is suitable.
  m_algorithms_select(algorithm_index(0));
  EXPECT_EQ(events, (std::vector<int>{5}));
  events.clear();
  m_algorithms_select(algorithm_index(1));
  EXPECT_EQ(events, (std::vector<int>{2, 2, 2})); // empty before: no event 4
  m_semirings_select(1);
  EXPECT_EQ(m_semirings_get_selected_index(), 1);
  MSemiring *selected = m_semirings_get_selected();
  ASSERT_NE(selected, nullptr);
  events.clear();
  // Another algorithm accepting the same semiring still drops the selection.
  m_algorithms_select(algorithm_index(2));
  EXPECT_EQ(events, (std::vector<int>{4, 0, 1, 2}));
  EXPECT_EQ(m_semirings_get_selected(), nullptr);
  EXPECT_EQ(m_semirings_get_selected_index(), -1);
  // Deselecting the algorithm makes selecting impossible.
  events.clear();
  m_algorithms_select(-1);
  EXPECT_EQ(events, (std::vector<int>{4, 5}));
  EXPECT_EQ(m_semirings_is_selecting_possible(), 0);
}

// Selecting the index that is already selected raises no second pair of events.
TEST_F(Suitability, SelectingTheSameAlgorithmTwiceRaisesOnce) {
  start_with({{}, {}});
  m_algorithms_select(1);
  m_algorithms_select(1);
  EXPECT_EQ(algorithm_events, (std::vector<int>{0, 1}));
  EXPECT_EQ(m_algorithms_get_selected(), m_algorithms_get(1));
  // An index outside the list selects nothing.
  m_semirings_select(7);
  EXPECT_EQ(m_semirings_get_selected(), nullptr);
  EXPECT_EQ(m_semirings_get_selected_index(), -1);
}

// Standard error of the core, caught while a test runs.
std::string printed;
void catch_printerr(const gchar *text) {
  printed += text;
}

class Loader : public Registry {
protected:
  // The buffer is cleared and the handler installed before any start, so messages printed while
  // plug-ins load are caught.
  void SetUp() override {
    printed.clear();
    g_set_printerr_handler(catch_printerr);
  }
  // The core is stopped first, while the handler is still installed, and then the default printing
  // is restored by passing null.
  void TearDown() override {
    Registry::TearDown();
    g_set_printerr_handler(nullptr);
  }
  // Every reason why the plug-in in the program directory is refused.
  MPluginProblems algorithm_problems(const std::string &name) {
    MPluginProblems problems;
    MMatrixFunctions functions = {nullptr, nullptr, nullptr};
    std::string path = dir.file("algorithms/" + name + ".algorithm");
    MAlgorithm *a = m_plugins_load_algorithm(path.c_str(), &functions, &problems);
    EXPECT_EQ(a == nullptr, !problems.empty());
    m_plugins_free_algorithm(a);
    return problems;
  }
  MPluginProblems semiring_problems(const std::string &name) {
    MPluginProblems problems;
    std::string path = dir.file("semirings/" + name + ".semiring");
    MSemiring *s = m_plugins_load_semiring(path.c_str(), &problems);
    EXPECT_EQ(s == nullptr, !problems.empty());
    m_plugins_free_semiring(s);
    return problems;
  }
};

// A refusal lists every fault found, in document order. For the two-fault file these are the
// missing name, the second accepts element's missing attribute, counted from 1, and the missing
// code. A missing description file and a missing entry point are each the only reason given.
TEST_F(Loader, TellsEveryReasonForARefusal) {
  const std::string complete = algorithm_info(complete_body);
  const std::string two_faults =
      "<algorithm><description>d</description><accepts semiring=\"a\"/><accepts/></algorithm>";
  const std::string malformed = algorithm_info("<description>d</description><code>c");
  const std::string element_first =
      algorithm_info("<description><b/>text after</description><code>c</code>");
  const std::string semiring = "<semiring name=\"B\"><description>d</description></semiring>";
  add_algorithm("complete", &complete);
  add_algorithm("twofaults", &two_faults);
  add_algorithm("malformed", &malformed);
  add_algorithm("elementfirst", &element_first);
  add_algorithm("noinfo", nullptr);
  add_algorithm("notaplugin", &complete, boolean_library);
  dir.write("algorithms/text.algorithm", "not a library");
  dir.write("algorithms/text.algorithm.info", complete);
  add_semiring("complete", &semiring);
  add_semiring("notaplugin", &semiring, fixture_algorithm);

  struct Case {
    MPluginProblems problems;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {algorithm_problems("complete"), {}},
      {algorithm_problems("twofaults"),
       {"the description file has no attribute 'name' on its root element",
        "element 'accepts' number 2 in the description file has no attribute 'semiring'",
        "the description file has no element 'code' that starts with text"}},
      {algorithm_problems("elementfirst"),
       {"the description file has no element 'description' that starts with text"}},
      {algorithm_problems("noinfo"), {"the description file 'noinfo.algorithm.info' is missing"}},
      {algorithm_problems("notaplugin"),
       {"the library does not export the entry point 'algorithm_initialize'"}},
      {semiring_problems("complete"), {}},
      {semiring_problems("notaplugin"),
       {"the library does not export the entry point 'semiring_initialize'"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.problems, c.expected);
  // A description that does not read says why, with GLib's words for the
  // place (in the user's language).
  MPluginProblems malformed_problems = algorithm_problems("malformed");
  ASSERT_EQ(malformed_problems.size(), 1u);
  const std::string &reason = malformed_problems[0];
  const std::string head = "the description file 'malformed.algorithm.info' cannot be read: ";
  // rfind with a start of 0 only matches at the beginning, so this checks that the reason starts
  // with head.
  EXPECT_EQ(reason.rfind(head, 0), 0u) << reason;
  EXPECT_NE(reason.find("2", head.size()), std::string::npos) << reason;
  // A file that is no shared library is refused before the system loader
  // sees it.
  MPluginProblems text = algorithm_problems("text");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], "the file is not a shared library (it has no ELF header)");
}

// A description file is read once, at load, into the plug-in's description
// record: every declaration is there, and a file changed or removed
// afterwards changes nothing the program says about the loaded plug-in.
TEST_F(Loader, TheDescriptionIsReadOnceIntoTheRecord) {
  const std::string algorithm =
      algorithm_info(complete_body + "<description lang=\"de\">Addiert eins.</description>"
                                     "<accepts semiring=\"boolean\"/><needs-one-on-diagonal/>"
                                     "<updates><step>cell(i,j) := prev(i,j)</step></updates>"
                                     "<steps when=\"n &lt; 2\">1</steps><steps>n + 1</steps>");
  const std::string semiring =
      "<semiring name=\"B\"><description>d</description><notation add=\"a or b\"/>"
      "<selective prefers=\"larger\"/><unclaimed-laws>star-unfold-left, "
      "copy</unclaimed-laws></semiring>";
  add_algorithm("once", &algorithm);
  add_semiring("once", &semiring);
  // A null problems argument is allowed here; the loads succeed, as the next checks require.
  MMatrixFunctions functions = {nullptr, nullptr, nullptr};
  const std::string a_path = dir.file("algorithms/once.algorithm");
  const std::string s_path = dir.file("semirings/once.semiring");
  MAlgorithm *a = m_plugins_load_algorithm(a_path.c_str(), &functions, nullptr);
  MSemiring *s = m_plugins_load_semiring(s_path.c_str(), nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(s, nullptr);
  // What is read afterwards would fail every declaration.
  dir.write("algorithms/once.algorithm.info", "<algorithm><steps>n *</steps></algorithm>");
  g_unlink((s_path + ".info").c_str());

  const MDescription *d = m_description_of(a);
  ASSERT_NE(d, nullptr);
  // The record keeps the path it was read from: the library path plus ".info".
  EXPECT_EQ(d->path, a_path + ".info");
  ASSERT_NE(d->tree, nullptr);
  EXPECT_STREQ(m_xml_get_name(d->tree), "algorithm");
  EXPECT_EQ(d->texts[M_TEXT_DESCRIPTION], "Adds one.");
  EXPECT_EQ(d->variants.at("de")[M_TEXT_DESCRIPTION], "Addiert eins.");
  EXPECT_EQ(d->accepts, std::vector<std::string>{"boolean"});
  EXPECT_TRUE(m_plugins_needs_one_on_diagonal(a));
  std::string problem;
  EXPECT_NE(m_updates_for_algorithm(a, &problem), nullptr);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(m_steps_for_algorithm(a, 1, &problem), 1);
  EXPECT_EQ(m_steps_for_algorithm(a, 4, &problem), 5);
  EXPECT_EQ(problem, "");

  const MNotation notation = m_notation_for_semiring(s);
  EXPECT_EQ(notation.add, "a or b");
  EXPECT_EQ(notation.mult, "a \u2297 b");
  EXPECT_TRUE(notation.selective);
  EXPECT_EQ(notation.prefers, "larger");
  EXPECT_EQ(m_description_of(s)->unclaimed_laws,
            (std::vector<std::string>{"star-unfold-left", "copy"}));

  // The record goes with the plug-in.
  m_plugins_free_algorithm(a);
  m_plugins_free_semiring(s);
  EXPECT_EQ(m_description_of(a), nullptr);
  EXPECT_EQ(m_description_of(s), nullptr);
}

// Each refused plug-in gives one line that names it and the check command to run. The path is
// quoted in the command, as the semiring path with a blank shows. The semiring here is refused
// because it has no name attribute.
TEST_F(Loader, ARefusedPluginIsNamedOnStandardError) {
  const std::string complete = algorithm_info(complete_body);
  add_algorithm("complete", &complete);
  add_algorithm("noinfo", nullptr);
  const std::string semiring = "<semiring><description>d</description></semiring>";
  add_semiring("with space", &semiring);
  start();
  EXPECT_EQ(algorithm_ids(), (std::set<std::string>{"complete"}));
  const std::string algorithm = dir.file("algorithms/noinfo.algorithm");
  const std::string semiring_path = dir.file("semirings/with space.semiring");
  EXPECT_EQ(printed, "quorlane: the plug-in " + algorithm +
                         " was not loaded; to learn why, run: quorlane-cli check '" + algorithm +
                         "'\nquorlane: the plug-in " + semiring_path +
                         " was not loaded; to learn why, run: quorlane-cli check '" +
                         semiring_path + "'\n");
}

// User plug-ins are found under XDG_DATA_HOME, in the program's subdirectory. A user plug-in with
// the same id as one of the program's is skipped, with a line saying so. The other user plug-in is
// listed after the program's two.
TEST_F(Loader, UserPluginsComeAfterTheProgramsOwn) {
  TempDir data;
  g_setenv("XDG_DATA_HOME", data.path().c_str(), TRUE);
  const std::string own = algorithm_info(complete_body);
  const std::string user = "<algorithm name=\"User\"><description>d</description>"
                           "<code>c</code></algorithm>";
  add_algorithm("shared", &own);
  add_algorithm("own", &own);
  std::string user_dir = data.mkdir("quorlane") + "/algorithms";
  fs::create_directories(user_dir);
  for (const char *name : {"shared", "mine"}) {
    fs::copy_file(fixture_algorithm, user_dir + "/" + name + ".algorithm");
    data.write(std::string("quorlane/algorithms/") + name + ".algorithm.info", user);
  }
  // The returned string is owned by the caller and released with g_free.
  char *found = m_plugins_user_directory("algorithms");
  EXPECT_EQ(found, user_dir);
  g_free(found);
  start();

  ASSERT_EQ(m_algorithms_length(), 3u);
  EXPECT_EQ(std::set<std::string>({m_algorithms_get(0)->id, m_algorithms_get(1)->id}),
            (std::set<std::string>{"shared", "own"}));
  EXPECT_STREQ(m_algorithms_get(2)->id, "mine");
  EXPECT_STREQ(m_algorithms_get(2)->name, "User");
  // The program's own plug-in wins; the user's is skipped with a word.
  for (guint i = 0; i < 2; i++)
    EXPECT_STREQ(m_algorithms_get(i)->name, "Fixture");
  EXPECT_EQ(printed, "quorlane: " + user_dir +
                         "/shared.algorithm is skipped: a plug-in named 'shared' is already "
                         "loaded\n");
}

// The registries list plug-ins by the names the dialogs show, numbers by
// value and case set aside, whatever order the directories give; the
// user's plug-ins take their places among the program's own.
TEST_F(Loader, PluginsAreListedByNameInNaturalOrder) {
  TempDir data;
  g_setenv("XDG_DATA_HOME", data.path().c_str(), TRUE);
  const auto named = [](const std::string &root, const std::string &name) {
    return "<" + root + " name=\"" + name + "\"><description>d</description>" +
           (root == "algorithm" ? "<code>c</code>" : "") + "</" + root + ">";
  };
  const std::pair<const char *, const char *> algorithms[] = {
      {"a", "M10"}, {"b", "m2"}, {"c", "Step 1"}, {"d", "b"}, {"e", "M1"}};
  for (const auto &[id, name] : algorithms) {
    const std::string info = named("algorithm", name);
    add_algorithm(id, &info);
  }
  const std::string user_dir = data.mkdir("quorlane") + "/algorithms";
  fs::create_directories(user_dir);
  fs::copy_file(fixture_algorithm, user_dir + "/u.algorithm");
  data.write("quorlane/algorithms/u.algorithm.info", named("algorithm", "Step 02"));
  for (const auto &[id, name] :
       {std::pair{"x2", "Semiring 10"}, std::pair{"x10", "semiring 9"}, std::pair{"x1", "A"}}) {
    const std::string info = named("semiring", name);
    add_semiring(id, &info);
  }
  start();
  std::vector<std::string> names;
  for (guint i = 0; i < m_algorithms_length(); i++)
    names.push_back(m_algorithms_get(i)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "M1", "m2", "M10", "Step 1", "Step 02"}));
  names.clear();
  for (guint i = 0; i < m_semirings_all_length(); i++)
    names.push_back(m_semirings_all_get(i)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "semiring 9", "Semiring 10"}));
  // The files are found, and refusals reported, in the order of their names.
  MEventList *files = m_plugins_find((dir.path()).c_str(), "semirings", ".semiring");
  std::vector<std::string> found;
  for (guint i = 0; i < m_list_length(files); i++) {
    const auto *path = static_cast<const char *>(m_list_get(files, i));
    // strrchr finds the last separator, and the character after it begins the file's base name.
    found.push_back(strrchr(path, '/') + 1);
  }
  m_free_file_list(files);
  EXPECT_EQ(found, (std::vector<std::string>{"x1.semiring", "x2.semiring", "x10.semiring"}));
}

// A program path without a directory part makes the application path "." and the plug-ins are
// looked up in the working directory. The previous working directory is restored afterwards so
// later tests are not affected.
TEST(Discovery, ProgramPathWithoutDirectoryUsesTheWorkingDirectory) {
  TempDir dir;
  const std::string info = algorithm_info(complete_body);
  fs::create_directories(dir.file("algorithms"));
  fs::copy_file(fixture_algorithm, dir.file("algorithms/fixture.algorithm"));
  dir.write("algorithms/fixture.algorithm.info", info);
  std::string previous = fs::current_path();
  fs::current_path(dir.path());
  m_initialize("quorlane");
  EXPECT_STREQ(m_get_application_path(), ".");
  EXPECT_EQ(m_algorithms_length(), 1u);
  m_clean_up();
  fs::current_path(previous);
}

// Texts in the chosen language: a description file's name, description and
// code variants with a lang attribute replace the plain texts when the
// language file declares that language; otherwise the plain texts stay.
struct LanguageCase {
  // The case name, which becomes the test name's suffix.
  const char *name;
  const char *declared; // the lang attribute of the language file, or none
  const char *variants; // variants written into the description file
  // The algorithm's name, description and code as shown.
  const char *shown_name, *shown_description, *shown_code;
};

// Combines the Registry setup with a parameter, so each language case builds its own program
// directory.
class PluginLanguage : public Registry, public testing::WithParamInterface<LanguageCase> {};

// The description file carries German variants before the plain texts, after them, or only a
// German name. The language file may declare a language or none. Language codes match without
// regard to case, so "DE" selects "de". A missing or different language leaves the plain texts.
// Only the variants present are replaced: a German name alone leaves the description and the code
// in English.
TEST_P(PluginLanguage, ShowsTheVariantOfTheChosenLanguage) {
  const LanguageCase &c = GetParam();
  const std::string german = "<name lang=\"de\">Fixiert</name>"
                             "<description lang=\"de\">Addiert eins.</description>"
                             "<code lang=\"de\">für d: eins addieren</code>";
  const std::string info =
      std::string("<?xml version=\"1.0\"?>\n<algorithm name=\"Fixture\">") +
      (std::string(c.variants) == "german first" ? german : "") + complete_body +
      (std::string(c.variants) == "german" ? german : "") +
      (std::string(c.variants) == "german name" ? "<name lang=\"de\">Fixiert</name>" : "") +
      "</algorithm>";
  add_algorithm("fixture", &info);
  dir.write("settings.xml", "<settings><item key=\"language_file\">lang.xml</item>"
                            "<item key=\"max_matrix_size\">4</item></settings>");
  dir.write("lang.xml",
            std::string("<language") +
                (c.declared != nullptr ? std::string(" lang=\"") + c.declared + "\"" : "") +
                "><item key=\"Quit\">Beenden</item></language>");
  start();
  // The language only takes effect once it is passed to the plug-in texts after start-up; the
  // expectations below depend on this call.
  m_plugin_texts_use_language(prop_get_language());
  ASSERT_EQ(m_algorithms_length(), 1u);
  MAlgorithm *algorithm = m_algorithms_get(0);
  EXPECT_STREQ(algorithm->name, c.shown_name);
  EXPECT_STREQ(algorithm->description, c.shown_description);
  EXPECT_STREQ(algorithm->code, c.shown_code);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PluginLanguage,
    testing::Values(
        LanguageCase{"German", "de", "german", "Fixiert", "Addiert eins.", "für d: eins addieren"},
        LanguageCase{"CodeInOtherCase", "DE", "german", "Fixiert", "Addiert eins.",
                     "für d: eins addieren"},
        // The variants stand before the plain texts: the plain ones are
        // still the plain ones.
        LanguageCase{"VariantsFirstWithoutLanguage", nullptr, "german first", "Fixture",
                     "Adds one.", "for d: add one"},
        LanguageCase{"VariantsFirstInGerman", "de", "german first", "Fixiert", "Addiert eins.",
                     "für d: eins addieren"},
        LanguageCase{"LanguageFileWithoutCode", nullptr, "german", "Fixture", "Adds one.",
                     "for d: add one"},
        LanguageCase{"OtherLanguage", "fr", "german", "Fixture", "Adds one.", "for d: add one"},
        LanguageCase{"NoVariants", "de", "", "Fixture", "Adds one.", "for d: add one"},
        LanguageCase{"OnlyTheName", "de", "german name", "Fixiert", "Adds one.", "for d: add one"}),
    [](const testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.name); });

// Semirings take name and description variants in the same way. A language file holding only the
// lang attribute and no items is enough to choose the language.
TEST_F(Registry, ASemiringShowsItsNameAndDescriptionInTheChosenLanguage) {
  const std::string info = "<?xml version=\"1.0\"?>\n<semiring name=\"Boolean\">"
                           "<description>Truth values.</description>"
                           "<name lang=\"de\">Boolesch</name>"
                           "<description lang=\"de\">Wahrheitswerte.</description></semiring>";
  add_semiring("boolean", &info);
  dir.write("settings.xml", "<settings><item key=\"language_file\">lang.xml</item></settings>");
  dir.write("lang.xml", "<language lang=\"de\"/>");
  start();
  m_plugin_texts_use_language(prop_get_language());
  ASSERT_EQ(m_semirings_all_length(), 1u);
  EXPECT_STREQ(m_semirings_all_get(0)->name, "Boolesch");
  EXPECT_STREQ(m_semirings_all_get(0)->description, "Wahrheitswerte.");
}

} // namespace
