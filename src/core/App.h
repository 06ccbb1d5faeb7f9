// The state the whole program shares, and the platform it runs on.
#pragma once

#include "core/Settings.h"
#include "toolkit/Console.h"

namespace qel {

struct App {
  explicit App(Console& console) : console(console) {}

  Console& console;
  Settings settings;
};

}  // namespace qel
