// A stamp that keeps its members in place checks and hashes the new file's
// copy of them, not the old file: what it vouches for is what it publishes.
// And a reader of the copy waits for the copy, or hears why it ended.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "tools/ToolFixture.h"
#include "zip/archive/Archive.h"
#include "zip/mark/ArchiveDigest.h"
#include "zip/tool/ToolError.h"
#include "zip/update/CopiedFront.h"
#include "zip/update/FrontPass.h"

namespace qel::ziptest {
namespace {

// Bytes deflate cannot shrink, the same on every run.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class FrontPassTest : public ToolFixture {
 protected:
  void SetUp() override {
    // Three members, over two whole chunks of front.
    put("a.bin", noise(1200 << 10, 1));
    std::string text;
    while (text.size() < (600 << 10)) text += "Call the board tonight, 14400 baud, 24 hours.\r\n";
    put("b.txt", text);
    put("c.bin", noise(1000 << 10, 2));
    infoZip("game.zip", {"a.bin", "b.txt", "c.bin"});
  }

  // The new file: the old one's front, with change applied to it.
  std::filesystem::path copyOfFront(const zip::Archive& archive, const std::function<void(std::string&)>& change) const {
    std::string front = fileBytes(work() / "game.zip").substr(0, archive.directory().offset);
    change(front);
    const std::filesystem::path copy = work() / ".game.zip.copy";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << front;
    return copy;
  }
};

TEST_F(FrontPassTest, WhatIsCheckedAndHashedIsTheCopyNotTheOldFile) {
  const zip::Archive archive = zip::Archive::open(work() / "game.zip", false);
  const std::vector<zip::Member> members = archive.members();
  ASSERT_EQ(members.size(), 3u);
  const std::uint64_t length = archive.directory().offset;
  ASSERT_GE(length, 2 * zip::kFrontChunk);
  const zip::DataSpan text = *archive.spanOf(members[1]);
  const zip::DataSpan last = *archive.spanOf(members[2]);

  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    const char* refusal;  // null: the pass succeeds
  };
  const std::vector<Case> cases = {
      {"the same bytes", [](std::string&) {}, nullptr},
      {"a byte of b.txt's data changed",
       [&](std::string& front) { front[static_cast<std::size_t>(text.offset + text.length / 2)] ^= 0x20; }, "b.txt: CRC error"},
      {"c.bin's data cut short", [&](std::string& front) { front.resize(static_cast<std::size_t>(last.offset + 10)); },
       "ends early"},
      // Not in any member's data: only the digests show it.
      {"a byte of c.bin's local header changed",
       [&](std::string& front) { front[static_cast<std::size_t>(last.offset - 3)] ^= 0x01; }, nullptr},
  };
  const UniqueFd old(::open((work() / "game.zip").c_str(), O_RDONLY | O_CLOEXEC));
  const std::vector<zip::Digest> oldDigests = zip::frontChunkDigests(old.get(), length / zip::kFrontChunk * zip::kFrontChunk, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path copy = copyOfFront(archive, c.change);
    const UniqueFd fd(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    const auto copied = static_cast<std::uint64_t>(std::filesystem::file_size(copy));
    const std::unique_ptr<zip::CopiedFront> front = zip::CopiedFront::map(fd.get(), length, "game.zip");
    ASSERT_NE(front, nullptr);
    front->copied(copied);
    front->ended(nullptr);
    if (c.refusal != nullptr) {
      try {
        zip::checkAndHashFront(archive, members, *front);
        ADD_FAILURE() << "not refused";
      } catch (const zip::ToolError& error) {
        EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
      }
      continue;
    }
    zip::FrontDigests digests = zip::checkAndHashFront(archive, members, *front);
    const std::uint64_t whole = length / zip::kFrontChunk * zip::kFrontChunk;
    EXPECT_EQ(digests.chunks, zip::frontChunkDigests(fd.get(), whole, "copy"));
    EXPECT_EQ(digests.chunks == oldDigests, std::string(c.what) == "the same bytes");
    // The last chunk's digest, begun on the kept bytes of it, finishes as
    // that chunk's own when nothing follows them.
    ASSERT_TRUE(digests.lastChunk.has_value());
    EXPECT_EQ(digests.lastChunk->finish(), zip::frontChunkDigest(fileBytes(copy).substr(whole)));
  }
}

TEST_F(FrontPassTest, AReaderWaitsForTheCopyOrHearsWhyItEnded) {
  const std::string bytes = noise(64 << 10, 3);
  put("new.zip", bytes);
  const UniqueFd fd(::open((work() / "new.zip").c_str(), O_RDONLY | O_CLOEXEC));
  struct Case {
    const char* what;
    std::function<void(zip::CopiedFront&)> end;  // after half is copied
    const char* refusal;                         // null: the reader gets its bytes
  };
  const std::vector<Case> cases = {
      {"copied to the end", [&](zip::CopiedFront& front) { front.copied(bytes.size()); }, nullptr},
      {"failed half way",
       [](zip::CopiedFront& front) { front.ended(std::make_exception_ptr(zip::ToolError("new.zip: cannot write: No space left on device"))); },
       "No space left"},
      {"stopped half way", [](zip::CopiedFront& front) { front.ended(nullptr); }, "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<zip::CopiedFront> front = zip::CopiedFront::map(fd.get(), bytes.size(), "new.zip");
    ASSERT_NE(front, nullptr);
    auto reader = std::async(std::launch::async, [&] { return std::string(front->bytes(1000, bytes.size() - 2000)); });
    front->copied(bytes.size() / 2);
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "read before it was copied";
    c.end(*front);
    if (c.refusal == nullptr) {
      EXPECT_EQ(reader.get(), bytes.substr(1000, bytes.size() - 2000));
      continue;
    }
    try {
      reader.get();
      ADD_FAILURE() << "not refused";
    } catch (const zip::ToolError& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace qel::ziptest
