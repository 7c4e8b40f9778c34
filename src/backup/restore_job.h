#pragma once
// What a restore job decides and reports, apart from the window that runs it: where
// PKUNZIP lists the files it kept, and the texts of the job's outcome for the message
// and the run log.

#include <cstddef>
#include <string>

namespace bakrun::backup {

// In the program directory: the files that a restore kept because a file of that name
// was already in the target, one DOS path a line. Each restore replaces it.
inline constexpr const char* kKeptListName = "bakrun.skp";

// "3 files were not restored, as files of those names are already in C:\x\: they are
// listed in C:\prog\bakrun.skp"; one file in the singular.
std::string KeptFilesMessage(std::size_t kept, const std::string& target,
                             const std::string& keptList);

// A session that ended with a non-zero status: PKUNZIP refused, skipped or could not
// write some entries (or could not read the archive).
std::string RestoreFailedMessage(const std::string& archive, const std::string& target,
                                 int exitStatus);
std::string RestoreStartFailure(const std::string& pif, const std::string& archive);
std::string RestoreStopped(const std::string& archive);

// The run log's detail of a restore that went well: "restored C:\prog\work.zip", and how
// many files were kept and where they are listed.
std::string RestoreDetail(const std::string& archive, std::size_t kept,
                          const std::string& keptList);

}  // namespace bakrun::backup
