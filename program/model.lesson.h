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
//
// Pointers are annotated as in model.matrix.h: (transfer full) the receiver
// owns it, (transfer none) the giver keeps it, (nullable) it may be none; a
// pointer without (nullable) must not be none.
#pragma once

#include "graph.draw.h"
#include "quorlane-plugin.h"

#include <string>
#include <vector>

// What one lesson shows.  steps[0] is the initial matrix and steps[k] the
// matrix captioned captions[k]; all belong to semiring and have one size.
// algorithm, semiring and the matrices are (transfer none): they must
// outlive the lesson's use.  The matrices are made by the core
// (m_matrix_new_for and its kin), since the page names the nodes with
// steps[0]'s node names.
struct MLesson {
  const MAlgorithm *algorithm = nullptr;
  const MSemiring *semiring = nullptr;
  std::string matrix_name;
  std::vector<MMatrix *> steps;
  std::vector<std::string> captions;
};

// The lesson of the window's computation, which algorithm (transfer none)
// ran over semiring (transfer none), both nullable: every matrix of the
// computation with its caption.  False (lesson untouched) without both or
// unless every step has been computed: a lesson needs each step to explain
// and to practise.  lesson (transfer none) receives matrices that stay the
// computation's, valid until its next run or change of matrix.  This
// function can't fail otherwise.
bool m_lesson_of_computation(MAlgorithm *algorithm, MSemiring *semiring, MLesson *lesson);

// The page of lesson: changed cells and edges in highlight, the document
// marked as written in language (nullable: "en"), an HTML language code:
// the callers pass _T("en"), which a language file translates into its own
// code.  The page's words are the translations of the loaded language
// file.  The nodes are named where the initial
// matrix names them (a page without names is the page it always was).
// Cell texts that are not UTF-8 have their bad bytes replaced.  Every text
// reaches the page as JSON data that the page's script puts into the
// document as text, never as markup.
// Returns: the whole page, UTF-8.  This function can't fail.
std::string m_lesson_page(const MLesson &lesson, GraphColour highlight, const char *language);
