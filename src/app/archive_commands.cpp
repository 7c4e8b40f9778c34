// The archive commands of the main window: copy and delete the selected archive (both work
// silently), and open it in the contents viewer.

#include "app/main_window.h"
#include "archives/file_operation.h"
#include "platform/dos_text.h"
#include "viewer/contents_viewer.h"

namespace bakrun {

using archives::FileNameOf;
using archives::FileOperation;
using archives::FileOperationCode;

void pk::CopyArchive(const std::string& archive) {
  shared_.PickerRequest = kPickDirectory;
  shared_.PickerPrompt = "Enter the name of the destination directory";
  ShowPicker();
  if (shared_.PickerCancelled) return;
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
  List1.RemoveItem(List1.ListIndex());
}

void pk::OpenSelectedArchive() {
  OpenViewer(viewer_, Windows(),
             [this] { return platform::JoinDos(programDirectory_, List1.SelectedText()); });
}

}  // namespace bakrun
