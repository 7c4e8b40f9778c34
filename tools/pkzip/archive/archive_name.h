#pragma once
// The archive's name as both command lines take it.

#include <string>
#include <string_view>

namespace bakrun::pkzip {

// "WORK" -> "WORK.ZIP"; a name with an extension stays as it is ("WORK.zip", "A.B").
std::string WithZipExtension(std::string_view zipFile);

}  // namespace bakrun::pkzip
