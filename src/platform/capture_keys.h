#pragma once
// The keys of the point capture, taken from the whole desktop while the capture runs: the user
// points into another program's window (the betting page), which has the keyboard focus, and
// presses F8 there to take the point or Esc to cancel. The keys belong to this program only
// between grab() and release(), so other programs never lose them for longer.

#include "platform/input.h"

#include <vector>

namespace tessaly::platform {

enum class CaptureKey
{
    Take,  // F8: take the point under the pointer
    Cancel // Esc: give up and restore the old points
};

/// One press of a key, with where the pointer was when it was pressed: the capture may read its
/// presses late (a loaded machine, a busy window), by when the user has moved on to the next point.
struct CapturePress
{
    CaptureKey key = CaptureKey::Take;
    PointerPosition at;
    friend bool operator==(const CapturePress&, const CapturePress&) = default;
};

/// Which of the two keys a grab got. Each is taken on its own: another program holding F8
/// still leaves Esc to the capture, and the other way round.
struct GrabbedKeys
{
    bool take = false;
    bool cancel = false;
};

class CaptureKeys
{
public:
    virtual ~CaptureKeys() = default;
    /// Takes F8 and Esc from the whole desktop, each as far as the platform lets it (another
    /// program may hold one); without F8 the capture goes by the pointer's rest alone.
    virtual GrabbedKeys grab() = 0;
    /// Gives the keys back; harmless when they are not held.
    virtual void release() = 0;
    /// The presses since the last call, oldest first (polled from a timer on the window's
    /// thread: no other thread is involved). A key held down is one press, however long it is
    /// held: the key's repeat never takes a second point.
    virtual std::vector<CapturePress> takePresses() = 0;
};

class NoCaptureKeys final : public CaptureKeys
{
public:
    GrabbedKeys grab() override { return {}; }
    void release() override {}
    std::vector<CapturePress> takePresses() override { return {}; }
    static CaptureKeys& Instance()
    {
        static NoCaptureKeys none;
        return none;
    }
};

} // namespace tessaly::platform
