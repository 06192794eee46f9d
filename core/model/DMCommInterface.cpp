/*
 * Defines the interface's virtual destructor out of line.
 */
#include "core/model/DMCommInterface.h"

CDMCommInterface::~CDMCommInterface() = default;
