/*
 * Builds a fixed data set on the scripted result manager and leaves its competitor lists open. The
 * constructor loads the base data, delivers the extra group, runs and translation, scripts a
 * competitor list per owner and then attaches one observer to those owners. Groups and runs must
 * be delivered before FindEvent and FindRun look them up for the observer. The closing Answer has
 * to come last, after the lists are scripted and asked for.
 */
#include "tests/console/events/CompetitorStore.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/model/Run.h"
#include "core/model/event.h"
#include "tests/fakes/DataManagerForms.h"

CompetitorStore::CompetitorStore() {
    Load();
    Deliver(DM_AddEvent,
            [](CVxBuffer& b) { ServerForms::PutEvent(b, kOtherGroup, "Juniors", 0xFFFFFFFF); });
    Deliver(DM_AddRun, [](CVxBuffer& b) { ServerForms::PutRun(b, kLaterRun, "Final", 0); });
    Deliver(DM_AddRun, [](CVxBuffer& b) {
        ServerForms::PutRun(b, kOtherGroupRun, "Junior heat", 0, kOtherGroup);
    });
    Deliver(DM_AddTxTranslation,
            [](CVxBuffer& b) { ServerForms::PutTxTranslation(b, kTranslatedCode, "S7"); });
    SetCompetitors(kDatabase, {{21, "12", "Ben", "Cole", 1002, 0, {}, {}, "R12"},
                               {22, "40", "Emil", "Fox", 1040, 0, {}, {}, "R40"}});
    SetCompetitors(kGroup, {{11, "7", "Anna", "Berg", 1001, 0, {}, {}, "R7"},
                            {12, "12", "Ben", "Cole", 1002, 0, {}, {}, "R12"},
                            {13, "-?\?-", "- 815 -", "", 815, 0, {}, {}, ""}});
    SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001, 0, {}, {}, "R7"},
                          {2, "12", "Ben", "Cole", 1002, 0, {}, {}, "R12"},
                          {3, "-?\?-", "- 4711 -", "", 4711, 0, {}, {}, ""},
                          {4, "99", "Cleo", "Dahl", 1099, 0, {}, {}, "R99"}});
    SetCompetitors(kFinishedRun, {{31, "7", "Anna", "Berg", 1001, 0, {}, {}, "R7"},
                                  {32, "12", "Ben", "Cole", 1002, 0, {}, {}, "R12"}});
    SetCompetitors(kLaterRun, {{41, "12", "Ben", "Cole", 1002, 0, {}, {}, "R12"}});
    SetCompetitors(kOtherGroup, {});
    SetCompetitors(kOtherGroupRun, {});
    // The database is looked up with FindEvent like the groups, its id 0x80000000 serving as an
    // event id, while the runs below need FindRun.
    for (uint32_t owner : {kDatabase, kGroup, kOtherGroup}) {
        m_observer.Attach(Comm().FindEvent(owner));
    }
    for (uint32_t run : {kRun, kFinishedRun, kLaterRun, kOtherGroupRun}) {
        m_observer.Attach(Comm().FindRun(run));
    }
    Answer();
}
