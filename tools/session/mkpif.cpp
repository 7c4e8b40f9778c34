// Writes a program information file at build time. Without options it writes the PIF the
// program directory ships (see BakrunPif); the options change single fields.
//
//   mkpif [--title=T] [--program=P] [--directory=D] [--parameters=A] [--keep-window] FILE

#include <cstdio>
#include <string>
#include <string_view>

#include "session/pif.h"

namespace {

int Usage() {
  std::fputs(
      "usage: mkpif [--title=T] [--program=P] [--directory=D] [--parameters=A] "
      "[--keep-window] FILE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bakrun::session::Pif pif = bakrun::session::BakrunPif();
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view option, std::string& field) {
      if (arg.substr(0, option.size()) != option) return false;
      field = std::string(arg.substr(option.size()));
      return true;
    };
    if (value("--title=", pif.title) || value("--program=", pif.programFile) ||
        value("--directory=", pif.startupDirectory) || value("--parameters=", pif.parameters)) {
      continue;
    }
    if (arg == "--keep-window") {
      pif.closeOnExit = false;
    } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
      output = std::string(arg);
    } else {
      return Usage();
    }
  }
  if (output.empty()) return Usage();
  if (auto written = bakrun::session::WritePif(output, pif); !written) {
    std::fprintf(stderr, "mkpif: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
