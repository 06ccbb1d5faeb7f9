// A fresh pair of host directories mapped as C: and D: for one test, with the
// process's working directory put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/dos/Drives.h"

namespace qel::testing {

class TempDrives : public ::testing::Test {
 protected:
  TempDrives() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-drives-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    top = std::filesystem::canonical(pattern);
    c = top / "c";
    d = top / "d";
    std::filesystem::create_directories(c);
    std::filesystem::create_directories(d);
    std::filesystem::current_path(c);
  }
  ~TempDrives() override {
    std::error_code ignored;
    std::filesystem::current_path(startDirectory, ignored);
    std::filesystem::remove_all(top, ignored);
  }

  dos::Drives::DriveMap driveMap() const { return {{'C', c}, {'D', d}}; }

  // Creates a file (and its directories) below the top directory.
  std::filesystem::path file(const std::filesystem::path& relative, const std::string& content = "x") const {
    const std::filesystem::path path = top / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::filesystem::path dir(const std::filesystem::path& relative) const {
    std::filesystem::create_directories(top / relative);
    return top / relative;
  }

  std::filesystem::path startDirectory = std::filesystem::current_path();
  std::filesystem::path top, c, d;
};

}  // namespace qel::testing
