// The batch line splitter on any line: no crash, and the parts it gives fit together as
// its header says (the rest and the echoed text are the line's own bytes, the separator
// is one of the characters that end a command word).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_text.h"
#include "session/batch_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::session;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  for (const std::string& word : SplitWords(line)) {
    if (word.size() > line.size()) __builtin_trap();
  }
  CommandLine parsed = ParseCommandLine(line);
  if (!line.ends_with(parsed.text)) __builtin_trap();
  switch (parsed.separator) {
    case 0:
      if (!parsed.rest.empty()) __builtin_trap();
      break;
    case ' ':
    case '\t':
    case '.':
    case ':':
      if (!parsed.text.ends_with(std::string(1, parsed.separator) + parsed.rest)) __builtin_trap();
      break;
    default:
      __builtin_trap();  // the command word ended inside itself
  }
  // The command word is the text's first word, or ECHO cut at its '.' or ':'.
  auto words = SplitWords(parsed.text);
  bool echoCut = (parsed.separator == '.' || parsed.separator == ':') &&
                 bakrun::platform::EqualsIgnoringCase(parsed.command, "ECHO");
  if (!echoCut && (words.empty() ? !parsed.command.empty() : words.front() != parsed.command))
    __builtin_trap();
  return 0;
}
