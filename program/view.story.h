// Stories: a run named by its algorithm, semiring and matrix, opened in one
// step.  Application > "Open story" offers the stories shipped in
// stories.xml beside the program and the user's most recent runs, kept in
// the user's settings; Application > "Run with another algorithm" runs the
// selected semiring and matrix under another algorithm.  Opening a story
// makes the three selections in the order the dialogs make them and
// computes all steps.
#pragma once

#include "model.story.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

// One story (model.story.h).
using VStory = MStory;

// The stories of the file at path, in its order.  A file that cannot be
// read gives none, with the reason in error (nullable); a story without
// its four attributes is left out.
std::vector<VStory> v_story_read_file(const char *path, GError **error);

// The stories shipped beside the program (none when the file is missing).
std::vector<VStory> v_story_shipped(void);

// The user's most recent runs, most recent first, as kept in the settings.
std::vector<VStory> v_story_recent(void);

// Why story cannot be opened now ("the matrix Towns is gone"), or "" when
// it can: every plug-in it names is loaded, the algorithm accepts the
// semiring and the matrix file is there.  This function can't fail.
std::string v_story_unavailable(const VStory &story);

// Opens story: selects its algorithm, semiring and matrix, computes all
// steps and shows the first pair (the last with show_final).  Returns
// FALSE with the reason in error when a selection cannot be made; the
// selections made until then stay.
gboolean v_story_open(const VStory &story, gboolean show_final, GError **error);

// Builds the submenus of Application > "Open story" (story_item) and
// "Run with another algorithm" (algorithm_item), kept up to date, and
// starts keeping the recent runs.
void v_story_init_menus(GtkMenuItem *story_item, GtkMenuItem *algorithm_item);

// Builds both submenus anew: called as the menu that holds them opens, so
// that a matrix file removed meanwhile shows as unavailable.
void v_story_refresh_menus(void);
