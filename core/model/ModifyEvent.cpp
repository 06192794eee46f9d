/*
 * Defines the defaulted constructor and destructor of a pending event change.
 */
#include "core/model/ModifyEvent.h"

CModifyEvent::CModifyEvent() = default;

CModifyEvent::~CModifyEvent() = default;
