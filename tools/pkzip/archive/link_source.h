#pragma once
// Hands a symbolic link to libzip as an entry: its data is the link's target path, stored
// as it is (libzip takes the CRC), and its external attributes say "Unix, a link", so
// that unzip and zipinfo show and restore it as a link (lrwxrwxrwx). The entry's line is
// reported when libzip has written it, in the order of the other entries.

#include <zip.h>

#include <string>

#include "pkzip/archive/entry_source.h"
#include "pkzip/base/report.h"

namespace bakrun::pkzip {

class LinkSource {
 public:
  LinkSource(EntryJob job, std::string target, Report& report);
  ~LinkSource();
  LinkSource(const LinkSource&) = delete;
  LinkSource& operator=(const LinkSource&) = delete;

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);

  EntryJob job_;
  std::string target_;
  Report& report_;
  std::size_t offset_ = 0;
  zip_error_t error_;
};

}  // namespace bakrun::pkzip
