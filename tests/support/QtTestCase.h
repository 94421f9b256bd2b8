#pragma once
// Runs a Qt Test class (slots, _data() tables) as one GoogleTest case under the
// shared GUI test main, so every GUI suite has one runner and one report.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#define SONALIS_QTEST(TestClass)                                                                             \
    TEST(QtTest, TestClass) {                                                                                \
        TestClass test;                                                                                      \
        EXPECT_EQ(QTest::qExec(&test, QCoreApplication::arguments()), 0) << "failed Qt Test cases above";    \
    }
