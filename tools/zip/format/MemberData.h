// Reading a member's data straight from the archive file, where its local
// header says it starts: stored and deflated members, with one CRC-32
// computed as the data goes by. A deflated member that fits a fixed buffer
// (the usual case on a board) is inflated whole by libdeflate, about twice
// as fast as zlib; a larger one streams through zlib in fixed pieces, so
// memory stays bounded at any size. libzip's own reading stacks its
// decompression and CRC layers on small reads; this path is what every
// stamp pays for every member.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct libdeflate_decompressor;

namespace qel::zip {

// Where a member's compressed data lies in the file.
struct DataSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// What the directory says the data must give.
struct ExpectedData {
  std::string shownName;
  std::uint16_t method = 0;  // 0 stored or 8 deflated
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

inline bool readableDirectly(std::uint16_t method) { return method == 0 || method == 8; }

// Room for bytes about to be overwritten: it grows to the largest size
// asked for and is never cleared first (a whole member's room would
// otherwise be zeroed for every member). Room of a MiB or more is asked for
// in huge pages where the host offers them: a stamp touches every byte of
// it once, and one fault per 2 MiB costs far less than one per 4 KiB.
class Scratch {
 public:
  void reserve(std::size_t size);
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Release {
    std::size_t mapped;  // 0: from the heap (value-initialised)
    void operator()(char* data) const;
  };
  std::unique_ptr<char[], Release> data_;
  std::size_t size_ = 0;
};

// The fixed buffers (and the decompressor) a read uses, kept from one
// member to the next.
struct ReadBuffers {
  struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const;
  };
  Scratch in;
  Scratch out;
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor;
};

// Each piece of a member's stored data, as read from the archive.
using StoredSink = std::function<void(std::string_view)>;

// The file's bytes [offset, offset + length) where they can be had without
// reading them into a buffer (a mapping); the view stays valid while the
// caller reads. Throws ToolError when they cannot be had.
using InPlaceBytes = std::function<std::string_view(std::uint64_t offset, std::uint64_t length)>;

// Streams the member's contents to sink (false stops early), and with
// stored its stored data too, each piece before the contents made of it. A
// member read to its end has had its length and CRC checked; throws
// ToolError naming the member when they, or its compressed data, are wrong.
// With inPlace the data is taken from there, not read from fd.
void readMemberData(int fd, const DataSpan& span, const ExpectedData& expected, ReadBuffers& buffers,
                    const std::function<bool(std::string_view)>& sink, const StoredSink* stored = nullptr,
                    const InPlaceBytes* inPlace = nullptr);

// Streams the span's bytes as they lie in the file, in pieces of the
// buffer's size, with nothing checked (the contents are another reading's).
void readStoredData(int fd, const DataSpan& span, const std::string& shownName, Scratch& buffer, const StoredSink& stored);

}  // namespace qel::zip
