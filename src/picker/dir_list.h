#pragma once
// The directory list of the picker, as the window system's directory list shows it: the
// root of the drive, each parent level below it indented one step further, the open
// directory, and its subdirectories (sorted without regard to case) one step further
// still. Each line stands for a directory; clicking one is the form's business (the
// picker opens it on a single click).
//
// The open directory and the highlighted line are apart: after the list is filled no
// line is highlighted (ListIndex -1), which stands for the open directory itself; a
// selection highlights another line without opening it until OpenHighlighted().

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::picker {

class DirList : public forms::ListControl {
 public:
  DirList(forms::Form& form, forms::Control* holder, std::string name, forms::Rect geometry);

  // The open directory as a full DOS path ("C:\" at a root, "C:\DATA\WORK" below it);
  // empty until a directory has been opened.
  const std::string& Path() const { return path_; }
  // Opens a directory (full, drive-relative or relative to the current directory; "D:"
  // is the current directory of D:). The path is kept in the letter case found on disk.
  // A missing directory or a drive that is not ready fails and changes nothing. onChange
  // runs when the open directory becomes another one.
  platform::Status SetPath(std::string_view dosPath);
  // Reads the subdirectories of the open directory again.
  void Refresh();

  // The line that shows the open directory; -1 while none is open.
  int OpenIndex() const { return openIndex_; }
  // The directory a line stands for; empty for an index out of range.
  std::string EntryPath(int index) const;
  // True when a line other than the open directory's is highlighted.
  bool HighlightedOtherThanOpen() const;
  // Opens the highlighted line's directory; with nothing else highlighted, nothing
  // changes.
  platform::Status OpenHighlighted();

  // Runs whenever the open directory changes.
  std::function<void()> onChange;

 private:
  void Fill();

  platform::DosFiles& files_;
  std::string path_;
  std::vector<std::string> entryPaths_;  // one per line
  int openIndex_ = -1;
};

// The drive letter of a full DOS path ('C' for "C:\DATA"); 0 when it names none.
char DriveOfPath(std::string_view dosPath);

}  // namespace bakrun::picker
