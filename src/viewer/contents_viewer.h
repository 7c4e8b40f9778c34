#pragma once
// The archive contents viewer `ZSample`: lists the entries of the archive selected in
// the main window's archive list and shows the directory data of the entry the user
// picks. The archive is read only when Timer1 fires, after the window is on the screen;
// the list reads only the names, the other data is read for the selected entry.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "components/zip_info.h"
#include "forms/form.h"

namespace bakrun {

class ZSample : public forms::Form {
 public:
  // Gives the DOS path of the archive the main window has selected now.
  using ArchivePathSource = std::function<std::string()>;

  ZSample(forms::WindowSystem& windows, ArchivePathSource selectedArchivePath);

  forms::Label& Label1;   // "Files in ZIP:"
  forms::ListBox& List1;  // one line per entry; item data = the entry's number
  forms::Button& push1;   // "cancel"

  // Caption labels and the value labels beside them, one row per entry property.
  forms::Label& Label3;
  forms::Label& ItemCompressed;
  forms::Label& Label4;
  forms::Label& ItemCRC;
  forms::Label& Label7;
  forms::Label& ItemDate;
  forms::Label& Label5;
  forms::Label& ItemFileComment;
  forms::Label& Label2;
  forms::Label& ItemFileName;
  forms::Label& Label12;
  forms::Label& ItemMethod;
  forms::Label& Label10;
  forms::Label& ItemTime;
  forms::Label& Label8;
  forms::Label& ItemUncompressed;

  forms::Timer& Timer1;  // one-shot: lists the archive once per opening

  components::ZipInfo ZipInfo1;

  // Places the window centred horizontally at the top edge of the screen.
  void Load();
  // Reads the archive selected in the main window now and lists its entries.
  void LoadEntries();
  // Shows the data of the entry on the selected line; empties the values without one.
  void ShowEntryDetails();

 private:
  std::array<forms::Label*, 8> ValueLabels();
  // A closed viewer keeps no archive and no lines: a listing of 100,000 entries gives
  // its memory back.
  void OnUnload() override;

  ArchivePathSource selectedArchivePath_;
};

// Opens the viewer: makes and loads it when none is loaded, brings it forward and
// starts the listing of the archive selected by then. Opening it again while it is open
// lists the archive that is selected now.
void OpenViewer(std::unique_ptr<ZSample>& viewer, forms::WindowSystem& windows,
                ZSample::ArchivePathSource selectedArchivePath);

}  // namespace bakrun
