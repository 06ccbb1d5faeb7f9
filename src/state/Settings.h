// The eleven configuration values, kept as texts for the whole run. Yes/no
// values are exactly "Yes" or "No"; any other text counts as not "Yes".
#pragma once

#include <string>

namespace qel {

struct Settings {
  std::string addComment;
  std::string commentFile;
  std::string useScan;
  std::string noMemCheck;
  std::string scanAll;
  std::string noReport;
  std::string sound;
  std::string insertAd;
  std::string adFile;
  std::string keepDate;
  std::string delay;
};

inline bool isYes(const std::string& value) { return value == "Yes"; }

}  // namespace qel
