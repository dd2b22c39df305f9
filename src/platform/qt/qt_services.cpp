#include "platform/qt/qt_services.h"

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

namespace tessaly::platform::qt {
namespace {

/// More menus open inside one another than anyone opens by hand.
constexpr int kMostNestedPopups = 16;

} // namespace

LocalDateTime QtClock::now()
{
    // Date and time both come from this one reading, so a call at midnight cannot pair the old day
    // with the new hour.
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime h = t.time();
    return LocalDateTime{Date{d.year(), d.month(), d.day()}, h.hour(), h.minute(), h.second(), h.msec()};
}

QtRandom::QtRandom()
{
    reseed();
}

void QtRandom::reseed()
{
    const auto ms = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    // seed_seq keeps 32 bits of each value, so the 64-bit time goes in as two halves.
    std::seed_seq seed{static_cast<std::uint32_t>(ms), static_cast<std::uint32_t>(ms >> 32), ++reseeds_};
    engine_.seed(seed);
}

double QtRandom::next()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

void QtSound::beep(int, int)
{
    // The desktop's bell has no pitch or length of its own choosing.
    ++beeps_;
    // The count has already gone up, so beeps() also counts calls that make no sound here.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QApplication::beep();
}

bool QtShell::openUrl(const Text& url)
{
    // Strict mode rejects a malformed address, such as one with a bare space, where the default
    // mode would repair it.
    const QUrl address(ToQString(url), QUrl::StrictMode);
    if (!address.isValid())
        return false;
    return QDesktopServices::openUrl(address);
}

bool QtShell::start(const Text& program, const std::vector<Text>& arguments, WindowShow)
{
    QProcess process;
    process.setProgram(ToQString(program));
    QStringList args;
    for (const Text& a : arguments)
        args << ToQString(a);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means the program started, not that it succeeded; it runs on after `process` is
    // destroyed.
    return process.startDetached();
}

void QtDialogs::place(QWidget& box)
{
    // The centring rule needs the final size, so the layout is settled first.
    box.adjustSize();
    if (!centring_)
        return;
    if (const auto at = centring_(box.width(), box.height()))
        box.move(at->left, at->top); // a moved box keeps its place when the toolkit shows it
}

void QtDialogs::messageBox(const Text& prompt, const Text& title, MessageIcon icon)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::Information:
        qicon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    case MessageIcon::Critical:
        qicon = QMessageBox::Critical;
        break;
    case MessageIcon::None:
        break;
    }
    // Declared before the box, so it is destroyed after it.
    const ModalScope open(loop_);
    QMessageBox box(qicon, ToQString(title), CaptionText(prompt), QMessageBox::Ok, main_);
    place(box);
    // exec() blocks, so the hook is queued beforehand and runs from the box's own loop.
    if (onShown)
        QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    box.exec();
}

std::optional<Text> QtDialogs::inputBox(const Text& prompt, const Text& title, const Text& defaultAnswer)
{
    const ModalScope open(loop_);
    QInputDialog box(main_);
    box.setWindowTitle(ToQString(title));
    box.setLabelText(CaptionText(prompt));
    box.setTextValue(ToQString(defaultAnswer));
    place(box);
    if (onShown)
        QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    // Cancel gives no value, whereas OK on an empty field gives an empty Text.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQString(box.textValue());
}

bool QtDialogs::yesNoBox(const Text& prompt, const Text& title)
{
    const ModalScope open(loop_);
    QMessageBox box(QMessageBox::Question, ToQString(title), CaptionText(prompt),
                    QMessageBox::Yes | QMessageBox::No, main_);
    // Esc and the close button answer No, as the toolkit has it: each question's No is its safe side.
    place(box);
    if (onShown)
        QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    return box.exec() == QMessageBox::Yes;
}

void QtWindowing::makeTopmost()
{
    QWidget* w = view_.mainWindow();
    if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (shown)
            w->show(); // changing a window's flags hides it
    }
    if (w->isVisible())
        w->raise();
}

bool QtWindowing::isForeground()
{
    return view_.mainWindow()->isActiveWindow();
}

ScreenSize QtWindowing::screenSizePx()
{
    // In device pixels, the same units as the synthetic input.
    const QScreen* screen = view_.mainWindow()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Qt's geometry is in logical pixels: 1280 x 720 at a ratio of 1.5 gives 1920 x 1080.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return ScreenSize{size.width(), size.height()};
}

ScreenRect QtWindowing::mainWindowRect()
{
    const QRect r = view_.mainWindow()->frameGeometry();
    // Right and bottom lie one past the last pixel: left 100 and width 400 give 500, where
    // QRect::right() would give 499.
    return ScreenRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool QtWindowing::attachStakeBoxBackdrop()
{
    return view_.attachStakeBoxBackdrop();
}

OwnPopups QtWindowing::closeOwnPopups()
{
    bool closed = false;
    // A drop-down list is closed by its combo box, which keeps its selection as it was.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* combo = qobject_cast<QComboBox*>(widget);
        if (combo != nullptr && combo->view() != nullptr && combo->view()->isVisible()) {
            combo->hidePopup();
            closed = true;
        }
    }
    // The innermost popup is the active one; closing it makes the one below active. A popup
    // that refuses its close stays the active one, and the loop ends there.
    for (int i = 0; i < kMostNestedPopups; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || !popup->close())
            break;
        closed = true;
    }
    // hideText only starts the tooltip's fading timer, which no event runs during an entry: the
    // tooltip's window goes now.
    QToolTip::hideText();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::ToolTip && top->isVisible()) {
            top->hide();
            closed = true;
        }
    }
    if (QApplication::activePopupWidget() != nullptr)
        return OwnPopups::StayedOpen;
    return closed ? OwnPopups::Closed : OwnPopups::NoneOpen;
}

Text QtClipboard::text()
{
    return FromQString(QGuiApplication::clipboard()->text());
}

} // namespace tessaly::platform::qt
