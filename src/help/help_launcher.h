#pragma once
// The help launcher `hlp`: a small borderless window that starts the help program on the
// program's help file and closes itself a quarter of a second later. The help program
// runs on by itself.

#include <memory>
#include <string>

#include "forms/form.h"

namespace bakrun {

class hlp : public forms::Form {
 public:
  // The help file is looked for in programDirectory (a DOS path).
  hlp(forms::WindowSystem& windows, std::string programDirectory);

  // Closes the launcher on its first tick.
  forms::Timer& daemon;

  // What the launcher does when it is loaded: to the top left corner of the screen, start
  // the help program, arm the closing timer.
  void Load();

  // "winhelp.exe " + program directory + "\bakrun.hlp", exactly as built: a directory with
  // spaces stays one argument because the help program takes the rest of the line whole.
  std::string HelpCommandLine() const;

 private:
  void CloseAfterStart();

  std::string programDirectory_;
  std::string failedCommandLine_;  // set when the help program could not be started
};

// Help > Index: a new launcher when none is loaded (none yet, or the last one has closed),
// which starts the help program; while one is still open it is only shown again, so a
// second choice within its quarter second starts nothing.
void OpenHelpLauncher(std::unique_ptr<hlp>& launcher, forms::WindowSystem& windows,
                      const std::string& programDirectory);

}  // namespace bakrun
