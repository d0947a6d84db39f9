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

#include "quorlane-plugin.h"

#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

// A colour of the drawings (graph.draw.h); the page takes it by value.
struct GraphColour;

// The most bytes a page written for readers (a lesson or a handout) may
// take unless the caller sets another bound.  Values are cut to what a
// reader can use, so a page of a legal run fits it unless it has very many
// long values; a larger page is refused rather than written, since a
// browser takes minutes to open one of hundreds of megabytes, if at all.
constexpr gsize M_PAGE_BOUND = 32u << 20;

// The number of characters of a cell's value that a page holds.  A longer
// value is held cut, with its full length named, and is not offered for
// practice: the page cannot check an answer against a value it lacks.
// Explanations and paths longer than this are cut the same way.
constexpr glong M_PAGE_VALUE_CHARACTERS = 2000;

// The number of fresh exercises a lesson page carries unless the caller
// asks for another number, and the most it may carry.
constexpr guint M_LESSON_EXERCISES = 5;
constexpr guint M_LESSON_EXERCISES_MAX = 20;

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
  // Values, explanations, paths and graph labels are shown with decimals
  // where exact (m_text_shown); answers are judged by value either way.
  bool decimals = false;
  // How many fresh exercises the page carries beside the lesson's own
  // matrix (at most M_LESSON_EXERCISES_MAX): instances of rising size over
  // the same semiring and algorithm, made from seeds by the practice
  // generator and computed by the plug-ins when the page is written.  The
  // seeds follow from the lesson's data, so one lesson gives one page.
  guint exercises = 0;
};

// The lesson of the window's computation, which algorithm (transfer none)
// ran over semiring (transfer none), both nullable: every matrix of the
// computation with its caption.  False (lesson untouched) without both or
// unless every step has been computed: a lesson needs each step to explain
// and to practise.  lesson (transfer none) receives matrices that stay the
// computation's, valid until its next run or change of matrix; the page
// carries M_LESSON_EXERCISES fresh exercises.  This function can't fail
// otherwise.
bool m_lesson_of_computation(MAlgorithm *algorithm, MSemiring *semiring, MLesson *lesson);

// Writes the page that m_lesson_page gives to out, one step at a time, so
// that no more than one step's data is held at once.  Returns: FALSE when
// the page reached bound bytes before it was whole; what was written is then
// incomplete and must be thrown away.  Write errors are left in out's error
// flag for the caller.
gboolean m_lesson_write(const MLesson &lesson, GraphColour highlight, const char *language,
                        FILE *out, gsize bound);

// The base64 SHA-256 digest of text as a content security policy names an
// inline script or style sheet it allows: "'sha256-…'".  This function
// can't fail.
std::string m_lesson_policy_digest(const std::string &text);

// "32 MiB": bound in the unit a person reads it in.  This function can't
// fail.
std::string m_page_bound_text(gsize bound);

// The page of lesson: changed cells and edges in highlight, the document
// marked as written in language (nullable: "en"), an HTML language code:
// the callers pass _T("en"), which a language file translates into its own
// code.  The page's words are the translations of the loaded language
// file.  The nodes are named where the initial matrix names them (a page
// without names is the page it always was).  A value longer than
// M_PAGE_VALUE_CHARACTERS is held cut and marked "too long to practise
// here; use the window"; an explanation or path that long is cut with its
// length named.  Cell texts that are not UTF-8 have their bad bytes
// replaced.  Every text reaches the page as JSON data that the page's
// script puts into the document as text, never as markup.  The page has no
// bound.
// Returns: the whole page, UTF-8.  This function can't fail.
std::string m_lesson_page(const MLesson &lesson, GraphColour highlight, const char *language);
