/*
 * Defines the defaulted constructor and destructor of a pending run change.
 */
#include "core/model/ModifyRun.h"

CModifyRun::CModifyRun() = default;

CModifyRun::~CModifyRun() = default;
