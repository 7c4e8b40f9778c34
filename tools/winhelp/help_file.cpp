/*
 * Finds a help file by its DOS or host name and loads it whole as text. A failure is no separate
 * result: OpenHelpFile returns a HelpFile whose error is set and whose text is empty, so callers
 * look at error first. The checks go from name to path, file type, size and content, and the file
 * is opened only after its type and size have passed.
 */
#include "winhelp/help_file.h"

#include "platform/dos_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace bakrun::winhelp {
namespace {

namespace fs = std::filesystem;

// Name, log flag and any host path found so far are kept; text already read is dropped.
HelpFile Failed(HelpFile help, const std::string& reason) {
  help.text.clear();
  help.error = "The help file " + help.name + " cannot be shown: " + reason + ".";
  return help;
}

}  // namespace

// Puts an unquoted name with spaces together again: "MY" and "FILE.HLP" give "MY FILE.HLP". No
// arguments give an empty name, which OpenHelpFile answers with its own message.
std::string HelpFileArgument(int argc, const char* const* argv) {
  std::string name;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) name += ' ';
    name += argv[i];
  }
  return name;
}

HelpFile OpenHelpFile(std::string_view name, const platform::DosDrives& drives) {
  HelpFile help;
  help.name = std::string(name);
  // Set before the first return, so a failed result carries it too.
  help.log = help.name.size() >= 4 &&
             platform::EqualsIgnoringCase(std::string_view(help.name).substr(help.name.size() - 4),
                                          ".log");
  if (help.name.empty()) {
    help.error = "No help file was named. Start the help program as: winhelp.exe FILE";
    return help;
  }

  if (help.name.front() == '/') {
    help.hostPath = help.name;
  } else {
    auto host = drives.ToHost(help.name);
    if (!host) return Failed(std::move(help), host.error());
    help.hostPath = *host;
  }

  std::error_code ec;
  fs::file_status status = fs::status(help.hostPath, ec);
  // A missing file is let through here to get the plainer message below.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return Failed(std::move(help), ec.message());
  if (!fs::exists(status)) return Failed(std::move(help), "the file does not exist");
  if (fs::is_directory(status)) return Failed(std::move(help), "it is a directory");
  // A named pipe would never end and a device might never stop giving bytes.
  if (!fs::is_regular_file(status)) return Failed(std::move(help), "it is not a regular file");
  constexpr std::uintmax_t kMaxHelpBytes = 16u << 20;
  // A failed size query returns the largest uintmax_t, so it is refused here as well.
  if (fs::file_size(help.hostPath, ec) > kMaxHelpBytes) {
    return Failed(std::move(help), "it is too large for a help file");
  }

  std::ifstream in(help.hostPath, std::ios::binary);
  if (!in) return Failed(std::move(help), std::strerror(errno));
  help.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return Failed(std::move(help), std::strerror(errno));
  if (help.text.empty()) return Failed(std::move(help), "the file is empty");
  // A help file of the old help compiler is binary; shown as text it would be noise.
  if (help.text.find('\0') != std::string::npos) {
    return Failed(std::move(help), "it is not a text help file");
  }
  return help;
}

}  // namespace bakrun::winhelp
