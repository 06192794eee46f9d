#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of a competitor import: its cells in source order, whether the operator selected it
// for the import, and the car registration the import gave its competitor (empty until then).
class CImportRow {
public:
    std::vector<std::string> cells;
    int32_t selected = 1;
    std::string key;
};
