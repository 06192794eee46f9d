// The result and lap-time exports against the scripted result manager: the laps of a 24-hour race
// (100,000 laps of 50 competitors with 8 sections) written to CSV and to HTML from the moment the
// lap-time view is opened, each with the peak memory it adds beside the file's size; a 500-row
// race result written in the four formats with the column set swapped in and back. Each beside a
// plain fwrite of the same file's bytes; the lap-time files' writing also alone, the view held.
#include "bench/console/FileExportMeasure.h"
#include "console/controls/RMListCtrl.h"
#include "console/exchange/ExportFileChoice.h"
#include "console/exchange/ExportLaptimes.h"
#include "console/exchange/ExportResult.h"
#include "console/exchange/ExportSubject.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr int kCars = 50;
constexpr int kLaps = 100'000;
constexpr size_t kSections = 8;
constexpr int kResultRows = 500;

std::string Time(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%03d", static_cast<int>(ms / 60000),
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The race's run with its competitors, its laps in the view's order (by competitor, then lap)
// and its 500-row result, the lap-time view's answer built once.
class Race {
public:
    Race() {
        m_echo.Load();
        m_echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
        std::vector<ResultManagerEcho::Competitor> competitors;
        for (int car = 0; car < kCars; ++car) {
            competitors.push_back({static_cast<uint32_t>(100 + car), std::to_string(car + 1),
                                   "Driver", "Number " + std::to_string(car + 1)});
        }
        m_echo.ReopenCompetitors(kRun, competitors, m_watcher);
        std::vector<resultviews::LapTimesRow> laps;
        const int perCar = kLaps / kCars;
        for (int car = 0; car < kCars; ++car) {
            for (int lap = 1; lap <= perCar; ++lap) {
                const int64_t lapMs = 86'000 + (car * 37 + lap * 11) % 3000;
                std::vector<std::string> sections;
                for (size_t s = 0; s < kSections; ++s) {
                    sections.push_back(Time(lapMs / 8 + static_cast<int64_t>(s) * 7));
                }
                laps.push_back({static_cast<int32_t>(laps.size() + 1),
                                static_cast<uint32_t>(100 + car), Time(lap * lapMs), lap, lap,
                                Time(lapMs), "151.2", sections,
                                static_cast<uint8_t>(lap % 17 == 0 ? 3 : 0), 40});
            }
        }
        m_columns = resultviews::LapTimesColumns(kSections);
        m_rows = resultviews::LapTimesRows(laps, kSections);
        m_echo.ScriptAnswer(RM_ViewSubscribe, [this](CMessage& message) {
            std::string name;
            int32_t viewId = 0;
            message.GetString(name).GetInt32(viewId);
            m_echo.Deliver(RM_ViewSubscribe, [&](CVxBuffer& b) {
                b.PutInt32(viewId);
                b.PutRawVector(m_columns);
            });
            m_echo.Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
                b.PutInt32(viewId);
                b.PutRawVector(m_rows);
            });
        });
    }

    ResultManagerEcho& Echo() { return m_echo; }

    // The run's race result as its window lists it.
    void OpenResults(CRMListCtrl& list) {
        m_echo.ScriptAnswer(RM_ViewSubscribe, {});
        std::vector<resultviews::ResultRow> rows;
        for (int i = 0; i < kResultRows; ++i) {
            rows.push_back({i + 1, i + 1, std::to_string(i + 1), "Driver " + std::to_string(i),
                            500 - i, Time(86'000 + i), "+" + Time(i * 100), Time(100)});
        }
        m_echo.SetResults(kRun, rows);
        list.SetDataSource(nullptr, &m_echo.Comm());
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        list.OpenView("lgView_Results", true, parameters, 0);
        m_echo.Answer();
    }

private:
    class Watcher : public CCompetitorsObserver {};

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    Watcher m_watcher;
    Bytes m_columns;
    Bytes m_rows;
};

Race& SharedRace() {
    static Race race;
    return race;
}

// From opening the run's lap-time view to the file written, as leaving the wizard's page does.
void LaptimeExport(benchmark::State& state, const char* name) {
    Race& race = SharedRace();
    TempDir folder;
    const std::string path = (folder.Path() / name).string();
    MeasureFileExport(state, path, [&] {
        CExportLaptimes laptimes;
        laptimes.SetDataSource(nullptr, &race.Echo().Comm());
        laptimes.SetRunId(kRun);
        laptimes.SetFileName(path);
        laptimes.SetSectionTimes(true);
        laptimes.Open();
        race.Echo().Answer();
        return laptimes.IsWritten();
    });
}

void BM_LaptimesCsv(benchmark::State& state) {
    LaptimeExport(state, "laps.csv");
}
BENCHMARK(BM_LaptimesCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LaptimesHtml(benchmark::State& state) {
    LaptimeExport(state, "laps.html");
}
BENCHMARK(BM_LaptimesHtml)->Unit(benchmark::kMillisecond)->Iterations(3);

// The writing alone, the view's laps already in the hidden list: what the export adds to holding
// the view.
void LaptimeWriting(benchmark::State& state, const char* name) {
    Race& race = SharedRace();
    TempDir folder;
    const std::string path = (folder.Path() / name).string();
    CExportLaptimes laptimes;
    laptimes.SetDataSource(nullptr, &race.Echo().Comm());
    laptimes.SetRunId(kRun);
    laptimes.SetFileName(path);
    laptimes.Open();
    race.Echo().Answer();
    const ExportSubject run = ExportSubject::Of(&race.Echo().Comm(), kRun);
    const ExportFileChoice choice(ExportFileChoice::kLaptimes);
    MeasureFileExport(state, path, [&] {
        return choice.Write(laptimes, path, run, "lgHeader_Laptimes_of", "lgLabel_On");
    });
}

void BM_LaptimesCsvWritingAlone(benchmark::State& state) {
    LaptimeWriting(state, "laps.csv");
}
BENCHMARK(BM_LaptimesCsvWritingAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LaptimesHtmlWritingAlone(benchmark::State& state) {
    LaptimeWriting(state, "laps.html");
}
BENCHMARK(BM_LaptimesHtmlWritingAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: a file's bytes, already in memory, written with one fwrite.
void PlainWrite(benchmark::State& state, const char* name,
                const std::function<void(const std::string&)>& export_) {
    TempDir folder;
    const std::string exported = (folder.Path() / name).string();
    export_(exported);
    const std::string bytes = ReadBytes(exported);
    const std::string path = (folder.Path() / "plain").string();
    MeasureFileExport(state, path, [&] {
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return file != nullptr && std::fclose(file) == 0 && written;
    });
}

void WriteLaptimes(const std::string& path) {
    CExportLaptimes laptimes;
    laptimes.SetDataSource(nullptr, &SharedRace().Echo().Comm());
    laptimes.SetRunId(kRun);
    laptimes.SetFileName(path);
    laptimes.Open();
    SharedRace().Echo().Answer();
}

void BM_PlainWriteOfTheLaptimesCsv(benchmark::State& state) {
    PlainWrite(state, "laps.csv", WriteLaptimes);
}
BENCHMARK(BM_PlainWriteOfTheLaptimesCsv)->Unit(benchmark::kMillisecond);

void BM_PlainWriteOfTheLaptimesHtml(benchmark::State& state) {
    PlainWrite(state, "laps.html", WriteLaptimes);
}
BENCHMARK(BM_PlainWriteOfTheLaptimesHtml)->Unit(benchmark::kMillisecond);

// The 500-row race result with the race set swapped in and the list's columns back after.
void ResultExport(benchmark::State& state, const char* name) {
    CRMListCtrl list;
    SharedRace().OpenResults(list);
    TempDir folder;
    const std::string path = (folder.Path() / name).string();
    CExportResult result;
    result.SetData(nullptr, &SharedRace().Echo().Comm());
    result.SetList(&list);
    result.SetId(kRun);
    result.SetFileName(path);
    MeasureFileExport(state, path,
                      [&] { return result.Export() == CExportResult::Outcome::kWritten; });
}

void BM_Result500Csv(benchmark::State& state) {
    ResultExport(state, "result.csv");
}
BENCHMARK(BM_Result500Csv)->Unit(benchmark::kMillisecond);

void BM_Result500Txt(benchmark::State& state) {
    ResultExport(state, "result.txt");
}
BENCHMARK(BM_Result500Txt)->Unit(benchmark::kMillisecond);

void BM_Result500Html(benchmark::State& state) {
    ResultExport(state, "result.html");
}
BENCHMARK(BM_Result500Html)->Unit(benchmark::kMillisecond);

void BM_Result500Xml(benchmark::State& state) {
    ResultExport(state, "result.xml");
}
BENCHMARK(BM_Result500Xml)->Unit(benchmark::kMillisecond);

void BM_PlainWriteOfTheResult500Html(benchmark::State& state) {
    PlainWrite(state, "result.html", [](const std::string& path) {
        CRMListCtrl list;
        SharedRace().OpenResults(list);
        CExportResult result;
        result.SetData(nullptr, &SharedRace().Echo().Comm());
        result.SetList(&list);
        result.SetId(kRun);
        result.SetFileName(path);
        result.Export();
    });
}
BENCHMARK(BM_PlainWriteOfTheResult500Html)->Unit(benchmark::kMillisecond);

}  // namespace
