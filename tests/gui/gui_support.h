/*
 * Tests start with the macro, which skips them without a display and otherwise makes sure the
 * toolkit's application stands before any widget.
 */
#pragma once
// The application object of the gui tests, made once and only where a display exists.

#include <QApplication>
#include <cstdlib>

namespace tessaly::testing {

inline bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "tessaly_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        // Set before the constructor, which reads it.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QApplication(argc, argv);
    }();
    return application != nullptr;
}

} // namespace tessaly::testing

// A macro because GTEST_SKIP returns from the function it stands in.
#define TESSALY_REQUIRE_DISPLAY()                                                                            \
    do {                                                                                                     \
        if (!::tessaly::testing::HaveDisplay())                                                              \
            GTEST_SKIP() << "no DISPLAY: run under scripts/with-services.sh";                                \
    } while (false)
