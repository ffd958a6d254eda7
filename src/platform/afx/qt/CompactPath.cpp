/*
 * Shortens a line by putting back as many leading and trailing backslash-separated parts as the
 * measured width allows, and elides plain characters when even the outermost parts do not fit.
 */
#include "platform/afx/qt/CompactPath.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace afx {

QString CompactPath(const QString& line, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(line) <= width) {
        return line;
    }
    const QStringList parts = line.split('\\');
    const auto n = static_cast<int>(parts.size());
    // The first `lead` parts, an ellipsis, the parts from `trail` on.
    auto joined = [&parts](int lead, int trail) {
        return (parts.mid(0, lead) + QStringList{QStringLiteral("\u2026")} + parts.mid(trail))
            .join('\\');
    };
    auto fits = [&](int lead, int trail) {
        return metrics.horizontalAdvance(joined(lead, trail)) <= width;
    };
    if (n < 3 || !fits(1, n - 1)) {
        return metrics.elidedText(line, Qt::ElideMiddle, width);
    }
    int lead = 1;
    int trail = n - 1;
    if (trail > 2 && fits(2, trail)) {
        lead = 2; // the drive's first folder, as in "D:\Daten\..."
    }
    // Trailing folders return one by one, but at least one part stays behind the ellipsis: with
    // five parts and lead 2, trail stops at 3.
    while (trail - 1 > lead && fits(lead, trail - 1)) {
        --trail;
    }
    return joined(lead, trail);
}

} // namespace afx
