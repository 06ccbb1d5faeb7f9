// The members of an archive opened for a change, as the tools read them from
// the directory themselves, without libzip: loading libzip (and the OpenSSL
// it brings) was the largest fixed cost of a stamp that keeps every member
// where it was (the appending rewrite), which never needs libzip. Only for an
// archive that libzip would read exactly alike: everything that could make
// libzip see another directory, refuse the archive, or give a member other
// names or facts sends the archive to libzip as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/archive/Member.h"
#include "zip/format/LocalHeaders.h"

namespace qel::zip {

// The members in directory order (indexed as libzip would index them), or
// nothing when libzip must read the archive: any rule of one meaning broken
// (mended only by libzip's rewrite), a mark in a local header, ZIP64 or
// saturated fields, encryption, a Unicode Path field, an entry comment, an
// extra block that is not whole fields, a name that is not printable ASCII
// (libzip guesses the character set of any other), or another end record
// signature where libzip searches for one (it might choose that one).
std::optional<std::vector<Member>> membersWithoutLibzip(const HeaderSummary& headers, int fd, std::uint64_t fileSize);

}  // namespace qel::zip
