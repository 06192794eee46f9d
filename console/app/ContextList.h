#pragma once

#include <any>

class CZelListCtrl;

// The list a caller handed a dialog as its context (`DialogArgs::passThrough`). Result lists put
// their `CRMListCtrl*`, the registration, run and passing views their `CZelListCtrl*`; a reader
// takes either as the list it is. Null when the context holds no list, or an empty one.
CZelListCtrl* ContextList(const std::any& context);
