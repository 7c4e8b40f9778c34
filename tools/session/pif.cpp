/*
 * Converts a Pif to and from its 391-byte file image, 369 bytes of basic section and 22 of
 * heading, and moves that image to and from disk. EncodePif fills a zeroed image field by field
 * and seals it with the checksum; DecodePif checks length, heading, checksum and terminators, in
 * that order, before it takes a field out. ReadPif and WritePif put the file handling around these
 * two. The small helpers do no bounds checks of their own, so they rely on the image having its
 * full size first.
 */
#include "session/pif.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace bakrun::session {
namespace {

using platform::Result;
using platform::Status;
namespace L = pif_layout;

// Low byte first: 640 is 0x0280 and is stored as 0x80, 0x02. The caller must make sure that offset
// + 1 lies inside the image.
void PutWord(std::string& image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<char>(value & 0xFF);
  image[offset + 1] = static_cast<char>(value >> 8);
}

// The bytes go through unsigned char because plain char may be signed: the 0x80 of 640 would
// otherwise widen to a negative number and set all the bits of the high byte.
std::uint16_t GetWord(std::string_view image, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(image[offset]) |
                                    (static_cast<unsigned char>(image[offset + 1]) << 8));
}

// Copies text into a NUL-padded field that must keep at least one terminating NUL.
Status PutText(std::string& image, std::size_t offset, std::size_t size, std::string_view text,
               std::string_view what) {
  // Equal size fails too, since the last byte is the terminator's: the 63-byte program field takes
  // 62 bytes of text.
  if (text.size() >= size) {
    return Status::Fail(std::string(what) + " is too long for a PIF (" +
                        std::to_string(text.size()) + " bytes, at most " +
                        std::to_string(size - 1) + ")");
  }
  // Replaces as many bytes as it inserts, so no later offset moves. The padding and the terminator
  // are the zeros EncodePif created the image with; the field must not have been written before.
  image.replace(offset, text.size(), text);
  return Status::Ok();
}

// Without a NUL in the field, find gives npos and the whole field is returned.
std::string GetText(std::string_view image, std::size_t offset, std::size_t size) {
  std::string_view field = image.substr(offset, size);
  return std::string(field.substr(0, field.find('\0')));
}

// A NUL-terminated field filled to its last byte has lost its end: Windows would read the
// following field into it, and the writer would refuse the text. Refused here too.
Status CheckTerminated(std::string_view image, std::size_t offset, std::size_t size,
                       std::string_view what) {
  if (image.substr(offset, size).find('\0') != std::string_view::npos) return Status::Ok();
  return Status::Fail("damaged PIF: " + std::string(what) + " fills its " + std::to_string(size) +
                      " bytes without its terminating NUL");
}

// The padding cannot be told from spaces that belong to the title, so a title that ends in spaces
// comes back without them.
std::string GetTitle(std::string_view image) {
  std::string title = GetText(image, L::kTitle, L::kTitleSize);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

}  // namespace

// The sum starts behind the checksum byte at 0x01, so storing the result does not change what a
// reader computes. An image that ends early is summed as far as it goes.
std::uint8_t PifChecksum(std::string_view image) {
  unsigned sum = 0;
  for (std::size_t i = L::kChecksumFirst; i <= L::kChecksumLast && i < image.size(); ++i) {
    sum += static_cast<unsigned char>(image[i]);
  }
  return static_cast<std::uint8_t>(sum & 0xFF);
}

Result<std::string> EncodePif(const Pif& pif) {
  std::string image(L::kBasicSize + L::kHeadingSize, '\0');
  // A title of exactly 30 bytes is accepted, unlike a full text field, because the title has no
  // terminator.
  if (pif.title.size() > L::kTitleSize) {
    return Status::Fail("the title is too long for a PIF (" + std::to_string(pif.title.size()) +
                        " bytes, at most 30)");
  }
  // Spaces first, then the title over them: "Bakrun" is followed by 24 spaces.
  image.replace(L::kTitle, L::kTitleSize, std::string(L::kTitleSize, ' '));
  image.replace(L::kTitle, pif.title.size(), pif.title);
  if (Status s = PutText(image, L::kProgram, L::kProgramSize, pif.programFile, "the program name");
      !s) {
    return s;
  }
  if (Status s = PutText(image, L::kStartupDirectory, L::kStartupDirectorySize,
                         pif.startupDirectory, "the start-up directory");
      !s) {
    return s;
  }
  if (Status s =
          PutText(image, L::kParameters, L::kParametersSize, pif.parameters, "the parameters");
      !s) {
    return s;
  }
  PutWord(image, L::kMaxMemory, pif.maxMemoryKb);
  PutWord(image, L::kMinMemory, pif.minMemoryKb);
  // The whole flag byte is written, so the other seven bits are zero.
  image[L::kFlags] = static_cast<char>(pif.closeOnExit ? L::kFlagCloseOnExit : 0);
  // A text-mode program on one page that swaps no interrupt vectors, as PIF editors
  // write it for an ordinary DOS program.
  image[L::kScreenMode] = 0x7F;
  image[L::kTextPages] = 1;
  image[L::kFirstVector] = 0x00;
  image[L::kLastVector] = static_cast<char>(0xFF);
  image[L::kScreenRows] = static_cast<char>(pif.screenRows);
  image[L::kScreenColumns] = static_cast<char>(pif.screenColumns);
  // Must follow the last write to 0x02..0x170. A field set after this line would make DecodePif
  // report a damaged file. The heading starts at 0x171, outside the sum, and can be filled in
  // later.
  image[L::kChecksum] = static_cast<char>(PifChecksum(image));

  // The extension heading describes the basic section itself; no section follows it.
  std::size_t heading = L::kBasicSize;
  // The name has 15 characters; the sixteenth byte of its field stays NUL.
  image.replace(heading + L::kHeadingName, L::kExtensionName.size(), L::kExtensionName);
  PutWord(image, heading + L::kHeadingNext, L::kNoNextHeading);
  PutWord(image, heading + L::kHeadingDataOffset, 0);
  PutWord(image, heading + L::kHeadingDataSize, static_cast<std::uint16_t>(L::kBasicSize));
  return image;
}

