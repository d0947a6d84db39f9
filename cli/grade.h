// quorlane-cli grade LESSON RESULTS...: the answers of saved results files
// judged again against the lesson they were saved from.
#pragma once

// Runs the grade command on argv (argv[1] is "grade") and returns its exit
// status.
int grade_main(int argc, char **argv);
