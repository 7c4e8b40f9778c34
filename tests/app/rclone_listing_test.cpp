// What rclone lsjson prints, read back: the fields the off-site copy checks, and nothing
// from text that is not such a listing.

#include "backup/rclone_listing.h"

#include <gtest/gtest.h>

namespace bakrun::testing {
namespace {

using backup::ParseRcloneListing;

TEST(RcloneListing, ReadsNameSizeKindAndHashesOfEveryEntry) {
  auto entries = ParseRcloneListing(
      "[\n"
      "{\"Path\":\"notes.zip\",\"Name\":\"notes.zip\",\"Size\":272,\"MimeType\":\"application/"
      "zip\","
      "\"ModTime\":\"2027-01-03T20:30:19Z\",\"IsDir\":false,\"Hashes\":{\"md5\":\"80A25CD9\","
      "\"sha1\":\"3f1d\"},\"Tier\":null,\"Metadata\":{\"mtime\":\"x\",\"n\":[1,2.5e3,{\"a\":[]}]}},"
      "\n"
      "{\"Path\":\"versions\",\"Name\":\"versions\",\"Size\":-1,\"IsDir\":true},\n"
      "{\"Name\":\"caf\\u00e9 \\ud83d\\ude00\\\"\\\\\\/\\n.zip\",\"Size\":18446744073709551615}\n"
      "]\n");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "notes.zip");
  EXPECT_EQ((*entries)[0].size, 272u);
  EXPECT_FALSE((*entries)[0].isDirectory);
  EXPECT_EQ((*entries)[0].hashes,
            (std::map<std::string, std::string>{{"md5", "80a25cd9"}, {"sha1", "3f1d"}}));
  EXPECT_TRUE((*entries)[1].isDirectory);
  EXPECT_FALSE((*entries)[1].sizeKnown);
  EXPECT_EQ((*entries)[2].name, "caf\xc3\xa9 \xf0\x9f\x98\x80\"\\/\n.zip");
  EXPECT_EQ((*entries)[2].size, 18446744073709551615u);

  auto stat = ParseRcloneListing("{\n\t\"Name\": \"a.zip\",\n\t\"Size\": 4\n}\n");
  ASSERT_TRUE(stat);
  ASSERT_EQ(stat->size(), 1u);
  EXPECT_EQ((*stat)[0].size, 4u);
  auto empty = ParseRcloneListing("[\n]\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(RcloneListing, RefusesWhatIsNotAListing) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const char* refused[] = {
      "",
      "[",                                       // cut short, as a killed rclone leaves it
      "[{\"Name\":\"a\",\"Size\":1}",            // no closing bracket
      "[{\"Name\":\"a\",\"Size\":1}] trailing",  // more after the listing
      "[{\"Name\":\"a\",\"Size\":18446744073709551616}]",  // beyond 64 bits
      "[{\"Name\":\"a\",\"Size\":-2}]",
      "[{\"Name\":\"a\",\"Size\":1.5}]",
      "[{\"Name\":\"a\",\"Size\":\"1\"}]",
      "[{\"Name\":\"\\ud800\"}]",  // half a surrogate pair
      "[{\"Name\":\"\\udc00\"}]",
      "[{\"Name\":\"\\x\"}]",
      "[{\"Name\":\"a\nb\"}]",  // a raw control character
      "[{\"Name\" \"a\"}]",
      "[{\"IsDir\":maybe}]",
      "[{\"Hashes\":[\"md5\"]}]",
      "[1]",
      "2027/01/03 20:19:42 ERROR : couldn't connect",
  };
  for (const char* text : refused) EXPECT_FALSE(ParseRcloneListing(text)) << text;
  EXPECT_FALSE(ParseRcloneListing("[{\"Metadata\":" + deep + "}]"));
}

}  // namespace
}  // namespace bakrun::testing
