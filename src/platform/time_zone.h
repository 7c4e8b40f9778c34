#pragma once
// Reading the host's time zone once per run instead of once per time conversion.
//
// While TZ is unset, glibc looks at /etc/localtime again (a stat() system call) on every
// mktime() and localtime() call, to notice a changed zone. libzip converts the stored time
// of every entry with mktime() as it opens an archive, so listing 100,000 entries costs
// 100,000 such calls, more than the rest of the listing. With TZ naming the same file,
// glibc reads it once. Local times stay what they were; only a change of the system zone
// while the program runs goes unnoticed.

#include <stdlib.h>
#include <time.h>

namespace bakrun::platform {

// Call at the start of main, before any thread starts: it may change the environment,
// which child processes inherit (with the same meaning).
inline void ReadTimeZoneOncePerRun() {
#if defined(__GLIBC__)
  if (getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
#endif
  tzset();
}

}  // namespace bakrun::platform
