#include "viewer/method_names.h"

#include <gtest/gtest.h>

namespace bakrun {
namespace {

TEST(MethodName, NamesEveryCode) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "None"},     {1, "Shrunk"},   {2, "Reduced"},   {3, "Reduced"},     {4, "Reduced"},
      {5, "Reduced"},  {6, "Imploded"}, {7, "Tokenized"}, {8, "Deflated"},    {9, "Unknown"},
      {12, "Unknown"}, {99, "Unknown"}, {-1, "Unknown"},  {65535, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(MethodName(c.code), c.name) << "code " << c.code;
}

}  // namespace
}  // namespace bakrun
