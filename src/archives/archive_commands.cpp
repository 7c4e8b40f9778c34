// Copying and deleting the archive selected in the main window. Both work silently.

#include "app/main_window.h"
#include "archives/file_operation.h"
#include "platform/dos_text.h"

namespace bakrun {

using archives::FileNameOf;
using archives::FileOperation;
using archives::FileOperationCode;

// The picker talks through shared_: the request and prompt must be set before ShowPicker(), and
// the answer is read from there after it.
void pk::CopyArchive(const std::string& archive) {
  shared_.PickerRequest = kPickDirectory;
  shared_.PickerPrompt = "Enter the name of the destination directory";
  ShowPicker();
  if (shared_.PickerCancelled) return;
  // The two parts are joined without a separator, so PickedPath must end with a backslash.
  FileOperation(Host().Files(), archive, shared_.PickedPath + FileNameOf(archive),
                FileOperationCode::Copy);
}

void pk::DeleteArchive(const std::string& archive) {
  FileOperation(Host().Files(), archive, "", FileOperationCode::Delete);
}

void pk::CopySelectedArchive() {
  CopyArchive(programDirectory_ + "\\" + List1.SelectedText());
}

void pk::DeleteSelectedArchive() {
  DeleteArchive(programDirectory_ + "\\" + List1.SelectedText());
  // The archive's name comes from the selected row, so the row goes only after the name was read.
  List1.RemoveItem(List1.ListIndex());
}

}  // namespace bakrun
