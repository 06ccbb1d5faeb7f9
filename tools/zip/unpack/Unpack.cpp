// Unpacking with directory descriptors, no-follow opens and rename into place.
#include "zip/unpack/Unpack.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "zip/archive/MemberNames.h"
#include "zip/tool/ShownName.h"
#include "zip/stamp/Stamp.h"
#include "zip/tool/ToolError.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel::zip {
namespace {

// member points into the members vector that unpackAll keeps alive for the whole unpacking.
struct Planned {
  const Member* member;
  std::vector<std::string> components;
};

// Every refusal comes here, before any folder or file is made, so a refused archive leaves nothing
// on disk.
std::vector<Planned> plan(const Archive& archive, const std::vector<Member>& members, const UnpackLimits& limits) {
  const std::string label = archive.label();
  if (members.size() > limits.maxMembers)
    throw ToolError(label + ": " + std::to_string(members.size()) + " members, more than the limit of " +
                    std::to_string(limits.maxMembers) + " (archive bomb?); nothing unpacked");
  std::vector<Planned> planned;
  std::uint64_t total = 0;
  for (const Member& member : members) {
    std::optional<std::vector<std::string>> components = safeComponents(member.utf8Name);
    if (!components)
      throw ToolError(label + ": member name \"" + member.shownName + "\" leads outside the target; nothing unpacked");
    if (member.encrypted) throw ToolError(label + ": " + member.shownName + " is encrypted; nothing unpacked");
    // Only members larger than ratioFloor are checked; a zero compressed size then counts as too
    // much. Integer division: 1000 MiB from 1 MiB is a ratio of 1000.
    if (member.size > limits.ratioFloor &&
        (member.compressedSize == 0 || member.size / member.compressedSize > limits.maxRatio))
      throw ToolError(label + ": " + member.shownName + " expands more than " + std::to_string(limits.maxRatio) +
                      " times (archive bomb?); nothing unpacked");
    total += member.size;
    // The running total is checked after each member, so the refusal names the limit as soon as it
    // is passed.
    if (total > limits.maxTotalBytes)
      throw ToolError(label + ": the members hold more than " + std::to_string(limits.maxTotalBytes >> 20) +
                      " MiB (archive bomb?); nothing unpacked");
    planned.push_back(Planned{&member, std::move(*components)});
  }
  return planned;
}

std::uint64_t freeBytes(const std::filesystem::path& directory) {
  struct statvfs info {};
  // When statvfs fails the free room counts as unlimited and the room check passes.
  if (::statvfs(directory.c_str(), &info) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Enters (creating when missing) one folder below parent, never through a link.
UniqueFd enterFolder(int parent, const std::string& name, const std::string& memberName) {
  // An existing folder is fine; O_NOFOLLOW then refuses a link (ELOOP) and O_DIRECTORY a file
  // (ENOTDIR) in its place.
  if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
    throw ToolError(memberName + ": cannot create folder " + shownName(name) + ": " + systemText(errno));
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    if (errno == ELOOP || errno == ENOTDIR)
      throw ToolError(memberName + ": " + shownName(name) + " is a link or a file, not a folder; refused");
    throw ToolError(memberName + ": cannot open folder " + shownName(name) + ": " + systemText(errno));
  }
  return folder;
}

// Enters the target folder, creating it and any missing folders above it,
// without following a link at the target or at any folder it creates: a
// planted link would send every member elsewhere. Folders that existed above
// them are the user's and are entered as they are.
UniqueFd enterTarget(const std::filesystem::path& directory) {
  std::filesystem::path existing = directory.lexically_normal();
  // A trailing slash leaves an empty last name, so the parent is used instead.
  if (existing.filename().empty()) existing = existing.parent_path();
  std::vector<std::string> toEnter{existing.filename().string()};
  existing = existing.parent_path();
  struct stat status {};
  // The walk climbs while lstat reports the path missing; it stops at the first existing folder,
  // at the root, or at an empty relative path, which means ".".
  while (!existing.empty() && existing != existing.root_path() && ::lstat(existing.c_str(), &status) != 0 &&
         errno == ENOENT) {
    toEnter.push_back(existing.filename().string());
    existing = existing.parent_path();
  }
  const std::string label = shownName(directory.string());
  // For "out/a/b" where only "out" exists, toEnter holds b and a, "out" is opened here, and a then
  // b are created and entered below.
  UniqueFd folder(::open(existing.empty() ? "." : existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw ToolError(label + ": cannot create the directory: " + systemText(errno));
  for (auto name = toEnter.rbegin(); name != toEnter.rend(); ++name) folder = enterFolder(folder.get(), *name, label);
  return folder;
}

// Eight random bytes give 16 hex digits; sodium_bin2hex needs room for twice the bytes plus the
// terminating zero.
std::string temporaryName() {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  char hex[sizeof random * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, random, sizeof random);
  return std::string(".qel-") + hex + ".tmp";
}

MemberFacts unpackFile(const Archive& archive, const Member& member, int folder, const std::string& name, int markVersion) {
  const std::string temp = temporaryName();
  // O_EXCL with O_NOFOLLOW always creates a new file and never opens an existing file or a link
  // under that name.
  UniqueFd out(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out) throw ToolError(member.shownName + ": cannot create: " + systemText(errno));
  MemberDigest digest(member, markVersion);
  try {
    archive.read(
        member,
        [&](std::string_view bytes) {
          digest.addContents(bytes);
          // A write failure throws from inside the callback, through archive.read, into the catch
          // below.
          if (!host::writeAll(out.get(), bytes)) throw ToolError(member.shownName + ": cannot write: " + systemText(errno));
          return true;
        },
        digest.stored());
    // Both access and modification times are set to the member's time, in whole seconds; a failure
    // here is not reported.
    const struct timespec times[2] = {{member.modified, 0}, {member.modified, 0}};
    ::futimens(out.get(), times);
    // renameat replaces any file already under the name in one step, so a reader sees the old file
    // or the whole new one.
    if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0)
      throw ToolError(member.shownName + ": cannot put it in place: " + systemText(errno));
  } catch (...) {
    ::unlinkat(folder, temp.c_str(), 0);
    // The temporary file is removed before rethrowing, so a failed member leaves no partial file
    // and any old file under its name stays.
    throw;
  }
  return digest.finish();
}

}  // namespace

std::vector<MemberFacts> unpackAll(const Archive& archive, const std::filesystem::path& directory,
                                   int markVersion, const UnpackLimits& limits) {
  const std::vector<Member> members = archive.members();
  const std::vector<Planned> planned = plan(archive, members, limits);

  // The target is entered, and created when missing, before the room check, which is why that
  // check can query the directory itself.
  const UniqueFd root = enterTarget(directory);
  std::uint64_t total = 0;
  for (const Planned& item : planned) total += item.member->size;
  if (total > freeBytes(directory)) throw ToolError(directory.string() + ": not enough room on disk; nothing unpacked");

  std::vector<MemberFacts> facts;
  for (const Planned& item : planned) {
    const Member& member = *item.member;
    // A folder member's components are all folders; a file's last component is its own name.
    const std::size_t folders = member.isDirectory() ? item.components.size() : item.components.size() - 1;
    // Each member's walk starts from a duplicate of the target, so entering folders never closes
    // the root descriptor.
    UniqueFd folder(::dup(root.get()));
    for (std::size_t i = 0; i < folders; ++i) folder = enterFolder(folder.get(), item.components[i], member.shownName);
    if (member.isDirectory()) {
      // A folder member is still read through factsOf, so its facts stand in the list in member
      // order like a file's.
      facts.push_back(factsOf(archive, member, markVersion));
    } else {
      facts.push_back(unpackFile(archive, member, folder.get(), item.components.back(), markVersion));
    }
  }
  return facts;
}

}  // namespace qel::zip
