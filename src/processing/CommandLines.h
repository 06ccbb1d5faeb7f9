// The DOS command lines of the processing run and the virus scan, built
// piece by piece exactly as PKZIP, PKUNZIP and SCAN are given them.
#pragma once

#include <string>

#include "state/Settings.h"

namespace qel {

// A list name without its trailing blanks: "GAME.ZIP    " -> "GAME.ZIP".
std::string trimmedName(const std::string& name);

// A directory joined with a name that starts with "\": one separator only,
// also where the directory is a drive's root ("C:\" + "\QEL-DIR").
std::string joinDosPath(const std::string& directory, const std::string& backslashName);

// "PKZIP -!k" when the old date is kept, else "PKZIP -!".
std::string pkzipBase(const Settings& settings);

// The authenticity step: with the advertisement file when one is added,
// else a delete of QEL.PRO, which no archive holds.
std::string authenticityCommand(const Settings& settings, const std::string& name, const std::string& adFilePath);

// The comment step: from the comment file when comments are on, else from
// the null device (an empty comment).
std::string commentCommand(const Settings& settings, const std::string& name, const std::string& commentPath);

// Taking the mark off an archive found infected, keeping its date.
std::string withdrawMarkCommand(const std::string& name);

// Unpacking one archive into the scratch directory.
std::string unpackCommand(const std::string& name, const std::string& scratchPath);

// SCAN over one directory with the options the settings ask for, in their
// fixed order; reportPath names VIRUS.RPT.
std::string scanCommand(const Settings& settings, const std::string& directory, const std::string& reportPath);

}  // namespace qel
