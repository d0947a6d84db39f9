#include "model.text.h"

#include "prop.h"

#include <cstring>

char *m_text_of_element(MSemiring *semiring, MElement element, gboolean *valid) {
  char *text = semiring->to_string(element);
  if (valid != nullptr)
    *valid = text != nullptr;
  return text != nullptr ? text : g_strdup(M_TEXT_NO_TEXT);
}

gboolean m_text_exceeds_cell(const char *text) {
  return text != nullptr && strlen(text) > M_TEXT_CELL_WIDTH;
}

char *m_text_for_cell(const char *text) {
  if (text == nullptr)
    return g_strdup("");
  if (!m_text_exceeds_cell(text))
    return g_strdup(text);
  // Three bytes and "...", but never half a character: the cut moves back to
  // the start of a multi-byte character.
  gsize keep = 3;
  while (keep > 0 && (static_cast<guchar>(text[keep]) & 0xC0) == 0x80)
    keep--;
  char *cell = static_cast<char *>(g_malloc(keep + 4));
  memcpy(cell, text, keep);
  memcpy(cell + keep, "...", 4);
  return cell;
}

char *m_text_for_tooltip(const char *text) {
  return m_text_cut(text, M_TEXT_TOOLTIP_CHARACTERS);
}

namespace {

// The first limit characters of text, made valid UTF-8, with "…" when
// text was longer; count (nullable) receives its number of characters.
char *_head(const char *text, glong limit, glong *count) {
  if (text == nullptr)
    text = "";
  // Counting and cutting below walk the text character by character, which
  // is only safe on valid UTF-8; plug-ins may hand back anything.
  char *valid = g_utf8_validate(text, -1, nullptr) ? nullptr : g_utf8_make_valid(text, -1);
  const char *source = valid != nullptr ? valid : text;
  const glong characters = g_utf8_strlen(source, -1);
  if (count != nullptr)
    *count = characters;
  char *head = nullptr;
  if (characters <= limit) {
    head = g_strdup(source);
  } else {
    const char *end = g_utf8_offset_to_pointer(source, limit);
    char *kept = g_strndup(source, static_cast<gsize>(end - source));
    head = g_strconcat(kept, "\u2026", nullptr);
    g_free(kept);
  }
  g_free(valid);
  return head;
}

} // namespace

char *m_text_cut(const char *text, glong limit) {
  glong characters = 0;
  char *head = _head(text, limit, &characters);
  if (characters <= limit)
    return head;
  char *cut = g_strdup_printf("%s (%ld %s)", head, characters, _T("characters"));
  g_free(head);
  return cut;
}

char *m_text_head(const char *text, glong limit) {
  return _head(text, limit, nullptr);
}

char *m_text_escape_controls(const char *text) {
  GString *escaped = g_string_new(nullptr);
  for (const char *c = text != nullptr ? text : ""; *c != '\0'; c++) {
    const auto byte = static_cast<guchar>(*c);
    const auto next = static_cast<guchar>(c[1]);
    if (byte < 0x20 || byte == 0x7F) {
      g_string_append_printf(escaped, "\\x%02x", byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      g_string_append_printf(escaped, "\\u%04x", next);
      c++;
    } else {
      g_string_append_c(escaped, *c);
    }
  }
  return g_string_free(escaped, FALSE);
}

std::string m_text_natural_key(const char *name) {
  char *folded = g_utf8_casefold(name, -1);
  char *key = g_utf8_collate_key_for_filename(folded, -1);
  // The name itself after the key: names the key takes as equal keep an
  // order of their own.
  std::string natural = std::string(key) + '\0' + name;
  g_free(key);
  g_free(folded);
  return natural;
}
