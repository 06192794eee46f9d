/*
 * Writes and reads the lap-view payloads whose rows or groups vary in number or form. Writers put
 * the run id first, then any counts, then the entries. The list, piece, single-row and group
 * readers fill a local copy and assign it to the payload only after the last check, so a failed
 * read leaves the old contents. Counts are checked against the bytes left before memory is sized
 * by them.
 */
#include "core/comm/ResultManagerPayloads.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

void RMLapRow::WriteTo(CVxBuffer& buffer, LapRowForm form) const {
    CPayloadWriter writer(buffer);
    writer(rowId);
    // Fields is not const because readers fill the row through the same list; the cast lets the
    // writer share that one field order.
    const_cast<RMLapRow&>(*this).Fields(writer, form);
}

void RMLapRow::ReadFrom(CVxBuffer& buffer, LapRowForm form) {
    CPayloadReader reader(buffer);
    reader(rowId);
    Fields(reader, form);
}

void RMLapRowList::WriteTo(CVxBuffer& buffer, LapRowForm form) const {
    buffer.PutUInt32(runId);
    buffer.PutUInt32(static_cast<uint32_t>(rows.size()));
    for (const RMLapRow& row : rows) {
        row.WriteTo(buffer, form);
    }
}

bool RMLapRowList::ReadHead(CVxBuffer& buffer, LapRowForm form, uint32_t& runId, uint32_t& count) {
    buffer.GetUInt32(runId);
    // The form sets the bytes per row: with 900 bytes left, 10 rows fit from a client (90 each)
    // but only 9 to a client (94 each). Both ends must therefore use the same form.
    return ReadCappedCount(buffer, count, RMLapRow::EntrySize(form));
}

bool RMLapRowList::ReadFrom(CVxBuffer& buffer, LapRowForm form) {
    RMLapRowList read;
    uint32_t count = 0;
    if (!ReadHead(buffer, form, read.runId, count)) {
        return false;
    }
    read.rows.resize(count);
    for (RMLapRow& row : read.rows) {
        row.ReadFrom(buffer, form);
    }
    if (buffer.Failed()) {
        return false;
    }
    *this = std::move(read);
    return true;
}

void RMLapRowPiece::WriteTo(CVxBuffer& buffer) const {
    // Writes the 16-byte head alone; the caller puts count rows in the to-client form after it.
    buffer.PutUInt32(runId).PutUInt32(total).PutUInt32(first).PutUInt32(count);
}

bool RMLapRowPiece::ReadFrom(CVxBuffer& buffer) {
    RMLapRowPiece read;
    buffer.GetUInt32(read.runId).GetUInt32(read.total).GetUInt32(read.first);
    // Testing first against total before subtracting keeps the unsigned difference from wrapping.
    // With total 10 and first 8, a count of 2 passes and 3 is refused; first 12 is refused before
    // 10 - 12 is worked out. Adding first and count instead could overflow.
    if (!ReadCappedCount(buffer, read.count, RMLapRow::kToClientEntrySize) ||
        read.first > read.total || read.count > read.total - read.first) {
        return false;
    }
    *this = read;
    return true;
}

void RMLapRowAdding::WriteTo(CVxBuffer& buffer, LapRowForm form) const {
    buffer.PutUInt32(runId);
    row.WriteTo(buffer, form);
}

bool RMLapRowAdding::ReadFrom(CVxBuffer& buffer, LapRowForm form) {
    // The row's own ReadFrom may stop half way, so it fills this copy and not the payload's row.
    RMLapRowAdding read;
    buffer.GetUInt32(read.runId);
    read.row.ReadFrom(buffer, form);
    if (buffer.Failed()) {
        return false;
    }
    *this = read;
    return true;
}

void RMSectionResultGroups::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(runId);
    buffer.PutUInt32(static_cast<uint32_t>(groups.size()));
    for (const std::vector<CRMSectionResult>& group : groups) {
        buffer.PutUInt32(static_cast<uint32_t>(group.size()));
        for (const CRMSectionResult& result : group) {
            result.WriteTo(buffer);
        }
    }
}

bool RMSectionResultGroups::ReadFrom(CVxBuffer& buffer) {
    RMSectionResultGroups read;
    buffer.GetUInt32(read.runId);
    uint32_t groupCount = 0;
    // An empty group takes its 4-byte count.
    if (!ReadCappedCount(buffer, groupCount, sizeof(uint32_t))) {
        return false;
    }
    read.groups.resize(groupCount);
    for (std::vector<CRMSectionResult>& group : read.groups) {
        uint32_t count = 0;
        // Each group's count is checked against what the groups before it have left in the buffer,
        // at 56 bytes a result.
        if (!ReadCappedCount(buffer, count, CRMSectionResult::kWireSize)) {
            return false;
        }
        group.resize(count);
        for (CRMSectionResult& result : group) {
            CPayloadReader reader(buffer);
            result.Fields(reader);
        }
    }
    if (buffer.Failed()) {
        return false;
    }
    *this = std::move(read);
    return true;
}
