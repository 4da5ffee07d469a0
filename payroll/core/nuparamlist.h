#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TLwQuery;

// An entry of the task-parameter catalogue (ZpNuPars).
struct TNuFmtRec {
    // 0 parameter 1 (percent, coefficient), 1 parameter 2 (days, hours), 2 parameter 3 (sums).
    int ParNum = 0;
    // 0..15; 0 is the "none" entry.
    int ParIndex = 0;
    QString Title;
    QString Suff;
    QString Comm;
    // The name formulas read the task value by; may be empty.
    QString NameInFrml;
};

// A name of a task value that formulas may read, bound to its slot of the
// task's value array.
struct TNuSystemName {
    const char16_t* Name;
    int Slot;
    const char16_t* Description;
};
// The eight names of the system's own task values: ПБ ПО ПУ ПТ ПЦ ПВ ПР ПФ.
const std::vector<TNuSystemName>& NuSystemNames();

// The task-parameter catalogue, with the thirteen defaults when the table is
// empty. Reloads only when the change marker 'NuParams' moved.
class TNuParamList {
public:
    static constexpr int kMaxIndex = 15;

    // On the database of this moment.
    TNuParamList();
    ~TNuParamList();
    TNuParamList(const TNuParamList&) = delete;
    TNuParamList& operator=(const TNuParamList&) = delete;

    // The marker seen at the last refresh; -1 never read.
    qint64 ChangeMark = -1;
    // Set by every load and save; a window that built its own lists from the
    // catalogue rebuilds them and clears it.
    bool Reloaded = false;

    // True when unchanged, else Load().
    bool Refresh();
    // Reads the marker 'NuParams'; whether it equals the one seen before.
    bool IsUnchanged();
    // With read, IsUnchanged(); without, forgets the marker so the next
    // refresh reloads.
    void ResetChangeMark(bool read);
    // Reads the table ordered by parameter and index; an empty table gives
    // the defaults. Query errors pass on.
    bool Load();
    void FillDefaults();
    // Replaces the table by the catalogue in one transaction; false (shown)
    // on failure, the catalogue in memory unchanged. A catalogue read before
    // another user's save is refused (said in a message box). Saving exactly the three
    // "none" entries leaves the table with them, and the catalogue in memory
    // is then what the table gives back: the defaults.
    bool Save();

    int Count() const { return int(items_.size()); }
    const TNuFmtRec& Items(int index) const { return items_[size_t(index)]; }
    const TNuFmtRec* Find(int parNum, int parIndex) const;
    // Takes the lowest free index 1..15 of the parameter; null when all are taken.
    const TNuFmtRec* AddValue(int parNum, const QString& title, const QString& suff, const QString& comm,
                              const QString& nameInFrml);
    // Changes an existing entry; nothing when absent.
    void UpdateValue(int parNum, int parIndex, const QString& title, const QString& suff, const QString& comm,
                     const QString& nameInFrml);
    // Removes an entry; false when absent.
    bool RemoveValue(int parNum, int parIndex);
    // Whether the entry may be stored. reason 1: the title is taken within the
    // parameter; 2: the name in formulas is taken under another parameter or
    // is a system name.
    bool CheckValue(int parNum, int parIndex, const QString& title, const QString& nameInFrml, int& reason) const;
    // The system names (value = slot), then every named entry with an index
    // (value = its parameter number).
    void GetNames(QStringList& names, std::vector<int>& values) const;
    // The slot or parameter number of a name in that list (case ignored, the
    // first hit winning); false when none.
    bool FindName(const QString& name, int& slot) const;
    // The three indexes of a task format; false as soon as one of the entries
    // is missing.
    bool DecodeZdFmt(int zdFmt, int& p1, int& p2, int& p3) const;
    // The titles (full) or short names of a format's parameters; noParams
    // gives "%", "-", "сумма"; nothing changes when an entry is missing.
    void GetNuParamTitles(int zdFmt, bool noParams, bool full, QString& t1, QString& t2, QString& t3) const;

private:
    TNuFmtRec* FindEntry(int parNum, int parIndex);
    void Sort();
    std::unique_ptr<TLwQuery> query_;
    std::vector<TNuFmtRec> items_;
};

// The program's catalogue, created on first use on the current database.
TNuParamList& NuParamList();
void FreeNuParamList();
