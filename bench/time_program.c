/* A stand-in for PKZIP, PKUNZIP or SCAN that runs the real program and
 * notes how long it took, for bench/batch_vs_sysop.sh's PROFILE mode.
 * Installed under the program's name in a folder put first on PATH; the
 * real one is QEL_BENCH_TOOLS/<name>. Appends "<name> <first argument>
 * <microseconds>" to QEL_BENCH_TIMES. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char **argv) {
  (void)argc;
  const char *tools = getenv("QEL_BENCH_TOOLS");
  const char *times = getenv("QEL_BENCH_TIMES");
  const char *name = basename(argv[0]);
  if (tools == NULL || times == NULL) return 127;
  char real[4096];
  snprintf(real, sizeof real, "%s/%s", tools, name);
  const long long start = now();
  const pid_t child = fork();
  if (child == 0) {
    execv(real, argv);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  char line[512];
  const int length = snprintf(line, sizeof line, "%s %s %lld\n", name, argc > 1 ? argv[1] : "-", now() - start);
  const int log = open(times, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log >= 0) {
    if (write(log, line, (size_t)length) < 0) perror(times);
    close(log);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