Result<Pif> DecodePif(std::string_view image) {
  // Everything below indexes at fixed offsets, so this check has to come first.
  if (image.size() < L::kBasicSize + L::kHeadingSize) {
    return Status::Fail("not a Windows PIF: " + std::to_string(image.size()) +
                        " bytes, shorter than the basic section and its heading");
  }
  std::string_view name = image.substr(L::kBasicSize + L::kHeadingName, L::kHeadingNameSize);
  if (name.substr(0, name.find('\0')) != L::kExtensionName) {
    return Status::Fail("not a Windows PIF: no \"MICROSOFT PIFEX\" heading at offset 369");
  }
  std::uint8_t stored = static_cast<unsigned char>(image[L::kChecksum]);
  std::uint8_t computed = PifChecksum(image);
  if (stored != computed) {
    return Status::Fail("damaged PIF: checksum " + std::to_string(stored) + ", contents give " +
                        std::to_string(computed));
  }
  // The three checks all run before the loop starts, and the first failure in field order is
  // reported. The title is left out, as it has no terminator to lose.
  for (Status s : {CheckTerminated(image, L::kProgram, L::kProgramSize, "the program name"),
                   CheckTerminated(image, L::kStartupDirectory, L::kStartupDirectorySize,
                                   "the start-up directory"),
                   CheckTerminated(image, L::kParameters, L::kParametersSize, "the parameters")}) {
    if (!s) return s;
  }
  Pif pif;
  pif.title = GetTitle(image);
  pif.programFile = GetText(image, L::kProgram, L::kProgramSize);
  pif.startupDirectory = GetText(image, L::kStartupDirectory, L::kStartupDirectorySize);
  pif.parameters = GetText(image, L::kParameters, L::kParametersSize);
  // Only this bit is kept. Other flags in the file are dropped, so decoding and encoding again
  // clears them.
  pif.closeOnExit = (static_cast<unsigned char>(image[L::kFlags]) & L::kFlagCloseOnExit) != 0;
  pif.maxMemoryKb = GetWord(image, L::kMaxMemory);
  pif.minMemoryKb = GetWord(image, L::kMinMemory);
  pif.screenRows = static_cast<unsigned char>(image[L::kScreenRows]);
  pif.screenColumns = static_cast<unsigned char>(image[L::kScreenColumns]);
  return pif;
}

Result<Pif> ReadPif(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Fail("cannot open " + file.string());
  // A PIF is a few hundred bytes; refuse to slurp something that clearly is not one.
  constexpr std::size_t kMaxPifBytes = std::size_t{64} * 1024;
  // One byte more than the limit, so that a file of exactly 65536 bytes can be told from a longer
  // one without asking for its size.
  std::string image(kMaxPifBytes + 1, '\0');
  in.read(image.data(), static_cast<std::streamsize>(image.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is the normal case here; only
  // badbit means a read error.
  if (in.bad()) return Status::Fail("cannot read " + file.string());
  image.resize(static_cast<std::size_t>(in.gcount()));
  if (image.size() > kMaxPifBytes)
    return Status::Fail(file.string() + ": not a Windows PIF (too large)");
  auto pif = DecodePif(image);
  if (!pif) return Status::Fail(file.string() + ": " + pif.error());
  return pif;
}

Status WritePif(const std::filesystem::path& file, const Pif& pif) {
  // Encoding comes before any file is touched, so a text that does not fit leaves the disk as it
  // was.
  auto image = EncodePif(pif);
  if (!image) return image.status();
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(image->data(), static_cast<std::streamsize>(image->size()));
    out.flush();
    // Covers a failed open as well, since writing to a stream that did not open leaves it failed.
    // The flush before it brings out errors that buffering would hide until the close.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Status::Fail("cannot write " + temporary.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return Status::Fail("cannot write " + file.string());
  }
  return Status::Ok();
}

// Memory and screen size keep the defaults of Pif: 640 and 128 KB, 25 rows by 80 columns.
Pif BakrunPif() {
  Pif pif;
  pif.title = "Bakrun";
  // The script's name exactly as Bakrun writes it: a program directory holding both
  // "BAKRUN.bat" and a stale "BAKRUN.BAT" must run the script just written.
  pif.programFile = "BAKRUN.bat";
  pif.startupDirectory = "";
  pif.parameters = "";
  pif.closeOnExit = true;
  return pif;
}

}  // namespace bakrun::session
