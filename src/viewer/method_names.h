#pragma once
// The names the viewer shows for the compression-method codes of ZIP entries.

#include <string_view>

namespace bakrun {

// "None" for a stored entry, "Shrunk", "Reduced" (codes 2 to 5, one per compression
// factor), "Imploded", "Tokenized", "Deflated"; "Unknown" for every other code.
std::string_view MethodName(int code);

}  // namespace bakrun
