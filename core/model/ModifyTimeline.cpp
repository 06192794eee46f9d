/*
 * Defines the defaulted constructor and destructor of a pending timeline change.
 */
#include "core/model/ModifyTimeline.h"

CModifyTimeline::CModifyTimeline() = default;

CModifyTimeline::~CModifyTimeline() = default;
