// Error texts for host failures.
#include "zip/tool/ToolError.h"

#include <cstring>

namespace qel::zip {

std::string systemText(int error) { return std::strerror(error); }

}  // namespace qel::zip
