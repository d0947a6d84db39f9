// A course package: lesson pages put into a zip that a course platform
// imports as one SCORM 1.2 content object.  The package holds a manifest
// (imsmanifest.xml) and the pages; the first page is the one the platform
// opens, and the pages find the platform's interface themselves.  Nothing
// in a package is fetched from anywhere.
//
// Needs no toolkit; the zip is written with libzip.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

// The pass mark a package may carry: a whole percentage of the score.
constexpr int M_SCORM_PASS_MIN = 0;
constexpr int M_SCORM_PASS_MAX = 100;
// No pass mark: the package reports "completed" once every step is done.
constexpr int M_SCORM_NO_PASS = -1;

// One file of a package: its name inside the zip (a plain relative name)
// and its bytes.
struct MScormFile {
  std::string name;
  std::string bytes;
};

// What a package holds.  files[0] is the page the platform opens; every
// file is listed in the manifest.  title is plain text (escaped here);
// pass_mark is M_SCORM_NO_PASS or within M_SCORM_PASS_MIN..MAX.
struct MScormPackage {
  std::string title;
  int pass_mark = M_SCORM_NO_PASS;
  std::vector<MScormFile> files;
};

// The manifest of package: one organisation with one item, the one
// content object whose files are package's files.  Its identifiers are made
// from a digest of the files, so two different packages imported into one
// platform never share one.
// Returns: the manifest as UTF-8 XML.  This function can't fail.
std::string m_scorm_manifest(const MScormPackage &package);

// page (an HTML page of the lesson format) with the pass mark written into
// its head, where the page's script reads it; page itself for
// M_SCORM_NO_PASS.  This function can't fail.
std::string m_scorm_mark_page(const std::string &page, int pass_mark);

// One lesson of a course: its title, its page's file name in the package
// and the number of cells it asks a student.
struct MCourseLesson {
  std::string title;
  std::string file;
  guint32 asked = 0;
};

// The index page of a course: the lessons in order, each opened in a frame;
// inside a course platform it reports one status and one score for the
// course (against pass_mark, or M_SCORM_NO_PASS), passing on the lessons'
// interactions and keeping their states.  Its words are the loaded
// language file's; language as m_lesson_page takes it.  Every text reaches
// the page as JSON data that its script puts in as text.
// Returns: the page, UTF-8.  This function can't fail.
std::string m_scorm_course_index(const std::string &title, int pass_mark,
                                 const std::vector<MCourseLesson> &lessons, const char *language);

// Writes package with its manifest as a zip to path, replacing a file there
// as one step (libzip writes beside it and renames), so that a failed write
// leaves no half package.  Returns: FALSE with error (G_FILE_ERROR) when it
// could not be written.
gboolean m_scorm_write(const MScormPackage &package, const char *path, GError **error);
