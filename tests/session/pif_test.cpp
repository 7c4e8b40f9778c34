/*
 * Checks the PIF reader and writer, and the bakrun.pif the build leaves behind. The built file is
 * compared at fixed byte offsets, so an error shared by EncodePif and DecodePif cannot hide
 * itself. The codec tests encode a Pif, damage or extend the image and decode it again. Bytes 0x02
 * to 0x170 are covered by the checksum in byte 0x01, so a test that alters them must renew it
 * unless the mismatch is what it tests.
 */
#include "session/pif.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "session/temp_tree.h"

namespace bakrun::session {
namespace {

// Words are stored low byte first: the bytes 0x71 0x01 give 0x0171, which is 369. The casts keep a
// byte above 0x7F from being sign-extended and spoiling the upper half.
std::uint16_t Word(const std::string& image, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(image[offset]) |
                                    (static_cast<unsigned char>(image[offset + 1]) << 8));
}

std::string Field(const std::string& image, std::size_t offset, std::size_t size) {
  return image.substr(offset, size);
}

std::string Padded(std::string text, std::size_t size, char pad) {
  text.resize(size, pad);
  return text;
}

// The file the build leaves in the program directory, checked byte by byte against the
// layout Windows 3.x reads, not through our own reader.
TEST(BuiltPif, HasTheWindowsLayoutAtItsByteOffsets) {
  std::ifstream in(std::string(BAKRUN_PROGRAM_DIR) + "/bakrun.pif", std::ios::binary);
  ASSERT_TRUE(in) << "the build did not write bakrun.pif";
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The basic section takes 369 bytes. One heading of 22 follows: a 16-byte name and three words.
  ASSERT_EQ(image.size(), 369u + 22u);

  // The title is filled up with spaces, the other text fields with NULs.
  EXPECT_EQ(Field(image, 0x02, 30), Padded("Bakrun", 30, ' '));
  EXPECT_EQ(Field(image, 0x24, 63), Padded("BAKRUN.bat", 63, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(image[0x63]) & 0x10, 0x10) << "close window on exit";
  EXPECT_EQ(Field(image, 0x65, 64), std::string(64, '\0')) << "start-up directory";
  EXPECT_EQ(Field(image, 0xA5, 64), std::string(64, '\0')) << "parameters";

  unsigned sum = 0;
  // 0x170 is 368, the last byte of the basic section, so the heading behind it is not summed.
  for (std::size_t i = 0x02; i <= 0x170; ++i) sum += static_cast<unsigned char>(image[i]);
  EXPECT_EQ(static_cast<unsigned char>(image[0x01]), sum % 256);

  // The explicit length keeps the closing NUL, which is the sixteenth byte of the name.
  EXPECT_EQ(Field(image, 369, 16), std::string("MICROSOFT PIFEX\0", 16));
  EXPECT_EQ(Word(image, 369 + 16), 0xFFFF) << "no further section";
  EXPECT_EQ(Word(image, 369 + 18), 0) << "its data is the basic section";
  EXPECT_EQ(Word(image, 369 + 20), 369);
}

Pif Filled(std::size_t title, std::size_t program, std::size_t directory, std::size_t parameters) {
  Pif pif;
  pif.title = std::string(title, 'T');
  pif.programFile = std::string(program, 'P');
  pif.startupDirectory = std::string(directory, 'D');
  pif.parameters = std::string(parameters, 'A');
  return pif;
}

TEST(PifCodec, RoundTripsEveryField) {
  // These are the greatest lengths that fit. The title may use all its 30 bytes, while the other
  // fields give up one byte to the NUL: 62 of 63, and 63 of 64.
  Pif longest = Filled(30, 62, 63, 63);
  Pif keepOpen = BakrunPif();
  keepOpen.closeOnExit = false;
  keepOpen.startupDirectory = "C:\\HOME\\ANN\\BAKRUN";
  keepOpen.parameters = "-v C:\\A B.ZIP";
  keepOpen.maxMemoryKb = 0xFFFF;
  keepOpen.minMemoryKb = 0;
  keepOpen.screenRows = 43;
  // Bytes above 127 are negative where char is signed, which would upset a checksum or comparison
  // made without a cast.
  Pif bytesAbove127;
  bytesAbove127.title = "Sicherung \xC3\xBC";
  bytesAbove127.programFile = "B\xC3\x9C.BAT";
  for (const Pif& pif : {BakrunPif(), Filled(0, 0, 0, 0), longest, keepOpen, bytesAbove127}) {
    auto image = EncodePif(pif);
    ASSERT_TRUE(image) << image.error();
    auto decoded = DecodePif(*image);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, pif) << "title " << pif.title;
  }
}

TEST(PifCodec, RefusesTextsThatDoNotFitTheirFields) {
  // Each row is one byte too long in a single field, so every limit is tested by itself.
  for (const Pif& pif :
       {Filled(31, 1, 0, 0), Filled(1, 63, 0, 0), Filled(1, 1, 64, 0), Filled(1, 1, 0, 64)}) {
    EXPECT_FALSE(EncodePif(pif)) << pif.title.size() << " " << pif.programFile.size();
  }
}

TEST(PifCodec, ReadsAPifWithFurtherSectionsAfterTheHeading) {
  // As a PIF editor writes it: the heading chains to a "WINDOWS 386 3.0" section.
  std::string image = *EncodePif(BakrunPif());
  // The two bytes give 0x0187, or 391, which is 369 + 22: the place where the next heading begins.
  // They lie behind the checksummed range, so the checksum stays valid.
  image[369 + 16] = static_cast<char>(0x87);
  image[369 + 17] = 0x01;
  std::string heading("WINDOWS 386 3.0\0", 16);
  // 0xFFFF ends the chain, 0x019D (413, or 391 + 22) is where the data starts, and 0x0068 is its
  // length of 104 bytes.
  heading += std::string("\xFF\xFF\x9D\x01\x68\x00", 6);
  image += heading + std::string(0x68, '\x01');
  auto decoded = DecodePif(image);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, BakrunPif());
}

