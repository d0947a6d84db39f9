// Fitting element texts to their places: grid cells, tooltips and hints,
// escaping control characters and JSON strings.
#include "model.text.h"

#include "model.values.h"
#include "prop.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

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

namespace {

// The digits of a decimal number divided by a small divisor, when it
// divides them without remainder.
std::optional<std::string> _divided(const std::string &digits, unsigned divisor) {
  std::string quotient;
  unsigned remainder = 0;
  for (char c : digits) {
    remainder = remainder * 10 + static_cast<unsigned>(c - '0');
    if (!quotient.empty() || remainder / divisor != 0)
      quotient += static_cast<char>('0' + remainder / divisor);
    remainder %= divisor;
  }
  if (remainder != 0)
    return std::nullopt;
  return quotient.empty() ? "0" : quotient;
}

std::string _multiplied(const std::string &digits, unsigned factor) {
  std::string product;
  unsigned carry = 0;
  for (size_t k = digits.size(); k-- > 0;) {
    const unsigned d = static_cast<unsigned>(digits[k] - '0') * factor + carry;
    product.insert(product.begin(), static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  for (; carry != 0; carry /= 10)
    product.insert(product.begin(), static_cast<char>('0' + carry % 10));
  return product;
}

// The fraction in lowest terms that a plain decimal ([-+]digits.digits,
// with a point or a decimal comma) writes exactly: "7.5" and "7,5" are
// "15/2", "-0.25" is "-1/4", "3.0" is "3".  Other texts, and decimals too
// long to be meant as a cell, have none.
std::optional<std::string> _decimal_as_fraction(const std::string &text) {
  constexpr size_t LONGEST = 200;
  size_t at = 0;
  std::string sign;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    if (text[at] == '-')
      sign = "-";
    at++;
  }
  const size_t point = text.find_first_of(".,", at);
  if (point == std::string::npos || point == at || point + 1 == text.size() ||
      text.size() > LONGEST)
    return std::nullopt;
  const std::string whole = text.substr(at, point - at);
  const std::string decimals = text.substr(point + 1);
  const auto all_digits = [](const std::string &part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(whole) || !all_digits(decimals))
    return std::nullopt;
  std::string numerator = whole + decimals;
  numerator.erase(0, std::min(numerator.find_first_not_of('0'), numerator.size() - 1));
  if (numerator == "0")
    return "0";
  // The denominator is 10^k = 2^k 5^k; cancel the twos and fives the
  // numerator shares with it.
  size_t twos = decimals.size(), fives = decimals.size();
  for (; twos > 0; twos--) {
    auto half = _divided(numerator, 2);
    if (!half)
      break;
    numerator = *half;
  }
  for (; fives > 0; fives--) {
    auto fifth = _divided(numerator, 5);
    if (!fifth)
      break;
    numerator = *fifth;
  }
  std::string denominator = "1";
  for (size_t k = 0; k < twos; k++)
    denominator = _multiplied(denominator, 2);
  for (size_t k = 0; k < fives; k++)
    denominator = _multiplied(denominator, 5);
  return sign + numerator + (denominator == "1" ? "" : "/" + denominator);
}

} // namespace

char *m_text_decimal_as_fraction(const char *text) {
  if (text == nullptr)
    return nullptr;
  const auto fraction = _decimal_as_fraction(text);
  return fraction ? g_strdup(fraction->c_str()) : nullptr;
}

namespace {

// The places after the point that a decimal of a fraction with denominator
// digits needs, when its only prime factors are 2 and 5; none otherwise.
// The numerator is multiplied by what turns the denominator into 10^places.
std::optional<size_t> _decimal_places(const std::string &denominator, std::string &numerator) {
  std::string rest = denominator;
  size_t twos = 0, fives = 0;
  for (std::optional<std::string> half; (half = _divided(rest, 2)) && rest != "0"; twos++)
    rest = *half;
  for (std::optional<std::string> fifth; (fifth = _divided(rest, 5)) && rest != "0"; fives++)
    rest = *fifth;
  if (rest != "1")
    return std::nullopt;
  const size_t places = std::max(twos, fives);
  for (size_t k = twos; k < places; k++)
    numerator = _multiplied(numerator, 2);
  for (size_t k = fives; k < places; k++)
    numerator = _multiplied(numerator, 5);
  return places;
}

} // namespace

char *m_text_fraction_as_decimal(const char *text) {
  constexpr size_t MOST_PLACES = 6;
  const std::string fraction = text != nullptr ? text : "";
  const size_t slash = fraction.find('/');
  const size_t at = !fraction.empty() && fraction[0] == '-' ? 1 : 0;
  const auto digits = [](const std::string &part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (slash == std::string::npos)
    return g_strdup(fraction.c_str());
  std::string numerator = fraction.substr(at, slash - at);
  const std::string denominator = fraction.substr(slash + 1);
  if (!digits(numerator) || !digits(denominator) ||
      denominator.find_first_not_of('0') == std::string::npos)
    return g_strdup(fraction.c_str());
  // A denominator with at most 6 places divides 10^6, so it has at most 7
  // digits; a longer one is kept as it is without dividing it digit by
  // digit, which would take minutes on the long values some runs make.
  if (denominator.size() - denominator.find_first_not_of('0') > MOST_PLACES + 1)
    return g_strdup(fraction.c_str());
  const auto places = _decimal_places(denominator, numerator);
  if (!places || *places > MOST_PLACES)
    return g_strdup(fraction.c_str());
  // numerator / 10^places: the point goes places digits from the right,
  // with zeros in front where the numerator is shorter.
  if (numerator.size() <= *places)
    numerator.insert(0, *places + 1 - numerator.size(), '0');
  std::string decimal = numerator.substr(0, numerator.size() - *places);
  decimal.erase(0, std::min(decimal.find_first_not_of('0'), decimal.size() - 1));
  std::string after = numerator.substr(numerator.size() - *places);
  while (!after.empty() && after.back() == '0')
    after.pop_back();
  if (!after.empty())
    decimal += "." + after;
  if (at == 1 && decimal != "0")
    decimal.insert(0, "-");
  return g_strdup(decimal.c_str());
}

char *m_text_shown(const MSemiring *semiring, const char *text, bool decimals) {
  if (!decimals || text == nullptr)
    return g_strdup(text != nullptr ? text : "");
  const MValues *values = semiring != nullptr ? m_values_of(semiring) : nullptr;
  if (values == nullptr || values->kind != MValuesKind::Numbers)
    return g_strdup(text);
  return m_text_fraction_as_decimal(text);
}

char *m_text_of_element_shown(MSemiring *semiring, MElement element, bool decimals,
                              gboolean *valid) {
  char *text = m_text_of_element(semiring, element, valid);
  if (!decimals)
    return text;
  char *shown = m_text_shown(semiring, text, decimals);
  g_free(text);
  return shown;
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

std::string m_text_json_string(const std::string &text, MJsonUse use) {
  std::string valid = text;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    char *made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    valid = made;
    g_free(made);
  }
  const bool script = use == MJsonUse::Script;
  std::string result = "\"";
  for (size_t k = 0; k < valid.size(); k++) {
    const unsigned char c = static_cast<unsigned char>(valid[k]);
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    const bool separator = script && c == 0xE2 && k + 2 < valid.size() &&
                           static_cast<unsigned char>(valid[k + 1]) == 0x80 &&
                           (static_cast<unsigned char>(valid[k + 2]) & 0xFE) == 0xA8;
    char escaped[8];
    if (c == '"' || c == '\\') {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c == '\n') {
      result += "\\n";
    } else if (c == '\t') {
      result += "\\t";
    } else if (c < 0x20 || (script && (c == '<' || c == '>' || c == '&'))) {
      g_snprintf(escaped, sizeof escaped, "\\u%04x", c);
      result += escaped;
    } else if (separator) {
      g_snprintf(escaped, sizeof escaped, "\\u%04x",
                 static_cast<unsigned>(0x2028 + (valid[k + 2] & 1)));
      result += escaped;
      k += 2;
    } else {
      result += static_cast<char>(c);
    }
  }
  return result + "\"";
}
