#pragma once
// What a view has still to draw: the controls whose model changed since it last drew them, each
// once, in the order of their first change. Changes come in bursts (a statistics pass writes
// hundreds of labels); the view asks its toolkit for one flush per burst and draws each control
// once, with what the model holds by then.

#include <functional>
#include <unordered_set>
#include <vector>

namespace tessaly::window {

class Control;

class RefreshQueue
{
public:
    /// Notes that `control` changed.
    void add(Control& control);
    /// True once per burst: the view asks its toolkit for a flush then. A view that cannot ask yet
    /// (no window) leaves it for the next change.
    [[nodiscard]] bool takeFlushRequest();
    /// Draws every queued control once, first change first. A change made while drawing is
    /// queued for the next flush, and asks for one.
    void flush(const std::function<void(Control&)>& draw);
    [[nodiscard]] bool empty() const { return queued_.empty(); }

private:
    std::vector<Control*> queued_;
    std::unordered_set<const Control*> queuedSet_;
    bool requested_ = false;
};

} // namespace tessaly::window
