#pragma once
// File operations on archives: delete or copy, with a plain true or false.

#include <string>

#include "platform/dos_files.h"

namespace bakrun::archives {

enum class FileOperationCode { Delete = 0, Copy = 1 };

// Deletes the source (the destination is ignored) or copies it to the destination: a file
// there of exactly its name is replaced, one whose name differs in letter case only is the
// user's own and stays, the copy beside it. True on success; a failure is not reported.
bool FileOperation(const platform::DosFiles& files, const std::string& source,
                   const std::string& destination, FileOperationCode code);

// The text after the path's last backslash; the whole text when it holds none.
std::string FileNameOf(const std::string& path);

}  // namespace bakrun::archives
