// Directory searches: FINDFIRST takes a snapshot of the entries of one host
// directory that match a DOS wildcard pattern, FINDNEXT moves on through it
// and READENTRY decodes the current entry. Each search lives entirely in its
// caller's SearchRecord, so any number can be open, nested or interleaved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/dos/DosFs.h"

namespace qel {

// DOS attribute bits.
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

struct FileEntry {
  std::string name;  // 12 characters, blank-padded
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t twoSeconds = 0;
  std::int16_t attributes = 0;
  std::int32_t size = 0;
};

// One entry as DOS's find services hand it out: packed date and time words
// as stored on a DOS disk.
struct FoundEntry {
  std::string name;
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
};

// The state of one search. A record that no FINDFIRST has filled is refused
// by FINDNEXT with result 2.
class SearchRecord {
 public:
  SearchRecord() = default;

 private:
  friend void FINDFIRST(const DosFs&, std::string_view, SearchRecord&, int&);
  friend void FINDNEXT(SearchRecord&, int&);
  friend void READENTRY(const SearchRecord&, FileEntry&);

  bool started_ = false;
  std::vector<FoundEntry> entries_;
  std::size_t position_ = 0;
};

// Result 0: the record holds the first match. 1: nothing matches, or the
// pattern's directory or name is not valid.
void FINDFIRST(const DosFs& fs, std::string_view pattern, SearchRecord& record, int& result);
// Result 0: the record holds the next match. 1: no further entry. 2: the
// record was not started by FINDFIRST.
void FINDNEXT(SearchRecord& record, int& result);
// Every field of the entry the record holds.
void READENTRY(const SearchRecord& record, FileEntry& entry);

// A host time as the packed DOS date and time words (local time; clamped to
// 1980-01-01 and 2107-12-31).
void packDosTime(std::int64_t unixSeconds, std::uint16_t& date, std::uint16_t& time);
// The fields of a FileEntry from one found entry.
FileEntry decodeEntry(const FoundEntry& found);

}  // namespace qel
