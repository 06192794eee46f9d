#pragma once

#include "tests/console/kit/FakeListSource.h"

#include <benchmark/benchmark.h>

// The printed results list that the report benchmarks measure against.

// A results list of that many rows: position, number, names, class, laps, times and gaps.
FakeListSource ResultList(int rows);

// 50 A4 pages of a printed list written as PDF: columns that fit the page's width, 50 rows under
// the header on the first page and 51 rows of 18 units on each further one.
void RunListPdf50Pages(benchmark::State& state);
