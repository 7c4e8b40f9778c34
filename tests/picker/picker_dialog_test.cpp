// The picker dialog: its modes, answers, MkDir, history, prompt and lifetime, played
// through the caller's protocol over real directories.

#include "picker/picker_dialog.h"

#include <gtest/gtest.h>

#include "picker_fixture.h"

namespace bakrun::picker {
namespace {

using Lines = std::vector<std::string>;

// Plays the dialog through Open, which takes a request, a callback that acts as the user while the
// dialog is up, and an optional prompt. The request kPickDirectory selects directory mode; the
// other requests used here are file patterns. The outcome comes back in shared: PickedPath holds a
// path and PickerCancelled tells whether the user gave it as the answer. The dialog object
// outlives an opening, so its directory, history and controls carry over until it is closed from
// its frame.
class PickerDialogTest : public PickerTest {
 protected:
  // The names mix letter case and extensions so that the lists can show sorting and matching that
  // ignore case: "*.cfg" has to find both sch.cfg and OTHER.CFG.
  PickerDialogTest() {
    MakeDirectories({"prog", "data/work"});
    temp.Write("prog/sch.cfg", "C:\\DATA\r\n");
    temp.Write("prog/OTHER.CFG", "C:\\DATA\r\n");
    temp.Write("prog/bakrun.fil", ".main\r\n");
    temp.Write("prog/readme.txt", "x");
    // The program directory is the current DOS directory, as start-up leaves it.
    EXPECT_TRUE(host.drives.SetCurrentDirectory("C:\\prog"));
    host.programDirectory = "C:\\prog";
  }
};

TEST_F(PickerDialogTest, IsBuiltAsItsLayoutSays) {
  modlg dialog(host, shared);
  EXPECT_EQ(dialog.Name(), "modlg");
  EXPECT_EQ(dialog.Caption(), "Bakrun 2.30");
  EXPECT_EQ(dialog.Geometry().width, 3225);
  EXPECT_EQ(dialog.Geometry().height, 4785);
  EXPECT_EQ(dialog.FrameBorder(), forms::Border::FixedSingle);
  EXPECT_EQ(dialog.BackColor(), (forms::Color{192, 192, 192}));
  struct Expected {
    const char* name;
    forms::ControlKind kind;
    forms::Rect place;
    const char* caption;
  } controls[] = {
      {.name = "Frame1",
       .kind = forms::ControlKind::Panel,
       .place = {0, 0, 3255, 4815},
       .caption = ""},
      {.name = "pat",
       .kind = forms::ControlKind::TextBox,
       .place = {900, 180, 2055, 285},
       .caption = "*.*"},
      {.name = "Drive1",
       .kind = forms::ControlKind::ComboBox,
       .place = {120, 480, 2775, 315},
       .caption = ""},
      {.name = "Label1",
       .kind = forms::ControlKind::Label,
       .place = {120, 840, 1095, 255},
       .caption = "&Directories"},
      {.name = "Label1(1)",
       .kind = forms::ControlKind::Label,
       .place = {120, 1440, 1095, 255},
       .caption = "&Files"},
      {.name = "Dir1",
       .kind = forms::ControlKind::ListBox,
       .place = {120, 1080, 2895, 1380},
       .caption = ""},
      {.name = "Label2",
       .kind = forms::ControlKind::Label,
       .place = {120, 2520, 2295, 255},
       .caption = "Files:"},
      {.name = "File1",
       .kind = forms::ControlKind::ListBox,
       .place = {120, 2820, 2895, 1005},
       .caption = ""},
      {.name = "Label3",
       .kind = forms::ControlKind::Label,
       .place = {60, 3060, 3015, 795},
       .caption = ""},
      {.name = "cncl",
       .kind = forms::ControlKind::Button,
       .place = {120, 3900, 735, 375},
       .caption = "&Cancel"},
      {.name = "mdir",
       .kind = forms::ControlKind::Button,
       .place = {1140, 3960, 795, 315},
       .caption = "MkDir"},
      {.name = "Cmd_Disp",
       .kind = forms::ControlKind::Button,
       .place = {2160, 3900, 855, 375},
       .caption = "&Ok"},
      {.name = "Combo1",
       .kind = forms::ControlKind::ComboBox,
       .place = {180, 4380, 2895, 300},
       .caption = ""},
  };
  for (const Expected& e : controls) {
    forms::Control* control = dialog.Find(e.name);
    // Stops the test before a missing control is dereferenced below.
    ASSERT_NE(control, nullptr) << e.name;
    EXPECT_EQ(control->Kind(), e.kind) << e.name;
    EXPECT_EQ(control->Geometry(), e.place) << e.name;
    EXPECT_EQ(control->Caption(), e.caption) << e.name;
    // Frame1 holds all the other controls and has no holder itself. The std::string makes this a
    // comparison of text; two plain char pointers would compare addresses.
    EXPECT_EQ(control->Holder(), e.name == std::string("Frame1") ? nullptr : &dialog.Frame1)
        << e.name;
  }
  EXPECT_EQ(dialog.Frame1.BackColor(), (forms::Color{192, 192, 192}));
  EXPECT_EQ(dialog.Label3.ForeColor(), (forms::Color{255, 0, 0}));
  EXPECT_EQ(dialog.Label3.TextFont(), (forms::Font{"MS Sans Serif", 9.75}));
  EXPECT_EQ(dialog.Label3.TextAlignment(), forms::Alignment::Center);
  // Label3 covers part of File1, which spans 2820 to 3825 from the top while the label starts at
  // 3060, so it stays hidden until there is a prompt.
  EXPECT_FALSE(dialog.Label3.Visible());
}

TEST_F(PickerDialogTest, StartsAtTheCurrentDosDirectory) {
  // Built directly, without an opening, so the three controls must take their start from the
  // constructor alone.
  modlg dialog(host, shared);
  EXPECT_EQ(dialog.Dir1.Path(), "C:\\prog");
  EXPECT_EQ(dialog.File1.Path(), "C:\\prog");
  EXPECT_EQ(dialog.Drive1.Drive(), 'C');
}

TEST_F(PickerDialogTest, FileModeWithAnEmptyRequestListsEveryFileAndAnswersTheFullPath) {
  // Starts false and is set only inside the callback, so the check after Open also fails if the
  // dialog was never shown.
  bool shownInFileMode = false;
  Open("", [&](modlg& d) {
    shownInFileMode = !d.DirMode() && d.pat.Visible() && d.File1.Visible() && !d.Combo1.Visible() &&
                      !d.mdir.Visible() && d.Label2.Caption() == "Files:";
    EXPECT_EQ(d.pat.Text(), "*.*");
    EXPECT_EQ(d.File1.Pattern(), "*.*");
    // Sorted without regard to letter case: by byte value OTHER.CFG would come before bakrun.fil.
    EXPECT_EQ(d.File1.Texts(), (Lines{"bakrun.fil", "OTHER.CFG", "readme.txt", "sch.cfg"}));
    SelectFile(d, "OTHER.CFG");
    d.Cmd_Disp.Click();
  });
  EXPECT_TRUE(shownInFileMode);
  // The empty request is replaced in the shared value itself, not just in the pattern box.
  EXPECT_EQ(shared.PickerRequest, "*.*");
  EXPECT_FALSE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\prog\\OTHER.CFG");
  EXPECT_FALSE(picker->Visible());
  EXPECT_EQ(picker->Combo1.Count(), 0);  // files never join the history
}

TEST_F(PickerDialogTest, PatternBoxFiltersTheFileListAtOnce) {
  Open("*.cfg", [&](modlg& d) {
    EXPECT_EQ(d.pat.Text(), "*.cfg");
    EXPECT_EQ(d.File1.Texts(), (Lines{"OTHER.CFG", "sch.cfg"}));
    d.pat.SetText("*.*");  // as typed
    EXPECT_EQ(d.File1.Texts(), (Lines{"bakrun.fil", "OTHER.CFG", "readme.txt", "sch.cfg"}));
    // A pattern has to match the whole extension: "*.t" does not find readme.txt.
    d.pat.SetText("*.t");
    EXPECT_EQ(d.File1.Texts(), Lines{});
    d.ClickCancel();
  });
  // Typing in the pattern box changes the list but leaves the caller's request as it was.
  EXPECT_EQ(shared.PickerRequest, "*.cfg");
}

TEST_F(PickerDialogTest, FileDoubleClickAnswersInTheDirectoryOpenedByAClick) {
  temp.Write("data/work/job.cfg", "x");
  Open("*.cfg", [&](modlg& d) {
    // The list shows the open directory with its parents and children, so the way from C:\prog to
    // C:\data\work goes up to the root and then down one level at a time.
    ClickDirectory(d, "C:\\");
    ClickDirectory(d, "C:\\data");
    ClickDirectory(d, "C:\\data\\work");
    EXPECT_EQ(d.File1.Path(), "C:\\data\\work");
    SelectFile(d, "job.cfg");
    d.File1.DoubleClick();
  });
  EXPECT_EQ(shared.PickedPath, "C:\\data\\work\\job.cfg");
  EXPECT_FALSE(picker->Visible());
}

TEST_F(PickerDialogTest, OkWithoutAFileBeepsAndStays) {
  // A recognisable earlier value, so that a path left alone can be told from one cleared or
  // rewritten.
  shared.PickedPath = "C:\\before\\";
  Open("*.cfg", [&](modlg& d) {
    // No file is selected, so there is nothing to answer: the dialog beeps, stays up and leaves
    // PickedPath alone.
    d.ClickOk();
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(d.Visible());
    d.ClickCancel();
  });
  EXPECT_EQ(shared.PickedPath, "C:\\before\\");
  EXPECT_TRUE(shared.PickerCancelled);
}

TEST_F(PickerDialogTest, DirectoryModeAnswersWithOneTrailingBackslash) {
  // The root already ends in a backslash and gets no second one; the others gain one.
  // "C:\DATA\WORK" comes back in the spelling on disk, as "C:\data\work\".
  struct Case {
    const char* open;
    const char* answer;
  } cases[] = {
      {.open = "C:\\", .answer = "C:\\"},
      {.open = "C:\\data", .answer = "C:\\data\\"},
      {.open = "C:\\DATA\\WORK", .answer = "C:\\data\\work\\"},
  };
  for (const Case& c : cases) {
    Open(kPickDirectory, [&](modlg& d) {
      EXPECT_TRUE(d.DirMode());
      EXPECT_FALSE(d.pat.Visible());
      EXPECT_FALSE(d.File1.Visible());
      EXPECT_TRUE(d.Combo1.Visible());
      EXPECT_TRUE(d.mdir.Visible());
      EXPECT_EQ(d.Label2.Caption(), "Enter directory path:");
      // A failed ASSERT inside a callback leaves only the callback; the test itself goes on after
      // Open.
      ASSERT_TRUE(d.Dir1.SetPath(c.open));
      d.Cmd_Disp.Click();
    });
    EXPECT_EQ(shared.PickedPath, c.answer) << c.open;
    EXPECT_FALSE(shared.PickerCancelled);
  }
  // The three openings share one dialog, so each accepted answer adds its line to the history, in
  // order.
  EXPECT_EQ(picker->Combo1.Texts(), (Lines{"C:\\", "C:\\data\\", "C:\\data\\work\\"}));
}

TEST_F(PickerDialogTest, OkOpensAHighlightedDirectoryFirstAndStays) {
  Open(kPickDirectory, [&](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\data"));
    // A highlight that no click has opened (as the arrow keys leave it).
    auto click = std::move(d.Dir1.onClick);
    // Moving the handler out need not leave it empty, so it is cleared as well; otherwise setting
    // the index could run it and open the directory at once.
    d.Dir1.onClick = nullptr;
    d.Dir1.SetListIndex(DirLine(d, "C:\\data\\work"));
    d.Dir1.onClick = std::move(click);
    EXPECT_EQ(d.Dir1.Path(), "C:\\data");

    // The first OK only opens the highlighted C:\data\work: no answer is given and the history
    // stays empty. With the highlight now on the open directory, the second OK answers.
    d.ClickOk();
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.Dir1.Path(), "C:\\data\\work");
    EXPECT_EQ(d.File1.Path(), "C:\\data\\work");
    EXPECT_EQ(d.Combo1.Count(), 0);
    d.ClickOk();
  });
  EXPECT_EQ(shared.PickedPath, "C:\\data\\work\\");
}

TEST_F(PickerDialogTest, MkDirAtADriveRootMakesAndOpensTheDirectory) {
  // Queued before the dialog opens, because MkDir asks for the name as soon as it is clicked.
  host.inputAnswers.push_back("NEW");
  Open(kPickDirectory, [&](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\"));
    d.mdir.Click();
    // MkDir stores the new path without a trailing backslash, and without doubling the one at the
    // root; OK later overwrites it with "C:\NEW\".
    EXPECT_EQ(shared.PickedPath, "C:\\NEW");
    EXPECT_EQ(d.Dir1.Path(), "C:\\NEW");
    EXPECT_EQ(d.File1.Path(), "C:\\NEW");
    // Only the open directory and its parents are listed, each level indented by two blanks;
    // siblings such as data do not appear.
    EXPECT_EQ(d.Dir1.Texts(), (Lines{"c:\\", "  NEW"}));
    d.Cmd_Disp.Click();
  });
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "NEW"));
  EXPECT_EQ(host.inputPrompts, Lines{"Enter Directory Name: "});
  EXPECT_EQ(shared.PickedPath, "C:\\NEW\\");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(PickerDialogTest, MkDirThatCannotMakeTheDirectoryReportsNothingAndStays) {
  // A cancelled or empty answer ends before PickedPath is written. Any other name is joined to the
  // open directory and stored first, so "work" leaves "C:\data\work" behind although nothing was
  // made.
  struct Case {
    std::optional<std::string> answer;
    const char* pickedPath;  // afterwards
  } cases[] = {
      {.answer = std::nullopt, .pickedPath = "C:\\before\\"},  // the input box cancelled
      {.answer = "", .pickedPath = "C:\\before\\"},
      {.answer = "work", .pickedPath = "C:\\data\\work"},  // exists already
      {.answer = "WORK", .pickedPath = "C:\\data\\WORK"},  // exists already, letter case aside
      {.answer = "no\\such\\parent", .pickedPath = "C:\\data\\no\\such\\parent"},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since the earlier ones may have overwritten it.
    shared.PickedPath = "C:\\before\\";
    host.inputAnswers.push_back(c.answer);
    Open(kPickDirectory, [&](modlg& d) {
      ASSERT_TRUE(d.Dir1.SetPath("C:\\data"));
      d.MakeDirectory();
      EXPECT_EQ(d.Dir1.Path(), "C:\\data");
      EXPECT_EQ(d.Dir1.Texts(), (Lines{"c:\\", "  data", "    work"}));
      d.ClickCancel();
    });
    EXPECT_EQ(shared.PickedPath, c.pickedPath) << c.answer.value_or("(cancelled)");
    EXPECT_TRUE(host.messages.empty());
  }
  // MkDir makes one level only: with the parents missing, not even the first of them is created.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "data/no"));
}

