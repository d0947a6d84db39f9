// Plug-in texts in other languages.  A description file may carry, beside
// its plain name, description and code, variants of them for a language:
// elements `name`, `description` and `code` with an attribute `lang` (such
// as `<description lang="de">`).  The loader keeps the variants of every
// record it loads; once the settings are read, the variants of the chosen
// language replace the plain texts in the records, and a record without
// such a variant keeps its plain text.  A description file without any
// variant is shown as it was loaded.
#pragma once

#include "model.xml.h"

#include <string>
#include <vector>

// Whether node carries an attribute `lang`: such an element is a variant,
// never the plain text.  This function can't fail.
bool m_plugin_texts_is_variant(MXmlNode *node);

// Keeps the variants among root's children for record (an MSemiring or
// MAlgorithm), replacing any kept before.  root may be none.  This function
// can't fail.
void m_plugin_texts_read(const void *record, MXmlNode *root);

// Drops what was kept for record; none is accepted.  This function can't
// fail.
void m_plugin_texts_forget(const void *record);

// Replaces the name, description and code of every loaded algorithm and
// semiring with their variants for language (compared without regard to
// ASCII case), where they have one, and then drops every kept variant.
// language none keeps the plain texts.  This function can't fail.
void m_plugin_texts_use_language(const char *language);

// What the description file root lacks for the languages it has variants
// in: one sentence per language and missing text, naming both; the code
// only when with_code (algorithms).  Empty when every language is complete.
std::vector<std::string> m_plugin_texts_missing(MXmlNode *root, bool with_code);
