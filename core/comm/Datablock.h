#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>

class CFileHandle;

// The byte block in which a data file is built and read. It adds nothing to the bytes: a file
// written from a block holds exactly the block's bytes, and a file read into a block yields
// exactly the file's bytes; the frame of a file is its owner's.
class CDatablock : public CVxBuffer {
public:
    static constexpr uint32_t kInitialSize = 1024;
    // What every caller passes as the growth step.
    static constexpr uint32_t kStep = 4096;

    // An empty block of kInitialSize bytes, in write mode.
    explicit CDatablock(uint32_t step);

    // Makes the block hold `length` bytes read from the file's current position, and no longer
    // grow on write. Returns the number of bytes read, which is below `length` when the file ends
    // first (the block then holds just those bytes), or -1 when the read fails (the block is then
    // empty). The caller positions the file and checks the result.
    int ReadFromFile(const CFileHandle& file, uint32_t length);
    // Writes the block's bytes from its start to its length at the file's current position.
    // Returns the number of bytes written, or -1.
    int WriteToFile(const CFileHandle& file) const;
};
