// quorlane-cli course COURSE: the lessons of a course file as one SCORM
// package.
#pragma once

// Runs the course command on argv (argv[1] is "course") and returns its
// exit status.
int course_main(int argc, char **argv);
