#pragma once
// The platform services the program's rules use, bundled for passing around.

#include "platform/capture_keys.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/instance.h"
#include "platform/keystore.h"
#include "platform/marker.h"
#include "platform/notifier.h"
#include "platform/point_guide.h"
#include "platform/random.h"
#include "platform/screen_capture.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/state_store.h"
#include "platform/stop_signal.h"
#include "platform/trace.h"
#include "platform/window_probe.h"
#include "platform/windowing.h"

namespace tessaly::platform {

struct Services
{
    Clock& clock;
    EventLoop& loop;
    Http& http;
    Input& input;
    Windowing& windowing;
    Clipboard& clipboard;
    Shell& shell;
    KeyStore& keystore;
    Files& files;
    Dialogs& dialogs;
    Sound& sound;
    Random& random;
    InstanceLock& instance;
    /// The trace of the cycle's actions; none unless the deployment names a trace file.
    Trace& trace = NoTrace::Instance();
    // Operator safety: the stop hot key, the window under a point, the state folder (the bet
    // journal) and the dry run's marks. A platform without them gets the inert stand-ins.
    StopSignal& stop = NoStopSignal::Instance();
    WindowProbe& probe = NoWindowProbe::Instance();
    StateStore& state = NoStateStore::Instance();
    Marker& marker = NoMarker::Instance();
    /// The ledger's daily files in the user's data folder.
    DataFiles& dataFiles = NoDataFiles::Instance();
    /// Desktop notifications when automatic mode ends by itself.
    Notifier& notifier = NoNotifier::Instance();
    /// The point capture's keys, its guide and the point test's marker.
    CaptureKeys& captureKeys = NoCaptureKeys::Instance();
    PointGuide& pointGuide = NoPointGuide::Instance();
    /// Where an export is saved.
    FileDialog& fileDialog = NoFileDialog::Instance();
    /// The screen's pixels, for the look at the betting page before and after each click.
    ScreenCapture& screen = NoScreenCapture::Instance();
};

} // namespace tessaly::platform
