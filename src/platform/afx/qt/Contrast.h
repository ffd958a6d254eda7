#pragma once

// Contrast of text colours, by WCAG's measure; for the layer's own sources only.

class QColor;

namespace afx {

// The contrast of two colours, from 1 : 1 to 21 : 1.
double Contrast(const QColor& a, const QColor& b);

// `ink` moved toward `background` only as far as text of it keeps a contrast of 7 : 1 to the
// background, for dimmed text that stays legible; `ink` itself when even that is not reached.
QColor LegibleOn(const QColor& ink, const QColor& background);

} // namespace afx
