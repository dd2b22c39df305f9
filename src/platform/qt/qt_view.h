#pragma once
// The real window: one Qt widget per control of Form1. The view mirrors every change of the
// model and feeds the user's input back into it (a typed key passes the model's key filter
// first; the edited text is written into the model, which fires Change; clicks, double clicks
// and pointer moves reach the controls' events). It holds no rule of the program.

#include "window/form1.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tessaly::platform::qt {

class QtView final : public QObject, public window::ControlObserver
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

    void controlChanged(window::Control& control) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* create(window::Control& control, QWidget* parent);
    void sync(window::Control& control);
    void syncCommon(window::Control& control, QWidget* widget);
    void applyWindowSize();
    void scheduleFlush();
    void userEditedText(window::TextBox& box, const QString& text, int cursor);

    window::Form1& form_;
    QWidget* main_ = nullptr;
    QString family_;
    std::unordered_map<const window::Control*, QWidget*> widgets_;
    std::unordered_map<const QObject*, window::Control*> controls_;
    std::unordered_map<const window::TextBox*, int> focusSeen_;
    std::vector<window::Control*> dirty_;
    std::unordered_set<const window::Control*> dirtySet_;
    bool flushQueued_ = false;
    bool syncing_ = false;
    const QObject* doubleClicked_ = nullptr;
};

} // namespace tessaly::platform::qt
