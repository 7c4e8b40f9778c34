/*
 * Turns a method code into a fixed name; codes 2 to 5 share one, and unlisted or negative codes
 * reach the default.
 */
#include "viewer/method_names.h"

namespace bakrun {

std::string_view MethodName(int code) {
  switch (code) {
    case 0:
      return "None";
    case 1:
      return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      return "Reduced";
    case 6:
      return "Imploded";
    case 7:
      return "Tokenized";
    case 8:
      return "Deflated";
    default:
      return "Unknown";
  }
}

}  // namespace bakrun
