/*
 * Measures the contrast of two colours from their luminance and searches along the line between
 * ink and background for the faintest mix that still meets the wanted contrast.
 */
#include "platform/afx/qt/Contrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace afx {

namespace {

double RelativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

// The lighter colour goes on top, so the order of the arguments does not matter; white and black
// give 1.05 / 0.05 = 21.
double Contrast(const QColor& a, const QColor& b) {
    double la = RelativeLuminance(a);
    double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LegibleOn(const QColor& ink, const QColor& background) {
    // WCAG asks 4.5 : 1 of the ink; small text is drawn with few pixels of full ink, so the
    // colour keeps a margin above it.
    constexpr double kLegible = 7.0;
    auto mixed = [&](double t) {
        return QColor::fromRgbF(
            static_cast<float>(ink.redF() + (background.redF() - ink.redF()) * t),
            static_cast<float>(ink.greenF() + (background.greenF() - ink.greenF()) * t),
            static_cast<float>(ink.blueF() + (background.blueF() - ink.blueF()) * t));
    };
    if (Contrast(ink, background) < kLegible) {
        return ink;
    }
    // Bisection: `legible` always passes and `faint` is the failing end, so returning `legible`
    // keeps the contrast after 16 halvings.
    double legible = 0;
    double faint = 1;
    for (int step = 0; step < 16; ++step) {
        double t = (legible + faint) / 2;
        (Contrast(mixed(t), background) >= kLegible ? legible : faint) = t;
    }
    return mixed(legible);
}

} // namespace afx
