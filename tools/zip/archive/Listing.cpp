// Formatting the -vb listing.
#include "zip/archive/Listing.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "zip/archive/MemberNames.h"

namespace qel::zip {
namespace {

// Maps libzip's method codes to the listing's labels. Any other method shows as "Unk" and its code
// modulo 1000, so the label never exceeds the six-character method column. A 16-bit code such as
// 65535 shows as "Unk535".
std::string methodName(const Member& member) {
  switch (member.method) {
    case ZIP_CM_STORE:
      return "Stored";
    case ZIP_CM_DEFLATE:
      return "DeflN";
    case ZIP_CM_DEFLATE64:
      return "Defl64";
    case ZIP_CM_BZIP2:
      return "BZip2";
    case ZIP_CM_LZMA:
      return "LZMA";
    case ZIP_CM_XZ:
      return "XZ";
    default:
      return "Unk" + std::to_string(member.method % 1000);
  }
}

// Space saved, as a whole percentage; a member that grew shows 0%.
int savedPercent(std::uint64_t size, std::uint64_t compressed) {
  if (size == 0 || compressed >= size) return 0;
  // The saved share is rounded to the nearest whole percent by adding half the size before
  // dividing. For example, size 1000 and compressed 333 give (667·100 + 500) / 1000 = 67.
  return static_cast<int>(((size - compressed) * 100 + size / 2) / size);
}

std::string line(const std::string& length, const std::string& method, const std::string& compressed,
                 const std::string& ratio, const std::string& date, const std::string& time, const std::string& name) {
  char buffer[64];
  // Each field's precision equals its width, so an overlong value is cut rather than shifting the
  // later columns. The fixed part is 47 characters, which fits the 64-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%7.7s  %-6.6s %7.7s %4.4s  %-8.8s  %-5.5s  ", length.c_str(), method.c_str(),
                compressed.c_str(), ratio.c_str(), date.c_str(), time.c_str());
  return buffer + name + "\n";
}

}  // namespace

// Bare digits are allowed up to 9999999 (seven characters). Once a unit letter is added, the
// number must fit in six digits (999999). Each step divides by 1024, rounding up. For example,
// 10,000,000 bytes becomes 9766 and shows as "9766K". The unit stops at P, so even the largest
// count fits, as "16384P".
std::string sizeField(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"", "K", "M", "G", "T", "P"};
  std::uint64_t value = bytes;
  int unit = 0;
  const std::uint64_t limit = 9999999;
  while (value > (unit == 0 ? limit : limit / 10) && unit < 5) {
    value = value / 1024 + (value % 1024 != 0);  // rounded up; value + 1023 could wrap
    ++unit;
  }
  return std::to_string(value) + kUnits[unit];
}

std::string formatListing(const std::string& archiveName, const std::vector<Member>& members) {
  std::string text = "Archive: " + archiveName + "\n\n";
  text += " Length  Method    Size Ratio Date      Time   Name\n";
  text += line("------", "------", "-------", "-----", "--------", "-----", "----");
  std::uint64_t totalSize = 0;
  std::uint64_t totalCompressed = 0;
  for (const Member& member : members) {
    struct tm local {};
    localtime_r(&member.modified, &local);
    char date[16];
    char time[16];
    // Each part is reduced modulo 100 so it always prints as two digits; the year becomes YY.
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100, local.tm_year % 100);
    std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    text += line(sizeField(member.size), methodName(member), sizeField(member.compressedSize),
                 std::to_string(savedPercent(member.size, member.compressedSize)) + "%", date, time, listedName(member));
    // The totals stop at the largest count rather than wrap.
    totalSize = member.size > UINT64_MAX - totalSize ? UINT64_MAX : totalSize + member.size;
    totalCompressed =
        member.compressedSize > UINT64_MAX - totalCompressed ? UINT64_MAX : totalCompressed + member.compressedSize;
  }
  text += line("------", "", "-------", "---", "", "", "-------");
  const std::string count = std::to_string(members.size()) + (members.size() == 1 ? " file" : " files");
  // The totals line puts the file count in the name column, with "file" singular only for exactly
  // one member.
  text += line(sizeField(totalSize), "", sizeField(totalCompressed),
               std::to_string(savedPercent(totalSize, totalCompressed)) + "%", "", "", count);
  return text;
}

}  // namespace qel::zip
