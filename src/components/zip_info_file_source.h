#pragma once
// A read-only libzip source over a file, with a block cache in front of it.
//
// libzip reads the central directory one record at a time: a seek and a read of 46 bytes,
// then the name, extra field and comment. Its own stdio file source turns every such seek
// into an fseeko(), which costs glibc an fstat() each time: 100,000 system calls to list
// 100,000 entries, more than the listing itself. Here a seek only moves a position, and
// reads are served from aligned blocks read once each.

#include <zip.h>

#include <filesystem>

namespace bakrun::components {

// A source for zip_open_from_source(), or nullptr with `error` set when the file cannot
// be opened. The caller frees it (zip_source_free) unless an archive took it over.
zip_source_t* CreateCachedFileSource(const std::filesystem::path& file, zip_error_t* error);

}  // namespace bakrun::components
