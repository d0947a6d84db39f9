// The user interface: toolkit start, main loop and shut-down.
#pragma once

void v_initialize(int argc, char **argv);
void v_run(void);
void v_clean_up(void);
