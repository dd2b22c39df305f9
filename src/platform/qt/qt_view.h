#pragma once
// The real window: one Qt widget per control of Form1. The view mirrors every change of the
// model and feeds the user's input back into it (a typed key passes the model's key filter
// first; the edited text is written into the model, which fires Change; clicks, double clicks
// and pointer moves reach the controls' events). It holds no rule of the program.

#include "window/form1.h"
#include "window/paint.h"
#include "window/refresh_queue.h"

#include <QObject>
#include <QWidget>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessaly::platform::qt {

/// The widget of one control and the three things it does: create the widget, sync it from
/// the model, feed the user's input into the model. One kind per control class (qt_view.cpp).
class ControlBinding;

class QtView final : public QObject
{
public:
    explicit QtView(window::Form1& form);
    ~QtView() override;

    /// The top-level window.
    QWidget* mainWindow() const { return main_; }
    /// The widget that shows `control`; null for the timers.
    QWidget* widgetOf(const window::Control& control) const;

    /// Brings every widget up to date with the model now (otherwise this happens when the
    /// event loop next runs, once for any number of changes).
    void flush();

    /// Paints the tiled backdrop behind the text of the stake box.
    bool attachStakeBoxBackdrop();

    /// The family used for the window's Chinese texts.
    const QString& fontFamily() const { return family_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtView(window::Form1& form, const window::Faces& faces);
    void build();
    void create(window::Control& control);
    void adopt(std::unique_ptr<ControlBinding> binding);
    void sync(window::Control& control);

    window::Form1& form_;
    QWidget* main_ = nullptr;
    QString family_;
    QString kaiFamily_;
    std::unordered_map<const window::Control*, std::unique_ptr<ControlBinding>> bindings_;
    /// The widgets whose events belong to a control (its widget, a scroll area's viewport).
    std::unordered_map<const QObject*, ControlBinding*> watched_;
    window::RefreshQueue refresh_;
};

} // namespace tessaly::platform::qt
