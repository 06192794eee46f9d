#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVxBuffer;

// The counted lists of the records' buffer forms: a signed 32-bit count, then the elements.
// A reader replaces the target only when the whole list was read; a short list, or a negative
// count, sets the buffer's error flag and leaves the target as it was. Nothing is reserved for
// an announced count: a corrupt count ends at the first element that is not there.
void PutTextList(CVxBuffer& buffer, const std::vector<std::string>& texts);
void GetTextList(CVxBuffer& buffer, std::vector<std::string>& texts);
void PutUInt32List(CVxBuffer& buffer, const std::vector<uint32_t>& values);
void GetUInt32List(CVxBuffer& buffer, std::vector<uint32_t>& values);

// Reads a signed 32-bit count; a negative one sets the buffer's error flag. False on failure.
bool GetListCount(CVxBuffer& buffer, int32_t& count);
// As GetListCount, and also refuses a count of elements of at least minElementBytes each that
// could not fit in the bytes left, before anything is allocated for them.
bool GetCappedListCount(CVxBuffer& buffer, int32_t& count, uint32_t minElementBytes);