TEST(PifCodec, RefusesWhatIsNotAnIntactPif) {
  const std::string good = *EncodePif(BakrunPif());
  struct Case {
    const char* what;
    std::string image;
  };
  std::string shortFile = good.substr(0, good.size() - 1);
  std::string noHeading = good;
  // Byte 369 lies just past the checksum, so this image can be refused only for its heading.
  noHeading[369] = 'N';
  std::string titleChanged = good;
  titleChanged[0x02] = 'b';
  std::string lastCoveredByteChanged = good;
  lastCoveredByteChanged[0x170] ^= 0x01;
  for (const Case& c :
       {Case{.what = "empty", .image = ""}, Case{.what = "short", .image = shortFile},
        Case{.what = "no heading", .image = noHeading},
        Case{.what = "title changed", .image = titleChanged},
        Case{.what = "byte 0x170 changed", .image = lastCoveredByteChanged}}) {
    EXPECT_FALSE(DecodePif(c.image)) << c.what;
  }
  // Byte 0 lies outside the checksum.
  std::string firstByteChanged = good;
  firstByteChanged[0] = 0x55;
  EXPECT_TRUE(DecodePif(firstByteChanged));
}

// A field filled to its last byte has lost its NUL: the writer refuses such a text, so the
// reader does too, and whatever the reader accepts the writer writes back.
TEST(PifCodec, RefusesAFieldWithoutItsTerminatingNul) {
  const std::string good = *EncodePif(BakrunPif());
  struct Case {
    const char* what;
    std::size_t offset, size;
  } cases[] = {
      {.what = "program", .offset = 0x24, .size = 63},
      {.what = "start-up directory", .offset = 0x65, .size = 64},
      {.what = "parameters", .offset = 0xA5, .size = 64},
  };
  for (const Case& c : cases) {
    std::string image = good;
    image.replace(c.offset, c.size, std::string(c.size, 'A'));
    // The checksum is renewed after each change. Otherwise the image would be refused for its sum
    // and the missing NUL would never be reached.
    image[0x01] = static_cast<char>(PifChecksum(image));
    auto full = DecodePif(image);
    ASSERT_FALSE(full) << c.what;
    EXPECT_NE(full.error().find("NUL"), std::string::npos) << full.error();

    image[c.offset + c.size - 1] = '\0';  // one byte shorter: fits
    image[0x01] = static_cast<char>(PifChecksum(image));
    auto fits = DecodePif(image);
    ASSERT_TRUE(fits) << c.what << ": " << fits.error();
    auto written = EncodePif(*fits);
    ASSERT_TRUE(written) << c.what << ": " << written.error();
    EXPECT_EQ(DecodePif(*written).value(), *fits) << c.what;
  }
}

TEST(PifFile, WritesAndReadsAFile) {
  testing::TempTree tree;
  Pif pif = BakrunPif();
  pif.title = "Other";
  ASSERT_TRUE(WritePif(tree.Path("x.pif"), pif));
  auto read = ReadPif(tree.Path("x.pif"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, pif);
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(tree.Has("x.pif.tmp"));
  EXPECT_FALSE(ReadPif(tree.Path("missing.pif")));
}

}  // namespace
}  // namespace bakrun::session
