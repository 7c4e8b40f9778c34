// Reading a file of the tree: only the file the scan saw, never one reached through a link
// or put in its place since.

#include "pkzip/base/host_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace bakrun::pkzip {
namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyFileTest, OpensOnlyTheFileTheScanSaw) {
  testing::TempDir temp;
  temp.Write("tree/file.txt", "inside");
  temp.Write("outside/secret", "secret");
  auto seen = ExamineName(temp.path() / "tree/file.txt");
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(ReadOnlyFile::Open(temp.path() / "tree/file.txt", seen->identity));

  // Swapped for a link after the scan: the link is refused, whatever it names. The file is
  // kept aside, so that its inode number is not given to the next file.
  fs::rename(temp.path() / "tree/file.txt", temp.path() / "kept");
  fs::create_symlink(temp.path() / "outside/secret", temp.path() / "tree/file.txt");
  auto throughLink = ReadOnlyFile::Open(temp.path() / "tree/file.txt", seen->identity);
  EXPECT_FALSE(throughLink);
  EXPECT_NE(throughLink.error().find("symbolic link"), std::string::npos) << throughLink.error();

  // Swapped for another file, or reached through a linked directory: another identity.
  fs::remove(temp.path() / "tree/file.txt");
  temp.Write("tree/file.txt", "another");
  EXPECT_FALSE(ReadOnlyFile::Open(temp.path() / "tree/file.txt", seen->identity));
  auto secret = ExamineName(temp.path() / "outside/secret");
  fs::create_directory_symlink(temp.path() / "outside", temp.path() / "tree/dir");
  EXPECT_FALSE(ReadOnlyFile::Open(temp.path() / "tree/dir/secret", seen->identity));
  EXPECT_TRUE(ReadOnlyFile::Open(temp.path() / "outside/secret", secret->identity));
}

// Files are opened by name in their directory, which must still be the directory the scan
// listed: a directory swapped for a link is refused even when the file it leads to has
// the identity asked for, so that only the directory's own check can catch it.
TEST(DirectoryCacheTest, OpensFilesOnlyThroughTheDirectoryTheScanListed) {
  testing::TempDir temp;
  temp.Write("tree/sub/file.txt", "inside");
  temp.Write("outside/file.txt", "secret");
  const std::string sub = (temp.path() / "tree/sub").string();
  auto listed = HostDirectory::Open(sub);
  ASSERT_TRUE(listed);
  const FileIdentity subIdentity = listed->Facts().identity;
  auto inside = listed->Examine("file.txt");
  auto outside = ExamineName(temp.path() / "outside/file.txt");
  ASSERT_TRUE(inside.has_value() && outside.has_value());
  {
    DirectoryCache cache;
    auto file = cache.Open(sub, subIdentity, "file.txt", inside->identity);
    ASSERT_TRUE(file) << file.error();
    char bytes[16];
    EXPECT_EQ(file->ReadAt(0, bytes, sizeof bytes).value(), 6u);
    EXPECT_TRUE(cache.CheckReadable(sub, subIdentity, "file.txt"));
    // A name the directory does not hold fails with the system's reason.
    auto missing = cache.Open(sub, subIdentity, "none.txt", inside->identity);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
  }

  fs::rename(temp.path() / "tree/sub", temp.path() / "kept");
  fs::create_directory_symlink(temp.path() / "outside", temp.path() / "tree/sub");
  DirectoryCache cache;
  auto swapped = cache.Open(sub, subIdentity, "file.txt", outside->identity);
  ASSERT_FALSE(swapped);
  EXPECT_NE(swapped.error().find("another directory took its place"), std::string::npos)
      << swapped.error();
  EXPECT_FALSE(cache.CheckReadable(sub, subIdentity, "file.txt"));
}

TEST(ExamineNameTest, DescribesALinkAsALink) {
  testing::TempDir temp;
  temp.Write("dir/file", "12345");
  fs::create_symlink("dir", temp.path() / "to-dir");
  fs::create_symlink("none", temp.path() / "dangling");
  for (const char* link : {"to-dir", "dangling"}) {
    auto facts = ExamineName(temp.path() / link);
    ASSERT_TRUE(facts.has_value()) << link;
    EXPECT_TRUE(facts->symlink) << link;
    EXPECT_FALSE(facts->directory) << link;
    EXPECT_FALSE(facts->regular) << link;
  }
  EXPECT_EQ(ReadLinkTarget(temp.path() / "to-dir").value(), "dir");
  std::string longTarget(1000, 'x');  // past the first guess of the buffer's size
  fs::create_symlink(longTarget, temp.path() / "long");
  EXPECT_EQ(ReadLinkTarget(temp.path() / "long").value(), longTarget);
}

}  // namespace
}  // namespace bakrun::pkzip
