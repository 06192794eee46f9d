/*
 * Gives the client interface its virtual destructor, which does no work of its own.
 */
#include "core/model/CMCommInterface.h"

CCMCommInterface::~CCMCommInterface() = default;
