/*
 * Gives the callback interface's virtual destructor, its one non-inline member, a body.
 */
#include "core/comm/DataCallback.h"

CDataCallback::~CDataCallback() = default;
