#include "platform/qt/qt_desktop.h"

#include "platform/qt/qt_convert.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStandardPaths>

namespace tessaly::platform::qt {

namespace {

constexpr int kRingPx = 28;
constexpr int kRingWidthPx = 4;

/// A window above every other that never takes the focus and lets the pointer through where
/// the platform allows it.
void MakeFloating(QWidget& w)
{
    w.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    w.setAttribute(Qt::WA_TransparentForMouseEvents);
    w.setFocusPolicy(Qt::NoFocus);
}

/// The red ring of the marker: only the ring belongs to the window, so the point itself stays
/// visible (and clickable) through its middle.
class Ring final : public QWidget
{
public:
    Ring()
    {
        MakeFloating(*this);
        resize(kRingPx, kRingPx);
        const QRegion outer(0, 0, kRingPx, kRingPx, QRegion::Ellipse);
        const QRegion inner(kRingWidthPx, kRingWidthPx, kRingPx - 2 * kRingWidthPx,
                            kRingPx - 2 * kRingWidthPx, QRegion::Ellipse);
        setMask(outer.subtracted(inner));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 0, 0));
    }
};

/// X root pixels to the toolkit's logical pixels of the screen that holds them.
QPoint Logical(int x, int y)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QPoint(qRound(x / ratio), qRound(y / ratio));
}

} // namespace

QtPointGuide::QtPointGuide()
    : guide_(std::make_unique<QLabel>()), ring_(std::make_unique<Ring>()), label_(std::make_unique<QLabel>())
{
    for (QLabel* l : {guide_.get(), label_.get()}) {
        MakeFloating(*l);
        l->setStyleSheet(
            QStringLiteral("QLabel { background: #ffffe0; color: #000000; border: 1px solid #a00000;"
                           " padding: 4px; }"));
    }
    guide_->setWordWrap(false);
}

QtPointGuide::~QtPointGuide() = default;

void QtPointGuide::showGuide(const Text& message)
{
    guide_->setText(ToQString(message));
    guide_->adjustSize();
    // In the corner of the screen away from the pointer, so it never covers the point wanted.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QPoint pointer = QCursor::pos();
    const int x = area.right() - guide_->width() - 8;
    const int y = pointer.y() > area.center().y() ? area.top() + 8 : area.bottom() - guide_->height() - 8;
    guide_->move(x, y);
    guide_->show();
    guide_->raise();
}

void QtPointGuide::showMarker(int x, int y, const Text& label)
{
    const QPoint at = Logical(x, y);
    ring_->move(at.x() - kRingPx / 2, at.y() - kRingPx / 2);
    ring_->show();
    ring_->raise();
    label_->setText(ToQString(label));
    label_->adjustSize();
    label_->move(at.x() + kRingPx / 2 + 4, at.y() - label_->height() / 2);
    label_->show();
    label_->raise();
}

void QtPointGuide::hide()
{
    guide_->hide();
    ring_->hide();
    label_->hide();
}

Text QtPointGuide::guideText() const
{
    return FromQString(guide_->text());
}

bool QtPointGuide::visible() const
{
    return guide_->isVisible() || ring_->isVisible();
}

QWidget* QtPointGuide::guideWindow() const
{
    return guide_.get();
}

QWidget* QtPointGuide::markerWindow() const
{
    return ring_.get();
}

std::optional<Text> QtFileDialog::askSavePath(const Text& title, const Text& suggestedName,
                                              const Text& filter)
{
    const ModalScope open(loop_);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        main_, ToQString(title), QDir(dir).filePath(ToQString(suggestedName)), ToQString(filter));
    if (path.isEmpty())
        return std::nullopt;
    return FromQString(path);
}

} // namespace tessaly::platform::qt
