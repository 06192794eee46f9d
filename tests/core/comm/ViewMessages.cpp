/*
 * Assembles message payloads from the inside out: the cell builders give the bytes of one value,
 * Cat joins them in column order, Row puts a header before them, and RowBlock and Update collect
 * the rows behind a count and the attributes. Nothing is kept between calls, as each builder fills
 * a WireBytes of its own and returns the bytes.
 */
#include "tests/core/comm/ViewMessages.h"

#include <string>

namespace ViewMessages {

Bytes ColumnBlock(const std::vector<std::pair<uint8_t, std::string>>& groups,
                  const std::vector<Column>& columns) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(groups.size()));
    for (const auto& [id, key] : groups) {
        bytes.U8(id).Text(key);
    }
    bytes.I32(static_cast<int32_t>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // The index written here is the column's position in the vector, so a caller sets the
        // numbering by the order in which it lists the columns.
        bytes.I32(static_cast<int32_t>(i)).U8(c.group).U8(c.type).Text(c.caption).Text(c.key);
        bytes.I32(c.width).U8(c.format).U8(c.flags);
    }
    return bytes.Get();
}

Bytes AttributeBlock(const std::vector<std::pair<int32_t, std::string>>& attributes) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(attributes.size()));
    for (const auto& [key, value] : attributes) {
        bytes.I32(key).Text(value).Text(value);
    }
    return bytes.Get();
}

// The length counts bytes, not cells: two joined cells of 10 bytes each give 20. Empty cells give
// a length of 0 and nothing after it.
Bytes Row(int32_t id, int32_t group, const Bytes& cells, uint16_t tag) {
    return WireBytes()
        .I32(id)
        .I32(group)
        .U16(tag)
        .I32(static_cast<int32_t>(cells.size()))
        .Append(cells)
        .Get();
}

Bytes RowBlock(const std::vector<Bytes>& rows) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(rows.size()));
    for (const Bytes& row : rows) {
        bytes.Append(row);
    }
    return bytes.Get();
}

Bytes Update(const std::vector<std::pair<int32_t, std::string>>& attributes,
             const std::vector<Bytes>& rows) {
    return WireBytes().Append(AttributeBlock(attributes)).Append(RowBlock(rows)).Get();
}

Bytes DWordCell(uint32_t value, uint8_t style) {
    return WireBytes().U32(value).U8(style).Text(std::to_string(value)).Get();
}

Bytes IntegerCell(int32_t value, uint8_t style) {
    return WireBytes().I32(value).U8(style).Text(std::to_string(value)).Get();
}

// The caller passes the text because std::to_string(2.5) would give "2.500000" rather than "2.5".
Bytes DoubleCell(double value, const std::string& text, uint8_t style) {
    return WireBytes().Double(value).U8(style).Text(text).Get();
}

Bytes StringCell(const std::string& text, uint8_t style) {
    return WireBytes().Text(text).U8(style).Get();
}

Bytes TimeCell(int64_t value, const std::string& text, uint8_t style) {
    return WireBytes().I64(value).U8(style).Text(text).Get();
}

Bytes DiffCell(int64_t value, const std::string& text, uint8_t style) {
    return WireBytes().I64(value).U8(style).Text(text).Get();
}

Bytes TransponderCell(const std::vector<uint32_t>& ids, const std::string& text, uint8_t style) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(ids.size())).U8(style);
    for (const uint32_t id : ids) {
        bytes.U32(id);
    }
    return bytes.Text(text).Get();
}

// Adds no count or separator, so the parts must already stand in the order of the columns.
Bytes Cat(const std::vector<Bytes>& parts) {
    WireBytes bytes;
    for (const Bytes& part : parts) {
        bytes.Append(part);
    }
    return bytes.Get();
}

}  // namespace ViewMessages