TEST_F(PickerDialogTest, CancelKeepsPickedPathUnlessMkDirMadeADirectory) {
  shared.PickedPath = "C:\\before\\";
  Open(kPickDirectory, [](modlg& d) { d.cncl.Click(); });
  EXPECT_TRUE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\before\\");

  // The dialog still stands at C:\prog, so the name "made" becomes C:\prog\made. Cancel does not
  // undo what MkDir stored, so a caller must look at PickerCancelled before using PickedPath.
  host.inputAnswers.push_back("made");
  Open(kPickDirectory, [](modlg& d) {
    d.mdir.Click();
    d.cncl.Click();
  });
  EXPECT_TRUE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\prog\\made");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "prog/made"));
  // Neither a cancelled opening nor MkDir adds to the history.
  EXPECT_TRUE(picker->Combo1.Texts().empty());
}

TEST_F(PickerDialogTest, WithoutADisplayAnOpeningEndsCancelled) {
  shared.PickedPath = "C:\\before\\";
  // With no callback nobody answers, so the modal showing ends by itself and has to count as a
  // cancel.
  Open(kPickDirectory);
  EXPECT_TRUE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\before\\");
  EXPECT_FALSE(picker->Visible());
}

TEST_F(PickerDialogTest, HistoryKeepsDuplicatesAndAnEntryAnswersAtOnce) {
  auto pickData = [](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\data"));
    d.ClickOk();
  };
  Open(kPickDirectory, pickData);
  Open(kPickDirectory, pickData);
  ASSERT_EQ(picker->Combo1.Texts(), (Lines{"C:\\data\\", "C:\\data\\"}));

  shared.PickedPath = "C:\\before\\";
  Open(kPickDirectory, [](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\prog"));
    // Choosing a history line answers with that line and closes the dialog, whatever directory is
    // open: Dir1 stands at C:\prog, yet the answer is C:\data\.
    d.Combo1.SetListIndex(1);
    EXPECT_FALSE(d.Visible());
  });
  EXPECT_EQ(shared.PickedPath, "C:\\data\\");
  EXPECT_FALSE(shared.PickerCancelled);
  // An answer taken from the history is not added to it again.
  EXPECT_EQ(picker->Combo1.Count(), 2);
  EXPECT_EQ(host.shownModal.size(), 3u);
}

