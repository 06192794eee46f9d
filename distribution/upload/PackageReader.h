#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PackageTable;

// One value of a row, as its column's type code says: the 32- and 64-bit numbers in `integer`,
// the double in `number`, the text in `text`, a nested table as the one element of `table`.
struct PackageValue {
    uint8_t type = 0;
    int64_t integer = 0;
    double number = 0;
    std::string text;
    std::vector<PackageTable> table;

    bool operator==(const PackageValue& other) const;
};

struct PackageColumn {
    uint8_t type = 0;
    std::string name;

    bool operator==(const PackageColumn&) const = default;
};

// A table of the package's table stream, as read back.
struct PackageTable {
    std::vector<PackageColumn> columns;
    std::vector<std::vector<PackageValue>> rows;

    bool operator==(const PackageTable&) const = default;

    // The value in the named column of the row; null when there is no such row or column.
    const PackageValue* Cell(size_t row, std::string_view column) const;
    // Follows a path of column names ("TablePackage/TableTrack/TableEvent") through the nested
    // tables of each table's first row; null where the path leaves the tree.
    const PackageTable* Find(std::string_view path) const;
};

// Where and why a stream could not be read.
struct PackageReadFailure {
    size_t offset = 0;
    std::string expected;
};

// Reads a table stream (one outer table, then nothing but zero bytes) into a tree. It never reads
// past its input and allocates no more than the input can fill: a column takes at least 2 bytes
// and a row at least one per column, tables nest at most 16 deep, a text ends at its zero byte.
class PackageReader {
public:
    static constexpr size_t kMaxDepth = 16;

    static std::optional<PackageTable> Read(const uint8_t* bytes, size_t size,
                                            PackageReadFailure* failure = nullptr);
};
