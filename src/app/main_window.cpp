/*
 * Builds the main window, ties its events to commands and gives those commands their ways to speak
 * to the user. The constructor creates the controls and menus, dresses them, sets the tab order
 * and calls WireControls last. From then on a click or timer tick enters a member function through
 * a lambda. Messages and the picker go through ShowUnanswerable, which in an unattended run closes
 * whatever nobody answers. Problems are counted in problems_, from which ExitStatus makes the
 * result of an unattended run.
 */
#include "app/main_window.h"

#include "backup/run_log.h"
#include "help/about_box.h"
#include "help/help_launcher.h"
#include "picker/picker_dialog.h"
#include "platform/dos_text.h"
#include "viewer/contents_viewer.h"

namespace bakrun {
namespace {

using forms::Alignment;
using forms::Color;
using forms::Font;

const Color kPanelGrey{224, 224, 224};
const Color kBlue{0, 0, 255};
const Font kTitleFont{"MS Sans Serif", 12};

// Caption and tool tip are both written on each call, so leaving out the tip sets an empty one.
template <typename T>
T& Styled(T& control, const std::string& caption, const std::string& tip = {}) {
  control.SetCaption(caption);
  control.SetToolTip(tip);
  return control;
}

// The item is made checkable here, before its reference is stored in a member, so the four on/off
// options differ from the plain commands of the same menu.
forms::MenuItem& Option(forms::MenuItem& menu, const std::string& name,
                        const std::string& caption) {
  forms::MenuItem& item = menu.AddItem(name, caption);
  item.SetCheckable(true);
  return item;
}

}  // namespace

// C++ initialises members in the order the header declares them, whatever the order of this list.
// Panel1, Panel2 and each menu must therefore stay declared before the controls and items that are
// built from them; otherwise an unbound reference would be used.
pk::pk(forms::WindowSystem& windows, SharedValues& shared)
    : Form(windows, "pk", {0, 0, 7140, 3060}),
      Label2(Add<forms::Label>(nullptr, "Label2", {4320, 660, 2355, 315})),
      Panel1(Add<forms::Panel>(nullptr, "Panel1", {0, 0, 7335, 3075})),
      Label3(Add<forms::Label>(&Panel1, "Label3", {120, 120, 2895, 375})),
      schedule(Add<forms::Label>(&Panel1, "schedule", {120, 480, 3615, 315})),
      Combo2(Add<forms::ComboBox>(&Panel1, "Combo2", {60, 900, 3495, 300})),
      push2(Add<forms::Button>(&Panel1, "push2", {120, 1320, 975, 375})),
      push13(Add<forms::Button>(&Panel1, "push13", {1320, 1320, 975, 375})),
      push3(Add<forms::Button>(&Panel1, "push3", {2520, 1320, 1095, 375})),
      push6(Add<forms::Button>(&Panel1, "push6", {120, 1800, 975, 375})),
      push5(Add<forms::Button>(&Panel1, "push5", {1320, 1800, 975, 375})),
      push8(Add<forms::Button>(&Panel1, "push8", {2520, 1800, 1095, 375})),
      push4(Add<forms::Button>(&Panel1, "push4", {240, 2400, 1815, 375})),
      Command5(Add<forms::Button>(&Panel1, "Command5", {2280, 2400, 735, 375})),
      Label1(Add<forms::Label>(&Panel1, "Label1", {4140, 60, 2835, 315})),
      List1(Add<forms::ListBox>(&Panel1, "List1", {3960, 420, 3075, 1590})),
      push10(Add<forms::Button>(&Panel1, "push10", {3960, 2040, 855, 375})),
      push11(Add<forms::Button>(&Panel1, "push11", {4920, 2040, 975, 375})),
      push12(Add<forms::Button>(&Panel1, "push12", {6000, 2040, 975, 375})),
      Check2(Add<forms::CheckBox>(&Panel1, "Check2", {3180, 2460, 2475, 315})),
      push9(Add<forms::Button>(&Panel1, "push9", {6000, 2520, 975, 375})),
      Label5(Add<forms::Label>(&Panel1, "Label5", {6960, 2700, 15, 195})),
      Combo1(Add<forms::ComboBox>(&Panel1, "Combo1", {180, 5640, 3615, 300})),
      List2(Add<forms::ListBox>(&Panel1, "List2", {4080, 5400, 2175, 615})),
      Check1(Add<forms::CheckBox>(&Panel1, "Check1", {2160, 4200, 2595, 375})),
      command1(Add<forms::Panel>(&Panel1, "command1", {360, 5460, 1095, 375})),
      Panel2(Add<forms::Panel>(nullptr, "Panel2", {0, 0, 7335, 3795})),
      Label4(Add<forms::Label>(&Panel2, "Label4", {1740, 600, 3855, 855})),
      Timer1(AddTimer("Timer1", 5000)),
      menufile(AddMenu("menufile", "&File")),
      menuconfig(menufile.AddItem("menuconfig", "&Config")),
      menurestore(menufile.AddItem("menurestore", "&Restore...")),
      menuoldversion(menufile.AddItem("menuoldversion", "Open old &version...")),
      menuexit(menufile.AddItem("menuexit", "&Exit")),
      menuopt(AddMenu("menuopt", "O&ptions")),
      menuinclude(Option(menuopt, "menuinclude", "&Include old archive")),
      menuback(Option(menuopt, "menuback", "&Backup Subdirs")),
      menuview(Option(menuopt, "menuview", "&View Zip Activity")),
      menupause(Option(menuopt, "menupause", "&Pause between backups")),
      menuoffsite(menuopt.AddItem("menuoffsite", "Off-site &copy...")),
      menukeep(menuopt.AddItem("menukeep", "Keep old ve&rsions...")),
      menuhelp(AddMenu("menuhelp", "&Help")),
      manuabout(menuhelp.AddItem("manuabout", "&About")),
      manuindex(menuhelp.AddItem("manuindex", "&Index")),
      manulog(menuhelp.AddItem("manulog", "Backup &log")),
      shared_(shared) {
  SetFrameBorder(forms::Border::FixedDouble);
  SetIconName("bakrun");

  Panel1.SetBackColor(kPanelGrey);
  // The caption of Label2 is data, the current directory, so what the label stands for is given as
  // its accessible name.
  Label2.SetAccessibleName("Current directory");
  Styled(Label3, "Backup Schedule For");
  Label3.SetForeColor(kBlue);
  Label3.SetFont(kTitleFont);
  Label3.SetAlignment(Alignment::Center);
  Styled(schedule, "", "Current schedule name");
  schedule.SetBackColor(kPanelGrey);
  schedule.SetBorder(true);
  // A long path, or one with a space, stays on its line: its middle gives way.
  schedule.SetOneLine(true, /*cutInMiddle=*/true);
  Styled(Combo2, "", "Current schedule list");
  Styled(push2, "a&dd", "add a directory to schedule");
  Styled(push13, "run one", "run current selected directory");
  Styled(push3, "remove", "remove from schedule");
  Styled(push6, "&load", "load a new schedule");
  Styled(push5, "save", "save the current schedule");
  Styled(push8, "save as", "save as a new schedule");
  Styled(push4, "&run schedule", "run the current selected schedule");
  Styled(Command5, "&exit", "exit this program");
  Styled(Label1, "Current backups");
  Label1.SetForeColor(kBlue);
  Label1.SetFont({"MS Sans Serif", 9.75});
  Label1.SetAlignment(Alignment::Center);
  Styled(push10, "copy", "copy archive");
  Styled(push11, "delete", "delete archive");
  Styled(push12, "move", "move archive");
  Styled(Check2, "Terminate after backup", "Terminate bakrun");
  Check2.SetBackColor(kPanelGrey);
  Styled(push9, "cancel", "cancel job");
  Styled(Label5, "Label5");

  // Holders of state that the user never sees: outside the visible area, and hidden.
  Styled(Combo1, "", "Current backup list.");
  // Its top of 5640 lies far below a window 3060 high, and the hiding also keeps it from showing
  // if the window were taller. Code still reads and selects in it as in a visible list.
  Combo1.SetVisible(false);
  List2.SetVisible(false);
  Styled(Check1, "Allow multiple instances");
  Check1.SetVisible(false);
  Styled(command1, "", "Zip the selected backup directory");
  command1.SetVisible(false);

  // At 7335 by 3795 from the corner, it is larger than the window's 7140 by 3060, so making it
  // visible covers all the other controls.
  Panel2.SetBackColor({128, 128, 255});
  Panel2.SetVisible(false);
  Styled(Label4, "Bakrun is running scheduled backups.");
  Label4.SetForeColor({192, 0, 0});
  Label4.SetFont(kTitleFont);
  Label4.SetAlignment(Alignment::Center);

  // The hidden Combo1, List2, Check1 and command1 are left out, so the keyboard cannot land on a
  // control that the user does not see.
  SetTabOrder({&Combo2, &Check2, &List1, &push4, &Command5, &push2, &push6, &push13, &push3, &push5,
               &push8, &push10, &push11, &push12, &push9});
  SetFocus(Combo2);
  // Wired after everything above, so no caption, focus or visibility set during construction can
  // run a command on a half-built window.
  WireControls();
}

// Defined here and not in the header, where modlg, ZSample, hlp and about are only declared:
// unique_ptr needs their complete types to delete them, and the includes of this file supply
// those.
pk::~pk() = default;

// Every handler captures this, so the window has to stay at its address for as long as its
// controls can fire. A control without a handler here does nothing of its own for this class.
void pk::WireControls() {
  push2.onClick = [this] { AddToSchedule(); };
  push13.onClick = [this] { RunOne(); };
  push3.onClick = [this] { RemoveFromSchedule(); };
  push6.onClick = [this] { LoadSchedule(); };
  push5.onClick = [this] { SaveSchedule(); };
  push8.onClick = [this] { SaveScheduleAs(); };
  push4.onClick = [this] { RunSchedule(); };
  Command5.onClick = [this] { Unload(); };
  push10.onClick = [this] { CopySelectedArchive(); };
  push11.onClick = [this] { DeleteSelectedArchive(); };
  // The button can be pressed with no archive selected, when ListIndex() is below 0; the press is
  // then ignored. With a selection it takes the same path as the double click.
  push12.onClick = [this] {
    if (List1.ListIndex() >= 0) OpenSelectedArchive();
  };
  List1.onDoubleClick = [this] { OpenSelectedArchive(); };
  // Raises CancelRequested and returns at once; the click itself stops nothing, so the code that
  // runs jobs has to look at the flag.
  push9.onClick = [this] { RequestCancel(); };
  Combo2.onClick = [this] { SelectScheduleEntry(); };
  Combo1.onClick = [this] { SelectBackupEntry(); };
  command1.onClick = [this] { ZipCommand(); };
  Panel1.onMouseDown = [this](int button, int, int) { PopUpOptions(button); };
  // A tick takes the same exit as Command5 and menuexit, so the timer must run only when the
  // program is meant to close.
  Timer1.onTimer = [this] { Unload(); };

  menuconfig.onClick = [this] { LocateArchiver(); };
  menurestore.onClick = [this] { RestoreSelectedArchive(); };
  menuoldversion.onClick = [this] { OpenOldVersion(); };
  menuexit.onClick = [this] { Unload(); };
  menuinclude.onClick = [this] { ToggleIncludeOldArchive(); };
  menuback.onClick = [this] { ToggleBackupSubdirs(); };
  menuview.onClick = [this] { ToggleViewZipActivity(); };
  menupause.onClick = [this] { TogglePauseBetweenBackups(); };
  menuoffsite.onClick = [this] { ChooseOffsiteDestination(); };
  menukeep.onClick = [this] { ChooseKeptVersions(); };
  manuabout.onClick = [this] { ShowAbout(); };
  manuindex.onClick = [this] { ShowHelpIndex(); };
  manulog.onClick = [this] { ShowRunLog(); };
}

// The result is a DOS path. programDirectory_ is still empty when the constructor ends, so this is
// of use only once start-up has set it.
std::string pk::ProgramFile(const std::string& name) const {
  return platform::JoinDos(programDirectory_, name);
}

// Returns only when the box has closed. It does its own counting in an unattended run, so calling
// NoteProblem for the same problem as well would count it twice; in an interactive run it leaves
// problems_ alone.
void pk::ShowMessage(const std::string& text) {
  // Nobody reads a message of an unattended run: it counts against its exit status.
  if (Unattended()) {
    ++problems_;
    // The first text is kept and later ones only raise the count: after two messages problems_ is
    // 2 and firstProblem_ still holds the first.
    if (firstProblem_.empty()) firstProblem_ = text;
  }
  ShowUnanswerable([&] { Host().MessageBox(text); });
}

// Interactively this just calls `show` and returns false, however long the user takes. Unattended,
// true means that at least one tick came, even if it closed only a box inside the picker.
bool pk::ShowUnanswerable(const std::function<void()>& show) {
  if (!Unattended()) {
    show();
    return false;
  }
  // A cron or timer run inside a graphical session shows its boxes where nobody looks:
  // each tick closes the innermost one, so the run always ends, and its exit status says
  // it failed. A picker's own box inside it is closed first, then the picker.
  bool closed = false;
  // The clock starts before the showing and ticks on until stopped: a picker with a message box
  // over it loses the box after 60 seconds and is closed itself after 120.
  platform::TimerId timer = Host().StartTimer(kUnansweredMs, [this, &closed] {
    closed = true;
    Host().CloseModalWindow();
  });
  show();
  // Has to come before the return: the callback writes to the local `closed`, and a later tick
  // would close some unrelated modal window.
  Host().StopTimer(timer);
  return closed;
}

// Opens no box, so it never holds up a run. It counts in interactive runs too, but ExitStatus
// looks at the count only when the run is unattended.
void pk::NoteProblem(const std::string& what) {
  ++problems_;
  if (firstProblem_.empty()) firstProblem_ = what;
  Host().Diagnostic(what);
}

void pk::ShowPicker() {
  // A picker that is still loaded is used again; a new one is made on first use or after the old
  // one was unloaded.
  if (!picker_ || picker_->Unloaded()) picker_ = std::make_unique<modlg>(Windows(), shared_);
  // Kept in a member because an unanswered picker otherwise looks like one the user cancelled.
  pickerUnanswered_ = ShowUnanswerable([this] { picker_->Open(); });
  // The program was told to end while the picker was open: no answer to act on.
  if (Host().Ending()) shared_.PickerCancelled = true;
}

void pk::ShowAbout() {
  OpenAboutBox(aboutBox_, Windows());
}

void pk::ShowHelpIndex() {
  OpenHelpLauncher(helpLauncher_, Windows(), programDirectory_);
}

// The file is looked for first, so that a log not yet written gets its own message and the help
// program is not started on nothing. A result of 0 from StartProgram means that it did not start.
void pk::ShowRunLog() {
  const std::string log = ProgramFile(backup::kRunLogName);
  if (!FileExists(Host().Files(), log)) {
    ShowMessage("No backup has run yet: the backup log " + log + " is empty.");
    return;
  }
  // The help program shows a .log as plain text, at its end, where the newest lines are.
  if (Host().StartProgram("winhelp.exe " + log, platform::kStyleNormal) == 0) {
    ShowMessage("The help program could not be started: " + ProgramFile("winhelp.exe"));
  }
}

}  // namespace bakrun
