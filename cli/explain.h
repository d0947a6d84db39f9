// quorlane-cli explain: why a cell of a step has its value, and which path
// gives it.
#pragma once

// Runs `quorlane-cli explain ...`; argv[1] is "explain".  Returns the exit
// status: 0 success, 2 usage, 3 unknown algorithm or semiring, 4 semiring
// not accepted, 5 unreadable matrix file.
int explain_main(int argc, char **argv);
