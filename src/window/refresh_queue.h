#pragma once
// What a view has still to draw: the controls whose model changed since it last drew them, each
// once, in the order of their first change. Changes come in bursts (a statistics pass writes
// hundreds of labels); the queue asks the view's toolkit for one flush per burst, and the view
// draws each control once, with what the model holds by then.

#include "window/controls.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace tessaly::window {

class Form1;

class RefreshQueue final : public ControlObserver
{
public:
    /// `askFlush` asks the toolkit once for a flush, to run later on the window's thread; false
    /// when it cannot yet (no window), and the next change asks again.
    explicit RefreshQueue(std::function<bool()> askFlush) : askFlush_(std::move(askFlush)) {}

    /// Hears every control of `form` from now on, until forget(form).
    void observe(Form1& form);
    void forget(Form1& form);

    /// Queues `control`; the first change of a burst asks for the flush.
    void controlChanged(Control& control) override;
    /// Draws every queued control once, first change first. A change made while drawing is
    /// queued for the next flush, and asks for one.
    void flush(const std::function<void(Control&)>& draw);
    [[nodiscard]] bool empty() const { return queued_.empty(); }

private:
    std::function<bool()> askFlush_;
    std::vector<Control*> queued_;
    std::unordered_set<const Control*> queuedSet_;
    bool asked_ = false;
};

} // namespace tessaly::window
