/*
 * Holds the destructor of the callback, whose notifications do nothing unless overridden.
 */
#include "core/model/CompetitorContainerCallback.h"

CCompetitorContainerCallback::~CCompetitorContainerCallback() = default;
