#pragma once
// What the ZIP information tests share: the listing of an archive as a table of text
// rows, ours and Python zipfile's, so that two listings compare with one EXPECT_EQ.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "components/zip_info.h"

namespace bakrun::components::testing {

// One row per entry: name (hex), CRC, compressed size, size, method, date, time,
// comment (hex), tab-separated; the form tests/components/zip_listing.py writes.
using ListingRows = std::vector<std::string>;
ListingRows ComponentRows(const ZipInfo& info);
std::string Hex(const std::string& bytes);

struct PythonListing {
  bool listed = false;
  std::string reason;  // why zipfile refused it
  ListingRows rows;
};
// zipfile's listing of each archive, keyed by its host path as given.
std::map<std::string, PythonListing> PythonListings(
    const std::vector<std::filesystem::path>& archives);

}  // namespace bakrun::components::testing
