#pragma once
// The names of the compression methods of ZIP entries, by their codes: one table for the
// archive viewer and for PKZIP's -v listing, which name some codes differently.

#include <string>
#include <string_view>

namespace bakrun::components {

// What the viewer shows: "None" for a stored entry, "Shrunk", "Reduced" (codes 2 to 5, one
// per compression factor), "Imploded", "Tokenized", "Deflated"; "Unknown" for every
// other code.
std::string_view MethodName(int code);

// What PKZIP -v lists: "Stored", "Deflated" and the names of the methods other programs
// write ("BZip2", "LZMA", "Zstd", ...); "Method" and the number for a code without one.
std::string ListingMethodName(int code);

}  // namespace bakrun::components
