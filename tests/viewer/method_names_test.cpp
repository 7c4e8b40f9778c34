/*
 * Checks the name MethodName gives for compression method codes: 0 to 8 are named, with 2 to 5
 * sharing "Reduced", and the codes tried outside that range, negative and large ones included,
 * give "Unknown" instead of failing.
 */
#include "viewer/method_names.h"

#include <gtest/gtest.h>

namespace bakrun {
namespace {

TEST(MethodName, NamesEveryCode) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {.code = 0, .name = "None"},     {.code = 1, .name = "Shrunk"},
      {.code = 2, .name = "Reduced"},  {.code = 3, .name = "Reduced"},
      {.code = 4, .name = "Reduced"},  {.code = 5, .name = "Reduced"},
      {.code = 6, .name = "Imploded"}, {.code = 7, .name = "Tokenized"},
      {.code = 8, .name = "Deflated"}, {.code = 9, .name = "Unknown"},
      {.code = 12, .name = "Unknown"}, {.code = 99, .name = "Unknown"},
      {.code = -1, .name = "Unknown"}, {.code = 65535, .name = "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(MethodName(c.code), c.name) << "code " << c.code;
}

}  // namespace
}  // namespace bakrun
