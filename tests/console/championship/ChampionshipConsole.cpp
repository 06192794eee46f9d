/*
 * Builds a championship list on a scripted server connection and takes new championships through
 * the full round trip, from creation through sending and the server's answer to the list's own
 * object, throwing if a step fails so that a test never continues with a half-made record.
 */
#include "tests/console/championship/ChampionshipConsole.h"

#include "console/championship/Championship.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/XmlDocument.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

ChampionshipConsole::ChampionshipConsole() {
    echo.Load();
    list.Attach(&echo.m_module, &echo.Comm());
}

Championship::CChampionship& ChampionshipConsole::Add(const std::string& name,
                                                      const std::string& season) {
    std::unique_ptr<Championship::CChampionship> made = list.CreateChampionship();
    made->SetName(name);
    made->SetSeason(season);
    // The id is copied before the object is moved into the list, as it is the only link to the
    // record afterwards.
    const std::string key = made->GetId();
    if (list.SaveChampionship(std::move(made)) != CChampionshipList::SaveResult::kSent) {
        throw std::runtime_error("the championship was not sent");
    }
    echo.Answer();
    // This moves the list's own GetFirst/GetNext position, so Add mustn't be called inside such a
    // loop.
    for (Championship::CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
        if (c->GetId() == key) {
            return *c;
        }
    }
    throw std::runtime_error("the championship did not come back");
}

size_t ChampionshipConsole::Saves() const {
    const std::vector<uint16_t> ids = echo.SentIds();
    return static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [](uint16_t id) {
        return id == DM_AddChampionship || id == DM_ModifyChampionship;
    }));
}

std::string StoredDocument(const Championship::CChampionship& championship) {
    CXmlDocument document;
    championship.WriteXml(document);
    return document.GetDocumentUtf8();
}
