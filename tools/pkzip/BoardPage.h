// The verifier page (web/verify.html, built into PKZIP) as a board publishes
// it: with the board's public key, name and fingerprint written in, so that
// the page says whether an archive was signed by this board's own key and
// not merely by some key that claims the board's name.
#pragma once

#include <string>
#include <string_view>

#include "zip/mark/SigningKey.h"

namespace qel::zip {

// The page with the board built in; boardName is CP437.
std::string boardPage(const PublicKey& key, std::string_view boardName);

}  // namespace qel::zip
