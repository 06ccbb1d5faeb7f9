// Who stamps a new mark: the board's key and name, the key read or made at
// the last moment.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "zip/mark/SigningKey.h"

namespace qel::zip {

// Who stamps: the board's key and name. The key is loaded (or created) only
// when a mark is about to be made, so a refused command creates nothing.
class Stamper {
 public:
  Stamper(KeySettings settings, std::ostream& notice) : settings_(std::move(settings)), notice_(notice) {}
  const SigningKey& key() {
    if (!key_) {
      key_.emplace(SigningKey::loadOrCreate(settings_.keyFile, notice_));
      settings_.warnWithoutBoardName(notice_);
    }
    return *key_;
  }
  const std::string& boardName() const { return settings_.boardName; }

 private:
  KeySettings settings_;
  std::ostream& notice_;
  std::optional<SigningKey> key_;
};

}  // namespace qel::zip
