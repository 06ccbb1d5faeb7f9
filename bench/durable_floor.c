/* The durable floor of rewriting an archive: the least any program that
 * replaces a file safely must do. The file is copied inside the kernel
 * (copy_file_range) to a temporary file in the same folder, which is
 * flushed to disk (fsync) and renamed over the original, and the folder is
 * flushed so that the rename itself is on disk. Nothing is read into
 * memory, checked or hashed. bench/pkzip_vs_infozip.sh compiles it with cc
 * and times it beside PKZIP, so that both pay for starting a process.
 * Usage: durable_floor FILE
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: durable_floor FILE\n", stderr);
    return 2;
  }
  const char* path = argv[1];
  char folderBuffer[4096];
  char temp[4096 + 32];
  snprintf(folderBuffer, sizeof folderBuffer, "%s", path);
  const char* folder = dirname(folderBuffer);
  snprintf(temp, sizeof temp, "%s/.floor.XXXXXX", folder);

  int from = open(path, O_RDONLY | O_CLOEXEC);
  if (from < 0) return fail(path);
  struct stat status;
  if (fstat(from, &status) != 0) return fail(path);
  int to = mkostemp(temp, O_CLOEXEC);
  if (to < 0) return fail(temp);
  off_t left = status.st_size;
  while (left > 0) {
    ssize_t copied = copy_file_range(from, NULL, to, NULL, (size_t)left, 0);
    if (copied <= 0) return fail("copy_file_range");
    left -= copied;
  }
  if (fchmod(to, status.st_mode & 07777) != 0) return fail("fchmod");
  if (fsync(to) != 0) return fail("fsync");
  if (rename(temp, path) != 0) return fail("rename");
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return fail(folder);
  close(dir);
  close(to);
  close(from);
  return 0;
}
