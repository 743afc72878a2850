// A preloaded probe for measuring the pondra program from outside: it wraps
// SDL_RenderPresent and records, for every presented frame, the wall clock
// and the CPU time of the presenting thread and of the whole process. At exit
// it writes one line per frame to $PONDRA_PROBE_OUT:
//   frame wall_ns thread_cpu_ns process_cpu_ns
// and the renderer's output size at the first frame ("W H") to
// $PONDRA_PROBE_OUT.size.
// Built and preloaded by bench/measure.sh; the game knows nothing of it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

enum { kMaxFrames = 1 << 16 };
static int64_t gWall[kMaxFrames], gThread[kMaxFrames], gProcess[kMaxFrames];
static int gFrames;
static int gWidth, gHeight;

static int64_t Now(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  if (gFrames == 0) {
    int (*size)(SDL_Renderer*, int*, int*) = (int (*)(SDL_Renderer*, int*, int*))dlsym(RTLD_NEXT, "SDL_GetRendererOutputSize");
    if (size) size(renderer, &gWidth, &gHeight);
  }
  if (gFrames < kMaxFrames) {
    gWall[gFrames] = Now(CLOCK_REALTIME);
    gThread[gFrames] = Now(CLOCK_THREAD_CPUTIME_ID);
    gProcess[gFrames] = Now(CLOCK_PROCESS_CPUTIME_ID);
    ++gFrames;
  }
}

__attribute__((destructor)) static void WriteFrames(void) {
  const char* path = getenv("PONDRA_PROBE_OUT");
  if (!path || gFrames == 0) return;  // not the program (a wrapper such as time)
  FILE* f = fopen(path, "w");
  if (!f) return;
  for (int i = 0; i < gFrames; ++i)
    fprintf(f, "%d %lld %lld %lld\n", i + 1, (long long)gWall[i], (long long)gThread[i], (long long)gProcess[i]);
  fclose(f);
  char sizePath[4096];
  snprintf(sizePath, sizeof sizePath, "%s.size", path);
  FILE* s = fopen(sizePath, "w");
  if (!s) return;
  fprintf(s, "%d %d\n", gWidth, gHeight);
  fclose(s);
}
