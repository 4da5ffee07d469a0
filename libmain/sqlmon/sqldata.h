#pragma once

#include "libmain/sqlmon/sqlmonfilter.h"
#include "libmain/util/dates.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <deque>
#include <functional>
#include <memory>

class IniFile;
class TLwIniFile;
class TLwQuery;

// One statement the monitor recorded.
struct TSqlItem {
    // The query that ran it: only compared, to find the record again when the
    // statement ends; never read after registration.
    const TLwQuery* Query = nullptr;
    // 1, 2, … in order of registration (again from 1 after the store is
    // cleared); shown as the statement's "№".
    int Number = 0;
    QString Caption;   // the line of the list
    QString SqlText;   // the statement as the query held it (passwords hidden)
    QString Text;      // what the upper editor shows
    QString ErrorText; // the error message; empty unless it failed
    QString Kind;
    QString Name;
    QString Action;
    QTime StartTime;
    QTime EndTime; // invalid until it ended or failed
    bool Passes = false;

    bool Failed() const { return !ErrorText.isEmpty(); }
    bool Ended() const { return EndTime.isValid(); }
    // EndTime − StartTime in milliseconds (a run over midnight counts on).
    qint64 RunMs() const;
};

// The entries of the monitor's list: records of the store, in store order.
// Display role: the caption; kItemRole: the record (TSqlItem*) as quintptr;
// kFailedRole: whether it failed.
class TSqlList : public QAbstractListModel {
    Q_OBJECT
public:
    enum { kItemRole = Qt::UserRole + 1, kFailedRole };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QList<TSqlItem*>& Items() const { return items_; }
    TSqlItem* Item(int row) const { return row >= 0 && row < items_.size() ? items_[row] : nullptr; }
    int IndexOf(const TSqlItem* item) const;

private:
    friend class TSqlData;
    // Puts the record right after the last entry of a smaller number, so that
    // the list stays in order of registration whatever order statements end
    // in.
    void Insert(TSqlItem* item);
    void RemoveAt(int row);
    void Reset(const QList<TSqlItem*>& items);

    QList<TSqlItem*> items_;
};

// The records of the statements run while the monitor records, oldest first,
// and the list of those shown. The store is bounded: past MaxItems records
// the oldest go (out of the list too).
class TSqlData : public QObject {
    Q_OBJECT
public:
    TSqlData();
    ~TSqlData() override;

    static constexpr int kDefaultMaxItems = 10000;

    // Substitute the parameter values into the shown text.
    bool ParseParams = false;
    // A header comment and the caller's context in the shown text.
    bool InsertComm = true;
    TFltRec Filter;
    // The time the records take (tests set a clock of their own).
    std::function<QDateTime()> Clock = [] { return Now().ToQDateTime(); };

    int MaxItems() const { return maxItems_; }
    // At least 1; drops the oldest records beyond it at once.
    void SetMaxItems(int count);

    // Registers a statement that starts: not listed until it ends. context
    // holds the caller's Kind, Name and Action. nullptr when the query has no
    // SQL text.
    TSqlItem* AddStatement(const TLwQuery& query, const QString& kind, const QString& name, const QString& action);
    // The newest record of the query that is still running gets the error
    // and is listed, filter or not. nullptr when there is none.
    TSqlItem* SetError(const TLwQuery* query, const QString& message);
    // The newest running record of the query ends, and is listed when it
    // passes the filter with its run time. nullptr when there is none.
    TSqlItem* SetFinished(const TLwQuery* query);

    int Count() const { return static_cast<int>(items_.size()); }
    // By position in the store (0 is the oldest); nullptr out of range.
    TSqlItem* ItemOrNil(int index) const;

    // The shown text of a statement with parameters: with InsertComm off or
    // ParseParams on, the SQL text with each parameter's first reference
    // (":" and the whole name, letter case as given) replaced by its value as
    // an SQL literal; otherwise a "/* Параметры" comment listing them above
    // the unchanged text. The value of a parameter that names a password is
    // never shown.
    QString ParamText(const TLwQuery& query) const;

    bool PassesFilter(const TSqlItem& item) const;
    bool PassesTime(qint64 runMs) const { return Filter.PassesTime(runMs); }
    // Passes again for every record that did not fail (failed ones stay
    // listed), and the list rebuilt from the records that pass.
    void Refilter();

    TSqlList& List() { return list_; }
    const TSqlList& List() const { return list_; }
    // Takes the entry out of the list; the record stays in the store and
    // comes back when the filter is applied again and it passes.
    void Unlist(int row);
    // Every record and entry; numbering starts again.
    void Clear();

    // ParseParams ("Params", 0/1), InsertComm ("InsertComm"), MaxItems
    // ("MaxItems") and the filter of section SqlMonitor.
    void LoadOptions(const IniFile& ini);
    // ParseParams, InsertComm and MaxItems, unless default.
    void SaveOptions(TLwIniFile& ini) const;

signals:
    // The record is about to be freed (the bound dropped it, or the store
    // was cleared).
    void itemDropped(const TSqlItem* item);
    // The number of records changed.
    void countChanged(int count);

private:
    TSqlItem* FindRunning(const TLwQuery* query) const;
    void DropOldest();

    std::deque<std::unique_ptr<TSqlItem>> items_;
    TSqlList list_;
    int maxItems_ = kDefaultMaxItems;
    int lastNumber_ = 0;
};

// A statement text with the literal after every PASSWORD keyword hidden.
QString HidePasswords(const QString& sql);
// Whether a parameter of that name carries a password.
bool IsPasswordParam(const QString& name);
