// What the machine needs at least to archive a tree and to restore it again: the pieces of
// the work timed one by one on one thread, each with nothing else around it. The
// benchmark scripts divide their sum by the processors of a run to get the limit that the
// run is compared with (bench/pkzip_scale.py).
//
//   archive_limit [--level N] [--runs N] [--write-dir DIR] [--archive-bytes N] TREE
//
// The pieces, each the median of --runs passes over every regular file of TREE:
//
//   open_read      open each file relative to its directory, one read of its size, close
//   crc            CRC-32 of every file (libdeflate)
//   deflate        raw deflate of every file at the level (libdeflate, one compressor)
//   inflate        inflating every deflated file again (libdeflate)
//   write_archive  writing the archive's bytes to a new file in DIR in 1 MB writes, and
//                  flushing it to the disk (fsync): --archive-bytes, or the sizes deflate
//                  made with ZIP's headers around them
//   write_files    a restore's writing: each directory made, each file created in it
//                  relative to the directory, written in one write and closed
//
// Prints one JSON object: the pieces in seconds, the tree's files and bytes, and the
// deflated bytes. The files are read into memory first (not timed), so the tree must fit.

#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TreeFile {
  std::size_t directory = 0;  // index into Tree::directories
  std::string name;
  std::size_t size = 0;
  std::vector<unsigned char> data;
  std::vector<unsigned char> deflated;  // empty when deflate did not shrink the file
};

struct Tree {
  std::vector<std::string> directories;  // relative to the top, "" for the top itself
  std::vector<std::size_t> parents;      // by directory; the top is its own parent
  std::vector<TreeFile> files;
};

std::string Joined(const std::string& directory, const std::string& name) {
  std::string path = directory;
  path += '/';
  path += name;
  return path;
}

void Walk(const std::string& top, std::size_t index, Tree& tree) {
  const std::string relative = tree.directories[index];
  const std::string path = relative.empty() ? top : Joined(top, relative);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    struct stat facts {};
    const std::string full = Joined(path, name);
    if (::lstat(full.c_str(), &facts) != 0) continue;
    if (S_ISDIR(facts.st_mode)) {
      tree.directories.push_back(relative.empty() ? name : Joined(relative, name));
      tree.parents.push_back(index);
      Walk(top, tree.directories.size() - 1, tree);
    } else if (S_ISREG(facts.st_mode)) {
      tree.files.push_back({index, name, static_cast<std::size_t>(facts.st_size), {}, {}});
    }
  }
}

