/*
 * Turns an operation code into one DosFiles call and its status into a bool, dropping the error
 * text; a code outside the enumeration gives false.
 */
#include "archives/file_operation.h"

#include "platform/dos_text.h"

namespace bakrun::archives {

bool FileOperation(const platform::DosFiles& files, const std::string& source,
                   const std::string& destination, FileOperationCode code) {
  switch (code) {
    case FileOperationCode::Delete:
      return files.Delete(source).ok();
    case FileOperationCode::Copy:
      return files.Copy(source, destination).ok();
  }
  return false;
}

std::string FileNameOf(const std::string& path) {
  return platform::LastComponent(path);
}

}  // namespace bakrun::archives
