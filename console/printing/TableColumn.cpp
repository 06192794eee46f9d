#include "console/printing/TableColumn.h"

#include "console/printing/PrintDatablock.h"

namespace {

constexpr int32_t kKeyVersion = 14;
constexpr int32_t kDisplayTextVersion = 7;

}  // namespace

LogFont CTableColumn::MakeFont(int32_t characterHeight, int32_t weight, bool italic) {
    LogFont font;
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
    uint32_t zero = 0;
    if (writing) {
        block.PutString(title);
        if (version >= kDisplayTextVersion) {
            block.PutString(displayText);
        }
        block.PutInt32(headerAlignment).PutInt32(headerVerticalFlags);
        if (version >= kKeyVersion) {
            block.PutString(key);
        } else {
            block.PutUInt32(static_cast<uint32_t>(oldIndex));
        }
        block.PutInt32(width)
            .PutUInt32(headerTextColor)
            .PutUInt32(dataTextColor)
            .PutUInt32(headerBackground)
            .PutUInt32(dataBackground)
            .PutInt32(dataAlignment)
            .PutInt32(dataVerticalFlags)
            .PutUInt32(zero);
    } else {
        block.GetString(title);
        if (version >= kDisplayTextVersion) {
            block.GetString(displayText);
        }
        block.GetInt32(headerAlignment).GetInt32(headerVerticalFlags);
        if (version >= kKeyVersion) {
            block.GetString(key);
        } else {
            uint32_t index = 0;
            block.GetUInt32(index);
            oldIndex = static_cast<int32_t>(index);
        }
        block.GetInt32(width)
            .GetUInt32(headerTextColor)
            .GetUInt32(dataTextColor)
            .GetUInt32(headerBackground)
            .GetUInt32(dataBackground)
            .GetInt32(dataAlignment)
            .GetInt32(dataVerticalFlags)
            .GetUInt32(zero);
    }
    SerializeFontRecord(block, headerFont, writing);
    SerializeFontRecord(block, dataFont, writing);
}

void SerializeFontRecord(CPrintDatablock& block, LogFont& font, bool writing) {
    if (writing) {
        block.PutUInt8(font.charSet)
            .PutUInt8(font.clipPrecision)
            .PutInt32(font.escapement)
            .PutString(font.faceName)
            .PutInt32(font.height)
            .PutUInt8(font.italic)
            .PutInt32(font.orientation)
            .PutUInt8(font.outPrecision)
            .PutUInt8(font.pitchAndFamily)
            .PutUInt8(font.quality)
            .PutUInt8(font.strikeOut)
            .PutUInt8(font.underline)
            .PutInt32(font.weight)
            .PutInt32(font.width);
        return;
    }
    block.GetUInt8(font.charSet)
        .GetUInt8(font.clipPrecision)
        .GetInt32(font.escapement)
        .GetString(font.faceName)
        .GetInt32(font.height)
        .GetUInt8(font.italic)
        .GetInt32(font.orientation)
        .GetUInt8(font.outPrecision)
        .GetUInt8(font.pitchAndFamily)
        .GetUInt8(font.quality)
        .GetUInt8(font.strikeOut)
        .GetUInt8(font.underline)
        .GetInt32(font.weight)
        .GetInt32(font.width);
    font.faceName = LogFont::CutFaceName(font.faceName);
}
