/*
 * Defines the defaulted constructor and destructor of a pending track record change.
 */
#include "core/model/ModifyTrackRecord.h"

CModifyTrackRecord::CModifyTrackRecord() = default;

CModifyTrackRecord::~CModifyTrackRecord() = default;
