/*
 * Defines the defaulted constructor and destructor of a pending merge change.
 */
#include "core/model/ModifyMerge.h"

CModifyMerge::CModifyMerge() = default;

CModifyMerge::~CModifyMerge() = default;
