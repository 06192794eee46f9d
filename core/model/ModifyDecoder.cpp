/*
 * Defines the defaulted constructor and destructor of a pending decoder change.
 */
#include "core/model/ModifyDecoder.h"

CModifyDecoder::CModifyDecoder() = default;

CModifyDecoder::~CModifyDecoder() = default;
