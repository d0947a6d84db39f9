// An ordered list of untyped items with an active index and seven numbered
// events to which hooks are attached.  The list never owns its items.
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

MEventList *m_list_new(void);
void m_list_free(MEventList *list);
guint m_list_length(MEventList *list);
gpointer m_list_get(MEventList *list, guint index);
void m_list_add(MEventList *list, gpointer item);
void m_list_remove(MEventList *list, guint index);
void m_list_clear(MEventList *list);
void m_list_foreach(MEventList *list, GFunc function, gpointer user_data);
void m_list_set_active_item(MEventList *list, gint32 index);
gpointer m_list_get_active_item(MEventList *list);
gint32 m_list_get_active_index(MEventList *list);
void m_list_add_hook(MEventList *list, int event, MHook hook);
void m_list_trigger(MEventList *list, int event);
