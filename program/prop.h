// Settings from settings.xml and the translation table of the language file.
//
// settings.xml sits in the program directory.  An installed program's
// settings.xml also names the user's own settings file (item "user_settings",
// relative to the user's configuration directory, $XDG_CONFIG_HOME or
// ~/.config); its items take precedence over the installed ones, so a user
// chooses a language or a maximum size without root.  A build directory's
// settings.xml names none, so that a developer's own settings never reach a
// build or its tests.
//
// "matrices_directory": "$rest" is the program directory joined with rest;
// "~/rest" is the home directory joined with rest, made with its parents, and
// filled with the program's example matrices when it is new (HOME unset: the
// program directory's "matrices", with a line on standard error); any other
// value is used unchanged.
#pragma once

#include <glib.h>

enum { PROP_LANGUAGE = 0, PROP_SETTINGS = 1 };

// The largest "max_matrix_size" the program serves; larger values are
// lowered to it.
constexpr guint32 PROP_MAX_MATRIX_SIZE_LIMIT = 12;
// What a "max_matrix_size" that is no plain unsigned number becomes.
constexpr guint32 PROP_MAX_MATRIX_SIZE_FALLBACK = 10;
// The colour of changed cells when settings.xml names none; also what a
// colour that cannot be read falls back to.
constexpr const char *PROP_DEFAULT_HIGHLIGHT_COLOR = "#ffaa88";

// Pointers are annotated as in model.matrix.h: (transfer none) the module
// keeps it, (nullable) it may be none; a pointer without (nullable) must not
// be none.

// Makes the settings answer key with value (nullable: removes the override;
// both copied) instead of what settings.xml says.  Called before
// prop_initialize; the overrides last until prop_clean_up.
void prop_set_override(const char *key, const char *value);

// Makes the next prop_initialize leave the matrices directory alone until
// prop_get_matrices_directory is first called, so that a run that needs no
// matrices (most commands of quorlane-cli) never touches it.  Called before
// prop_initialize; lasts until prop_clean_up.
void prop_defer_matrices_directory(void);

void prop_initialize(void);

// Sets the maximum matrix size after prop_initialize, without the bound that
// applies to the setting.  For measurements that need larger matrices than
// the window serves; the program itself never calls it.
void prop_set_max_matrix_size(guint32 size);
void prop_clean_up(void);
// The value for key in the language table or the settings, owned by the
// module until prop_clean_up; NULL when there is none.  For the settings an
// override comes first, then the user's settings file, then settings.xml.
// Returns: (transfer none) (nullable).
const char *prop_get(int table, const char *key);
// Returns: (transfer none): the translation of text in the language file,
// valid until prop_clean_up, or text itself when there is none.
const char *_T(const char *text);
// The language code that the language file declares with the attribute
// "lang" on its root element (such as "de"), owned by this module until
// prop_clean_up; NULL without a language file or without the attribute.
const char *prop_get_language(void);

// Returns: (transfer none) (nullable): the matrices directory as the
// settings make it, valid until prop_clean_up; none before prop_initialize.
// prop_initialize prepares it (see "matrices_directory" above), or, after
// prop_defer_matrices_directory, the first call here does.
const char *prop_get_matrices_directory(void);
guint32 prop_get_max_matrix_size(void);
// Whether "max_matrix_size" holds a text that is no plain unsigned number
// (nonzero), so that the maximum size is PROP_MAX_MATRIX_SIZE_FALLBACK
// rather than what the setting says.
int prop_max_matrix_size_fell_back(void);
// Whether "max_matrix_size" holds a number above PROP_MAX_MATRIX_SIZE_LIMIT
// (nonzero), so that the maximum size is that limit instead.
int prop_max_matrix_size_was_lowered(void);
// Returns: (transfer none) (nullable): the colour text of changed cells as
// the settings give it, valid until prop_clean_up.
const char *prop_get_matrix_highlight_color(void);

// Remembers a user setting: the user's settings file (see the top) gets the
// item key with value, its other items kept, written through the store
// (model.store.h) so that a failed or cut-off write never loses the file.
// From now on prop_get answers value for key (after an override).  Returns
// FALSE with error (nullable) when the file was not written, also when the
// installed settings name no user settings file (as in a build directory);
// the value then holds for this run only.
gboolean prop_set_user_setting(const char *key, const char *value, GError **error);

// Whether the grids show row and column headers: the user setting
// "grid_headers" is "true".  Off without the setting and for any other
// value, so that the window looks as it always did.
gboolean prop_get_show_grid_headers(void);
// Remembers the choice in the user's settings as prop_set_user_setting
// does, with its failures.
gboolean prop_set_show_grid_headers(gboolean shown, GError **error);

// Whether the window shows values of fractions as decimals where that is
// exact (m_text_shown): the user setting "decimals" is "true".  Off without
// the setting and for any other value, so that values are shown as the
// semirings write them.
gboolean prop_get_decimals(void);
// Remembers the choice in the user's settings as prop_set_user_setting
// does, with its failures.
gboolean prop_set_decimals(gboolean decimals, GError **error);

// Whether settings.xml was read at prop_initialize (nonzero) or was missing
// or unreadable, so that every setting has its default.
int prop_settings_were_read(void);

// Why settings.xml was not read at prop_initialize: the reader's reason,
// with the line and character for a document that is not well formed.
// Returns: (transfer none) (nullable): owned by the settings until
// prop_clean_up; NULL when it was read or when there is no such file.
const char *prop_get_settings_problem(void);
