/*
 * Stores the four pointers as given, null included, without taking ownership of them.
 */
#include "console/timing/TimingComponent.h"

void CTimingComponent::Init(CMain* module, CRMComm* comm, CTimingManager* manager,
                            CFrameLibraryPage* page) {
    m_module = module;
    m_comm = comm;
    m_manager = manager;
    m_page = page;
}
