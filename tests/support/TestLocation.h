#pragma once

#include <cstddef>

// Where a test program finds what the build made or the tree holds: data folders of the tree and
// the programs it starts, by name. The build writes each program's table into a source file of its
// own (tramox_test_locations in cmake/TramoxOptions.cmake), so that no test file names a folder of
// one clone and the compiler cache serves the test files to every clone and build folder.
struct TestLocationEntry {
    const char* name;
    const char* value;
};

extern const TestLocationEntry kTestLocations[];
extern const size_t kTestLocationCount;

// The location named; a name the program's table lacks ends the program with a message.
const char* TestLocation(const char* name);
