#pragma once
// Waiting in GUI tests for a condition instead of for a fixed time.
//
// Qt Test's own QTRY_VERIFY and QTRY_COMPARE report to Qt Test's log, not to GoogleTest:
// inside a gtest they never fail. These wait the same way (events keep running, up to
// kGuiWaitMs) and then check with GoogleTest, so a condition that never comes fails the
// test and prints what was seen.

#include <gtest/gtest.h>

#include <QTest>

namespace bakrun::testing {

inline constexpr int kGuiWaitMs = 5000;
}  // namespace bakrun::testing

// Waits until the condition holds, then expects (asserts) it.
#define QTRY_EXPECT_TRUE(condition)                                         \
  EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, \
                              ::bakrun::testing::kGuiWaitMs))               \
      << "waited for: " #condition
#define QTRY_ASSERT_TRUE(condition)                                         \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, \
                              ::bakrun::testing::kGuiWaitMs))               \
      << "waited for: " #condition

// Waits until the two are equal, then compares them as EXPECT_EQ (ASSERT_EQ) does.
#define QTRY_EXPECT_EQ(actual, expected)                                                        \
  do {                                                                                          \
    [[maybe_unused]] bool equal =                                                               \
        QTest::qWaitFor([&] { return (actual) == (expected); }, ::bakrun::testing::kGuiWaitMs); \
    EXPECT_EQ(actual, expected);                                                                \
  } while (false)
#define QTRY_ASSERT_EQ(actual, expected)                                                        \
  do {                                                                                          \
    [[maybe_unused]] bool equal =                                                               \
        QTest::qWaitFor([&] { return (actual) == (expected); }, ::bakrun::testing::kGuiWaitMs); \
    ASSERT_EQ(actual, expected);                                                                \
  } while (false)
