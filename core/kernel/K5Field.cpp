/*
 * Starts a field with the buffer's 32-byte initial size and no type.
 */
#include "core/kernel/K5Field.h"

CK5Field::CK5Field() : CVxBuffer(kInitialSize) {}

CK5Field::~CK5Field() = default;
