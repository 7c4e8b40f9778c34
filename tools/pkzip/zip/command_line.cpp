/*
 * Turns the argument words into an Options value and holds the usage text. ParseCommandLine walks
 * the words once, with zipFile as its state: while that is empty, a word starting with '-' is a
 * switch and the first other word names the archive; from then on each word is a file pattern.
 * ApplyOptionWord reads a grouped word letter by letter, asking ActionOf about each option letter
 * and LevelOf only about the letter after an 'e'. The first error ends the parse.
 */
#include "pkzip/zip/command_line.h"

#include <optional>

#include "pkzip/archive/archive_name.h"
#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

using platform::Result;
using platform::Status;

// Changes ASCII letters only, whatever the locale, and takes negative char values, which
// std::tolower must not be given.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Expects a letter already in lower case. An empty result is no error yet: the caller goes on to
// try the letter as another option.
std::optional<Action> ActionOf(char letter) {
  switch (letter) {
    case 'a':
      return Action::Add;
    case 'u':
      return Action::Update;
    case 'f':
      return Action::Freshen;
    case 'd':
      return Action::Delete;
    case 'v':
      return Action::View;
    default:
      return std::nullopt;
  }
}

// 'f' is an action letter too; it means a level here only because the caller asks about the letter
// straight after an 'e'.
std::optional<int> LevelOf(char letter) {
  switch (letter) {
    case 'x':
      return kLevelMaximal;
    case 'n':
      return kLevelNormal;
    case 'f':
      return kLevelFast;
    case 's':
      return kLevelSuperFast;
    case '0':
      return kLevelStore;
    default:
      return std::nullopt;
  }
}

// Applies one option word such as "-pr" or "-ex".
Status ApplyOptionWord(const std::string& word, Options& options, bool& actionGiven) {
  // A lone "-" names no option and is refused; the loop below would otherwise accept it without a
  // word.
  if (word.size() < 2) return Status::Fail("Invalid option: " + word);
  for (std::size_t i = 1; i < word.size(); ++i) {
    char letter = Lower(word[i]);
    if (auto action = ActionOf(letter)) {
      // options.action starts as Add, so actionGiven is what tells a chosen -a from the default:
      // "-u" alone passes, "-a -u" fails. The flag belongs to the caller and so covers separate
      // words as well as one group. Giving the same action twice is allowed.
      if (actionGiven && *action != options.action) {
        return Status::Fail("Conflicting options in " + word + ": only one of -a -u -f -d -v");
      }
      options.action = *action;
      actionGiven = true;
    } else if (letter == 'p') {
      options.storePaths = true;
    } else if (letter == 'r') {
      options.recurse = true;
    } else if (letter == 'e') {
      // -e takes its level from the next letter when that is one; plain -e is -ex.
      auto level = i + 1 < word.size() ? LevelOf(Lower(word[i + 1])) : std::nullopt;
      // For "-ef" the 'f' gives kLevelFast. For "-epr" the 'p' is no level, so the level is
      // kLevelMaximal and 'p' and 'r' are then read as options of their own. A later -e replaces
      // an earlier one.
      options.level = level ? *level : kLevelMaximal;
      // Steps over the level letter. Otherwise the 'f' of "-ef" would be read again as Freshen,
      // and the 'x' of "-ex" would be refused as unknown.
      if (level) ++i;
    } else if (letter == 'h' || letter == '?') {
      options.help = true;
    } else {
      // Names word[i], not the lowered letter, so that the message shows what was typed.
      return Status::Fail("Invalid option: -" + std::string(1, word[i]));
    }
  }
  return Status::Ok();
}

}  // namespace

Result<Options> ParseCommandLine(const std::vector<std::string>& words) {
  Options options;
  bool actionGiven = false;
  bool anyWord = false;
  for (const std::string& raw : words) {
    std::string word = platform::TrimSpaces(raw);
    if (word.empty()) continue;  // the empty switch word of "PKZIP   C:\...\X.zip ..."
    anyWord = true;
    // The long words must be matched before the '-' branch, where their second '-' would be
    // refused as an unknown letter. Unlike the single letters, they are matched in lower case
    // only.
    if (options.zipFile.empty() && (word == "--help" || word == "--version")) {
      (word == "--help" ? options.help : options.version) = true;
    } else if (options.zipFile.empty() && word[0] == '-') {
      Status applied = ApplyOptionWord(word, options, actionGiven);
      if (!applied) return applied;
    } else if (options.zipFile.empty()) {
      // Setting zipFile closes the switches: in "-a X.ZIP -r" the "-r" becomes a file pattern.
      options.zipFile = WithZipExtension(word);
    } else {
      options.filePatterns.push_back(word);
    }
  }
  // Words that are all blank count as none, so they too ask for the help text.
  if (!anyWord) options.help = true;
  // Help and version need no archive; an action alone, such as "-v", fails here.
  if (!options.help && !options.version && options.zipFile.empty())
    return Status::Fail("No ZIP file name given");
  return options;
}

std::string UsageText() {
  return "Usage: PKZIP [options] zipfile [pattern...]\n"
         "\n"
         "  -a     add files, replacing entries of the same name (default);\n"
         "         an entry whose file has the same size, time and CRC is kept as stored\n"
         "  -u     update: add new files and replace entries whose file is newer\n"
         "  -f     freshen: replace only entries whose file is newer\n"
         "  -d     delete the entries that match the file patterns\n"
         "  -v     view the entries (those matching the file patterns, or all)\n"
         "  -p     store paths below the file pattern's directory (with -r: subdirectories)\n"
         "  -r     recurse into subdirectories\n"
         "  -ex    maximal compression   -en  normal (default)   -ef  fast   -es  super fast\n"
         "  -e0    store without compressing. After e a letter is read as a level first:\n"
         "         -ef is fast compression, not -e with -f. Otherwise it is plain -e,\n"
         "         which is -ex: -e alone, or -epr (maximal, paths, recursion)\n"
         "  -h     this text (also --help)   --version  the version\n"
         "\n"
         "zipfile gets \".ZIP\" when it has no extension. File patterns are DOS paths with\n"
         "DOS wildcards (*.* matches every name); a directory means dir\\*.*, and no\n"
         "file pattern means *.* in the current directory. Options are grouped as -pr.\n"
         "Files and symbolic links (as links, never followed) are stored, no directory\n"
         "entries; the archive never stores itself. Special files (FIFOs, sockets,\n"
         "devices) are left out and counted. A new archive is made mode 0600; the\n"
         "zipfile must be a regular file or missing. An old archive whose end is damaged\n"
         "is written anew, whole; an entry it holds broken is left out and named.\n"
         "\n"
         "Exit status: 0 done, 1 bad file pattern or name taken twice, 3 ZIP file error\n"
         "(also: not a regular file, unsafe, or a broken entry left out),\n"
         "12 nothing to do, 13 ZIP file not found, 14 cannot create the ZIP file,\n"
         "16 bad options, 18 a file could not be read or examined or has no DOS name\n"
         "(it holds a backslash), 255 interrupted.\n";
}

}  // namespace bakrun::pkzip
