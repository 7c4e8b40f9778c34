// How much processor time the host spends while it waits for a started program:
// yield_wait SECONDS starts a program that sleeps that long, waits for it the way a
// backup job waits for its DOS session, and prints the wall and CPU time of the wait.

#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/program_files.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_platform.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bakrun;
  const std::string seconds = argc > 1 ? argv[1] : "10";
  platform::PrepareQtPlatform();
  QApplication app(argc, argv);

  auto directory =
      std::filesystem::temp_directory_path() / ("bakrun-yield-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  auto script = directory / "wait.sh";
  std::ofstream(script) << "#!/bin/sh\nexec sleep \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  platform::DosDrives drives;
  platform::QtHost host(drives, {false, "", platform::ExecutablePath()});
  const std::string command = *drives.ToDos(script) + " " + seconds;

  auto start = std::chrono::steady_clock::now();
  double cpuBefore = CpuSeconds();
  platform::TaskHandle task = host.StartProgram(command, platform::kStyleMinimised);
  if (task == 0) {
    std::fprintf(stderr, "cannot start %s\n", command.c_str());
    return 1;
  }
  long yields = 0;
  while (host.ModuleUsage(task) > 0) {
    host.Yield();
    ++yields;
  }
  double cpu = CpuSeconds() - cpuBefore;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("waited %.2f s wall in %ld yields; CPU of the waiting process: %.4f s\n", wall,
              yields, cpu);
  std::filesystem::remove_all(directory);
  return 0;
}
