/*
 * Turns a ZIP method code into display text through one constant table searched by code. Both
 * public functions share that lookup and differ in the column they read and in their fallback, so
 * a code may have a name in one and not in the other.
 */
#include "components/method_names.h"

#include <array>

namespace bakrun::components {
namespace {

struct Method {
  int code;
  std::string_view viewer;   // empty: "Unknown" in the viewer
  std::string_view listing;  // empty: "Method<code>" in PKZIP -v
};

// The codes have gaps (9 is followed by 12), so a position in the table is not a code.
constexpr std::array kMethods = {
    Method{.code = 0, .viewer = "None", .listing = "Stored"},
    Method{.code = 1, .viewer = "Shrunk", .listing = "Shrunk"},
    Method{.code = 2, .viewer = "Reduced", .listing = "Reduced"},
    Method{.code = 3, .viewer = "Reduced", .listing = "Reduced"},
    Method{.code = 4, .viewer = "Reduced", .listing = "Reduced"},
    Method{.code = 5, .viewer = "Reduced", .listing = "Reduced"},
    Method{.code = 6, .viewer = "Imploded", .listing = "Imploded"},
    Method{.code = 7, .viewer = "Tokenized", .listing = ""},
    Method{.code = 8, .viewer = "Deflated", .listing = "Deflated"},
    Method{.code = 9, .viewer = "", .listing = "Deflat64"},
    Method{.code = 12, .viewer = "", .listing = "BZip2"},
    Method{.code = 14, .viewer = "", .listing = "LZMA"},
    Method{.code = 93, .viewer = "", .listing = "Zstd"},
    Method{.code = 95, .viewer = "", .listing = "XZ"},
    Method{.code = 99, .viewer = "", .listing = "AES"},
};

// The pointer stays valid after the call because the table has static storage; null means the code
// has no row.
const Method* Find(int code) {
  for (const Method& method : kMethods) {
    if (method.code == code) return &method;
  }
  return nullptr;
}

}  // namespace

// Code 9 has a row but an empty viewer name, so it gives "Unknown" just as code 10, which has no
// row.
std::string_view MethodName(int code) {
  const Method* method = Find(code);
  return method && !method->viewer.empty() ? method->viewer : "Unknown";
}

// Code 7 gives "Method7" here, though the viewer has a name for it.
std::string ListingMethodName(int code) {
  const Method* method = Find(code);
  if (method && !method->listing.empty()) return std::string(method->listing);
  return "Method" + std::to_string(code);
}

}  // namespace bakrun::components
