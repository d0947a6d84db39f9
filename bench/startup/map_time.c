/* Time from starting a program to its first top-level window being mapped,
 * watched on the X server's root window.  Runs the program RUNS times and
 * prints the median in milliseconds.
 *
 *   map_time RUNS PROGRAM [ARGS...]     (needs DISPLAY; e.g. under xvfb-run)
 */
#include <X11/Xlib.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  int runs = argc > 2 ? atoi(argv[1]) : 0;
  if (runs <= 0 || runs > 100) {
    fprintf(stderr, "usage: map_time RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "map_time: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  double *times = calloc(runs, sizeof(double));
  for (int r = 0; r < runs; r++) {
    double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    for (;;) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect)
        break;
    }
    times[r] = now_ms() - start;
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    XSync(display, True);
  }
  qsort(times, runs, sizeof(double), compare);
  printf("%.1f\n", times[runs / 2]);
  free(times);
  XCloseDisplay(display);
  return 0;
}
