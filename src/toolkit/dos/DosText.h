// Small DOS text helpers shared by qel and the tools it ships.
#pragma once

#include <string>
#include <string_view>

namespace qel::dos {

// Upper-cases a-z only, as DOS does.
std::string upper(std::string_view text);

}  // namespace qel::dos
