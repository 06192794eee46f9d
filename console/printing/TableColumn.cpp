/*
 * Reads and writes a table column's template record. One chain of field calls serves both
 * directions, so the order of the calls is the record's layout and must stay as it is for stored
 * templates to load. The version decides which fields are present, and the two fonts close the
 * record.
 */
#include "console/printing/TableColumn.h"

#include "console/printing/PrintRecord.h"

namespace {

constexpr int32_t kKeyVersion = 14;
constexpr int32_t kDisplayTextVersion = 7;

}  // namespace

LogFont CTableColumn::MakeFont(int32_t characterHeight, int32_t weight, bool italic) {
    LogFont font;
    // A negative height asks for the character height instead of the cell height, so 7 is stored
    // as -7.
    font.height = -characterHeight;
    font.weight = weight;
    font.italic = italic ? 1 : 0;
    font.charSet = 0;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 2;
    font.pitchAndFamily = 0x22;
    font.faceName = "Arial";
    return font;
}

int32_t CTableColumn::FromViewAlignment(int32_t viewAlignment) {
    // The two numberings swap right and centre: view 1 becomes 2 and view 2 becomes 1. Other
    // values fall back to left.
    switch (viewAlignment) {
        case 1:
            return kRight;
        case 2:
            return kCentre;
        default:
            return kLeft;
    }
}

void CTableColumn::Serialize(CPrintDatablock& block, int32_t version, bool writing) {
    CPrintRecord record(block, writing);
    // Fills a slot no member holds: 0 is written, and a value read is dropped with this local.
    uint32_t zero = 0;
    record.String(title);
    if (version >= kDisplayTextVersion) {
        record.String(displayText);
    }
    record.Int32(headerAlignment).Int32(headerVerticalFlags);
    // A record holds the key or the index, not both, so reading leaves the other member as it was.
    // Version 10, for example, has the display text and the index.
    if (version >= kKeyVersion) {
        record.String(key);
    } else {
        record.AsUInt32(oldIndex);
    }
    record.Int32(width)
        .UInt32(headerTextColor)
        .UInt32(dataTextColor)
        .UInt32(headerBackground)
        .UInt32(dataBackground)
        .Int32(dataAlignment)
        .Int32(dataVerticalFlags)
        .UInt32(zero);
    SerializeFontRecord(block, headerFont, writing);
    SerializeFontRecord(block, dataFont, writing);
}

void SerializeFontRecord(CPrintDatablock& block, LogFont& font, bool writing) {
    CPrintRecord(block, writing)
        .UInt8(font.charSet)
        .UInt8(font.clipPrecision)
        .Int32(font.escapement)
        .String(font.faceName)
        .Int32(font.height)
        .UInt8(font.italic)
        .Int32(font.orientation)
        .UInt8(font.outPrecision)
        .UInt8(font.pitchAndFamily)
        .UInt8(font.quality)
        .UInt8(font.strikeOut)
        .UInt8(font.underline)
        .Int32(font.weight)
        .Int32(font.width);
    if (!writing) {
        font.faceName = LogFont::CutFaceName(font.faceName);
    }
}
