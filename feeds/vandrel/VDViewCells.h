#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class COutputStreamVDFeed;
class CVxView;
class CVxViewRow;

// What the multi-loop record builders share in reading a mirrored view: its columns found by
// key, and a row's cells read by column index, a column the view lacks (index -1) reading as an
// empty text or 0.

// A column index to fill and the key of its column.
struct VDColumnSlot {
    int32_t* index;
    const char* key;
};

// Fills each slot with its key's column index (-1 when the view lacks the key); the keys the
// view lacks, joined by ", ".
std::string FindVDColumns(const CVxView& view, std::initializer_list<VDColumnSlot> slots);

// One log line naming the view's missing columns, for the builder to write once per view.
void LogMissingVDColumns(COutputStreamVDFeed& stream, const std::string& viewText,
                         const std::string& missing);

std::string CellText(const CVxViewRow& row, int32_t column);
int32_t CellInteger(const CVxViewRow& row, int32_t column);
int64_t CellTime(const CVxViewRow& row, int32_t column);
