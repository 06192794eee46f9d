#pragma once

#include "tests/fakes/WireBytes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The blocks of the view messages as the server writes them, built field by field from the
// documented layouts, independently of the view under test.
namespace ViewMessages {

struct Column {
    uint8_t type;
    std::string key;
    std::string caption;
    uint8_t group = 255;
    int32_t width = 60;
    uint8_t format = 1;
    uint8_t flags = 1;
};

// Groups (id, key), then the columns, numbered in order.
Bytes ColumnBlock(const std::vector<std::pair<uint8_t, std::string>>& groups,
                  const std::vector<Column>& columns);
// Each entry as key, value and the value again.
Bytes AttributeBlock(const std::vector<std::pair<int32_t, std::string>>& attributes);
// Id, group, tag, the length of the cells and the cells.
Bytes Row(int32_t id, int32_t group, const Bytes& cells, uint16_t tag = 0xFFFF);
Bytes RowBlock(const std::vector<Bytes>& rows);
// The payload of a full view or an update after the view id.
Bytes Update(const std::vector<std::pair<int32_t, std::string>>& attributes,
             const std::vector<Bytes>& rows);

Bytes DWordCell(uint32_t value, uint8_t style = 0);
Bytes IntegerCell(int32_t value, uint8_t style = 0);
Bytes DoubleCell(double value, const std::string& text, uint8_t style = 0);
Bytes StringCell(const std::string& text, uint8_t style = 0);
Bytes TimeCell(int64_t value, const std::string& text, uint8_t style = 0);
Bytes DiffCell(int64_t value, const std::string& text, uint8_t style = 0);
Bytes TransponderCell(const std::vector<uint32_t>& ids, const std::string& text, uint8_t style = 0);
Bytes Cat(const std::vector<Bytes>& parts);

}  // namespace ViewMessages