double Seconds(const std::function<void()>& pass) {
  const auto start = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(int runs, const std::function<void()>& pass) {
  std::vector<double> times(static_cast<std::size_t>(runs));
  for (double& time : times) time = Seconds(pass);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<int> OpenDirectories(const std::string& top, const Tree& tree) {
  std::vector<int> fds;
  for (const std::string& relative : tree.directories) {
    const std::string path = relative.empty() ? top : Joined(top, relative);
    fds.push_back(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fds.back() < 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  return fds;
}

void CloseAll(const std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
}

void ReadAll(const std::vector<int>& directories, Tree& tree) {
  for (TreeFile& file : tree.files) {
    int fd = ::openat(directories[file.directory], file.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, file.data.data(), file.size) != static_cast<ssize_t>(file.size)) {
      std::perror(file.name.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
}

void WriteArchive(const std::string& directory, std::size_t bytes) {
  const std::string path = directory + "/.archive_limit.tmp";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<unsigned char> piece(1 << 20, 0x5A);
  for (std::size_t done = 0; done < bytes;) {
    const std::size_t n = std::min(piece.size(), bytes - done);
    if (::write(fd, piece.data(), n) != static_cast<ssize_t>(n)) {
      std::perror(path.c_str());
      std::exit(1);
    }
    done += n;
  }
  if (::fsync(fd) != 0) std::perror("fsync");
  ::close(fd);
  ::unlink(path.c_str());
}

void WriteFiles(const std::string& target, const Tree& tree) {
  std::vector<int> fds(tree.directories.size(), -1);
  fds[0] = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t d = 1; d < tree.directories.size(); ++d) {
    const int parent = fds[tree.parents[d]];
    const std::string& relative = tree.directories[d];
    const std::string leaf = relative.substr(relative.rfind('/') + 1);
    if (::mkdirat(parent, leaf.c_str(), 0755) != 0) std::perror(leaf.c_str());
    fds[d] = ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  for (const TreeFile& file : tree.files) {
    int fd = ::openat(fds[file.directory], file.name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, file.data.data(), file.size) != static_cast<ssize_t>(file.size)) {
      std::perror(file.name.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
  CloseAll(fds);
}

void RemoveTree(const std::string& path) {
  const std::string command = "rm -rf '" + path + "'";
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int level = 6;
  int runs = 3;
  std::string writeDirectory = "/var/tmp";
  std::size_t archiveBytes = 0;
  std::string top;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--level" && i + 1 < argc)
      level = std::atoi(argv[++i]);
    else if (word == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (word == "--write-dir" && i + 1 < argc)
      writeDirectory = argv[++i];
    else if (word == "--archive-bytes" && i + 1 < argc)
      archiveBytes = std::strtoull(argv[++i], nullptr, 10);
    else if (top.empty())
      top = word;
    else
      top.clear();
  }
  if (top.empty()) {
    std::fprintf(stderr,
                 "usage: archive_limit [--level N] [--runs N] [--write-dir DIR] "
                 "[--archive-bytes N] TREE\n");
    return 2;
  }
  Tree tree;
  tree.directories.push_back("");
  tree.parents.push_back(0);
  Walk(top, 0, tree);
  std::size_t totalBytes = 0;
  for (TreeFile& file : tree.files) {
    file.data.resize(file.size);
    totalBytes += file.size;
  }
  const std::vector<int> directories = OpenDirectories(top, tree);
  ReadAll(directories, tree);  // into the page cache and into memory, untimed
  const double openRead = Median(runs, [&] { ReadAll(directories, tree); });
  CloseAll(directories);

  const double crc = Median(runs, [&] {
    for (const TreeFile& file : tree.files) (void)libdeflate_crc32(0, file.data.data(), file.size);
  });

  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::vector<unsigned char> room;
  const double deflate = Median(runs, [&] {
    for (TreeFile& file : tree.files) {
      room.resize(std::max<std::size_t>(file.size, 1));
      std::size_t n = file.size > 1
                          ? libdeflate_deflate_compress(compressor, file.data.data(), file.size,
                                                        room.data(), file.size - 1)
                          : 0;
      file.deflated.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(n));
    }
  });
  libdeflate_free_compressor(compressor);

  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<unsigned char> out;
  bool inflatedRight = true;
  const double inflate = Median(runs, [&] {
    for (const TreeFile& file : tree.files) {
      if (file.deflated.empty()) continue;
      out.resize(file.size);
      std::size_t produced = 0;
      inflatedRight &=
          libdeflate_deflate_decompress(decompressor, file.deflated.data(), file.deflated.size(),
                                        out.data(), file.size, &produced) == LIBDEFLATE_SUCCESS &&
          produced == file.size;
    }
  });
  libdeflate_free_decompressor(decompressor);
  if (!inflatedRight) {
    std::fprintf(stderr, "a deflated file did not inflate back\n");
    return 1;
  }

  std::size_t deflatedBytes = 0, estimate = 22;
  for (const TreeFile& file : tree.files) {
    const std::size_t kept = file.deflated.empty() ? file.size : file.deflated.size();
    deflatedBytes += kept;
    const std::size_t name = tree.directories[file.directory].size() + 1 + file.name.size();
    estimate += kept + 30 + 46 + 2 * name;
  }
  if (archiveBytes == 0) archiveBytes = estimate;
  const double writeArchive = Median(runs, [&] { WriteArchive(writeDirectory, archiveBytes); });

  const std::string restoreTarget = writeDirectory + "/.archive_limit.restore";
  RemoveTree(restoreTarget);
  std::vector<double> restoreTimes;
  for (int i = 0; i < runs; ++i) {
    if (::mkdir(restoreTarget.c_str(), 0755) != 0) std::perror(restoreTarget.c_str());
    restoreTimes.push_back(Seconds([&] { WriteFiles(restoreTarget, tree); }));
    RemoveTree(restoreTarget);
  }
  std::sort(restoreTimes.begin(), restoreTimes.end());
  const double writeFiles = restoreTimes[restoreTimes.size() / 2];

  std::printf(
      "{\"files\": %zu, \"bytes\": %zu, \"deflated_bytes\": %zu, \"archive_bytes\": %zu, "
      "\"open_read\": %.4f, \"crc\": %.4f, \"deflate\": %.4f, \"inflate\": %.4f, "
      "\"write_archive\": %.4f, \"write_files\": %.4f}\n",
      tree.files.size(), totalBytes, deflatedBytes, archiveBytes, openRead, crc, deflate, inflate,
      writeArchive, writeFiles);
  return 0;
}
