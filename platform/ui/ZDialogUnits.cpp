#include "platform/ui/ZDialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstdint>

namespace {

// a × b / c rounded to the nearest, as dialog unit conversions round.
int MulDivRound(int a, int b, int c) {
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

ZDialogUnits::ZDialogUnits(const ZFontSpec& font) {
    const QFontMetrics metrics(font.ToQFont());
    // The average width of the 52 letters, rounded, is the width dialogs are laid out with.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

ZDialogUnits::ZDialogUnits(int baseUnitX, int baseUnitY) : m_baseX(baseUnitX), m_baseY(baseUnitY) {}

int ZDialogUnits::ToPixelsX(int units) const {
    return MulDivRound(units, m_baseX, 4);
}

int ZDialogUnits::ToPixelsY(int units) const {
    return MulDivRound(units, m_baseY, 8);
}

ZRect ZDialogUnits::ToPixels(const ZRect& units) const {
    return {ToPixelsX(units.left), ToPixelsY(units.top), ToPixelsX(units.right),
            ToPixelsY(units.bottom)};
}
