#pragma once

#include <cstddef>

// A benchmark program that links AllocationCounter.cpp counts every block allocated through
// operator new: the bytes held now and at the highest point since the last reset. Any thread.
namespace AllocationCounter {

size_t Allocated();
size_t Peak();
// Starts the peak again from what is held now; returns that.
size_t ResetPeak();

}  // namespace AllocationCounter
