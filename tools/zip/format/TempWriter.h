// Writing an archive of the tools' own making into its temporary file, at
// explicit offsets: the descriptor's own position is never used.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/host/WriteAll.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {

class TempWriter {
 public:
  TempWriter(int fd, std::string label) : fd_(fd), label_(std::move(label)) {}
  void writeAt(std::uint64_t offset, std::string_view bytes) const {
    if (!host::writeAllAt(fd_, bytes, offset)) throw ToolError(label_ + ": cannot write: " + systemText(errno));
    furthest_ = std::max(furthest_, offset + bytes.size());
  }
  // The end of the furthest write made through writeAt.
  std::uint64_t furthest() const { return furthest_; }
  int fd() const { return fd_; }
  const std::string& label() const { return label_; }

 private:
  int fd_;
  std::string label_;
  mutable std::uint64_t furthest_ = 0;
};

}  // namespace qel::zip
