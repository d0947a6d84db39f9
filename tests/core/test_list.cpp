// The observable list: event order, re-entrancy and ownership.
#include "model.list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every event raised on the list under test, with the active index
// that the hooks see at that moment.
MEventList *recorded = nullptr;
// Filled by record as "event@active index", for example "1@0" for event 1 raised while index 0 is
// active.
std::vector<std::string> events;

// One instantiation per event number, because a hook receives no arguments. It therefore reads the
// list through the global recorded.
template <int Event> void record() {
  events.push_back(std::to_string(Event) + "@" + std::to_string(m_list_get_active_index(recorded)));
}

// Items point into a static array, so they stay valid after return, and at most 16 items fit. The
// items are added before any hook exists. Events is cleared so entries left by an earlier case do
// not leak into this one.
MEventList *recording_list(int items) {
  MEventList *list = m_list_new();
  static int storage[16];
  for (int i = 0; i < items; i++)
    m_list_add(list, &storage[i]);
  recorded = list;
  m_list_add_hook(list, 0, record<0>);
  m_list_add_hook(list, 1, record<1>);
  m_list_add_hook(list, 2, record<2>);
  m_list_add_hook(list, 3, record<3>);
  m_list_add_hook(list, 4, record<4>);
  events.clear();
  return list;
}

struct SequenceCase {
  const char *what;
  int items;
  int active;
  std::function<void(MEventList *)> action;
  std::vector<std::string> expected; // event@active index during the hooks
  int active_after;
  int length_after;
};

class EventSequences : public testing::TestWithParam<SequenceCase> {};

// Writing the field directly moves the active index without raising events 0 and 1. The second
// clear discards anything raised while the list was built.
TEST_P(EventSequences, RaiseTheRightEventsInOrder) {
  const SequenceCase &c = GetParam();
  MEventList *list = recording_list(c.items);
  list->active_index = c.active; // set silently, before recording matters
  events.clear();
  c.action(list);
  EXPECT_EQ(events, c.expected) << c.what;
  EXPECT_EQ(m_list_get_active_index(list), c.active_after);
  EXPECT_EQ(static_cast<int>(m_list_length(list)), c.length_after);
  m_list_free(list);
}

// Events 0 and 1 bracket an active-index change: 0 sees the old index and 1 the new one. Removal
// raises 3 before the index moves, and removing the item before the active one shifts it down, 2
// to 1, silently. Clear raises 4, then 0 and 1 only if an index was active. An empty list raises
// nothing and keeps even an outside index such as 4.
INSTANTIATE_TEST_SUITE_P(
    List, EventSequences,
    testing::Values(
        SequenceCase{"same index again",
                     3,
                     1,
                     [](MEventList *l) { m_list_set_active_item(l, 1); },
                     {},
                     1,
                     3},
        SequenceCase{"none to first",
                     3,
                     -1,
                     [](MEventList *l) { m_list_set_active_item(l, 0); },
                     {"0@-1", "1@0"},
                     0,
                     3},
        SequenceCase{"index outside the list",
                     3,
                     0,
                     [](MEventList *l) { m_list_set_active_item(l, 7); },
                     {"0@0", "1@7"},
                     7,
                     3},
        SequenceCase{"remove the active item",
                     3,
                     1,
                     [](MEventList *l) { m_list_remove(l, 1); },
                     {"3@1", "0@1", "1@-1"},
                     -1,
                     2},
        SequenceCase{"remove before the active item",
                     3,
                     2,
                     [](MEventList *l) { m_list_remove(l, 0); },
                     {"3@2"},
                     1,
                     2},
        SequenceCase{"remove after the active item",
                     3,
                     0,
                     [](MEventList *l) { m_list_remove(l, 2); },
                     {"3@0"},
                     0,
                     2},
        SequenceCase{
            "remove at the length", 3, 0, [](MEventList *l) { m_list_remove(l, 3); }, {}, 0, 3},
        SequenceCase{"clear without active item",
                     3,
                     -1,
                     [](MEventList *l) { m_list_clear(l); },
                     {"4@-1"},
                     -1,
                     0},
        SequenceCase{"clear with active item",
                     3,
                     2,
                     [](MEventList *l) { m_list_clear(l); },
                     {"4@2", "0@2", "1@-1"},
                     -1,
                     0},
        SequenceCase{"clear an empty list", 0, 4, [](MEventList *l) { m_list_clear(l); }, {}, 4, 0},
        SequenceCase{"add", 1, 0, [](MEventList *l) { m_list_add(l, nullptr); }, {"2@0"}, 0, 2}),
    [](const testing::TestParamInfo<SequenceCase> &info) {
      // Replaces every non-alphanumeric character with '_', because gtest names may hold only
      // letters, digits and underscores; "same index again" becomes "same_index_again".
      std::string name = info.param.what;
      for (char &c : name)
        if (!g_ascii_isalnum(c))
          c = '_';
      return name;
    });

