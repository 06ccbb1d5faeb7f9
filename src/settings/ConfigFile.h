// The configuration file QEL.CFG: one line of twelve double-quoted items,
// the version text "3.0" and the eleven settings, ended by CR LF. This file
// owns its format: writing it byte for byte, and reading items back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/Settings.h"
#include "toolkit/dos/DosFs.h"

namespace qel {

inline constexpr std::string_view kConfigVersion = "3.0";
inline constexpr int kConfigItems = 12;

// The file's bytes for the given settings.
std::string configFileText(const Settings& settings);

// The items of a configuration text, in order: blanks before an item are
// skipped; a quoted item runs to the next double quote (the rest up to the
// next comma or line end is skipped); any other item runs to the next comma
// or line end; byte 26 or the end of the text ends the reading.
std::vector<std::string> configItems(std::string_view text);

// Settings from twelve or more items whose first is the version; nullopt
// when there are fewer.
std::optional<Settings> settingsFromItems(const std::vector<std::string>& items);

// The whole content of the file at a DOS path; nullopt when it cannot be read.
std::optional<std::string> readDosFile(const DosFs& fs, std::string_view dosPath);

// Replaces the file at a DOS path with the settings. The old content stays
// untouched unless the new content was written completely. False when the
// file could not be written.
bool writeConfigFile(const DosFs& fs, std::string_view dosPath, const Settings& settings);

// Deletes the file at a DOS path; false when it is still there.
bool deleteDosFile(const DosFs& fs, std::string_view dosPath);

}  // namespace qel