TEST_F(PickerDialogTest, PromptIsShownOnlyByTheOpeningThatCreatesTheDialog) {
  const std::string prompt = "Enter the directory that contains PKZIP.EXE";
  Open(
      kPickDirectory,
      [&](modlg& d) {
        EXPECT_TRUE(d.Label3.Visible());
        EXPECT_EQ(d.Label3.Caption(), prompt);
        // The prompt is used up when shown: the shared value is already empty while the label
        // displays it.
        EXPECT_EQ(shared.PickerPrompt, "");
        d.ClickOk();
      },
      prompt);
  EXPECT_TRUE(picker->Label3.Visible());
  // After the opening the label loses its text but stays visible.
  EXPECT_EQ(picker->Label3.Caption(), "");

  // The dialog already exists, so this prompt is not taken up: the label stays blank and the text
  // is left waiting in shared.PickerPrompt.
  Open(
      kPickDirectory,
      [&](modlg& d) {
        EXPECT_TRUE(d.Label3.Visible());
        EXPECT_EQ(d.Label3.Caption(), "");
        d.ClickCancel();
      },
      "Enter the name of the destination directory");
  EXPECT_EQ(shared.PickerPrompt, "Enter the name of the destination directory");
  EXPECT_TRUE(picker->Label3.Visible());
}

