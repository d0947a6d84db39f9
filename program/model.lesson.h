// A lesson page: one self-contained HTML file that pages through the steps
// of a computation, shows each step's table beside its graph, explains a
// clicked cell and lets a student practise each step and have it checked.
// The page needs no network and no other file: its style, its script and
// the data of the computation are written into it.  The data are computed
// here, with the core's explanations and graph layout; the page itself only
// shows them and compares typed answers.
//
// Both the command line and the window write lessons through this module;
// it needs no toolkit.
#pragma once

#include "quorlane-plugin.h"

#include <string>
#include <vector>

// What one lesson shows.  steps[0] is the initial matrix and steps[k] the
// matrix captioned captions[k]; all belong to semiring and have one size.
// The matrices are borrowed, and made by the core (m_matrix_new_for and its
// kin), since the page names the nodes with steps[0]'s node names.
struct MLesson {
  const MAlgorithm *algorithm = nullptr;
  const MSemiring *semiring = nullptr;
  std::string matrix_name;
  std::vector<MMatrix *> steps;
  std::vector<std::string> captions;
};

// The lesson of the computation on screen: the selected algorithm and
// semiring, and every matrix of the computation with its caption.  False
// (lesson untouched) unless every step has been computed: a lesson needs
// each step to explain and to practise.  The matrices stay the
// computation's.  This function can't fail otherwise.
bool m_lesson_of_computation(MLesson *lesson);

// Returns: the whole page, UTF-8, texts in the language of the loaded
// language file, changed cells in the highlight colour of the settings, the
// nodes named where the initial matrix names them (a page without names is
// the page it always was).  Cell texts that are not
// UTF-8 have their bad bytes replaced.  Every text reaches the page as JSON data that the page's
// script puts into the document as text, never as markup.  This function
// can't fail.
std::string m_lesson_page(const MLesson &lesson);
