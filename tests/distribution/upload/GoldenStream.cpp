#include "tests/distribution/upload/GoldenStream.h"

#include "distribution/upload/Uploadblock.h"

#include <string>

void WriteGoldenStream(CUploadblock& block) {
    CUploadblock first;
    const uint32_t laps = first.BeginTable(2, 1);
    first.AddColumn(6, "Gap");
    first.AddColumn(9, "Tx");
    first.WriteInt64(0x100000002);
    const uint32_t transponders = first.BeginTable(2, 1);
    first.AddColumn(3, "T");
    first.AddColumn(5, "S");
    first.WriteString("123");
    first.WriteString("7");
    first.EndTable(transponders);
    first.EndTable(laps);

    CUploadblock second;
    const uint32_t noLaps = second.BeginTable(2, 0);
    second.AddColumn(6, "Gap");
    second.AddColumn(9, "Tx");
    second.EndTable(noLaps);

    const uint32_t outer = block.BeginTable(3, 2);
    block.AddColumn(0, "ID");
    block.AddColumn(3, "Name");
    block.AddColumn(100, "Laps");
    block.WriteUInt32(1);
    block.WriteString(std::string("Ann\0Lee", 7));
    block.WriteBlock(first);
    block.WriteUInt32(0x01020304);
    block.WriteString("Bo");
    block.WriteBlock(second);
    block.EndTable(outer);
}

const std::vector<uint8_t>& GoldenStreamBytes() {
    static const std::vector<uint8_t> bytes = {
        3,   0,   0,   0,   2,   0,  0,   0,  // 3 columns, 2 rows
        2,   'I', 'D', 0,                     // kind 0: unsigned 32-bit
        5,   'N', 'a', 'm', 'e', 0,           // kind 3: text
        100, 'L', 'a', 'p', 's', 0,           // kind 100: nested table
        1,   0,   0,   0,                     // row 1: ID
        'A', 'n', 'n', 0,                     //   the text up to its zero byte
        2,   0,   0,   0,   1,   0,  0,   0,  //   nested: 2 columns, 1 row
        12,  'G', 'a', 'p', 0,                //   kind 6: 64-bit
        10,  'T', 'x', 0,                     //   kind 9: transponder table
        2,   0,   0,   0,   1,   0,  0,   0,  //   0x100000002, low word first
        2,   0,   0,   0,   1,   0,  0,   0,  //   transponders: 2 columns, 1 row
        5,   'T', 0,   5,   'S', 0,           //   kinds 3 and 5 share code 5
        '1', '2', '3', 0,   '7', 0,           //   their row
        4,   3,   2,   1,                     // row 2: ID 0x01020304
        'B', 'o', 0,                          //   the text
        2,   0,   0,   0,   0,   0,  0,   0,  //   nested: 2 columns, no rows
        12,  'G', 'a', 'p', 0,   10, 'T', 'x', 0,
    };
    return bytes;
}
