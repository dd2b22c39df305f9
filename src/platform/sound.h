/*
 * Lets the program beep through whichever platform implementation the start-up supplies.
 */
#pragma once

namespace tessaly::platform {

class Sound
{
public:
    virtual ~Sound() = default;
    virtual void beep(int frequencyHz, int durationMs) = 0;
};

} // namespace tessaly::platform
