// The wait for the desktop notifier, on stand-in notifiers: what each outcome reports,
// and that one that never ends is killed at the deadline.

#include "platform/desktop_notification.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "support/temp_dir.h"

namespace bakrun::platform {
namespace {

namespace fs = std::filesystem;

TEST(DesktopNotifierTest, ReportsHowTheNotifierEndedAndKillsOneThatHangs) {
  testing::TempDir temp;
  struct Case {
    const char* name;
    const char* script;  // nullptr: no notifier there
    bool ok;
    std::string says;  // the start of the error
  };
  const Case cases[] = {
      // The arguments arrive unchanged, one each: a word of the body never splits it.
      {.name = "told",
       .script =
           "#!/bin/sh\n[ \"$#\" = 4 ] && [ \"$1\" = 'Bakrun 2.30' ] && [ \"$4\" = 'a; b\n$x' ]"
           " || exit 9\n",
       .ok = true,
       .says = ""},
      {.name = "refused",
       .script = "#!/bin/sh\necho 'no session bus: not connected' >&2\nexit 1\n",
       .ok = false,
       .says = "no session bus: not connected"},
      {.name = "silent failure",
       .script = "#!/bin/sh\nexit 3\n",
       .ok = false,
       .says = (temp.path() / "silent failure").string() + " ended with status 3"},
      {.name = "hangs",
       .script = "#!/bin/sh\nexec sleep 60\n",
       .ok = false,
       .says = "no answer from the session bus within 1 s"},
      {.name = "hangs with its output closed",
       .script = "#!/bin/sh\nexec 2>&-\nexec sleep 60\n",
       .ok = false,
       .says = "no answer from the session bus within 1 s"},
      {.name = "missing", .script = nullptr, .ok = false, .says = "cannot start "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = temp.path() / c.name;
    if (c.script) {
      temp.Write(c.name, c.script);
      fs::permissions(program, fs::perms::owner_all);
    }
    const auto began = std::chrono::steady_clock::now();
    const Status told =
        RunDesktopNotifier(program, {"Bakrun 2.30", "bakrun", "summary", "a; b\n$x"}, 1000);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(told.ok(), c.ok) << told.error();
    EXPECT_EQ(told.error().rfind(c.says, 0), 0u) << told.error();
    // Never past its deadline by more than the kill and a slow machine's moment.
    EXPECT_LT(took, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace bakrun::platform
