/*
 * Supplies the default end of a load: the list counts as changed, whatever came of the reading.
 */
#include "server/data/DMList.h"

CDMList::~CDMList() = default;

void CDMList::CompleteLoad(bool /*read*/) {
    SetModified(true);
}
