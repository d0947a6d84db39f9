// The observable list: items, the active index and the hooks of its seven
// events.
#include "model.list.h"

namespace {

// GLib calls hooks with their data pointer; ours carry the argument-free
// function there and are reached through this trampoline.
void _call_hook(gpointer data) {
  reinterpret_cast<MHook>(data)();
}

bool _is_event(int event) {
  return event >= 0 && event < M_EVENT_COUNT;
}

} // namespace

MEventList *m_list_new(void) {
  auto *list = g_new0(MEventList, 1);
  list->items = g_ptr_array_new();
  list->active_index = -1;
  for (auto &hooks : list->hooks)
    g_hook_list_init(&hooks, sizeof(GHook));
  return list;
}

void m_list_free(MEventList *list) {
  if (list == nullptr)
    return;
  for (auto &hooks : list->hooks)
    g_hook_list_clear(&hooks);
  g_ptr_array_free(list->items, TRUE);
  g_free(list);
}

guint m_list_length(MEventList *list) {
  g_return_val_if_fail(list != nullptr, 0);
  return list->items->len;
}

gpointer m_list_get(MEventList *list, guint index) {
  g_return_val_if_fail(list != nullptr, nullptr);
  if (index >= list->items->len)
    return nullptr;
  return g_ptr_array_index(list->items, index);
}

void m_list_add(MEventList *list, gpointer item) {
  g_return_if_fail(list != nullptr);
  g_ptr_array_add(list->items, item);
  m_list_trigger(list, M_EVENT_ITEM_ADDED);
}

void m_list_remove(MEventList *list, guint index) {
  g_return_if_fail(list != nullptr);
  if (index >= list->items->len)
    return;
  g_ptr_array_remove_index(list->items, index);
  m_list_trigger(list, M_EVENT_ITEM_REMOVED);
  gint32 active = list->active_index;
  if (active >= 0 && static_cast<guint>(active) == index)
    m_list_set_active_item(list, -1);
  else if (active >= 0 && index < static_cast<guint>(active))
    list->active_index = active - 1; // the same item stays active: no event
}

void m_list_clear(MEventList *list) {
  g_return_if_fail(list != nullptr);
  if (list->items->len == 0)
    return;
  // From the end, so that no item is moved.
  g_ptr_array_set_size(list->items, 0);
  m_list_trigger(list, M_EVENT_CLEARED);
  m_list_set_active_item(list, -1);
}

void m_list_foreach(MEventList *list, GFunc function, gpointer user_data) {
  g_return_if_fail(list != nullptr && function != nullptr);
  // The length is read again before every call: the function may change it.
  for (guint i = 0; i < list->items->len; i++)
    function(g_ptr_array_index(list->items, i), user_data);
}

void m_list_set_active_item(MEventList *list, gint32 index) {
  g_return_if_fail(list != nullptr);
  if (index == list->active_index)
    return;
  m_list_trigger(list, M_EVENT_ACTIVE_WILL_CHANGE);
  list->active_index = index;
  m_list_trigger(list, M_EVENT_ACTIVE_HAS_CHANGED);
}

gpointer m_list_get_active_item(MEventList *list) {
  g_return_val_if_fail(list != nullptr, nullptr);
  if (list->active_index < 0)
    return nullptr;
  return m_list_get(list, static_cast<guint>(list->active_index));
}

gint32 m_list_get_active_index(MEventList *list) {
  g_return_val_if_fail(list != nullptr, -1);
  return list->active_index;
}

void m_list_add_hook(MEventList *list, int event, MHook hook) {
  g_return_if_fail(list != nullptr);
  if (!_is_event(event) || hook == nullptr)
    return;
  GHookList *hooks = &list->hooks[event];
  GHook *entry = g_hook_alloc(hooks);
  entry->func = reinterpret_cast<gpointer>(_call_hook);
  entry->data = reinterpret_cast<gpointer>(hook);
  g_hook_append(hooks, entry);
}

void m_list_trigger(MEventList *list, int event) {
  g_return_if_fail(list != nullptr);
  if (!_is_event(event))
    return;
  // Without recursion: a hook that is running is skipped by a nested
  // invocation of the same event, the others still run.
  g_hook_list_invoke(&list->hooks[event], FALSE);
}
