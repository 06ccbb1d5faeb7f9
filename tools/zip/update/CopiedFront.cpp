// A read-only mapping of the new file and how far the copy into it has come.
#include "zip/update/CopiedFront.h"

#include <sys/mman.h>
#include <unistd.h>

#include "zip/tool/ToolError.h"

namespace qel::zip {

std::unique_ptr<CopiedFront> CopiedFront::map(int fd, std::uint64_t length, std::string label) {
  if (length == 0) return nullptr;
  // The file is still empty: pages are looked up as they are read, each
  // after the copy has put it there.
  void* data = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  return std::make_unique<CopiedFront>(Key{}, static_cast<const char*>(data), length, std::move(label));
}

CopiedFront::CopiedFront(Key, const char* data, std::uint64_t length, std::string label)
    : data_(data), length_(length), label_(std::move(label)) {}

CopiedFront::~CopiedFront() { ::munmap(const_cast<char*>(data_), static_cast<std::size_t>(length_)); }

void CopiedFront::copied(std::uint64_t end) {
  {
    const std::lock_guard lock(mutex_);
    copied_ = end;
  }
  moved_.notify_all();
}

void CopiedFront::ended(std::exception_ptr failure) {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    failure_ = std::move(failure);
  }
  moved_.notify_all();
}

std::string_view CopiedFront::bytes(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t end = offset + length;
  if (end < offset || end > length_) throw ToolError(label_ + ": cannot read: the archive ends early");
  std::unique_lock lock(mutex_);
  moved_.wait(lock, [&] { return copied_ >= end || ended_; });
  if (copied_ < end) {
    if (failure_) std::rethrow_exception(failure_);
    throw ToolError(label_ + ": cannot read: the archive ends early");
  }
  lock.unlock();
  populate(offset, length);
  return {data_ + offset, static_cast<std::size_t>(length)};
}

// The range's pages mapped in one call rather than a fault per few pages
// (hosts without the call fault them in as they are read).
void CopiedFront::populate(std::uint64_t offset, std::uint64_t length) const {
  static const auto kPage = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / kPage * kPage;
  ::madvise(const_cast<char*>(data_) + start, static_cast<std::size_t>(offset + length - start), MADV_POPULATE_READ);
}

}  // namespace qel::zip
