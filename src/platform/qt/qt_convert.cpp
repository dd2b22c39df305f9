/*
 * Converts the caption first, then replaces each CrLf() pair with one LF.
 */
#include "platform/qt/qt_convert.h"

namespace tessaly::platform::qt {

QString CaptionText(TextView caption)
{
    QString text = ToQString(caption);
    text.replace(CrLf(), QStringLiteral("\n"));
    return text;
}

} // namespace tessaly::platform::qt
