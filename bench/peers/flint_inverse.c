/* The exact inverse of I - A with FLINT's fmpq_mat_inv, A read from an input
 * file written by algorithm_bench (first line n, then n rows of cell texts
 * "0" or "k/m").  Prints the median processor time of the given number of
 * runs in milliseconds. */
#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: flint_inverse INPUT RUNS\n");
    return 2;
  }
  FILE *in = fopen(argv[1], "r");
  long n = 0;
  int runs = atoi(argv[2]);
  if (in == NULL || fscanf(in, "%ld", &n) != 1 || n <= 0 || n > 1000 || runs <= 0 || runs > 1000) {
    fprintf(stderr, "flint_inverse: bad input\n");
    return 2;
  }
  fmpq_mat_t a, inverse;
  fmpq_mat_init(a, n, n);
  fmpq_mat_init(inverse, n, n);
  char cell[64];
  for (long i = 0; i < n; i++)
    for (long j = 0; j < n; j++) {
      if (fscanf(in, "%63s", cell) != 1 || fmpq_set_str(fmpq_mat_entry(a, i, j), cell, 10) != 0) {
        fprintf(stderr, "flint_inverse: bad cell\n");
        return 2;
      }
      /* I - A */
      fmpq_neg(fmpq_mat_entry(a, i, j), fmpq_mat_entry(a, i, j));
      if (i == j)
        fmpq_add_si(fmpq_mat_entry(a, i, j), fmpq_mat_entry(a, i, j), 1);
    }
  fclose(in);
  double *times = malloc(sizeof(double) * runs);
  for (int r = 0; r < runs; r++) {
    double start = now_ms();
    if (!fmpq_mat_inv(inverse, a)) {
      fprintf(stderr, "flint_inverse: singular\n");
      return 1;
    }
    times[r] = now_ms() - start;
  }
  qsort(times, runs, sizeof(double), compare);
  printf("%.4f\n", times[runs / 2]);
  free(times);
  fmpq_mat_clear(a);
  fmpq_mat_clear(inverse);
  return 0;
}