TEST_F(PickerDialogTest, WithoutAPromptLabel3StaysHidden) {
  Open(kPickDirectory, [](modlg& d) {
    EXPECT_FALSE(d.Label3.Visible());
    d.ClickOk();
  });
}

TEST_F(PickerDialogTest, ChoosingADriveThatCannotBeReadFallsBackSilently) {
  MakeDirectories({"e/sub"});
  // D: is mapped to a directory that does not exist, which makes it a drive that cannot be read.
  host.drives.MapDrive('D', temp.path() / "no-disk");
  host.drives.MapDrive('E', temp.path() / "e");
  // Each drive keeps its own current directory: this sets the one of E: and leaves C: the current
  // drive, as the last check confirms.
  ASSERT_TRUE(host.drives.SetCurrentDirectory("E:\\sub"));
  Open(kPickDirectory, [&](modlg& d) {
    // A chosen drive opens its current directory.
    d.Drive1.SetListIndex(d.Drive1.IndexOfDrive('E'));
    EXPECT_EQ(d.Dir1.Path(), "E:\\sub");
    EXPECT_EQ(d.File1.Path(), "E:\\sub");

    // When D: cannot be opened the drive box returns to E: and the directory list stays where it
    // was, with no message or beep.
    d.Drive1.SetListIndex(d.Drive1.IndexOfDrive('D'));
    EXPECT_EQ(d.Drive1.Drive(), 'E');
    EXPECT_EQ(d.Dir1.Path(), "E:\\sub");

    d.Drive1.SetListIndex(d.Drive1.IndexOfDrive('C'));
    EXPECT_EQ(d.Dir1.Path(), "C:\\prog");
    d.ClickOk();
  });
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(shared.PickedPath, "C:\\prog\\");
  // Browsing never moves the current DOS directory.
  EXPECT_EQ(host.drives.CurrentDirectory(), "C:\\prog");
}

