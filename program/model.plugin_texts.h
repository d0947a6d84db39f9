// Plug-in texts in other languages.  A description file may carry, beside
// its plain name, description and code, variants of them for a language:
// elements `name`, `description` and `code` with an attribute `lang` (such
// as `<description lang="de">`).  The description record of every loaded
// plug-in keeps its variants; once the settings are read, the variants of
// the chosen language replace the plain texts in the plug-in records, and a
// record without such a variant keeps its plain text.  A description file
// without any variant is shown as it was loaded.
#pragma once

#include "model.xml.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// Whether node carries an attribute `lang`: such an element is a variant,
// never the plain text.  This function can't fail.
bool m_plugin_texts_is_variant(MXmlNode *node);

// language (lower case) -> the variants of the name, the description and
// the code, empty where there is none.
using MTextVariants = std::map<std::string, std::array<std::string, 3>>;

// Every variant among root's children (root may be none), by language.  A
// variant without text counts as missing; of two for the same language and
// text the first holds.  The description record keeps them (see
// model.descriptions.h).  This function can't fail.
MTextVariants m_plugin_texts_variants(MXmlNode *root);

// Replaces the name, description and code of every loaded algorithm and
// semiring with their variants for language (compared without regard to
// ASCII case), where its description has one.  language none keeps the
// plain texts.  Called once, when the settings are read.  This function
// can't fail.
void m_plugin_texts_use_language(const char *language);

// What the description file root lacks for the languages it has variants
// in: one sentence per language and missing text, naming both; the code
// only when with_code (algorithms).  Empty when every language is complete.
std::vector<std::string> m_plugin_texts_missing(MXmlNode *root, bool with_code);
