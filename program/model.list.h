// An ordered list of untyped items with an active index and seven numbered
// events to which hooks are attached.  The list never owns its items: each
// item (transfer none) stays its owner's, who frees it before or after
// removing it.  The active index is -1 when no item is active.
//
// Pointers are annotated as in model.matrix.h; a list argument must not be
// none.
#pragma once

#include <glib.h>

enum {
  M_EVENT_ACTIVE_WILL_CHANGE = 0,
  M_EVENT_ACTIVE_HAS_CHANGED = 1,
  M_EVENT_ITEM_ADDED = 2,
  M_EVENT_ITEM_REMOVED = 3,
  M_EVENT_CLEARED = 4,
  M_EVENT_SELECTING_POSSIBLE_CHANGED = 5,
  M_EVENT_COMPUTATION_FINISHED = 6,
};
constexpr int M_EVENT_COUNT = 7;

// A hook takes no arguments; it asks the model what happened.
typedef void (*MHook)(void);

struct MEventList {
  GPtrArray *items;
  gint32 active_index;
  GHookList hooks[M_EVENT_COUNT];
};

// Returns: (transfer full): an empty list; free with m_list_free.
MEventList *m_list_new(void);
// Frees the list (transfer full) (nullable) and its hooks; the items stay.
void m_list_free(MEventList *list);
guint m_list_length(MEventList *list);
// Returns: (transfer none) (nullable): the item at index; none beyond the end.
gpointer m_list_get(MEventList *list, guint index);
// Appends item (transfer none) (nullable); raises M_EVENT_ITEM_ADDED.
void m_list_add(MEventList *list, gpointer item);
// Removes the entry at index (nothing beyond the end); raises
// M_EVENT_ITEM_REMOVED.  Removing the active entry makes none active (the
// two active events); removing one before it keeps the same item active,
// without an event.
void m_list_remove(MEventList *list, guint index);
// Removes every entry; raises M_EVENT_CLEARED and makes no item active.
void m_list_clear(MEventList *list);
// Calls function with each item and user_data; the length is read again
// before every call, so function may add items.
void m_list_foreach(MEventList *list, GFunc function, gpointer user_data);
// Makes index (-1: none) active; raises M_EVENT_ACTIVE_WILL_CHANGE and
// M_EVENT_ACTIVE_HAS_CHANGED unless it is active already.
void m_list_set_active_item(MEventList *list, gint32 index);
// Returns: (transfer none) (nullable): the active item.
gpointer m_list_get_active_item(MEventList *list);
gint32 m_list_get_active_index(MEventList *list);
// Calls hook at every later event of that number; an unknown event or a
// none hook is ignored.
void m_list_add_hook(MEventList *list, int event, MHook hook);
// Calls the hooks of event in the order they were added.
void m_list_trigger(MEventList *list, int event);
