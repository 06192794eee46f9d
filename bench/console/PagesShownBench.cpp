// The registration and result pages from the moment the connection's data is ready until both
// have been shown in the administration window (made through the main module's page factories,
// added, told of the data, each page brought to the front in turn), beside filling the same
// store without pages: 5 events, 20 groups, 100 runs, 10 merges and 1,000 competitors, and ten
// times that. Then the two pages of a 2,000-competitor group and its run shown with the real
// panes (event tree, registration view, run and merge view) beside the same with stand-in panes,
// with and without the scripted server's writing of its answers on the clock. And the Setup tab
// over 20 events and 200 decoders, from the data until it is shown.
#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryDialog.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/Main.h"
#include "console/app/RegistrationPage.h"
#include "console/app/ResultPage.h"
#include "console/app/ResultPageModel.h"
#include "console/events/CompetitorDatabaseDialog.h"
#include "console/events/EventDialogs.h"
#include "console/setup/SystemSetupPage.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/app/AdministrationWindow.h"
#include "tests/console/app/FakeFramePanes.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/ArchiverStandIn.h"
#include "tests/console/kit/EventWait.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFirstEvent = 0x80000100;
constexpr uint32_t kFirstGroup = 0x80001000;
constexpr uint32_t kFirstRun = 0x40000100;
constexpr uint32_t kFirstMerge = 0x20000100;
constexpr uint32_t kFirstCompetitor = 1000;

// The store of one meeting weekend times the scale: each event holds four groups, each group
// five runs (finished, running and not started in turn), every other group a merge (every other
// one calculated), and each event 200 competitors.
void Fill(PageStore& store, int scale) {
    const int events = 5 * scale;
    const int groups = 20 * scale;
    const int runs = 100 * scale;
    const int merges = 10 * scale;
    const int competitorsPerEvent = 1000 * scale / events;
    for (int event = 0; event < events; ++event) {
        store.PutEvent(kFirstEvent + static_cast<uint32_t>(event),
                       "Meeting " + std::to_string(event + 1));
    }
    for (int group = 0; group < groups; ++group) {
        store.PutEvent(kFirstGroup + static_cast<uint32_t>(group),
                       "Class " + std::to_string(group + 1),
                       kFirstEvent + static_cast<uint32_t>(group % events));
    }
    const uint32_t runFlags[] = {CBaseRun::kFlagStopped,
                                 CBaseRun::kFlagStarted | CBaseRun::kFlagStopped, 0};
    for (int run = 0; run < runs; ++run) {
        store.PutRun(kFirstRun + static_cast<uint32_t>(run), "Heat " + std::to_string(run % 5 + 1),
                     kFirstGroup + static_cast<uint32_t>(run / 5), runFlags[run % 3],
                     static_cast<uint8_t>(run % 3));
    }
    for (int merge = 0; merge < merges; ++merge) {
        store.PutMerge(kFirstMerge + static_cast<uint32_t>(merge),
                       "Points " + std::to_string(merge + 1),
                       kFirstGroup + static_cast<uint32_t>(merge * 2),
                       merge % 2 == 0 ? ResultPageModel::kMergeCalculated : 0);
    }
    for (int event = 0; event < events; ++event) {
        store.OpenEvent(kFirstEvent + static_cast<uint32_t>(event),
                        kFirstCompetitor + static_cast<uint32_t>(event * competitorsPerEvent),
                        competitorsPerEvent);
    }
    store.ClearSent();
}

