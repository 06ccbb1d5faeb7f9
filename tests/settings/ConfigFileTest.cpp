// QEL.CFG bytes and the reading of its items.
#include <gtest/gtest.h>

#include "settings/ConfigFile.h"

namespace qel {
namespace {

TEST(ConfigFile, WritesTheFiftyFourByteExample) {
  Settings settings;
  settings.addComment = "No";
  settings.useScan = "No";
  settings.sound = "Yes";
  settings.insertAd = "No";
  settings.keepDate = "Yes";
  settings.delay = "No";
  const std::string text = configFileText(settings);
  // Twelve quoted items with the version first, joined by commas and ended by CR LF. The item
  // texts total 17 bytes, plus 24 quotes, 11 commas and 2 line-end bytes, making 54; unset fields
  // are written as empty items.
  EXPECT_EQ(text, "\"3.0\",\"No\",\"\",\"No\",\"\",\"\",\"\",\"Yes\",\"No\",\"\",\"Yes\",\"No\"\r\n");
  EXPECT_EQ(text.size(), 54u);
}

TEST(ConfigFile, ReadingRuleForItems) {
  // Outside quotes, leading spaces are dropped and trailing ones kept. Quotes protect commas, text
  // after a closing quote is skipped, and line breaks separate items like commas. A 0x1A byte ends
  // the reading, and an unclosed quote keeps what it holds.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\"3.0\",\"No\",\"\"\r\n", {"3.0", "No", ""}},
      {"3.0,Yes,X.TXT\r\n", {"3.0", "Yes", "X.TXT"}},
      {"  \"3.0\"  ,  Yes ,\"A,B\"", {"3.0", "Yes ", "A,B"}},
      {"\"3.0\"junk,\"No\"", {"3.0", "No"}},
      {"\"3.0\"\r\n\"No\"\n\"Yes\"", {"3.0", "No", "Yes"}},
      {"\"3.0\",\"No\"\x1a\"ignored\"", {"3.0", "No"}},
      {"\"3.0", {"3.0"}},
      {"", {}},
  };
  for (const auto& [text, items] : cases) EXPECT_EQ(configItems(text), items) << text;
}

TEST(ConfigFile, RoundTripAndShortFiles) {
  Settings settings{"Yes", "C.TXT", "Yes", "No", "Yes", "No", "Yes", "Yes", "AD.TXT", "No", "Yes"};
  const auto items = configItems(configFileText(settings));
  ASSERT_EQ(items.size(), 12u);
  const auto back = settingsFromItems(items);
  ASSERT_TRUE(back);
  EXPECT_EQ(configFileText(*back), configFileText(settings));
  // Three items are too few for the eleven settings, so nothing comes back.
  EXPECT_FALSE(settingsFromItems(configItems("\"3.0\",\"Yes\",\"C.TXT\"\r\n")));
}

}  // namespace
}  // namespace qel
