#pragma once

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CZelListCtrl;

// The passing export: the timing window's passing list written to a CSV, text or HTML file with
// the columns it shows or with every column it defines; the list shows its own columns again
// afterwards (their widths are those showing them gives). User interface thread; the list must
// outlive the export.
class CExportPassing {
public:
    enum class Outcome { kWritten, kNotWritten, kSubjectMissing };

    // Neither is owned.
    void SetData(CMain* main, CRMComm* comm);
    CRMComm* GetComm() const { return m_comm; }
    void SetList(CZelListCtrl* list) { m_list = list; }
    CZelListCtrl* GetList() const { return m_list; }
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetId() const { return m_id; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetCurrentColumns(bool current) { m_currentColumns = current; }

    // Writes the file of the type its name's extension says (anything but CSV and text is a
    // page); nothing without a list or when the run is gone.
    Outcome Export();
    // Every column the list defines, in the order of their ids.
    void ShowAllColumns();

private:
    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    CZelListCtrl* m_list = nullptr;
    std::string m_fileName;
    bool m_currentColumns = false;
    uint32_t m_id = 0;
};
