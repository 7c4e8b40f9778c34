// The PIF reader on any bytes. What it accepts, the writer must write again, and that
// image must read back as the same PIF: reader and writer agree on every field's limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session/pif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bakrun::session;
  auto pif = DecodePif(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!pif) return 0;
  auto image = EncodePif(*pif);
  if (!image) __builtin_trap();  // read, but refused by the writer
  auto again = DecodePif(*image);
  if (!again || !(*again == *pif)) __builtin_trap();
  return 0;
}
