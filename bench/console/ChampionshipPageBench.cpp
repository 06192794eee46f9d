// The championship page showing a season of 20 rounds × 300 competitors (see
// ChampionshipSeason.h) over a scripted result manager: a refresh of the shown championship (its
// standings calculated, the standings page written and loaded into the console's browser), and a
// place-up round trip (the link's move and save, the server's echo read back into the list and
// the page refreshed from it). Beside them, the same page loaded into a shown bare browser, its
// HTML read without layout, its layout alone (each for the page as published and for its view
// form, which the page's browser is given), the layout that follows a change of two cells, and
// the page's own part of a refresh (calculate, file and view form).
#include "bench/console/ChampionshipSeason.h"
#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/ChampionshipPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/ui/HtmlView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "console/ui/ZelStyleTable.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// One console showing the season's championship on its championship page.
struct SeasonPage {
    SeasonPage() {
        styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&styles);
        echo.Load();
        page = std::make_unique<CChampionshipPage>(&echo.m_module, &echo.Comm());
        page->resize(1400, 800);
        page->InitDialog();
        page->show();
        QCoreApplication::processEvents();
        CChampionshipList& list = *page->Presenter()->GetList();
        std::unique_ptr<Championship::CChampionship> made = list.CreateChampionship();
        made->SetName("Season");
        made->SetSeason("2026");
        FillSeason(*made);
        list.SaveChampionship(std::move(made));
        echo.Answer();
        Championship::CChampionship* season = list.GetFirst();
        page->Presenter()->OnHtmlAction("?action=5&id=" +
                                        std::to_string(season->GetSequenceNumber()));
        page->Presenter()->SetShowTies(true);
    }
    ~SeasonPage() {
        const std::string preview = page->GetPreviewPath();
        page.reset();
        CZelStyleTable::SetCurrent(nullptr);
        std::remove(preview.c_str());
    }

    CZelStyleTable styles;
    ResultManagerEcho echo;
    std::unique_ptr<CChampionshipPage> page;
};

void BM_PageRefresh(benchmark::State& state) {
    SeasonPage season;
    // The show-ties box changes the page every time, so that every refresh loads it.
    bool ties = true;
    for (auto _ : state) {
        ties = !ties;
        season.page->Presenter()->SetShowTies(ties);
        benchmark::DoNotOptimize(season.page->Browser()->document());
    }
    state.counters["standings"] = static_cast<double>(
        season.page->Presenter()->GetShownChampionship()->GetStandings().GetCount());
}
BENCHMARK(BM_PageRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaceUpRoundTrip(benchmark::State& state) {
    SeasonPage season;
    for (auto _ : state) {
        season.page->Presenter()->OnHtmlAction("?action=1&id=2");
        season.echo.Answer();
        benchmark::DoNotOptimize(season.page->Presenter()->GetShownChampionship());
    }
}
BENCHMARK(BM_PlaceUpRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

// The baselines: the same standings page loaded into a shown browser of about the page's size,
// nothing else; and its HTML read into a text document without any layout.
class Owner : public IHtmlViewOwner {
public:
    void OnHtmlAction(const std::string&) override {}
    bool CanOpenExternalLink(const std::string&) override { return false; }
};

// The season's standings page with links and tasks: as published, or in its view form.
std::string StandingsPage(bool viewForm) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    championship.Calculate();
    return viewForm ? championship.GetStandingsViewHtml(true, true)
                    : championship.GetStandingsHtml(true, true);
}

void ShownBrowserLoad(benchmark::State& state, bool viewForm) {
    const std::string page = StandingsPage(viewForm);
    Owner owner;
    CHtmlView view(nullptr, owner);
    // As the page's browser: its scroll bar always there.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(1000, 760);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.SetPageHtml(page);
        benchmark::DoNotOptimize(view.document());
    }
}

void BM_ShownBrowserLoad(benchmark::State& state) {
    ShownBrowserLoad(state, false);
}
BENCHMARK(BM_ShownBrowserLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShownBrowserLoadViewForm(benchmark::State& state) {
    ShownBrowserLoad(state, true);
}
BENCHMARK(BM_ShownBrowserLoadViewForm)->Unit(benchmark::kMillisecond)->Iterations(5);

void ParseOnly(benchmark::State& state, bool viewForm) {
    const QString page = QString::fromStdString(StandingsPage(viewForm));
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(page);
        benchmark::DoNotOptimize(document.blockCount());
    }
}

void BM_ParseOnly(benchmark::State& state) {
    ParseOnly(state, false);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParseOnlyViewForm(benchmark::State& state) {
    ParseOnly(state, true);
}
BENCHMARK(BM_ParseOnlyViewForm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The standings page read once into a text document of about the browser's width; each iteration
// lays the whole document out again at a width one pixel different.
void LayoutOnly(benchmark::State& state, bool viewForm) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setTextWidth(980);
    document.setHtml(QString::fromStdString(StandingsPage(viewForm)));
    document.documentLayout()->documentSize();
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        document.setTextWidth(wider ? 981 : 980);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

void BM_LayoutOnly(benchmark::State& state) {
    LayoutOnly(state, false);
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LayoutOnlyViewForm(benchmark::State& state) {
    LayoutOnly(state, true);
}
BENCHMARK(BM_LayoutOnlyViewForm)->Unit(benchmark::kMillisecond)->Iterations(5);

// The laid-out standings page with the names of two neighbouring rows changed in place, as a place
// up changes them, in one edit: the whole standings table is laid out again even so, so changing
// only the cells a refresh changes would spare the reading of the page but not its layout.
void BM_TwoCellRelayout(benchmark::State& state) {
    Championship::CChampionship championship(1, -1);
    FillSeason(championship);
    championship.Calculate();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setTextWidth(980);
    document.setHtml(QString::fromStdString(championship.GetStandingsHtml(true, true)));
    document.documentLayout()->documentSize();
    QTextTable* standings = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table != nullptr && (standings == nullptr || table->rows() > standings->rows())) {
            standings = table;
        }
    }
    if (standings == nullptr || standings->rows() < 4) {
        state.SkipWithError("no standings table");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        QTextCursor edit(&document);
        edit.beginEditBlock();
        for (int row = 2; row <= 3; ++row) {
            const QTextTableCell cell = standings->cellAt(row, 3);
            QTextCursor text = cell.firstCursorPosition();
            text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            text.insertText(QString("Driver %1").arg(++n));
        }
        edit.endEditBlock();
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}
BENCHMARK(BM_TwoCellRelayout)->Unit(benchmark::kMillisecond)->Iterations(5);

// The page's own part of a refresh: the standings calculated, the preview file written and the
// view form made.
void BM_PreviewWrite(benchmark::State& state) {
    SeasonPage season;
    Championship::CChampionship& shown = *season.page->Presenter()->GetShownChampionship();
    for (auto _ : state) {
        shown.Calculate();
        shown.SaveStandingsHtml(season.page->GetPreviewPath(), true, true);
        benchmark::DoNotOptimize(shown.GetStandingsViewHtml(true, true));
    }
}
BENCHMARK(BM_PreviewWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
