/*
 * Turns each payload into buffer bytes and back. A ReadFrom takes its fields in the order the
 * matching WriteTo put them, so both must change together. The gets are chained and the buffer's
 * error flag is tested at the end, or before an optional tail or the next list element. Some tails
 * depend on what came before: a run id, a caller's flag or the bytes still left.
 */
#include "core/comm/DataManagerPayloads.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/RunPassingsForm.h"

#include <algorithm>

void DMGreeting::WriteTo(CVxBuffer& buffer) const {
    buffer.PutInt32(clientFlag).PutUInt32(protocolWord);
}

bool DMGreeting::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetInt32(clientFlag).GetUInt32(protocolWord).Failed();
}

void DMGreetingAnswer::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(hostName);
}

bool DMGreetingAnswer::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(hostName).Failed();
}

void DMRecordId::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(id);
}

bool DMRecordId::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt32(id).Failed();
}

void DMCreateBackup::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(folder);
}

bool DMCreateBackup::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(folder).Failed();
}

void DMAnswerStatus::WriteTo(CVxBuffer& buffer) const {
    // An unset status adds no bytes, so it must stay the last part of an answer: the reader would
    // take any later bytes for it.
    if (status) {
        buffer.PutInt32(*status);
    }
}

bool DMAnswerStatus::ReadFrom(CVxBuffer& buffer) {
    status.reset();
    // Tested before the length, because an answer whose earlier fields were cut short could
    // otherwise pass for one that ends without a status.
    if (buffer.Failed()) {
        return false;
    }
    if (buffer.GetLength() == buffer.GetPosition()) {
        return true;  // an older server's answer
    }
    int32_t value = 0;
    if (buffer.GetInt32(value).Failed()) {
        return false;
    }
    status = value;
    return true;
}

void DMRestoreBackup::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(folder).PutInt32(moveFlag).PutInt32(codePage);
}

bool DMRestoreBackup::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(folder).GetInt32(moveFlag).GetInt32(codePage).Failed();
}

void DMRestoreData::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(folder).PutInt32(number);
}

bool DMRestoreData::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(folder).GetInt32(number).Failed();
}

void DMProgress::WriteTo(CVxBuffer& buffer) const {
    buffer.PutInt32(result);
}

bool DMProgress::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetInt32(result).Failed();
}

// Nothing in the bytes says whether an index follows, so both ends must pass the same withIndex
// for a message.
void DMFieldPosition::WriteTo(CVxBuffer& buffer, bool withIndex) const {
    buffer.PutUInt32(kind);
    if (withIndex) {
        buffer.PutUInt32(index);
    }
}

bool DMFieldPosition::ReadFrom(CVxBuffer& buffer, bool withIndex) {
    buffer.GetUInt32(kind);
    if (withIndex) {
        buffer.GetUInt32(index);
    }
    return !buffer.Failed();
}

void DMPassingRequest::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(runId);
    // Only the id 0xFFFFFFFF is followed by first and last; a request for run 7 is the id alone.
    if (runId == kFileRange) {
        buffer.PutUInt32(first).PutUInt32(last);
    }
}

bool DMPassingRequest::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt32(runId);
    // For a single run, first and last keep whatever values they had.
    if (runId == kFileRange) {
        buffer.GetUInt32(first).GetUInt32(last);
    }
    return !buffer.Failed();
}

void DMPassings::WriteTo(CVxBuffer& buffer) const {
    CRunPassingsForm::Write(buffer, runId, passings);
}

bool DMPassings::ReadFrom(CVxBuffer& buffer) {
    passings.clear();
    uint32_t count = 0;
    if (buffer.GetUInt32(runId).GetUInt32(count).Failed()) {
        return false;
    }
    // Room for no more than the bytes left can hold, whatever the count says.
    const uint32_t left = buffer.GetLength() - std::min(buffer.GetPosition(), buffer.GetLength());
    // The reservation is capped by the bytes left: a count of 1000000 with room for two packed
    // passings reserves two. The inner min keeps the subtraction above from wrapping below zero.
    passings.reserve(std::min(count, left / CBasePassing::kPackedSize));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        // The id leads each passing and is read first because the constructor takes it.
        buffer.GetUInt32(id);
        CBasePassing passing(id);
        passing.Serialize(buffer, true);
        // Testing inside the loop ends a too large count at the first incomplete passing, which is
        // not added.
        if (buffer.Failed()) {
            return false;
        }
        passings.push_back(passing);
    }
    return true;
}

void DMSetting::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(key).PutString(value);
}

bool DMSetting::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(key).GetString(value).Failed();
}

void DMSettingKey::WriteTo(CVxBuffer& buffer) const {
    buffer.PutString(key);
}

bool DMSettingKey::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetString(key).Failed();
}

void DMImportRunData::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(eventId).PutString(document);
}

bool DMImportRunData::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt32(eventId).GetString(document).Failed();
}

void DMImportRunDataAnswer::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(eventId);
    status.WriteTo(buffer);
}

bool DMImportRunDataAnswer::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt32(eventId);
    // A failed event id is caught here too, since the status reader tests the error flag first.
    return status.ReadFrom(buffer);
}

void DMExportRunDataAnswer::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(eventId).PutString(document);
    status.WriteTo(buffer);
}

bool DMExportRunDataAnswer::ReadFrom(CVxBuffer& buffer) {
    buffer.GetUInt32(eventId).GetString(document);
    return status.ReadFrom(buffer);
}
