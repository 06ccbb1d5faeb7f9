// The name SCAN's supervisor shows in ps and top: "qel-scan-clamd (idle)"
// instead of the command line of the SCAN that forked it, which named some
// long-gone folder and made an operator take it for a stuck scan.
#pragma once

#include <cstddef>
#include <string_view>

namespace qel::scan {

class ProcessTitle {
 public:
  // Finds this process's argument area (/proc/self/stat) and sets the
  // kernel's short name (15 characters at most) to shortName.
  explicit ProcessTitle(const char* shortName);
  // Writes the title over the arguments, cut to their length; does nothing
  // when the area was not found.
  void show(std::string_view title);

 private:
  char* area_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qel::scan
