#pragma once
// The file list of the picker: the files of one directory whose names match the pattern,
// sorted without regard to case. The pattern holds DOS wildcards ("*.cfg" matches
// A.CFG, "*.*" every name); several patterns may stand apart by ";" ("*.cfg;*.txt"), and
// an empty pattern lists every file. Directories are never listed.

#include <string>
#include <string_view>

#include "forms/form.h"
#include "platform/dos_files.h"
#include "platform/status.h"

namespace bakrun::picker {

class FileList : public forms::ListControl {
 public:
  FileList(forms::Form& form, forms::Control* holder, std::string name, forms::Rect geometry);

  // The listed directory as a full DOS path; empty until one is set.
  const std::string& Path() const { return path_; }
  // Lists another directory (or the same one again). A missing directory or a drive that
  // is not ready fails and changes nothing.
  platform::Status SetPath(std::string_view dosPath);

  const std::string& Pattern() const { return pattern_; }
  // Takes the pattern and lists the directory with it at once.
  void SetPattern(std::string pattern);

  // Reads the directory again; the selection is dropped.
  void Refresh();

  // The selected file's name (without directory); empty when none is selected.
  std::string FileName() const { return SelectedText(); }

 private:
  platform::DosFiles& files_;
  std::string path_;
  std::string pattern_ = "*.*";
};

}  // namespace bakrun::picker
