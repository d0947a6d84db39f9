// Square matrices of semiring elements and their files.
#pragma once

#include "quorlane-plugin.h"

MMatrix *m_matrix_new(void);
void m_matrix_free(MMatrix *matrix);
void m_matrix_copy(MMatrix *destination, MMatrix *source);
MMatrix *m_matrix_load(const char *path);
void m_matrix_store(MMatrix *matrix, const char *path);
