// Finds the English texts that the program passes to _T in its sources, for
// the translation template and the check of the language files.
//
// A text is found where a string literal (adjacent literals joined) is the
// argument of _T, and where one is passed to a function that hands one of
// its parameters on to _T unchanged, directly or through further such
// functions ("wrappers", such as a helper that makes a menu item with a
// translated label).  A call of _T whose argument is neither is reported, so
// that no text can slip past the check unseen.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace texts {

struct Extraction {
  std::set<std::string> texts;
  // "file:line" of each call of _T whose text could not be followed.
  std::vector<std::string> unfollowed;
};

// Reads the C++ source files; a file that cannot be read is reported as
// unfollowed.
Extraction extract(const std::vector<std::string> &files);

// The source files of the program that may hold texts: every .cpp and .h
// file under program/ and cli/ of the source tree, sorted.
std::vector<std::string> source_files(const std::string &source_dir);

// The keys of a language file, in document order; false when it cannot be
// read or parsed.
bool language_keys(const std::string &path, std::vector<std::string> &keys);

// The translation template: every text with an empty translation, sorted.
std::string make_template(const std::set<std::string> &texts);

} // namespace texts
