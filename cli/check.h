// quorlane-cli check: loads one or more plug-in files exactly as the program
// does, reports every reason for a refusal, and then tries the plug-in on
// sample elements and matrices: the semiring laws for a semiring, the
// agreement of the whole and the step-wise run and the closure equations for
// an algorithm.
#pragma once

// Runs `quorlane-cli check ...`; argv[1] is "check".  Returns the exit
// status: 0 when every plug-in passes, 1 when one is refused or fails a
// check, 2 for a usage error.
int cli_check(int argc, char **argv);
