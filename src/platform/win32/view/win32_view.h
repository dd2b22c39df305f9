#pragma once
// The real window on Windows: one native child control per control of Form1, at the place the
// window's layout gives it, scaled for the monitor's DPI. The view mirrors every change of the
// model and feeds the user's input back into it: a typed character passes the model's key
// filter first, every edit of a box (typing, paste by any key or menu, an input method's
// commit, a replaced selection) is compared with the model's text and its inserted part passes
// the model's gate before the model takes it, which fires Change; clicks, double clicks and
// pointer moves reach the controls' events. It holds no rule of the program.

#include "window/form1.h"
#include "window/refresh_queue.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaly::platform::win32 {

class Win32Binding;

class Win32View final
{
public:
    /// Builds the main window (not shown yet) and every control in it.
    explicit Win32View(window::Form1& form);
    ~Win32View();
    Win32View(const Win32View&) = delete;
    Win32View& operator=(const Win32View&) = delete;

    /// The main window (an HWND).
    void* mainWindow() const { return main_; }
    /// The native control that shows `control` (an HWND); null for the timers and the window.
    void* handleOf(const window::Control& control) const;
    /// The control a native child shows; null for any other window.
    window::Control* controlOf(void* hwnd) const;

    /// Brings every control up to date with the model now (otherwise this happens when the
    /// message loop next runs, once for any number of changes).
    void flush();
    /// Shows the main window.
    void show();

    /// Paints the tiled backdrop behind the text of the stake box.
    bool attachStakeBoxBackdrop();

    /// The family of the window's Chinese texts, and the monitor's DPI the places are scaled by.
    const std::wstring& fontFamily() const { return family_; }
    int dpi() const { return dpi_; }
    /// `pixels` at 96 DPI on this window's monitor.
    int scaled(int pixels) const;

    /// The monitor's DPI changed to `dpi` (WM_DPICHANGED): every control and font scales anew.
    void dpiChanged(int dpi);

private:
    friend class Win32Binding;
    friend struct ViewProcs;
    void build();
    void create(window::Control& control);
    void sync(window::Control& control);
    void* fontFor(bool kai, double points, bool bold);
    struct Size
    {
        int width;
        int height;
    };
    /// The window's outer size the model asks for, in pixels on this monitor.
    Size modelSize() const;

    window::Form1& form_;
    void* main_ = nullptr; // HWND
    int dpi_ = 96;
    std::wstring family_;
    std::wstring kaiFamily_;
    std::unordered_map<std::wstring, void*> fonts_; // HFONT by face, size and weight
    void* backdrop_ = nullptr;                      // HBRUSH of the stake box's tiles
    std::unordered_map<const window::Control*, std::unique_ptr<Win32Binding>> bindings_;
    std::unordered_map<void*, Win32Binding*> byHandle_;
    window::RefreshQueue refresh_;
    bool windowDoubleClicked_ = false;
};

} // namespace tessaly::platform::win32
