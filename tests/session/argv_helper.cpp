// A stand-in program for the session tests. By default it prints each argument on a line
// of its own, so a test sees exactly which words a batch line handed over. A first
// argument starting with "--" picks another behaviour:
//   --to-stderr WORDS  prints the words to standard error instead
//   --exit N           ends with status N
//   --sleep            prints "sleeping", sleeps 20 s, then prints "woke"
//   --linger           leaves a background process holding the output open for 20 s
//                      and prints its id as "grandchild PID"
// With ARGV_HELPER_SHOW_CWD set it first prints "cwd: " and its working directory.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (std::getenv("ARGV_HELPER_SHOW_CWD") != nullptr) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) std::printf("cwd: %s\n", cwd);
  }
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--to-stderr") {
    for (int i = 2; i < argc; ++i) std::fprintf(stderr, "%s\n", argv[i]);
    return 0;
  }
  if (mode == "--exit") return argc > 2 ? std::atoi(argv[2]) : 1;
  if (mode == "--sleep") {
    std::printf("sleeping\n");
    std::fflush(stdout);
    ::sleep(20);
    std::printf("woke\n");
    return 0;
  }
  if (mode == "--linger") {
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
      ::sleep(20);
      _exit(0);
    }
    std::printf("grandchild %d\n", static_cast<int>(child));
    return 0;
  }
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}
