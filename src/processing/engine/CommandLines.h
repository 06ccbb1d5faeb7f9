// The DOS command lines of the processing run and the virus scan, built
// piece by piece exactly as PKZIP, PKUNZIP and SCAN are given them.
#pragma once

#include <string>


namespace qel {

struct ProcessOptions;
struct ScanPlan;

// A list name without its trailing blanks: "GAME.ZIP    " -> "GAME.ZIP".
std::string trimmedName(const std::string& name);

// A directory joined with a name that starts with "\": one separator only,
// also where the directory is a drive's root ("C:\" + "\QEL-DIR").
std::string joinDosPath(const std::string& directory, const std::string& backslashName);

// "PKZIP -!k" when the old date is kept, else "PKZIP -!".
std::string pkzipBase(bool keepDate);

// The authenticity step: with the advertisement file when one is added,
// else a delete of QEL.PRO, which no archive holds.
std::string authenticityCommand(const ProcessOptions& options, const std::string& name);

// The comment step: from the comment file when comments are on, else from
// the null device (an empty comment).
std::string commentCommand(const ProcessOptions& options, const std::string& name);

// Both steps in one: the authenticity step's change with the comment step's
// text on standard input (PKZIP -!az or -!dz).
std::string stampAndCommentCommand(const ProcessOptions& options, const std::string& name);

// Taking the mark off an archive found infected, keeping its date.
std::string withdrawMarkCommand(const std::string& name);

// Unpacking one archive into the scratch directory.
std::string unpackCommand(const std::string& name, const std::string& scratchPath);

// SCAN over one directory with the options the plan asks for, in their
// fixed order; reportPath names VIRUS.RPT.
std::string scanCommand(const ScanPlan& plan, const std::string& directory, const std::string& reportPath);

}  // namespace qel
