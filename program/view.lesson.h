// Application > "Export lesson ...": writes the lesson page of the
// computation on screen to a file the user chooses.
#pragma once

// Asks for a file name and writes the page there; an existing file is
// replaced only after the user agrees.  Without a step-wise computation it
// says that one is needed and writes nothing.  A file that cannot be written
// is reported with its reason.
void v_export_lesson(void);
