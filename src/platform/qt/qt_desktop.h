#pragma once
// The point capture's guide and the point test's marker as small topmost windows that take no
// focus, and the toolkit's save dialog.

#include "platform/eventloop.h"
#include "platform/file_dialog.h"
#include "platform/point_guide.h"

#include <memory>

class QLabel;
class QWidget;

namespace tessaly::platform::qt {

class QtPointGuide final : public PointGuide
{
public:
    QtPointGuide();
    ~QtPointGuide() override;
    void showGuide(const Text& message) override;
    void showMarker(int x, int y, const Text& label) override;
    void hide() override;

    /// For tests: the guide's current text, whether either window shows, the windows, and the
    /// marker's centre in the toolkit's pixels.
    Text guideText() const;
    bool visible() const;
    QWidget* guideWindow() const;
    QWidget* markerWindow() const;

private:
    std::unique_ptr<QLabel> guide_;
    std::unique_ptr<QWidget> ring_;
    std::unique_ptr<QLabel> label_;
};

class QtFileDialog final : public FileDialog
{
public:
    /// The dialog runs a nested loop: the timers go on behind it, and `loop` tells them a box is
    /// open, so nothing is entered into the page while the user picks a file.
    QtFileDialog(QWidget* mainWindow, EventLoop& loop) : main_(mainWindow), loop_(loop) {}
    std::optional<Text> askSavePath(const Text& title, const Text& suggestedName,
                                    const Text& filter) override;

private:
    QWidget* main_;
    EventLoop& loop_;
};

} // namespace tessaly::platform::qt
