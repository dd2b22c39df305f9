#pragma once
// What every handler works on: the window, the platform services and the deployment settings.

#include "platform/services.h"
#include "window/deployment.h"
#include "window/form1.h"

namespace tessaly::window {

struct App
{
    Form1& form;
    platform::Services& os;
    Deployment& deploy;
};

} // namespace tessaly::window
