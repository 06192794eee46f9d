#include "core/model/DMCommObserver.h"

CDMCommObserver::~CDMCommObserver() = default;
