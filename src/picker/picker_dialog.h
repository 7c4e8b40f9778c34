#pragma once
// modlg: the one dialog through which the program asks for a directory or a file. The
// caller writes PickerRequest ("?dir" for a directory, otherwise a file pattern, "" for
// "*.*") and optionally PickerPrompt, calls Open(), and reads PickerCancelled and
// PickedPath once it returns. A picked directory ends with exactly one backslash; a
// picked file is a full path.
//
// Lifetime: the caller creates the dialog at its first opening and afterwards only opens
// it again, so the drive, the open directory, the pattern and the history list last for
// the program's run; every exit (Ok, a history entry, a file double click, Cancel) only
// hides it. The one exception is closing it from its window frame: that destroys it
// (Unloaded() becomes true, Label3 is emptied, PickedPath keeps its value) and counts as
// "&Cancel" (PickerCancelled becomes True: the caller must not act on a PickedPath left
// from an earlier question, such as a selected list entry without its backslash), and the
// caller must create a new modlg for the next opening:
//
//   if (!picker || picker->Unloaded()) picker = std::make_unique<modlg>(windows, shared);
//   picker->Open();
//
// A prompt is shown only by the opening that creates the dialog.

#include <array>

#include "common/shared_values.h"
#include "forms/form.h"
#include "picker/dir_list.h"
#include "picker/drive_list.h"
#include "picker/file_list.h"

namespace bakrun::picker {

class modlg : public forms::Form {
 public:
  // Creates the dialog: the title, the prompt (taken from PickerPrompt, which is then
  // emptied) and the mode of the current request; the drive and the directory start at
  // the current DOS directory.
  modlg(forms::WindowSystem& windows, SharedValues& shared);

  // One opening: the mode of the current request, the dialog put above all windows
  // without activating it, then shown modally until it hides.
  void Open();

  // "&Ok": a highlighted directory line other than the open one is opened first (and the
  // dialog stays); in directory mode the open directory is the answer and joins the
  // history; in file mode the selected file is, and with none selected a beep sounds.
  void ClickOk();
  // "&Cancel": PickerCancelled becomes True.
  void ClickCancel();
  // "MkDir": asks for a name and makes that directory in the open one, which it then
  // opens. PickedPath holds the new path even if the dialog is then cancelled. A
  // directory that cannot be made is not reported and the open directory stays.
  void MakeDirectory();
  // A history entry chosen in Combo1: it is the answer, at once.
  void ChooseHistoryEntry();
  // A drive chosen in Drive1: its current directory opens; a drive that cannot be read
  // sets Drive1 back to the drive of the open directory, silently.
  void ChooseDrive();

  // Without a display the dialog cannot be shown: it ends as "&Cancel" does.
  void CancelModal() override;
  // Closing from the window frame cancels and destroys the dialog (see the top of this
  // file).
  void CloseFromFrame() override;

  // True while the current opening asks for a directory.
  bool DirMode() const { return dirMode_; }

  // Client area 3225 x 4785 twips; every control lies in Frame1.
  forms::Panel& Frame1;
  forms::TextBox& pat;
  DriveList& Drive1;
  forms::Label& Label1;    // index 0: "&Directories"
  forms::Label& Label1_1;  // index 1: "&Files", under Dir1 and never seen
  forms::Label& Label2;    // "Files:"
  forms::Label& Label3;    // the prompt
  DirList& Dir1;
  FileList& File1;
  forms::Button& cncl;      // "&Cancel"
  forms::Button& mdir;      // "MkDir"
  forms::Button& Cmd_Disp;  // "&Ok"
  forms::ComboBox& Combo1;  // the history of picked directories

 private:
  void SetUpMode();
  void Leave();

  SharedValues& shared_;
  bool dirMode_ = false;
};

}  // namespace bakrun::picker
