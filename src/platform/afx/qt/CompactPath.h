#pragma once

// Paths shortened to a width; for the layer's own sources only.

class QFontMetrics;
class QString;

namespace afx {

// A line shortened to `width` pixels: a path loses folders from its middle, keeping the drive
// and the file name whole ("D:\Daten\…\Maschine\Werkzeug.ini"); other text, or a path whose
// file name alone is too wide, loses characters from its middle.
QString CompactPath(const QString& line, const QFontMetrics& metrics, int width);

} // namespace afx
