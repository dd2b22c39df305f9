/*
 * Tries each count in ascending order, so the last hit is the largest.
 */
#include "window/streaks.h"

#include "base/convert.h"

namespace tessaly::window {

Text FindMaxStreak(TextView records, TextView label)
{
    int result = 0;
    for (int i = 0; i <= 100; ++i) {
        if (Contains(records, Text(label) + FormatTwoDigits(i)))
            result = i;
    }
    // A lone "00" match and no match both give "0".
    return FormatInt(result);
}

} // namespace tessaly::window
