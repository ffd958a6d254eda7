#pragma once

// Conversions between the layer's types and Qt's; for the layer's own sources only.

#include "platform/afx/AfxTypes.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>

#include <string>

namespace afx {

inline QString ToQString(const std::wstring& text) {
    return QString::fromStdWString(text);
}
inline std::wstring FromQString(const QString& text) {
    return text.toStdWString();
}

inline CRect FromQRect(const QRect& r) {
    return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace afx
