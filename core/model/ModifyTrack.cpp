/*
 * Defines the defaulted constructor and destructor of a pending track change.
 */
#include "core/model/ModifyTrack.h"

CModifyTrack::CModifyTrack() = default;

CModifyTrack::~CModifyTrack() = default;
