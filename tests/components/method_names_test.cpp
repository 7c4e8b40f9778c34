/*
 * Checks the two texts that a ZIP compression method code can get, MethodName's for the viewer and
 * ListingMethodName's for the listing, against one table. They agree for codes 1 to 6 and 8 and
 * differ in the other rows.
 */
#include "components/method_names.h"

#include <gtest/gtest.h>

namespace bakrun::components {
namespace {

TEST(MethodName, NamesEveryCodeAsTheViewerAndAsPkzipListShowIt) {
  // A code with no name of its own becomes "Unknown" in the viewer, while the listing appends the
  // number to "Method": 10 gives Method10 and -1 gives Method-1. Code 7 has a name only in the
  // viewer.
  const struct {
    int code;
    const char* viewer;
    const char* listing;
  } cases[] = {
      {.code = 0, .viewer = "None", .listing = "Stored"},
      {.code = 1, .viewer = "Shrunk", .listing = "Shrunk"},
      {.code = 2, .viewer = "Reduced", .listing = "Reduced"},
      {.code = 3, .viewer = "Reduced", .listing = "Reduced"},
      {.code = 4, .viewer = "Reduced", .listing = "Reduced"},
      {.code = 5, .viewer = "Reduced", .listing = "Reduced"},
      {.code = 6, .viewer = "Imploded", .listing = "Imploded"},
      {.code = 7, .viewer = "Tokenized", .listing = "Method7"},
      {.code = 8, .viewer = "Deflated", .listing = "Deflated"},
      {.code = 9, .viewer = "Unknown", .listing = "Deflat64"},
      {.code = 12, .viewer = "Unknown", .listing = "BZip2"},
      {.code = 14, .viewer = "Unknown", .listing = "LZMA"},
      {.code = 93, .viewer = "Unknown", .listing = "Zstd"},
      {.code = 95, .viewer = "Unknown", .listing = "XZ"},
      {.code = 99, .viewer = "Unknown", .listing = "AES"},
      {.code = 10, .viewer = "Unknown", .listing = "Method10"},
      {.code = -1, .viewer = "Unknown", .listing = "Method-1"},
      {.code = 65535, .viewer = "Unknown", .listing = "Method65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MethodName(c.code), c.viewer) << "code " << c.code;
    EXPECT_EQ(ListingMethodName(c.code), c.listing) << "code " << c.code;
  }
}

}  // namespace
}  // namespace bakrun::components