// The baseline: the records reach a console's store, and no page follows them.
void BM_FillStoreWithoutPages(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<PageStore>();
        state.ResumeTiming();
        Fill(*store, scale);
        state.PauseTiming();
        // What the store holds, to be sure the records arrived.
        int64_t competitors = 0;
        for (int event = 0; event < 5 * scale; ++event) {
            competitors +=
                store->Comm().GetCompetitorCount(kFirstEvent + static_cast<uint32_t>(event));
        }
        state.counters["competitors"] = static_cast<double>(competitors);
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillStoreWithoutPages)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Both pages made from the data, the first shown, then the second brought to the front.
void BM_BothPagesShownFromDataReady(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    CMain::RegisterPages();
    AdministrationWindow administration(1400, 800);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<PageStore>();
        Fill(*store, scale);
        CFrameLibraryChildWnd& window = administration.Open(*store);
        state.ResumeTiming();

        DialogArgs args;
        args.rmComm = &store->Comm();
        args.dataStore = &store->Comm().GetStore();
        CFrameLibraryPage* pages[2] = {};
        int index = 0;
        for (const char* factory : {CMain::kRegistrationPage, CMain::kResultPage}) {
            std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(factory, args);
            pages[index++] = page.get();
            window.AddPage(std::move(page));
        }
        window.OnDataReady();
        window.show();
        const bool first = ProcessEventsUntil([&pages] { return pages[0]->isVisible(); });
        window.GetFrameDialog()->SelectPage(1);
        const bool second = ProcessEventsUntil([&pages] { return pages[1]->isVisible(); });
        if (!first || !second) {
            state.SkipWithError("a page was not shown");
        }

        state.PauseTiming();
        administration.Close();
        store.reset();
        state.ResumeTiming();
    }
    CDialogFactory::UnregisterPage(CMain::kRegistrationPage);
    CDialogFactory::UnregisterPage(CMain::kResultPage);
}
BENCHMARK(BM_BothPagesShownFromDataReady)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A group of 2,000 competitors holding a run of the same 2,000, at a scripted server.
constexpr uint32_t kBigGroup = 0x80000010;
constexpr int kGroupCompetitors = 2000;

void LoadBigGroup(ResultManagerEcho& echo) {
    echo.Load();
    CModifyEvent group;
    group.SetId(kBigGroup);
    group.SetEventName("Open class");
    group.SetParentId(RMCommFixture::kEvent);
    echo.Deliver(DM_AddEvent, [&group](CVxBuffer& b) { WriteVxObject(b, group); });
    CModifyRun run;
    static_cast<CBaseRun&>(run) = *echo.Comm().FindRun(RMCommFixture::kRun);
    run.SetEventId(kBigGroup);
    echo.Deliver(DM_ModifyRun, [&run](CVxBuffer& b) { WriteVxObject(b, run); });
    std::vector<ResultManagerEcho::Competitor> competitors;
    for (int i = 0; i < kGroupCompetitors; ++i) {
        const auto id = static_cast<uint32_t>(i + 1);
        competitors.push_back({id,
                               std::to_string(id),
                               "Rider",
                               std::to_string(i),
                               5000 + id,
                               static_cast<uint16_t>(i + 1),
                               {},
                               i % 2 == 0 ? "Junior" : "Senior"});
    }
    echo.SetCompetitors(kBigGroup, competitors);
    echo.SetCompetitors(RMCommFixture::kRun, competitors);
}

// The competitor database window the real registration page makes beside its panes: the
// stand-in case keeps it, so that the two cases differ by the three panes alone.
void RegisterDatabaseWindow() {
    CDialogFactory::RegisterPane(CRegistrationPage::kDatabaseWindow,
                                 [](const DialogArgs&) -> std::unique_ptr<IFramePane> {
                                     return std::make_unique<CCompetitorDatabaseDialog>();
                                 });
}

