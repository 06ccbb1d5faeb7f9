// Stored and deflated members, read in large pieces with one CRC.
#include "zip/format/MemberData.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

// Large enough that reading and inflating cost a few system calls per MiB;
// fixed, so memory stays bounded whatever the member's size.
constexpr std::size_t kInputPiece = 1 << 18;
constexpr std::size_t kOutputPiece = 1 << 18;
// A deflated member whose data and contents both fit this is inflated whole.
constexpr std::size_t kWholeMember = 4 << 20;

// The compressed data, piece by piece, never past its span: read into the
// caller's buffer, or where the bytes can be had in place, handed out as
// they lie.
class SpanReader {
 public:
  SpanReader(int fd, const DataSpan& span, std::string name, const StoredSink* stored, const InPlaceBytes* inPlace)
      : fd_(fd), next_(span.offset), left_(span.length), name_(std::move(name)), stored_(stored), inPlace_(inPlace) {}
  // The next piece: as many bytes as the buffer holds, the buffer first
  // grown to hold at least least; in place, the same count without a copy.
  std::string_view next(Scratch& buffer, std::size_t least) {
    std::string_view piece;
    if (inPlace_ != nullptr) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, std::max(least, buffer.size())));
      piece = (*inPlace_)(next_, want);
    } else {
      buffer.reserve(least);
      piece = readInto(buffer);
    }
    next_ += piece.size();
    left_ -= piece.size();
    if (stored_ != nullptr) (*stored_)(piece);
    return piece;
  }
  bool done() const { return left_ == 0; }

 private:
  std::string_view readInto(Scratch& buffer) const {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, buffer.size()));
    std::size_t done = 0;
    while (done < want) {
      const ssize_t got = ::pread(fd_, buffer.data() + done, want - done, static_cast<off_t>(next_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ToolError(name_ + ": cannot read the member: " + systemText(errno));
      if (got == 0) throw ToolError(name_ + ": cannot read the member: the archive ends inside it");
      done += static_cast<std::size_t>(got);
    }
    return {buffer.data(), done};
  }

  int fd_;
  std::uint64_t next_;
  std::uint64_t left_;
  std::string name_;
  const StoredSink* stored_;
  const InPlaceBytes* inPlace_;
};

// Counts and checks the contents as they go to the sink.
class CheckedSink {
 public:
  CheckedSink(const ExpectedData& expected, const std::function<bool(std::string_view)>& sink) : expected_(expected), sink_(sink) {}
  bool feed(std::string_view bytes) {
    total_ += bytes.size();
    // Never trust more data than the directory declares (a bomb's favourite lie).
    if (total_ > expected_.size) throw ToolError(expected_.shownName + ": member is longer than its directory says");
    crc_ = libdeflate_crc32(crc_, bytes.data(), bytes.size());
    return sink_(bytes);
  }
  void finish() const {
    if (total_ != expected_.size) throw ToolError(expected_.shownName + ": member is shorter than its directory says");
    if (crc_ != expected_.crc) throw ToolError(expected_.shownName + ": CRC error, the member is damaged");
  }

 private:
  const ExpectedData& expected_;
  const std::function<bool(std::string_view)>& sink_;
  std::uint64_t total_ = 0;
  std::uint32_t crc_ = 0;
};

// Readers that stream an archive (and Java's) go on reading right where the
// deflate stream ends, so bytes between its end and the end of the data the
// directory declares can be read as further members that no directory lists.
ToolError streamEndsEarly(const std::string& name) {
  return ToolError(name + ": authenticity mark is BROKEN: its deflate stream ends before its data does, and other ZIP readers "
                          "read what follows as members",
                   kExitMarkBroken);
}

