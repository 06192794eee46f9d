/*
 * Moves bytes between a file and the buffer's own storage, keeping the length equal to what a read
 * delivered.
 */
#include "core/comm/Datablock.h"

#include "core/foundation/FileFunctions.h"

#include <limits>

CDatablock::CDatablock(uint32_t step) : CVxBuffer(kInitialSize, step) {}

int CDatablock::ReadFromFile(const CFileHandle& file, uint32_t length) {
    // The file functions count in int.
    if (length > static_cast<uint32_t>(std::numeric_limits<int>::max()) || !SetSize(length)) {
        SetSize(0);
        return -1;
    }
    // Reads straight into the storage sized above; a request for 100 bytes that yields 60 leaves a
    // length of 60 and returns 60.
    const int read = ReadFileData(file, GetData(), static_cast<int>(length));
    if (read < 0) {
        SetSize(0);
        return -1;
    }
    if (static_cast<uint32_t>(read) < length) {
        SetSize(static_cast<uint32_t>(read));
    }
    return read;
}

int CDatablock::WriteToFile(const CFileHandle& file) const {
    // A longer block would not fit the int count, so it is refused before anything is written.
    if (GetLength() > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        return -1;
    }
    return WriteFileData(file, GetData(), static_cast<int>(GetLength()));
}
