#pragma once
// Windows 3.x program information files (.pif): the 369-byte basic section that every
// PIF starts with, followed by the "MICROSOFT PIFEX" section heading that marks the file
// as a Windows PIF. We read and write only the fields a DOS session needs; the other
// fields of the basic section get the values a PIF editor writes for a plain DOS program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace bakrun::session {

// Byte layout of the basic section and the section heading after it.
namespace pif_layout {
inline constexpr std::size_t kChecksum = 0x01;
inline constexpr std::size_t kTitle = 0x02;  // space padded, no terminator
inline constexpr std::size_t kTitleSize = 30;
inline constexpr std::size_t kMaxMemory = 0x20;  // little-endian words, in KB
inline constexpr std::size_t kMinMemory = 0x22;
inline constexpr std::size_t kProgram = 0x24;  // NUL padded, NUL terminated
inline constexpr std::size_t kProgramSize = 63;
inline constexpr std::size_t kFlags = 0x63;
inline constexpr std::uint8_t kFlagCloseOnExit = 0x10;
inline constexpr std::size_t kStartupDirectory = 0x65;
inline constexpr std::size_t kStartupDirectorySize = 64;
inline constexpr std::size_t kParameters = 0xA5;
inline constexpr std::size_t kParametersSize = 64;
inline constexpr std::size_t kScreenMode = 0xE5;
inline constexpr std::size_t kTextPages = 0xE6;
inline constexpr std::size_t kFirstVector = 0xE7;
inline constexpr std::size_t kLastVector = 0xE8;
inline constexpr std::size_t kScreenRows = 0xE9;
inline constexpr std::size_t kScreenColumns = 0xEA;
// The checksum covers the basic section from the title to its last byte.
inline constexpr std::size_t kChecksumFirst = 0x02;
inline constexpr std::size_t kChecksumLast = 0x170;
inline constexpr std::size_t kBasicSize = 369;  // 0x171

// A section heading: 16-byte NUL-padded name, then the words "offset of the next
// heading" (0xFFFF: none), "offset of the section's data" and "size of that data".
inline constexpr std::size_t kHeadingSize = 22;
inline constexpr std::size_t kHeadingName = 0;
inline constexpr std::size_t kHeadingNameSize = 16;
inline constexpr std::size_t kHeadingNext = 16;
inline constexpr std::size_t kHeadingDataOffset = 18;
inline constexpr std::size_t kHeadingDataSize = 20;
inline constexpr std::uint16_t kNoNextHeading = 0xFFFF;
inline constexpr std::string_view kExtensionName = "MICROSOFT PIFEX";
}  // namespace pif_layout

struct Pif {
  std::string title;             // at most 30 bytes
  std::string programFile;       // at most 62 bytes: the field keeps a terminating NUL
  std::string startupDirectory;  // at most 63 bytes; empty means the current directory
  std::string parameters;        // at most 63 bytes
  bool closeOnExit = true;
  std::uint16_t maxMemoryKb = 640;
  std::uint16_t minMemoryKb = 128;
  std::uint8_t screenRows = 25;
  std::uint8_t screenColumns = 80;

  bool operator==(const Pif&) const = default;
};

// The checksum byte as PIF editors compute it: the sum of bytes 0x02..0x170, mod 256.
std::uint8_t PifChecksum(std::string_view image);

// The file image: basic section plus the extension heading. Fails when a text does not
// fit its field.
platform::Result<std::string> EncodePif(const Pif& pif);
// Parses a file image. Fails for a file shorter than the basic section and its heading,
// a missing "MICROSOFT PIFEX" heading, a checksum that does not match, or a text field
// filled to its last byte without its terminating NUL (which EncodePif would refuse).
platform::Result<Pif> DecodePif(std::string_view image);

platform::Result<Pif> ReadPif(const std::filesystem::path& file);
// Replaces the file atomically (temporary file in the same directory, then rename).
platform::Status WritePif(const std::filesystem::path& file, const Pif& pif);

// The PIF the program directory ships: runs BAKRUN.bat from the current directory in a
// session whose window closes when the script ends.
Pif BakrunPif();

}  // namespace bakrun::session