TEST_F(PickerDialogTest, KeepsItsStateBetweenOpeningsAndSetsUpEachMode) {
  temp.Write("data/work/job.cfg", "x");
  Open(kPickDirectory, [](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\data\\work"));
    d.ClickOk();
  });
  // Kept to show that the later opening reuses this very object and does not build a new one.
  const modlg* first = picker.get();
  // The file list opens in the directory the last opening left, and the history is kept though its
  // box is hidden in this mode.
  Open("*.cfg", [](modlg& d) {
    EXPECT_EQ(d.Dir1.Path(), "C:\\data\\work");
    EXPECT_EQ(d.Combo1.Texts(), Lines{"C:\\data\\work\\"});
    EXPECT_FALSE(d.Combo1.Visible());
    EXPECT_TRUE(d.File1.Visible());
    EXPECT_EQ(d.File1.Texts(), Lines{"job.cfg"});
    SelectFile(d, "job.cfg");
    d.ClickOk();
  });
  EXPECT_EQ(picker.get(), first);
  EXPECT_EQ(shared.PickedPath, "C:\\data\\work\\job.cfg");
  Open(kPickDirectory, [](modlg& d) {
    // Directory mode puts the pattern back to "*.*", so the "*.cfg" of the opening before does not
    // linger.
    EXPECT_EQ(d.pat.Text(), "*.*");
    EXPECT_EQ(d.File1.Pattern(), "*.*");
    EXPECT_FALSE(d.File1.Visible());
    d.ClickOk();
  });
  EXPECT_EQ(host.topmostForms, (Lines{"modlg", "modlg", "modlg"}));
  EXPECT_EQ(host.shownModal, (Lines{"modlg", "modlg", "modlg"}));
}

