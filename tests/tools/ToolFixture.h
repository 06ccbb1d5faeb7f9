// A work directory with archives made by Info-ZIP, the shipped PKZIP and
// PKUNZIP, and Python's zipfile to read results back.
#pragma once

#include <gtest/gtest.h>

#include "tools/ToolRunner.h"

namespace qel::ziptest {

class ToolFixture : public ::testing::Test {
 protected:
  ToolFixture();

  RunResult pkzip(const std::vector<std::string>& args, const std::string& input = "") const;
  RunResult pkunzip(const std::vector<std::string>& args) const;
  // Any program on PATH (zip, unzip, zipinfo, python3), run in the work directory.
  RunResult tool(const std::vector<std::string>& argv, const std::string& input = "") const;
  RunResult python(const std::string& script, const std::vector<std::string>& args = {}) const;

  // Writes a file below the work directory, creating its folders.
  void put(const std::string& name, const std::string& bytes) const;
  // Info-ZIP zip of the named files and folders (recursively) into archive.
  void infoZip(const std::string& archive, const std::vector<std::string>& names) const;
  // One line per member from Python: name, size, CRC, date and time, and
  // digests of the contents and of the stored (compressed) bytes.
  std::string members(const std::string& archive) const;
  // PKUNZIP -t's verdict: its exit status and last line (of standard error
  // when it refused the archive).
  std::pair<int, std::string> verdict(const std::string& archive) const;

  // The scratch directory is drive C:, so the work directory is C:\WORK.
  std::filesystem::path work() const { return scratch_ / "work"; }
  std::string dosPathOf(const std::filesystem::path& host) const;
  std::filesystem::path keyFile() const { return scratch_ / "key" / "QELMARK.KEY"; }
  std::map<std::string, std::string> environment;

 private:
  ScratchDir scratch_;
};

}  // namespace qel::ziptest
