// The stories file: runs named by their algorithm, semiring and matrix, in
// the format of stories.xml beside the program.  The window offers them
// under Application > "Open story"; a course file of quorlane-cli lists its
// lessons in the same format.  Needs no toolkit.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

// One story.  algorithm and semiring are identity names, matrix the name
// of a matrix file of that semiring; title is empty for a recent run.
struct MStory {
  std::string title;
  std::string algorithm;
  std::string semiring;
  std::string matrix;
};

// The stories of the file at path, in its order: each <story> element of
// its root with the attributes title, algorithm, semiring and matrix.  A
// file that cannot be read gives none, with the reason in error
// (nullable); a story without its four attributes is left out.
std::vector<MStory> m_story_read_file(const char *path, GError **error);