// Indexes at or past the length, including guint wrapped from -1, give nullptr. An outside active
// index is stored, yet the active item is null.
TEST(List, GetAndActiveItemOutsideTheListGiveNone) {
  MEventList *list = m_list_new();
  int a = 1, b = 2;
  m_list_add(list, &a);
  m_list_add(list, &b);
  EXPECT_EQ(m_list_get(list, 1), &b);
  EXPECT_EQ(m_list_get(list, 2), nullptr);
  EXPECT_EQ(m_list_get(list, static_cast<guint>(-1)), nullptr);
  EXPECT_EQ(m_list_get_active_item(list), nullptr);
  m_list_set_active_item(list, 5);
  EXPECT_EQ(m_list_get_active_item(list), nullptr);
  m_list_set_active_item(list, 1);
  EXPECT_EQ(m_list_get_active_item(list), &b);
  m_list_free(list);
}

// A hook that raises its own event again is not re-entered; the other hook
// of that event runs inside the nested invocation.
MEventList *reentrant = nullptr;
std::vector<std::string> calls;
// Lets first_hook trigger event 1 only on its first call; the test never resets it.
int depth = 0;

void first_hook() {
  calls.push_back("first");
  if (depth++ == 0)
    m_list_trigger(reentrant, 1);
}
void second_hook() {
  calls.push_back("second");
}

// The outer first_hook triggers event 1 again. Inside that nested call first_hook is skipped and
// second_hook runs; then the outer call's second_hook runs, giving first, second, second.
TEST(List, HookRaisingItsOwnEventIsNotReentered) {
  reentrant = m_list_new();
  m_list_add_hook(reentrant, 1, first_hook);
  m_list_add_hook(reentrant, 1, second_hook);
  m_list_trigger(reentrant, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
  m_list_free(reentrant);
}

TEST(List, SameHookTwiceRunsTwiceAndOtherEventsStayQuiet) {
  reentrant = m_list_new();
  // Cleared because the previous test left its three entries in calls.
  calls.clear();
  m_list_add_hook(reentrant, 6, second_hook);
  m_list_add_hook(reentrant, 6, second_hook);
  m_list_trigger(reentrant, 5);
  EXPECT_TRUE(calls.empty());
  m_list_trigger(reentrant, 6);
  EXPECT_EQ(calls.size(), 2u);
  m_list_free(reentrant);
}

// Each visit appends the next item until value 3, so visiting all four shows that the loop checks
// the length again on every step.
TEST(List, ForeachRereadsTheLength) {
  MEventList *list = m_list_new();
  int items[4] = {0, 1, 2, 3};
  m_list_add(list, &items[0]);
  struct Seen {
    MEventList *list;
    int *items;
    std::vector<int> values;
  } seen{list, items, {}};
  // The function appends while the list is walked: the new items are visited.
  m_list_foreach(
      list,
      [](gpointer item, gpointer data) {
        auto *s = static_cast<Seen *>(data);
        int value = *static_cast<int *>(item);
        s->values.push_back(value);
        if (value < 3)
          m_list_add(s->list, &s->items[value + 1]);
      },
      &seen);
  EXPECT_EQ(seen.values, (std::vector<int>{0, 1, 2, 3}));
  m_list_free(list);
}

TEST(List, FreeLeavesTheItemsAlive) {
  MEventList *list = m_list_new();
  char *item = g_strdup("still here");
  m_list_add(list, item);
  // The list does not free its items: the string is still readable afterwards, and the test frees
  // it itself.
  m_list_free(list);
  EXPECT_STREQ(item, "still here");
  g_free(item);
}

} // namespace
