// The viewer as the user meets it: real widgets on Qt's offscreen platform, its real
// 500 ms timer, a click on a line of the list and on "cancel".

#include <gtest/gtest.h>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "forms/qt/form_window.h"
#include "platform/qt/qt_host.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "viewer/contents_viewer.h"

namespace bakrun {
namespace {

template <typename W>
W* WidgetOf(platform::QtHost& host, const forms::Form& form, const forms::Control& control) {
  forms::qt::FormWindow* window = host.WindowOf(form);
  return window ? qobject_cast<W*>(window->WidgetOf(control)) : nullptr;
}

TEST(ZSampleWindow, ListsAfterTheTimerAndShowsTheClickedEntry) {
  testing::TempDir temp;
  temp.Write("src/b.txt", "bbbb");
  temp.Write("src/A.txt", "a");
  ASSERT_EQ(testing::RunShell("zip -q -X -0 ../two.zip b.txt A.txt", temp.path() / "src").status,
            0);
  platform::DosDrives drives;
  drives.MapDrive('C', temp.path());
  platform::QtHost host(drives, {.interactive = true, .commandLine = "", .executable = {}});

  std::unique_ptr<ZSample> viewer;
  OpenViewer(viewer, host, [] { return std::string("C:\\two.zip"); });
  auto* list = WidgetOf<QListView>(host, *viewer, viewer->List1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() == 2; }, 5000));
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "A.txt");
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "b.txt");

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(1, 0)).center());
  auto* name = WidgetOf<QLabel>(host, *viewer, viewer->ItemFileName);
  auto* size = WidgetOf<QLabel>(host, *viewer, viewer->ItemUncompressed);
  ASSERT_TRUE(name && size);
  EXPECT_EQ(name->text(), "b.txt");
  EXPECT_EQ(size->text(), "4 bytes");
  EXPECT_TRUE(size->alignment() & Qt::AlignRight);

  auto* cancel = WidgetOf<QPushButton>(host, *viewer, viewer->push1);
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(viewer->Unloaded());
  EXPECT_EQ(host.WindowOf(*viewer), nullptr);
}

}  // namespace
}  // namespace bakrun
