#include "viewer/contents_viewer.h"

#include <array>
#include <cstdio>
#include <utility>

#include "components/method_names.h"

namespace bakrun {
namespace {

constexpr forms::Color kWindowGrey{192, 192, 192};
constexpr forms::Color kBlue{0, 0, 255};

// The detail rows: one every 240 twips from the top of the list down.
constexpr int kFirstRowTop = 480;
constexpr int kRowStep = 240;
constexpr int kRowHeight = 255;
constexpr int kCaptionLeft = 2520;
constexpr int kCaptionWidth = 1935;
constexpr int kValueLeft = 4560;
constexpr int kValueWidth = 2415;

forms::Rect CaptionPlace(int row) {
  return {kCaptionLeft, kFirstRowTop + row * kRowStep, kCaptionWidth, kRowHeight};
}
forms::Rect ValuePlace(int row) {
  return {kValueLeft, kFirstRowTop + row * kRowStep, kValueWidth, kRowHeight};
}

std::string Bytes(std::uint64_t size) {
  return std::to_string(size) + " bytes";
}

std::string CrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
  return text;
}

std::string AsReturned(std::string text) {
  return text;
}

std::string MethodText(int code) {
  return std::string(components::MethodName(code));
}

// The text of a property that could be read; an entry whose data is broken shows what
// could be read and leaves the rest empty.
template <typename T, typename Format>
std::string TextOf(const platform::Result<T>& value, Format format) {
  return value ? format(*value) : std::string();
}

}  // namespace

ZSample::ZSample(forms::WindowSystem& windows, ArchivePathSource selectedArchivePath)
    : Form(windows, "ZSample", {0, 0, 7215, 3060}),
      Label1(Add<forms::Label>(nullptr, "Label1", {240, 240, 1215, 255})),
      List1(Add<forms::ListBox>(nullptr, "List1", {240, 480, 2055, 1980})),
      push1(Add<forms::Button>(nullptr, "push1", {5280, 2640, 1815, 375})),
      Label3(Add<forms::Label>(nullptr, "Label3", CaptionPlace(0))),
      ItemCompressed(Add<forms::Label>(nullptr, "ItemCompressed", ValuePlace(0))),
      Label4(Add<forms::Label>(nullptr, "Label4", CaptionPlace(1))),
      ItemCRC(Add<forms::Label>(nullptr, "ItemCRC", ValuePlace(1))),
      Label7(Add<forms::Label>(nullptr, "Label7", CaptionPlace(2))),
      ItemDate(Add<forms::Label>(nullptr, "ItemDate", ValuePlace(2))),
      Label5(Add<forms::Label>(nullptr, "Label5", CaptionPlace(3))),
      ItemFileComment(Add<forms::Label>(nullptr, "ItemFileComment", ValuePlace(3))),
      Label2(Add<forms::Label>(nullptr, "Label2", CaptionPlace(4))),
      ItemFileName(Add<forms::Label>(nullptr, "ItemFileName", ValuePlace(4))),
      Label12(Add<forms::Label>(nullptr, "Label12", CaptionPlace(5))),
      ItemMethod(Add<forms::Label>(nullptr, "ItemMethod", ValuePlace(5))),
      Label10(Add<forms::Label>(nullptr, "Label10", CaptionPlace(6))),
      ItemTime(Add<forms::Label>(nullptr, "ItemTime", ValuePlace(6))),
      Label8(Add<forms::Label>(nullptr, "Label8", CaptionPlace(7))),
      ItemUncompressed(Add<forms::Label>(nullptr, "ItemUncompressed", ValuePlace(7))),
      Timer1(AddTimer("Timer1", 500)),
      ZipInfo1(windows.Host().Files().Drives()),
      selectedArchivePath_(std::move(selectedArchivePath)) {
  SetFrameBorder(forms::Border::FixedDouble);
  SetBackColor(kWindowGrey);

  Label1.SetCaption("Files in ZIP:");
  Label1.SetForeColor(kBlue);
  Label1.SetBorder(true);
  List1.SetSorted(true);
  push1.SetCaption("cancel");

  const std::pair<forms::Label*, const char*> captions[] = {
      {&Label3, "ItemCompressed:"},  {&Label4, "ItemCRC:"},         {&Label7, "ItemDate:"},
      {&Label5, "ItemFileComment:"}, {&Label2, "ItemFileName:"},    {&Label12, "ItemMethod:"},
      {&Label10, "ItemTime:"},       {&Label8, "ItemUncompressed:"}};
  for (const auto& [label, text] : captions) label->SetCaption(text);
  // Assistive tools name each value label after its field; its text is the value.
  const std::pair<forms::Label*, const char*> fields[] = {{&ItemCompressed, "Compressed size"},
                                                          {&ItemCRC, "CRC"},
                                                          {&ItemDate, "Date"},
                                                          {&ItemFileComment, "File comment"},
                                                          {&ItemFileName, "File name"},
                                                          {&ItemMethod, "Method"},
                                                          {&ItemTime, "Time"},
                                                          {&ItemUncompressed, "Uncompressed size"}};
  for (const auto& [value, field] : fields) {
    value->SetAlignment(forms::Alignment::Right);
    // A long name or a comment with line breaks stays in its one-line row.
    value->SetOneLine(true);
    value->SetAccessibleName(field);
  }

  SetTabOrder({&List1, &push1});
  SetFocus(List1);

  List1.onClick = [this] { ShowEntryDetails(); };
  push1.onClick = [this] { Unload(); };
  Timer1.onTimer = [this] { LoadEntries(); };
}

