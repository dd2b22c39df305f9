// The point capture's guide and the point test's marker as real windows: above the others,
// never taking the focus from the window the user works in, the marker's ring centred on the
// point with its middle left open, and both gone after hide().
#include "gui_support.h"
#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace tessaly::platform::qt {
namespace {

TEST(PointGuide, FloatsOnTopWithoutTakingTheFocusAndTheMarkerCentresOnThePoint)
{
    TESSALY_REQUIRE_DISPLAY();
    QLineEdit work;
    work.show();
    work.activateWindow();
    work.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work));

    QtPointGuide guide;
    guide.showGuide(u"取点 1/15: 鼠标移到 万位 数字0 上, 按F8");
    guide.showMarker(300, 200, u"倍率输入框");
    QWidget* g = guide.guideWindow();
    QWidget* ring = guide.markerWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ring));
    QTest::qWait(100);

    EXPECT_TRUE(g->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(ring->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(guide.guideText(), u"取点 1/15: 鼠标移到 万位 数字0 上, 按F8");
    EXPECT_EQ(QApplication::activeWindow(), &work);
    EXPECT_TRUE(work.hasFocus());
    // On a display without scaling the toolkit's pixels are the screen's.
    EXPECT_EQ(ring->geometry().topLeft() + QPoint(ring->width() / 2, ring->height() / 2), QPoint(300, 200));
    EXPECT_FALSE(ring->mask().contains(QPoint(ring->width() / 2, ring->height() / 2)));
    EXPECT_TRUE(ring->mask().contains(QPoint(1, ring->height() / 2)));

    guide.hide();
    EXPECT_FALSE(guide.visible());
}

} // namespace
} // namespace tessaly::platform::qt