// Both pages made from the data; the registration page shows the group and the result page its
// run, each answered by the server until it has nothing more to send. First argument 1: the real
// panes; 0: stand-in panes that show nothing (the rest of the event dialogs real in both).
// Second argument 0: only the console's own work is timed, the scripted server's writing of its
// answers is not (a real server does it in its own process); 1: the server's writing is timed
// too.
void BM_GroupPagesShown(benchmark::State& state) {
    const bool realPanes = state.range(0) != 0;
    const bool serverTimed = state.range(1) != 0;
    CMain::RegisterPages();
    AdministrationWindow administration(1400, 800);
    for (auto _ : state) {
        state.PauseTiming();
        auto echo = std::make_unique<ResultManagerEcho>();
        LoadBigGroup(*echo);
        RegisterEventDialogs();
        std::optional<FakeFramePanes> standIns;
        if (!realPanes) {
            standIns.emplace();
            RegisterDatabaseWindow();
        }
        CFrameLibraryChildWnd& window = administration.Open(echo->Comm());
        state.ResumeTiming();

        DialogArgs args;
        args.rmComm = &echo->Comm();
        args.module = &echo->m_module;
        CFrameLibraryPage* pages[2] = {};
        int index = 0;
        for (const char* factory : {CMain::kRegistrationPage, CMain::kResultPage}) {
            std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(factory, args);
            pages[index++] = page.get();
            window.AddPage(std::move(page));
        }
        window.OnDataReady();
        window.show();
        const auto settle = [&echo, &state, serverTimed] {
            if (!serverTimed) {
                // The clock runs only while the console handles what the server sent.
                state.PauseTiming();
                echo->m_onHandling = [&state](bool handling) {
                    if (handling) {
                        state.ResumeTiming();
                    } else {
                        state.PauseTiming();
                    }
                };
            }
            while (echo->Answer() > 0) {
            }
            if (!serverTimed) {
                echo->m_onHandling = nullptr;
                state.ResumeTiming();
            }
            ProcessEventsUntil([] { return true; });
        };
        const bool first = ProcessEventsUntil([&pages] { return pages[0]->isVisible(); });
        pages[0]->SendMessage(CRegistrationPage::kTreeSelectionMessage, kBigGroup);
        settle();
        window.GetFrameDialog()->SelectPage(1);
        const bool second = ProcessEventsUntil([&pages] { return pages[1]->isVisible(); });
        pages[1]->SendMessage(CResultPage::kSelectItemMessage, RMCommFixture::kRun);
        settle();
        if (!first || !second) {
            state.SkipWithError("a page was not shown");
        }

        state.PauseTiming();
        administration.Close();
        standIns.reset();
        echo.reset();
        state.ResumeTiming();
    }
    for (const char* pane : {"CEventFormView", "CRegistrationView", "CRunMergeView",
                             CRegistrationPage::kDatabaseWindow}) {
        CDialogFactory::UnregisterPane(pane);
    }
    CDialogFactory::UnregisterPage(CMain::kRegistrationPage);
    CDialogFactory::UnregisterPage(CMain::kResultPage);
}
BENCHMARK(BM_GroupPagesShown)
    ->ArgNames({"real", "server"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The Setup tab made from the data and shown: its selector filled with the events, its three
// modeless dialogs made over the decoder list, the setup frame and its timer. 20 events and 200
// connected decoders on 200 ports.
void BM_SetupTabShownFromDataReady(benchmark::State& state) {
    constexpr int kEvents = 20;
    constexpr int kDecoders = 200;
    AdministrationWindow administration(1400, 800);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<PageStore>();
        for (int event = 0; event < kEvents; ++event) {
            store->PutEvent(kFirstEvent + static_cast<uint32_t>(event),
                            "Meeting " + std::to_string(event + 1));
        }
        auto decoders = std::make_unique<DecoderManagerScript>();
        std::vector<DecoderManagerScript::Port> ports;
        std::vector<DecoderManagerScript::Decoder> list;
        for (int index = 0; index < kDecoders; ++index) {
            const auto id = static_cast<uint32_t>(index + 1);
            ports.push_back({100 + id, "10.0.0." + std::to_string(index % 250 + 1), 5403, true});
            DecoderManagerScript::Decoder decoder;
            decoder.id = id;
            decoder.values.name = "Decoder " + std::to_string(id);
            decoder.values.type = 38;
            decoder.values.state = 1;
            decoder.values.linkId = 100 + id;
            list.push_back(decoder);
        }
        decoders->Connect(ports, list);
        CFrameLibraryChildWnd& window = administration.Open(*store);
        state.ResumeTiming();

        DialogArgs args;
        args.rmComm = &store->Comm();
        args.dmComm = &decoders->Comm();
        args.dataStore = &store->Comm().GetStore();
        std::unique_ptr<CFrameLibraryPage> made =
            CSystemSetupPage::Create(args, std::make_unique<ArchiverStandIn>(true));
        CFrameLibraryPage* page = made.get();
        window.AddPage(std::move(made));
        window.OnDataReady();
        window.show();
        if (!ProcessEventsUntil([page] { return page->isVisible(); })) {
            state.SkipWithError("the tab was not shown");
        }

        state.PauseTiming();
        administration.Close();
        decoders.reset();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetupTabShownFromDataReady)->Unit(benchmark::kMillisecond);

}  // namespace
