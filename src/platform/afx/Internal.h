#pragma once

// What the layer's sources share among themselves.

#include <optional>
#include <string>

class QColor;
class QFontMetrics;
class QString;
class QWidget;

namespace afx {

// The next picker answer that a test queued, if any: a Windows path or a cancel.
std::optional<std::optional<std::wstring>> TakePickerAnswer();

// A line shortened to `width` pixels: a path loses folders from its middle, keeping the drive
// and the file name whole ("D:\Daten\…\Maschine\Werkzeug.ini"); other text, or a path whose
// file name alone is too wide, loses characters from its middle.
QString CompactPath(const QString& line, const QFontMetrics& metrics, int width);

// `ink` moved toward `background` only as far as text of it keeps a contrast of 4.5 : 1 to
// the background (WCAG's measure), for dimmed text that stays legible; `ink` itself when even
// that is not reached.
QColor LegibleOn(const QColor& ink, const QColor& background);

// Handles pending non-input events until a shown top-level window is on the screen.
void WaitUntilExposed(QWidget* window);

} // namespace afx
