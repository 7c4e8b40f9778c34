// Bakrun's off-site copy of one archive, as a job makes it, without the job around it
// (bench/offsite_copy.sh): rclone run to its end for each step, the archive sent under
// its partial name, checked and renamed.
//
//   offsite_send DESTINATION ARCHIVE RCLONE_CONF
//
// ARCHIVE is a host path; drive C: is the host root. Prints the steps rclone ran.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "backup/offsite_copy.h"
#include "platform/dos_drives.h"
#include "platform/dos_files.h"
#include "platform/program_runner.h"

namespace {

using namespace bakrun;

backup::RcloneRun RunToEnd(const platform::DosDrives& drives,
                           const std::vector<std::string>& arguments) {
  backup::RcloneRun run;
  auto launch = platform::ResolveHostProgram("rclone", arguments, drives);
  if (!launch) return run;
  platform::CapturedOutput output;
  launch->outputDescriptor = output.OutputDescriptor();
  launch->errorDescriptor = output.ErrorDescriptor();
  launch->emptyInput = true;
  auto pid = platform::Spawn(*launch);
  if (!pid) return run;
  run.started = true;
  platform::TaskTable tasks;
  tasks.Add(*pid);
  while (tasks.ModuleUsage(*pid) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run.exitStatus = tasks.ExitStatus(*pid);
  run.out = output.Output();
  run.err = output.Error();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: offsite_send DESTINATION ARCHIVE RCLONE_CONF\n");
    return 2;
  }
  platform::DosDrives drives;
  drives.MapDrive('C', "/");
  platform::DosFiles files(drives);
  const std::filesystem::path archive = std::filesystem::absolute(argv[2]);
  auto dos = drives.ToDos(archive);
  auto folder = drives.ToDos(archive.parent_path());
  if (!dos || !folder) return 2;
  int runs = 0;
  backup::OffsiteCopy copy(files, argv[1], backup::RcloneOptions(argv[3]),
                           [&](const std::vector<std::string>& arguments) {
                             ++runs;
                             return RunToEnd(drives, arguments);
                           });
  auto sent = copy.SendArchive(*dos, archive.filename().string(), *folder, {});
  if (!sent) {
    std::fprintf(stderr, "offsite_send: %s\n", sent.error().c_str());
    return 1;
  }
  std::printf("sent, checked by %s, %d runs of rclone\n", sent->checkedBy.c_str(), runs);
  return 0;
}