// zlib's raw inflate state, ended on every way out. It stays where it was
// made: zlib keeps a pointer back to it.
class Inflater {
 public:
  explicit Inflater(const std::string& name) {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw ToolError(name + ": cannot read the member: out of memory");
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

void inflateMember(SpanReader& input, CheckedSink& output, const std::string& name, ReadBuffers& buffers) {
  Inflater stream(name);
  Scratch& in = buffers.in;
  Scratch& out = buffers.out;
  for (;;) {
    if (stream->avail_in == 0) {
      if (input.done()) throw ToolError(name + ": cannot read the member: its compressed data ends too soon");
      const std::string_view piece = input.next(in, kInputPiece);
      stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      stream->avail_in = static_cast<uInt>(piece.size());
    }
    stream->next_out = reinterpret_cast<Bytef*>(out.data());
    stream->avail_out = static_cast<uInt>(out.size());
    const int result = inflate(stream.get(), Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && stream->avail_in == 0))
      throw ToolError(name + ": cannot read the member: its compressed data is damaged");
    const std::size_t produced = out.size() - stream->avail_out;
    if (produced > 0 && !output.feed(std::string_view(out.data(), produced))) return;
    if (result == Z_STREAM_END) break;
  }
  if (stream->avail_in != 0 || !input.done()) throw streamEndsEarly(name);
  output.finish();
}

// The member inflated in one call from one read. The output has room for one
// byte more than the directory states, so that a longer member is seen.
void inflateWhole(SpanReader& input, std::uint64_t compressed, const ExpectedData& expected, CheckedSink& output,
                  ReadBuffers& buffers) {
  if (!buffers.decompressor) {
    buffers.decompressor.reset(libdeflate_alloc_decompressor());
    if (!buffers.decompressor) throw ToolError(expected.shownName + ": cannot read the member: out of memory");
  }
  buffers.out.reserve(static_cast<std::size_t>(expected.size) + 1);
  const std::string_view data = input.next(buffers.in, static_cast<std::size_t>(compressed));
  std::size_t consumed = 0;
  std::size_t produced = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress_ex(buffers.decompressor.get(), data.data(), data.size(), buffers.out.data(),
                                       static_cast<std::size_t>(expected.size) + 1, &consumed, &produced);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) throw ToolError(expected.shownName + ": member is longer than its directory says");
  if (result != LIBDEFLATE_SUCCESS) throw ToolError(expected.shownName + ": cannot read the member: its compressed data is damaged");
  if (consumed != data.size()) throw streamEndsEarly(expected.shownName);
  for (std::size_t at = 0; at < produced; at += kOutputPiece) {
    if (!output.feed(std::string_view(buffers.out.data() + at, std::min(kOutputPiece, produced - at)))) return;
  }
  output.finish();
}

}  // namespace

void readStoredData(int fd, const DataSpan& span, const std::string& shownName, Scratch& buffer, const StoredSink& stored) {
  SpanReader input(fd, span, shownName, &stored, nullptr);
  while (!input.done()) input.next(buffer, kInputPiece);
}

void Scratch::Release::operator()(char* data) const {
  if (mapped != 0) {
    ::munmap(data, mapped);
  } else {
    delete[] data;
  }
}

void Scratch::reserve(std::size_t size) {
  if (size <= size_) return;
  constexpr std::size_t kHugePage = 2 << 20;
  data_.reset();
  size_ = 0;
  if (size >= kHugePage / 2) {
    const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* room = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room != MAP_FAILED) {
      ::madvise(room, mapped, MADV_HUGEPAGE);  // a hint: refused, the pages are small
      data_ = std::unique_ptr<char[], Release>(static_cast<char*>(room), Release{mapped});
      size_ = mapped;
      return;
    }
  }
  data_ = std::unique_ptr<char[], Release>(new char[size], Release{});
  size_ = size;
}

void ReadBuffers::FreeDecompressor::operator()(libdeflate_decompressor* decompressor) const {
  libdeflate_free_decompressor(decompressor);
}

void readMemberData(int fd, const DataSpan& span, const ExpectedData& expected, ReadBuffers& buffers,
                    const std::function<bool(std::string_view)>& sink, const StoredSink* stored, const InPlaceBytes* inPlace) {
  buffers.out.reserve(kOutputPiece);
  SpanReader input(fd, span, expected.shownName, stored, inPlace);
  CheckedSink output(expected, sink);
  if (expected.method == 8 && span.length <= kWholeMember && expected.size < kWholeMember)
    return inflateWhole(input, span.length, expected, output, buffers);
  if (expected.method == 8) return inflateMember(input, output, expected.shownName, buffers);
  while (!input.done()) {
    if (!output.feed(input.next(buffers.in, kInputPiece))) return;
  }
  output.finish();
}

}  // namespace qel::zip
