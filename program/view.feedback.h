// Feedback on a wrong answer in the window's practice: the mistake that
// explains it, found by the catalogue of named mistakes on the run on
// screen.
#pragma once

#include <glib.h>

#include <string>

// Returns: the sentence, in the chosen language, naming the one mistake
// whose value typed (nullable: the empty text) is for cell (row, column)
// of the step at position of the run on screen; "" when the run holds no
// such step (only its result computed, say), the algorithm declares no
// updates, typed is right, or no single mistake gives it.  This function
// can't fail.
std::string v_feedback_mistake(guint position, guint row, guint column, const char *typed);
