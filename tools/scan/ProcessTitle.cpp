// Rewriting the process's arguments in place, as ps reads them from
// /proc/PID/cmdline: the kernel shows the area between arg_start and arg_end.
#include "ProcessTitle.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace qel::scan {
namespace {

// Fields 48 and 49 of /proc/self/stat (arg_start, arg_end; Linux 3.5 on).
// The name in field 2 may hold blanks and parentheses: count after its last ')'.
bool argumentArea(std::uintptr_t& start, std::uintptr_t& end) {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int number = 3; number < 48 && fields >> field; ++number) {
  }
  return static_cast<bool>(fields >> start >> end) && end > start;
}

}  // namespace

ProcessTitle::ProcessTitle(const char* shortName) {
  ::prctl(PR_SET_NAME, shortName);
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  if (!argumentArea(start, end)) return;
  area_ = reinterpret_cast<char*>(start);
  size_ = end - start;
}

void ProcessTitle::show(std::string_view title) {
  if (area_ == nullptr) return;
  // The last byte stays NUL: the kernel then shows the area as it is.
  const std::size_t length = std::min(title.size(), size_ - 1);
  std::memset(area_, 0, size_);
  std::memcpy(area_, title.data(), length);
}

}  // namespace qel::scan
