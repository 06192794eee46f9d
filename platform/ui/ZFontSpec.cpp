/*
 * Builds font descriptions and turns them into QFont objects, with the general dialog font names
 * resolved to the system's font family on each conversion. Escapement is not carried into the
 * QFont.
 */
#include "platform/ui/ZFontSpec.h"

#include <QFont>
#include <QFontDatabase>

#include <algorithm>
#include <utility>

ZFontSpec ZFontSpec::Pixels(std::string face, int pixels, int weight) {
    ZFontSpec spec;
    spec.face = std::move(face);
    spec.height = pixels;
    spec.weight = weight;
    return spec;
}

ZFontSpec ZFontSpec::Points(std::string face, int points, int weight) {
    ZFontSpec spec = Pixels(std::move(face), points, weight);
    spec.inPoints = true;
    return spec;
}

std::string ZFontSpec::ResolvedFace() const {
    if (face.empty() || face == "MS Shell Dlg" || face == "MS Shell Dlg 2") {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    }
    return face;
}

QFont ZFontSpec::ToQFont() const {
    QFont font(QString::fromStdString(ResolvedFace()));
    // The sign of the height is dropped, so -11 and 11 give the same size; 0 keeps Qt's default
    // size.
    const int size = std::max(1, height < 0 ? -height : height);
    if (height != 0) {
        if (inPoints) {
            font.setPointSize(size);
        } else {
            font.setPixelSize(size);
        }
    }
    // Limits the weight to the documented range: 0 becomes 100.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}
