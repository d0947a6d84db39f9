// The course formats of quorlane-cli: the lesson as a SCORM 1.2 package
// (compute --format scorm).
#pragma once

#include "formats.h"

#include <cstdio>
#include <string>

// A package's bytes: what path holds, read whole; false with problem set
// when it cannot be read.
bool scorm_read_file(const std::string &path, std::string &bytes, std::string &problem);

// Writes package to out as a zip made in a temporary directory; false with
// problem set when it could not be made.
struct MScormPackage;
bool scorm_write_to(FILE *out, const MScormPackage &package, std::string &problem);

// The lesson page of a step-wise run in a SCORM package with output's pass
// mark: a page within output's bound, or too_large.
Written write_scorm(FILE *out, const Output &output);