TEST_F(PickerDialogTest,
       ClosingFromTheFrameCancelsDestroysTheDialogAndTheNextOpeningCreatesANewOne) {
  const std::string prompt = "Enter the name of the destination directory";
  shared.PickedPath = "C:\\before\\";
  // Gives the dialog a history line and a directory of its own, so that finding neither in the
  // last opening proves a new dialog.
  Open(kPickDirectory, [](modlg& d) {
    ASSERT_TRUE(d.Dir1.SetPath("C:\\data"));
    d.ClickOk();
  });
  // Set again because the OK above replaced it with C:\data\.
  shared.PickedPath = "C:\\before\\";
  Open(
      kPickDirectory,
      [](modlg& d) {
        ASSERT_TRUE(d.Dir1.SetPath("C:\\data\\work"));
        d.CloseFromFrame();
      },
      prompt);
  // The closed dialog is still held by the pointer, marked as unloaded; the next opening replaces
  // it.
  EXPECT_TRUE(picker->Unloaded());
  EXPECT_EQ(picker->Label3.Caption(), "");
  EXPECT_TRUE(shared.PickerCancelled);
  EXPECT_EQ(shared.PickedPath, "C:\\before\\");
  EXPECT_EQ(host.unloadedForms, Lines{"modlg"});

  Open(kPickDirectory, [&](modlg& d) {
    // The new dialog starts from the current DOS directory, not from C:\data\work where the old
    // one was closed.
    EXPECT_EQ(d.Dir1.Path(), "C:\\prog");
    EXPECT_TRUE(d.Combo1.Texts().empty());
    // A new dialog is a new creation: the prompt still waiting is shown now.
    EXPECT_TRUE(d.Label3.Visible());
    EXPECT_EQ(d.Label3.Caption(), prompt);
    d.ClickCancel();
  });
  EXPECT_FALSE(picker->Unloaded());
}

}  // namespace
}  // namespace bakrun::picker
