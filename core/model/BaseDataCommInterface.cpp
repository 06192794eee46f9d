/*
 * Gives the abstract store interface its one out-of-line definition, the destructor.
 */
#include "core/model/BaseDataCommInterface.h"

CBaseDataCommInterface::~CBaseDataCommInterface() = default;
