/* The durable floor of rewriting an archive, for bench/batch_vs_sysop.sh:
 * per file, one copy inside the kernel into a new file beside it, fsync,
 * rename over the old one and fsync the directory. All files in one
 * process, so that no program start counts.
 * Usage: durable_floor FILE... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int rewrite(const char *path) {
  char temporary[4096];
  char folder[4096];
  snprintf(temporary, sizeof temporary, "%s.floor", path);
  snprintf(folder, sizeof folder, "%s", path);
  int in = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return -1;
  int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  for (off_t left = info.st_size; left > 0;) {
    ssize_t copied = copy_file_range(in, NULL, out, NULL, (size_t)left, 0);
    if (copied <= 0) return -1;
    left -= copied;
  }
  if (fsync(out) != 0 || close(out) != 0 || close(in) != 0) return -1;
  if (rename(temporary, path) != 0) return -1;
  int dir = open(dirname(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return -1;
  return close(dir);
}

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (rewrite(argv[i]) != 0) {
      perror(argv[i]);
      return 1;
    }
  }
  return 0;
}
