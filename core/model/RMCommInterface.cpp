/*
 * Defines the interface's virtual destructor, so implementations can be deleted through it.
 */
#include "core/model/RMCommInterface.h"

CRMCommInterface::~CRMCommInterface() = default;