void ZSample::Load() {
  const platform::ScreenSize screen = Host().Screen();
  Move((screen.width - Windows().OuterSize(*this).width) / 2, 0);
}

void ZSample::LoadEntries() {
  // A missing or unreadable archive leaves the component with no entries: the list
  // comes out empty.
  ZipInfo1.SetZipFile(selectedArchivePath_());
  List1.Clear();
  const int count = ZipInfo1.ItemCount();
  for (int i = 0; i < count; ++i) {
    // An entry whose name cannot be read is left out. Lines added with their data are
    // sorted once, when the list is next read, not one insertion at a time.
    if (auto name = ZipInfo1.ItemFileName(i)) List1.AddItemWithData(std::move(*name), i);
  }
  Timer1.SetEnabled(false);
}

void ZSample::ShowEntryDetails() {
  const int line = List1.ListIndex();
  if (line < 0) {
    for (forms::Label* value : ValueLabels()) value->SetCaption("");
    return;
  }
  // The list is sorted, so the line's item data, not its position, names the entry.
  const int entry = List1.ItemData(line);
  ItemCompressed.SetCaption(TextOf(ZipInfo1.ItemCompressed(entry), Bytes));
  ItemCRC.SetCaption(TextOf(ZipInfo1.ItemCRC(entry), CrcText));
  ItemDate.SetCaption(TextOf(ZipInfo1.ItemDate(entry), AsReturned));
  ItemFileComment.SetCaption(TextOf(ZipInfo1.ItemFileComment(entry), AsReturned));
  ItemFileName.SetCaption(TextOf(ZipInfo1.ItemFileName(entry), AsReturned));
  ItemMethod.SetCaption(TextOf(ZipInfo1.ItemMethod(entry), MethodText));
  ItemTime.SetCaption(TextOf(ZipInfo1.ItemTime(entry), AsReturned));
  ItemUncompressed.SetCaption(TextOf(ZipInfo1.ItemUncompressed(entry), Bytes));
}

void ZSample::OnUnload() {
  Timer1.SetEnabled(false);
  List1.Clear();
  ZipInfo1.Close();
}

std::array<forms::Label*, 8> ZSample::ValueLabels() {
  return {&ItemCompressed, &ItemCRC,    &ItemDate, &ItemFileComment,
          &ItemFileName,   &ItemMethod, &ItemTime, &ItemUncompressed};
}

void OpenViewer(std::unique_ptr<ZSample>& viewer, forms::WindowSystem& windows,
                ZSample::ArchivePathSource selectedArchivePath) {
  if (!viewer || viewer->Unloaded()) {
    viewer = std::make_unique<ZSample>(windows, std::move(selectedArchivePath));
    viewer->Load();
  }
  viewer->Show();
  // Enabling restarts the interval, so an opening while a listing is pending or done
  // lists the archive selected 500 ms from now.
  viewer->Timer1.SetEnabled(true);
}

}  // namespace bakrun
