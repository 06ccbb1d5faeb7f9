// How PKZIP and PKUNZIP start, end and write: the cryptography library
// started first, the arguments handed to the tool's run, every failure told
// in one line on standard error ("NAME: reason") with the tool's exit status,
// and output written to standard output at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel::zip {

using ToolRun = int (*)(const std::vector<std::string>& args);

// The exit status: run's result, a ToolError's status, or kExitFailure.
int toolMain(std::string_view name, int argc, char** argv, ToolRun run);

// Writes and flushes standard output; throws ToolError when it cannot.
void writeOut(std::string_view text);

}  // namespace qel::zip
