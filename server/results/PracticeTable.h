#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/DMCommObserver.h"
#include "server/results/PracticeRow.h"
#include "server/results/PracticeSubject.h"
#include "server/results/PracticeTransponderInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CBasePassing;
class CDMComm;
class CVxBuffer;
class CData;

// The practice ranking: while no run is current, every transponder that crosses a start/finish
// line gets a row with its laps, ranked by best lap; rows of transponders that stay silent for
// the time-out go. What is known of each transponder's owner is kept in the data folder's
// "TransponderInfo.data" and outlives the rows.
//
// Everything runs on the result manager's thread: passings from its client of the virtual
// decoder manager, its timer ticks and the views' reads during notifications.
class CPracticeTable : public CDMCommObserver, public CPracticeSubject {
public:
    static constexpr uint32_t kCacheVersion = 0x01000000;
    static constexpr const char* kCacheFileName = "TransponderInfo.data";
    // Whole seconds, settings of the owning module.
    static constexpr const char* kCacheTimeoutKey = "practice/cachetimeout";
    static constexpr const char* kMinimumLapTimeKey = "practice/minimumlaptime";
    static constexpr const char* kTimeoutKey = "practice/timeout";
    static constexpr int64_t kDefaultCacheTimeoutUs = 14'400'000'000;
    static constexpr int64_t kDefaultMinimumLapTimeUs = 15'000'000;
    static constexpr int64_t kDefaultTimeoutUs = 3'600'000'000;
    // Lower numbers are no transponders of drivers.
    static constexpr uint32_t kFirstTransponder = 10000;
    // Timelines by their kind, bits 8 to 15 of the id.
    static constexpr uint32_t kStartFinishKind = 1;
    static constexpr uint32_t kPitStartFinishKind = 4;
    // Ticks of the result manager's 200 ms timer between the periodic steps (each runs when its
    // counter passes the value).
    static constexpr int32_t kExpiryTicks = 120;
    static constexpr int32_t kSaveTicks = 1200;
    static constexpr int32_t kRefreshTicks = 60;
    // Records taken by one refresh step.
    static constexpr size_t kRefreshBatch = 100;
    // Notification kinds.
    static constexpr int32_t kRowsAdded = 1;
    static constexpr int32_t kRowsModified = 2;
    static constexpr int32_t kRowsRemoved = 3;

    // Makes the data folder when missing, attaches to the client and loads the cache and the
    // settings. The module logs and keeps the settings; comm and data are the module's and
    // outlive the table.
    CPracticeTable(CBaseModule& module, CDMComm* comm, CData* data);
    // Saves the cache, so that what was learnt since the last periodic save is kept.
    ~CPracticeTable() override;
    CPracticeTable(const CPracticeTable&) = delete;
    CPracticeTable& operator=(const CPracticeTable&) = delete;

    // The passings of module 3; ignored while a run is current.
    void OnPassings(const std::vector<CBasePassing>& passings) override;
    // Every tick of the result manager: expiry, saving and refreshing, each on its own count;
    // nothing while a run is current.
    void OnTimer();

    void AddPassing(const CBasePassing& passing);
    void ExpireRows();
    void ReadSystemProxy();
    // Marks up to kRefreshBatch due records as asked for and logs the step.
    void RefreshTransponderInfo();
    // Writes the cache whole through a temporary file, then the settings. A file that could not
    // be read at start is set aside first; when that fails nothing is written. False when
    // nothing was saved.
    bool SaveCache();
    // Takes owner information from a "competitors" document (UTF-8): each child's "transponder"
    // names a known record, whose nickname, names, picture address and colour it sets. False,
    // and nothing changed, for a document that is not well formed or has another root.
    bool ApplyTransponderInfo(const std::string& document);

    // For the views. The four change lists hold the rows of the notification under way.
    CObjectVector<CPracticeRow>& GetRows() { return m_allRows; }
    CObjectVector<CPracticeRow>& GetAddedRows() { return m_addedRows; }
    CObjectVector<CPracticeRow>& GetModifiedRows() { return m_modifiedRows; }
    CObjectVector<CPracticeRow>& GetTouchedRows() { return m_touchedRows; }
    CObjectVector<CPracticeRow>& GetRemovedRows() { return m_removedRows; }
    int64_t GetBestLapTime() const { return m_bestLapTime; }
    const std::string& GetBestLapName() const { return m_bestLapName; }
    int64_t GetLastPassingTime() const { return m_lastPassingTime; }

    CPracticeRow* FindRow(uint32_t transponder) const;
    CPracticeTransponderInfo* FindInfo(uint32_t transponder) const {
        return m_infoMap.Lookup(transponder);
    }
    size_t GetInfoCount() const { return m_infoMap.GetCount(); }
    CObjectVector<CPracticeTransponderInfo>& GetPendingInfo() { return m_pending; }
    const std::string& GetCacheFilePath() const { return m_cacheFilePath; }
    const std::string& GetProxy() const { return m_proxy; }
    int64_t GetMinimumLapTime() const { return m_minimumLapTime; }
    int64_t GetRowTimeout() const { return m_rowTimeout; }
    int64_t GetCacheTimeout() const { return m_cacheTimeout; }

private:
    bool IsRunCurrent() const;
    CPracticeRow* FindOrCreateRow(uint32_t transponder);
    void AddPending(CPracticeTransponderInfo* info);
    void RecomputeBest();
    void NotifyChanges();
    void LoadCache();
    // Reads the records of the file's content; false when it is damaged or of a newer version.
    bool ReadCache(CVxBuffer& content);
    void ReadSettings();
    void WriteSettings();
    // Moves the file that could not be read to a free "<name>.bad" name.
    bool SetAsideUnreadableCache();
    // "Not used" for no proxy.
    std::string ProxyText() const;
    void Log(const std::string& text, uint8_t level);

    CDMComm* m_comm;  // not owned
    CData* m_data;    // not owned
    CBaseModule& m_module;
    int32_t m_expiryTicks = 0;
    int32_t m_saveTicks = 0;
    int32_t m_refreshTicks = 0;
    int64_t m_lastPassingTime = 0;
    int64_t m_bestLapTime = CPracticeRow::kNoTime;
    std::string m_bestLapName;
    int64_t m_minimumLapTime = kDefaultMinimumLapTimeUs;
    int64_t m_rowTimeout = kDefaultTimeoutUs;
    int64_t m_cacheTimeout = kDefaultCacheTimeoutUs;
    std::string m_cacheFilePath;
    std::string m_proxy;
    // The file found at start could not be read whole: it is set aside before it is written.
    bool m_setAsidePending = false;
    // The settings are read with a cache file that could be opened, and written back only then.
    bool m_settingsRead = false;

    std::map<uint32_t, std::unique_ptr<CPracticeRow>> m_rowMap;
    // Rows taken out of the map, kept until the views heard of their removal.
    std::vector<std::unique_ptr<CPracticeRow>> m_leavingRows;
    CObjectVector<CPracticeRow> m_addedRows;
    CObjectVector<CPracticeRow> m_modifiedRows;
    CObjectVector<CPracticeRow> m_touchedRows;
    CObjectVector<CPracticeRow> m_removedRows;
    CObjectVector<CPracticeRow> m_allRows;  // creation order
    // Creation and load order; owns the records (a later record of a number read from the file
    // replaces the earlier one in the map only).
    std::vector<std::unique_ptr<CPracticeTransponderInfo>> m_infoList;
    CObjectMap<uint32_t, CPracticeTransponderInfo> m_infoMap;
    CObjectVector<CPracticeTransponderInfo> m_pending;  // no record twice
};
