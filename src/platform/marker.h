#pragma once
// The dry run's stand-in for a click or a key: a small transparent topmost mark on the screen.

namespace tessaly::platform {

class Marker
{
public:
    virtual ~Marker() = default;
    /// Shows the mark with the step's number at the screen point (replacing the previous one).
    /// It must appear at once, without the event loop running.
    virtual void show(int x, int y, int step) = 0;
    /// Takes the mark off the screen.
    virtual void hide() = 0;
};

class NoMarker final : public Marker
{
public:
    void show(int, int, int) override {}
    void hide() override {}
    static Marker& Instance()
    {
        static NoMarker none;
        return none;
    }
};

} // namespace tessaly::platform
