/*
 * Wires one modal form's controls to its handlers and turns the user's choice into PickedPath and
 * PickerCancelled in the shared values. A drive choice moves Dir1, and Dir1.onChange hands the
 * path on to File1; MakeDirectory() goes the other way and lets File1 try the new path first.
 * Open() applies the current request through SetUpMode() and then stays in ShowModal() until a
 * handler hides or unloads the form. The handlers therefore write their results before they end
 * the dialog.
 */
#include "picker/picker_dialog.h"

#include "forms/center_form.h"
#include "platform/dos_text.h"

namespace bakrun::picker {
namespace {

constexpr forms::Color kGrey{192, 192, 192};
constexpr forms::Color kRed{255, 0, 0};

// A directory with one backslash at its end ("C:\" stays "C:\").
std::string WithTrailingBackslash(const std::string& directory) {
  return platform::JoinDos(directory, "");
}

}  // namespace

// The members are references to the controls that Add() returns, bound in the order the class
// declares them. Frame1 has to stay the first of them, since every other control names it as its
// holder.
modlg::modlg(forms::WindowSystem& windows, SharedValues& shared)
    : Form(windows, "modlg", forms::Rect{0, 0, 3225, 4785}),
      Frame1(Add<forms::Panel>(nullptr, "Frame1", {0, 0, 3255, 4815})),
      pat(Add<forms::TextBox>(&Frame1, "pat", {900, 180, 2055, 285})),
      Drive1(Add<DriveList>(&Frame1, "Drive1", {120, 480, 2775, 315})),
      // Labels are drawn beneath the list controls they overlap, as the window system
      // draws them; "&Directories" leads to the directory list that follows it.
      Label1(Add<forms::Label>(&Frame1, "Label1", {120, 840, 1095, 255})),
      Label1_1(Add<forms::Label>(&Frame1, "Label1(1)", {120, 1440, 1095, 255})),
      Label2(Add<forms::Label>(&Frame1, "Label2", {120, 2520, 2295, 255})),
      Label3(Add<forms::Label>(&Frame1, "Label3", {60, 3060, 3015, 795})),
      Dir1(Add<DirList>(&Frame1, "Dir1", {120, 1080, 2895, 1380})),
      File1(Add<FileList>(&Frame1, "File1", {120, 2820, 2895, 1005})),
      cncl(Add<forms::Button>(&Frame1, "cncl", {120, 3900, 735, 375})),
      mdir(Add<forms::Button>(&Frame1, "mdir", {1140, 3960, 795, 315})),
      Cmd_Disp(Add<forms::Button>(&Frame1, "Cmd_Disp", {2160, 3900, 855, 375})),
      Combo1(Add<forms::ComboBox>(&Frame1, "Combo1", {180, 4380, 2895, 300})),
      shared_(shared) {
  SetFrameBorder(forms::Border::FixedSingle);
  SetBackColor(kGrey);
  Frame1.SetBackColor(kGrey);
  Label1.SetCaption("&Directories");
  Label1_1.SetCaption("&Files");
  Label2.SetCaption("Files:");
  Label3.SetForeColor(kRed);
  Label3.SetFont({"MS Sans Serif", 9.75});
  Label3.SetAlignment(forms::Alignment::Center);
  Label3.SetVisible(false);
  pat.SetText("*.*");
  cncl.SetCaption("&Cancel");
  mdir.SetCaption("MkDir");
  Cmd_Disp.SetCaption("&Ok");
  // Named for what they are: the labels beside them change with the mode ("Files:" or
  // "Enter directory path:") and would name the wrong list.
  pat.SetAccessibleName("File name");
  Drive1.SetAccessibleName("Drives");
  Dir1.SetAccessibleName("Directories");
  File1.SetAccessibleName("Files");
  Combo1.SetAccessibleName("History");
  SetTabOrder({&pat, &Drive1, &Dir1, &File1, &cncl, &mdir, &Cmd_Disp, &Combo1});
  forms::CenterForm(*this);

  // Attached before Dir1 gets its first path below, so that Dir1.onChange can already carry that
  // path to File1.
  pat.onChange = [this] { File1.SetPattern(pat.Text()); };
  Drive1.onClick = [this] { ChooseDrive(); };
  Dir1.onClick = [this] { Dir1.OpenHighlighted(); };
  Dir1.onChange = [this] { File1.SetPath(Dir1.Path()); };
  File1.onDoubleClick = [this] { ClickOk(); };
  cncl.onClick = [this] { ClickCancel(); };
  mdir.onClick = [this] { MakeDirectory(); };
  Cmd_Disp.onClick = [this] { ClickOk(); };
  Combo1.onClick = [this] { ChooseHistoryEntry(); };

  // Drive and directory start where DOS stands: the program directory at run time.
  platform::DosDrives& drives = Host().Files().Drives();
  // If the current directory cannot be opened, the root of the current drive is tried instead,
  // "C:\" for drive C.
  if (!Dir1.SetPath(drives.CurrentDirectory()))
    Dir1.SetPath(std::string(1, drives.CurrentDrive()) + ":\\");
  Drive1.SetDrive(DriveOfPath(Dir1.Path()));

  SetCaption(AppTitle);
  if (!shared_.PickerPrompt.empty()) {
    Label3.SetCaption(shared_.PickerPrompt);
    shared_.PickerPrompt.clear();
    Label3.SetVisible(true);
  }
  // Open() runs this again, because the caller may write another request between two openings.
  SetUpMode();
}

void modlg::Open() {
  SetUpMode();
  // Has to come before ShowModal(), which returns only when the dialog has ended.
  Windows().SetTopmost(*this);
  ShowModal();
}

void modlg::SetUpMode() {
  shared_.PickerCancelled = false;
  dirMode_ = shared_.PickerRequest == kPickDirectory;
  Combo1.SetVisible(dirMode_);
  mdir.SetVisible(dirMode_);
  if (shared_.PickerRequest.empty() || dirMode_) pat.SetText("*.*");
  if (dirMode_) {
    pat.SetVisible(false);
    File1.SetVisible(false);
    Label2.SetCaption("Enter directory path:");
  } else {
    Label2.SetCaption("Files:");
    pat.SetVisible(true);
    File1.SetVisible(true);
    // The default is written back, so after an empty request the next call finds "*.*" in
    // PickerRequest.
    if (shared_.PickerRequest.empty()) shared_.PickerRequest = "*.*";
    pat.SetText(shared_.PickerRequest);
  }
  // Lists the files even if the texts set above left the pattern as it was, so each opening reads
  // the directory anew.
  File1.SetPattern(pat.Text());
}

void modlg::ClickOk() {
  // A double click in File1 arrives here too, so a highlighted directory line that is not yet open
  // takes precedence over the selected file.
  if (Dir1.HighlightedOtherThanOpen()) {
    Dir1.OpenHighlighted();
    Dir1.Refresh();
    return;
  }
  if (dirMode_) {
    // File1 is hidden in this mode but still follows Dir1 through onChange. "C:\DATA" becomes
    // "C:\DATA\".
    shared_.PickedPath = WithTrailingBackslash(File1.Path());
    Combo1.AddItem(shared_.PickedPath);
  } else {
    if (File1.FileName().empty()) {
      Host().Beep();
      return;
    }
    shared_.PickedPath = platform::JoinDos(Dir1.Path(), File1.FileName());
  }
  Leave();
}

void modlg::ClickCancel() {
  shared_.PickerCancelled = true;
  Leave();
}

void modlg::Leave() {
  // Label3 may stay visible, but without text, so the prompt is gone when the hidden dialog is
  // opened again.
  Label3.SetCaption("");
  Hide();
}

void modlg::MakeDirectory() {
  File1.SetPath(Dir1.Path());
  std::optional<std::string> answer = Host().InputBox("Enter Directory Name: ", "", "");
  if (!answer || answer->empty()) return;
  // With "C:\DATA" open, the answer "NEW" gives "C:\DATA\NEW". The shared path is overwritten
  // before the directory is made.
  shared_.PickedPath = platform::JoinDos(File1.Path(), *answer);
  // A name that cannot be made is not reported, and the open directory stays.
  if (!Host().Files().MakeDirectory(shared_.PickedPath)) return;
  // File1 goes first because a failed SetPath() changes nothing: Dir1 moves only to a path that
  // could be listed.
  if (!File1.SetPath(shared_.PickedPath)) return;
  Dir1.SetPath(File1.Path());
  Dir1.Refresh();
}

void modlg::ChooseHistoryEntry() {
  if (Combo1.ListIndex() < 0) return;
  // ClickOk() stored the entry with its closing backslash, so it serves as an answer unchanged.
  // PickerCancelled is still false from SetUpMode().
  shared_.PickedPath = Combo1.SelectedText();
  Hide();
}

void modlg::ChooseDrive() {
  char chosen = Drive1.Drive();
  char shown = DriveOfPath(Dir1.Path());
  // Without a drive, or with the one already shown, nothing moves. This also ends the matter if
  // resetting the index below should raise another click.
  if (chosen == 0 || chosen == shown) return;
  if (!Dir1.SetPath(Host().Files().Drives().CurrentDirectory(chosen))) {
    // Back to the drive shown, even when that drive is no longer ready itself.
    Drive1.SetListIndex(Drive1.IndexOfDrive(shown));
  }
}

void modlg::CancelModal() {
  ClickCancel();
}

void modlg::CloseFromFrame() {
  // Leave() is not used here, since it would only hide the form.
  shared_.PickerCancelled = true;
  Label3.SetCaption("");
  Unload();
}

}  // namespace bakrun::picker
