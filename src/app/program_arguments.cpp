/*
 * Reduces the words of the command line to one request with at most one schedule path, and holds
 * the text that explains the same rules to the user. Reading goes from the narrow cases to the
 * general one: a lone option word returns at once, and whatever is left becomes the path. Nothing
 * here touches a file or prints, and a host path is not turned into its DOS form at this stage.
 */
#include "app/program_arguments.h"

#include <span>

namespace bakrun {

// Expects the arguments without the program's own name, since the option tests count the words.
// There is no error result: a mistyped option such as "--hlep" comes back as a schedule path.
ProgramArguments ReadProgramArguments(const std::vector<std::string>& words) {
  ProgramArguments arguments;
  // The size test keeps longer command lines out: {"--help", "x"} becomes the path "--help x", and
  // {"--", "--help"} the path "--help".
  if (words.size() == 1 && words[0] == "--help") {
    arguments.request = ProgramArguments::Request::Help;
    return arguments;
  }
  if (words.size() == 1 && words[0] == "--version") {
    arguments.request = ProgramArguments::Request::Version;
    return arguments;
  }
  std::span<const std::string> path(words);
  // Drops one marker at most: {"--", "--", "a"} gives "-- a", while "--" alone leaves an empty
  // path, the same as no arguments.
  if (!path.empty() && path.front() == "--") path = path.subspan(1);
  for (const std::string& word : path) {
    // Testing the path built so far, not the word's position, avoids a leading space: {"", "a"}
    // gives "a". An empty word further on still adds its space, so {"a", "", "b"} gives "a", two
    // spaces, "b".
    if (!arguments.schedulePath.empty()) arguments.schedulePath += ' ';
    arguments.schedulePath += word;
  }
  return arguments;
}

// File names and exit statuses are written out by hand, so a change in the code must be repeated
// here: 75, for one, is kExitTryAgainLater in StartupChecks.
std::string ProgramHelpText() {
  // Adjacent literals join with nothing between them, so each line needs its own "\n".
  return "Usage: bakrun [SCHEDULE]\n"
         "       bakrun -- SCHEDULE\n"
         "       bakrun --help | --version\n"
         "\n"
         "Bakrun is a backup scheduler. It keeps schedules, lists of directories to back up,\n"
         "and archives each directory into a ZIP file of its own in the program directory,\n"
         "with the PKZIP.EXE archiver run from a DOS batch script in a DOS session.\n"
         "\n"
         "Started without arguments it opens the main window. Started with a schedule file\n"
         "it runs that schedule unattended and closes itself five seconds later. The whole\n"
         "command line is the schedule's path: a host path (holding \"/\") is taken as its\n"
         "DOS path (drive C: is /), a bare name is a file in the program directory, and\n"
         "words given apart are joined with single spaces. Only these are options:\n"
         "\n"
         "  --help     print this text and exit (the word alone)\n"
         "  --version  print the version and exit (the word alone)\n"
         "  --         the rest of the command line is the schedule's path, also one that\n"
         "             starts with \"--\"\n"
         "\n"
         "Without a display (no DISPLAY or WAYLAND_DISPLAY) a schedule still runs: every\n"
         "message goes to standard error and PAUSE in the script goes on at once; a run\n"
         "where every job worked prints nothing. At a first start nobody can answer, the\n"
         "program directory is taken as the archiver directory when it holds PKZIP.EXE.\n"
         "\n"
         "Exit status of an unattended run:\n"
         "  0   every job ran\n"
         "  1   a job showed a message, was abandoned, its archiver failed, or the run was\n"
         "      stopped before its end\n"
         "  2   no schedule was named and there is no display\n"
         "  75  another copy of Bakrun runs; nothing ran, try again later\n"
         "\n"
         "Files, all in the program directory: bakrun.fil (settings), sch.cfg (the default\n"
         "schedule), bakrun.cat (the known directories), BAKRUN.bat (the last job's script),\n"
         "bakrun.log (every job's result), NAME.zip (the archives) and drives.cfg (optional\n"
         "drive letters, one \"D: /media/usb\" a line). Installed, the bakrun command gives\n"
         "each user a program directory of their own in $XDG_DATA_HOME/bakrun\n"
         "(~/.local/share/bakrun): it holds the user's files and links to the installed\n"
         "programs, which run where they are installed.\n"
         "\n"
         "Timers: to back up the schedule weekly.cfg of the program directory once a week,\n"
         "and at the next start when the machine was off, enable its timer:\n"
         "  systemctl --user enable --now bakrun@weekly.cfg.timer\n"
         "The name after \"@\" is the schedule's file name as it stands\n"
         "(bakrun@my-weekly.cfg.timer runs my-weekly.cfg); for a schedule elsewhere name\n"
         "its path as systemd-escape makes it:\n"
         "  systemctl --user enable --now \"bakrun@$(systemd-escape --path ~/w.cfg).timer\"\n"
         "A run refused because Bakrun is open is tried again five minutes later. From cron:\n"
         "  0 2 * * 1  bakrun /home/ann/weekly.cfg\n";
}

}  // namespace bakrun
