#include <gtest/gtest.h>

#include <QApplication>

#include "gui/style/SymbolIcons.h"

// Widgets need a QApplication; it lives for the whole run. The offscreen platform keeps the tests
// off any real display, also when the test runner lists the tests without CTest's environment.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kestrine::SymbolIcons::loadFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
