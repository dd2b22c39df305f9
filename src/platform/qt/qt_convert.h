#pragma once
// Texts and colours across the toolkit's edge.

#include "base/text.h"
#include "window/controls.h"

#include <QColor>
#include <QString>

namespace tessaly::platform::qt {

inline QString ToQString(TextView text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline Text FromQString(const QString& text)
{
    return Text(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

inline QColor ToQColor(window::Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

/// The model's line break in the toolkit's text type.
inline QString CrLf()
{
    return ToQString(kCrLf);
}

/// A caption of two lines is written with CR LF; a label breaks at LF alone.
QString CaptionText(TextView caption);

} // namespace tessaly::platform::qt
