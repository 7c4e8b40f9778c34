/*
 * Writes an archive's entries as tab-separated text, either from ZipInfo or by running a Python
 * script once for a whole set of archives and sorting its output by path. Both sides must keep the
 * same columns and spellings, since the rows are compared as plain strings.
 */
#include "zip_test_support.h"

#include <sstream>

#include "support/run_program.h"

namespace bakrun::components::testing {

namespace fs = std::filesystem;

using bakrun::testing::ProgramRun;
using bakrun::testing::RunProgram;

// Names and comments may hold tabs, line ends or bytes of no known encoding; as hex they cannot
// break a row ("a" and a tab give 6109). The loop variable is unsigned because a negative char
// would index before the digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0x0F];
  }
  return hex;
}

namespace {

// A failed property puts its error text in its column, so the row keeps its eight fields and a
// comparison shows the reason.
template <typename T, typename Show>
std::string Field(const platform::Result<T>& value, Show show) {
  return value ? show(*value) : "error: " + value.error();
}

std::string Decimal(std::uint64_t n) {
  return std::to_string(n);
}
std::string AsIs(const std::string& text) {
  return text;
}

}  // namespace

ListingRows ComponentRows(const ZipInfo& info) {
  ListingRows rows;
  for (int i = 0; i < info.ItemCount(); ++i) {
    rows.push_back(
        Field(info.ItemFileName(i), Hex) + "\t" + Field(info.ItemCRC(i), Decimal) + "\t" +
        Field(info.ItemCompressed(i), Decimal) + "\t" + Field(info.ItemUncompressed(i), Decimal) +
        "\t" + Field(info.ItemMethod(i), Decimal) + "\t" + Field(info.ItemDate(i), AsIs) + "\t" +
        Field(info.ItemTime(i), AsIs) + "\t" + Field(info.ItemFileComment(i), Hex));
  }
  return rows;
}

std::map<std::string, PythonListing> PythonListings(const std::vector<fs::path>& archives) {
  std::vector<std::string> argv{
      "python3", std::string(BAKRUN_SOURCE_DIR) + "/tests/components/zip_listing.py"};
  for (const auto& archive : archives) argv.push_back(archive.string());
  ProgramRun run = RunProgram({.argv = argv});

  std::map<std::string, PythonListing> listings;
  // A failed run gives an empty map, whereas an archive that zipfile refused has an entry with
  // `listed` false.
  if (run.status != 0) return listings;
  std::istringstream lines(run.out);
  std::string line;
  // Points into the map, whose elements stay in place when others are added.
  PythonListing* current = nullptr;
  while (std::getline(lines, line)) {
    // Entry rows begin with a name in hex, so none can be mistaken for an archive line. Rows
    // before the first archive line are dropped.
    if (!line.starts_with("archive\t")) {
      if (current != nullptr) current->rows.push_back(line);
      continue;
    }
    // archive <tab> listed|refused <tab> count <tab> path [<tab> reason]
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() < 4) continue;
    current = &listings[fields[3]];
    current->listed = fields[1] == "listed";
    if (fields.size() > 4) current->reason = fields[4];
  }
  return listings;
}

}  // namespace bakrun::components::testing
