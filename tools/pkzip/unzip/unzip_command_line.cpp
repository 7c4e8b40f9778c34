/*
 * Turns the words of a PKUNZIP command into an UnzipOptions, in one pass from left to right. What
 * a word means depends on its place: until an archive is named, words with a dash are options, and
 * the first other word is the archive. The word after it may be the target directory, and the rest
 * are file patterns. The first error ends the parse with its message, and nothing on disk is
 * touched beyond what isDirectory looks up.
 */
#include "pkzip/unzip/unzip_command_line.h"

#include "pkzip/archive/archive_name.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"

namespace bakrun::pkzip {
namespace {

using platform::Status;

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The same action may be repeated, across words as well. In "-tv" the t sets Test, then the v asks
// for View and fails. `actionGiven` is needed because Extract is also the value when no action was
// named.
Status SetAction(UnzipAction action, UnzipOptions& options, bool& actionGiven,
                 const std::string& word) {
  if (actionGiven && action != options.action)
    return Status::Fail("Conflicting options in " + word + ": only one of -t -v");
  options.action = action;
  actionGiven = true;
  return Status::Ok();
}

// Applies one option word such as "-do" or "-kC:\LIST.TXT".
Status ApplyOptionWord(const std::string& word, UnzipOptions& options, bool& actionGiven) {
  // A lone "-" has no letter to apply.
  if (word.size() < 2) return Status::Fail("Invalid option: " + word);
  // Letters take effect in order, so "-dokLIST.TXT" sets restorePaths and overwrite, then the k
  // takes "LIST.TXT".
  for (std::size_t i = 1; i < word.size(); ++i) {
    char letter = Lower(word[i]);
    Status applied = Status::Ok();
    switch (letter) {
      case 't':
        applied = SetAction(UnzipAction::Test, options, actionGiven, word);
        break;
      case 'v':
        applied = SetAction(UnzipAction::View, options, actionGiven, word);
        break;
      case 'd':
        options.restorePaths = true;
        break;
      case 'o':
        options.overwrite = true;
        break;
      case 'n':
        options.newerOnly = true;
        break;
      case 'h':
      case '?':
        options.help = true;
        break;
      case 'k':
        // The rest of the word is the list's name.
        options.keptList = word.substr(i + 1);
        if (options.keptList.empty()) return Status::Fail("-k needs a file name: -kLIST.TXT");
        // Returns at once, as the letters after k belong to the name and must not be read as
        // options.
        return Status::Ok();
      default:
        // Shows the letter as it was typed, not lowered.
        return Status::Fail("Invalid option: -" + std::string(1, word[i]));
    }
    if (!applied) return applied;
  }
  return Status::Ok();
}

// Judges by spelling alone, so a target that does not exist yet can be named, as in "C:\OUT\". The
// word must not be empty, because back() needs a character; the parser has skipped empty words by
// then.
bool LooksLikeDirectory(const std::string& word) {
  if (word.back() == '\\' || word.back() == '/') return true;
  return word.size() == 2 && word[1] == ':' && platform::NormalizeDriveLetter(word[0]) != 0;
}

}  // namespace

platform::Result<UnzipOptions> ParseUnzipCommandLine(const std::vector<std::string>& words,
                                                     const IsDirectory& isDirectory) {
  UnzipOptions options;
  bool actionGiven = false;
  bool anyWord = false;
  bool afterZipFile = false;
  for (const std::string& raw : words) {
    std::string word = platform::TrimSpaces(raw);
    if (word.empty()) continue;
    anyWord = true;
    // Tested before the single dash, because ApplyOptionWord would reject the second dash as an
    // unknown letter.
    if (options.zipFile.empty() && (word == "--help" || word == "--version")) {
      (word == "--help" ? options.help : options.version) = true;
    } else if (options.zipFile.empty() && word[0] == '-') {
      if (Status applied = ApplyOptionWord(word, options, actionGiven); !applied) return applied;
    } else if (options.zipFile.empty()) {
      options.zipFile = WithZipExtension(word);
    } else if (!afterZipFile && (LooksLikeDirectory(word) || isDirectory(word))) {
      // Only the word right after the archive can get here. Once afterZipFile is set, a word that
      // names a directory is a pattern too.
      options.targetDirectory = word;
      afterZipFile = true;
    } else {
      // A word with a dash that comes after the archive also lands here, unless it is taken as the
      // target.
      options.filePatterns.push_back(word);
      afterZipFile = true;
    }
  }
  // Words of nothing but spaces count as no words, so they too ask for the help text.
  if (!anyWord) options.help = true;
  // Help and version need no archive; every other command does.
  if (!options.help && !options.version && options.zipFile.empty())
    return Status::Fail("No ZIP file name given");
  return options;
}

// The text is written by hand, so a new letter in ApplyOptionWord or a changed exit status needs
// its line here as well.
std::string UnzipUsageText() {
  return "Usage: PKUNZIP [options] zipfile [target directory] [file patterns...]\n"
         "\n"
         "  (none) extract the entries into the target directory (default: the current\n"
         "         one), each under its file name; an existing file is kept\n"
         "  -d     restore the stored paths, making the directories they name\n"
         "  -o     overwrite existing files\n"
         "  -n     extract only entries newer than the file on disk (and new ones)\n"
         "  -t     test: inflate every entry and check its CRC and size; write nothing\n"
         "  -v     view the entries, as PKZIP -v\n"
         "  -kLIST write the paths of the existing files that were kept to LIST\n"
         "  -h     this text (also --help)   --version  the version\n"
         "\n"
         "zipfile gets \".ZIP\" when it has no extension. The word after it is the target\n"
         "directory when it ends with a backslash or names a directory (made when missing);\n"
         "file patterns are DOS wildcards matched against the stored names (*.* matches every\n"
         "name; a pattern with a backslash matches the stored path). Times, Unix permission\n"
         "bits and symbolic links are restored as the archive holds them. Nothing is\n"
         "written outside the target directory: an entry whose name is absolute, holds\n"
         "\"..\", a drive or a backslash, or whose path passes through a symbolic link, is\n"
         "refused. Files are written under a temporary name and renamed when complete.\n"
         "Encrypted entries and unsupported methods are skipped.\n"
         "\n"
         "Exit status: 0 done (kept files included), 1 an entry was refused or skipped,\n"
         "2 an entry is damaged (CRC, size or data error), 3 the ZIP file cannot be read,\n"
         "9 ZIP file not found, 10 bad options, 11 no entry matches the file patterns,\n"
         "50 a file or directory could not be written (the disk may be full),\n"
         "255 interrupted.\n";
}

}  // namespace bakrun::pkzip
