/* SPDX-License-Identifier: MIT */
/*
 * The boundary between the Quorlane program and its plug-ins.
 *
 * Plug-ins are built separately from the program, so both sides must agree
 * on this layout: every field of every record is one pointer-sized word and
 * the fields lie in exactly the order given here.  The header is plain C so
 * that a plug-in can be written in C or C++ alike.
 *
 * Ownership of elements: each element that a semiring operation returns is a
 * new element owned by the receiver, who either stores it in a matrix cell or
 * releases it exactly once through the same semiring.  Arguments are never
 * consumed.
 */
#ifndef QUORLANE_PLUGIN_H
#define QUORLANE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Same declaration as GLib's, so the header needs no GLib include path. */
typedef struct _GModule GModule;

/* One semiring element: an opaque pointer-sized value that only the semiring
 * that made it interprets. */
typedef void *MElement;

typedef struct MSemiring MSemiring;
typedef struct MAlgorithm MAlgorithm;
typedef struct MMatrix MMatrix;
typedef struct MMatrixFunctions MMatrixFunctions;

struct MSemiring {
  char *id;          /* identity name: plug-in file name without suffix */
  char *name;        /* display name, from the description file */
  char *description; /* description text, from the description file */
  GModule *module;   /* the opened shared library */

  MElement (*zero)(void);
  MElement (*one)(void);
  MElement (*star)(MElement a);
  MElement (*add)(MElement a, MElement b);
  MElement (*mult)(MElement a, MElement b); /* a on the left */
  int (*equals)(MElement a, MElement b);    /* nonzero when equal */
  MElement (*copy)(MElement a);
  /* Always returns a new element.  When count is given it receives the
   * number of leading bytes of text that form the element (0: none). */
  MElement (*from_string)(const char *text, int32_t *count);
  /* A new, writable text allocated with GLib's allocator; free with g_free. */
  char *(*to_string)(MElement a);
  void (*release)(MElement a);
};

struct MMatrix {
  char *name;          /* owned; NULL for a matrix that has not been named */
  uint32_t size;       /* rows and columns in use */
  MElement **rows;     /* room x room cells (the size it was made with), all owned */
  MSemiring *semiring; /* not owned */
};

struct MMatrixFunctions {
  /* A new matrix of the semiring and room of the run in progress (that of
   * the matrix the program handed to compute or prepare): size equal to
   * that room, no name, zeros.  The matrix is the caller's until it is
   * given to matrix_free. */
  MMatrix *(*matrix_new)(void);
  /* destination becomes an independent copy of source. */
  void (*matrix_copy)(MMatrix *destination, MMatrix *source);
  /* Releases every cell, the storage, the name and the record. */
  void (*matrix_free)(MMatrix *matrix);
};

struct MAlgorithm {
  char *id;          /* identity name: plug-in file name without suffix */
  char *name;        /* display name */
  char *description; /* description text */
  char **accepts;    /* accepted semiring ids, NULL-terminated; empty: all */
  char *code;        /* pseudo-code shown to the user */
  GModule *module;   /* the opened shared library */

  /* result (fresh from matrix_new) becomes the closure of a. */
  void (*compute)(MMatrix *result, MMatrix *a);
  /* Starts a step-wise run on a copy of a. */
  void (*prepare)(MMatrix *a);
  /* Writes the state after the next step into output (fresh from
   * matrix_new); nonzero while further steps follow, 0 on the last one. */
  int (*compute_next_step)(MMatrix *output);
};

/* Names under which the plug-ins export their single entry point. */
#define M_SEMIRING_ENTRY_POINT "semiring_initialize"
#define M_ALGORITHM_ENTRY_POINT "algorithm_initialize"

typedef void (*MSemiringInitialize)(MSemiring *record);
typedef void (*MAlgorithmInitialize)(MAlgorithm *record, MMatrixFunctions *functions);

/* Marks a plug-in's entry point; everything else in a plug-in is hidden. */
#define M_PLUGIN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
}
#endif

#endif /* QUORLANE_PLUGIN_H */
