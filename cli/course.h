// quorlane-cli course COURSE: the lessons of a course file as one SCORM
// package.
#pragma once

#include "common.h"

#include <string>

// Reads the value of --pass (compute --format scorm and course), a whole
// percentage from 0 to 100, into pass_mark; -1 when it is one, otherwise the
// status of the usage error it printed.
int scorm_read_pass_mark(const Usage &usage, OptionMatch match, const std::string &value,
                         int &pass_mark);

// Runs the course command on argv (argv[1] is "course") and returns its
// exit status.
int course_main(int argc, char **argv);
