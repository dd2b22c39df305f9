#pragma once
// Synthetic pointer and key input, and the pointer read-out, in screen pixels.

namespace tessaly::platform {

/// Virtual-key codes the program sends.
enum VirtualKey : int
{
    kVkBack = 8,
    kVkControl = 17,
    kVk0 = 48, // 48 .. 57 are the digit keys 0 .. 9 of the main keyboard
    kVkA = 65,
};

struct PointerPosition
{
    int x = 0;
    int y = 0;
    friend bool operator==(const PointerPosition&, const PointerPosition&) = default;
};

class Input
{
public:
    virtual ~Input() = default;
    /// Moves the pointer; the next click lands there.
    virtual void moveTo(int x, int y) = 0;
    /// One press and one release of the left button at the pointer; two in a row make a double click.
    virtual void leftClick() = 0;
    virtual void keyDown(int virtualKey) = 0;
    virtual void keyUp(int virtualKey) = 0;
    /// Where the pointer is now, in the same coordinates as moveTo.
    virtual PointerPosition pointer() = 0;
};

} // namespace tessaly::platform
