#pragma once

#include <cstdint>

class CRMComm;

// How a printed starting grid is laid out, kept in the server's settings so that every console
// and the printed grid see the same: ascending or descending order, pole on the left or the
// right, competitors per odd and even row (1 to 6) and numeric or alphanumeric place names. An
// absent setting reads as its default; a setting is sent only when its text would change.
class GridLayoutSettings {
public:
    static constexpr int kMinPerRow = 1;
    static constexpr int kMaxPerRow = 6;

    bool ascending = true;
    bool poleLeft = true;
    int oddRows = 2;
    int evenRows = 2;
    bool alphaNumeric = false;

    // The stored values, or the defaults; a row count outside 1 to 6 reads as 2.
    static GridLayoutSettings Read(CRMComm& comm);
    // Sends each value whose text differs from the stored one; the number sent.
    int Write(CRMComm& comm) const;
};
