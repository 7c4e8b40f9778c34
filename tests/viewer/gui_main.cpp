// The viewer's GUI tests run inside one QApplication on Qt's offscreen platform, made and
// destroyed in main: torn down among the exit-time destructors it would outlive parts
// of Qt it still needs.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
