// The modal dialog for choosing a semiring that the algorithm accepts.
#pragma once

void v_show_semiring_dialog(void);
