/*
 * Turns the callbacks of a table view into lines of text and hands each one to the sink given at
 * construction. An update picks the rows that fit its kind, writes a summary line, then one line
 * per row with its cells formatted by column type. Texts are escaped so that a line can be split
 * at blanks and each cell at its equals sign; ViewRows does the reverse.
 */
#include "tests/integration/ViewPrinter.h"

#include "core/comm/VxColumn.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/VxBuffer.h"

#include <cstdio>
#include <vector>

namespace {

// Column types whose cells hold a text rather than a number.
constexpr uint32_t kTypeText = 3;
constexpr uint32_t kTypeTransponders = 9;
constexpr uint32_t kTypeDouble = 2;
constexpr uint32_t kTypeDWord = 0;
constexpr uint32_t kTypeInteger = 1;
constexpr uint32_t kTypeDate = 7;
constexpr uint32_t kTypeDateTime = 8;
constexpr uint32_t kTypeRunningTime = 5;

// A running clock's value moves with the process clock: what the server sent, in hexadecimal,
// is what every console holds alike.
std::string SentBytes(CVxViewCell& cell) {
    // The cell is serialized again to get at its bytes; reading it as a number would give a value
    // that differs with the moment of reading.
    CVxBuffer buffer(64);
    cell.Serialize(buffer, false);
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < buffer.GetLength(); ++i) {
        // High half first, so the byte 0x3A becomes "3A" and each byte takes exactly two digits.
        text += digits[buffer.GetData()[i] >> 4];
        text += digits[buffer.GetData()[i] & 15];
    }
    return text;
}

// The column's type decides which getter is asked.
std::string CellValue(uint32_t type, CVxViewCell& cell) {
    switch (type) {
        case kTypeRunningTime:
            return SentBytes(cell);
        case kTypeText:
        case kTypeTransponders:
            return ViewPrinter::Encode(cell.GetText());
        case kTypeDWord:
        case kTypeDate:
        case kTypeDateTime:
            return std::to_string(cell.GetDWord());
        case kTypeInteger:
            return std::to_string(cell.GetInteger());
        case kTypeDouble: {
            char text[32];
            // Six significant digits: 1234.5678 is written as 1234.57, so finer differences do not
            // show in the lines.
            std::snprintf(text, sizeof text, "%.6g", cell.GetDouble());
            return text;
        }
        // A type without a constant above, such as 4 or 6, is written as a 64-bit integer.
        default:
            return std::to_string(cell.GetInt64());
    }
}

}  // namespace

// The percent sign is escaped too, or a text that already holds "%20" would decode to a blank; it
// goes out as "%2520".
std::string ViewPrinter::Encode(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        if (c == '%') {
            encoded += "%25";
        } else if (c == ' ') {
            encoded += "%20";
        } else if (c == '=') {
            encoded += "%3D";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

void ViewPrinter::OnViewRowsChanged(int32_t kind, CVxView* view) {
    // Removed rows are asked for separately from the visible ones, and a kind that is neither
    // removal nor all rows reports just the changed rows.
    const std::vector<CVxViewRow*> rows =
        kind == kRowsRemoved ? view->GetRemovedRows()
        : kind == kAllRows   ? std::vector<CVxViewRow*>(view->GetVisibleRows())
                             : std::vector<CVxViewRow*>(view->GetChangedRows());
    m_sink("view-update " + m_name + " " + std::to_string(kind) + " " +
           std::to_string(rows.size()));
    for (const CVxViewRow* row : rows) {
        std::string line = "view-row " + m_name + " " + std::to_string(kind) + " " +
                           std::to_string(row->GetId());
        for (size_t i = 0; i < view->GetColumnCount(); ++i) {
            const CVxColumn* column = view->GetColumn(i);
            CVxViewCell* cell = row->GetCell(static_cast<int32_t>(i));
            // A missing column or cell leaves its word out of the line, so a row may carry fewer
            // cells than the view has columns.
            if (column != nullptr && cell != nullptr) {
                line += " " + column->GetKey() + "=" + CellValue(column->GetType(), *cell);
            }
        }
        m_sink(line);
    }
}

void ViewPrinter::OnViewDestroyed(CVxView* /*view*/) {
    m_sink("view-gone " + m_name);
}
