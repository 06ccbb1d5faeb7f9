// Deleting files by a DOS wildcard pattern and removing an empty directory.
// Neither follows a symbolic link: a link is deleted as the entry it is.
#pragma once

#include <string_view>

#include "toolkit/dos/DosFs.h"

namespace qel {

// Deletes every entry of the pattern's directory that matches the pattern
// and is not a directory ("C:\FILES\QEL-DIR\*.*"). errorCode: 0 (also when
// nothing matched), 3 when the directory is not there, 5 when an entry could
// not be deleted; the others are deleted all the same.
void DELETEFILES(const DosFs& fs, std::string_view pattern, int& errorCode);

// Removes an empty directory. errorCode: 0, 3 when it is not there, 5 when it
// is not empty or may not be removed.
void REMOVEDIR(const DosFs& fs, std::string_view path, int& errorCode);

}  // namespace qel
