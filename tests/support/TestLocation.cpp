/*
 * Looks a name up in the program's table by linear search and aborts when it is absent, rather
 * than return null.
 */
#include "tests/support/TestLocation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* TestLocation(const char* name) {
    for (size_t i = 0; i < kTestLocationCount; ++i) {
        if (std::strcmp(kTestLocations[i].name, name) == 0) {
            return kTestLocations[i].value;
        }
    }
    std::fprintf(stderr, "This test program was built without the location %s.\n", name);
    std::abort();
}
