// GUI tests run inside one QApplication on Qt's offscreen platform (unless QT_QPA_PLATFORM
// names another, to watch them), made in main before the tests and destroyed before
// Qt's own globals: torn down among the exit-time destructors, it would outlive parts of
// Qt it still needs.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
