#pragma once

#include <cstddef>

// The default number of decimals of the four kinds of time columns, shared by the whole process.
// Every program starts with 3 for each; the server shows tenths of milliseconds and sets all four
// to 4 when it registers its modules. The view cells use the second entry. Any thread may read
// them; they are set at start-up, before other threads read them.
int GetDefaultTimeDecimals(size_t index);
void SetDefaultTimeDecimals(int decimals);
