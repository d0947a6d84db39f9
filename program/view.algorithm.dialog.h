// The modal dialog for choosing the algorithm.
#pragma once

void v_show_algorithm_dialog(void);
