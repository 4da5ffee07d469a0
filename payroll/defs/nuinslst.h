#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <memory>

class TLwQuery;

// One summation list as the inclusion table of a code shows it: the version
// in force on the day the table was opened. Built-in lists have no row (ID 0)
// and cannot be edited.
struct TNuInSLstItem {
    int ID = 0;
    QString Shifr;
    QString Name;
    TDateTime InpDate;
    QList<int> Codes;
    bool Included = false;
};

// In which summation lists one code takes part, and the change of that.
// Only the version of each list in force on the given day is shown and
// written; older and later versions keep their own codes.
class TNuInSLst {
public:
    // On the connection of the named database (empty: the current one).
    explicit TNuInSLst(const QString& databaseName = QString());
    ~TNuInSLst();

    // Reads every list (the version in force on day; 0: today) and the
    // three built-in ones, sorted by name, each marked when it holds code.
    // Query errors are shown; false then.
    bool Load(int code, TDateTime day = TDateTime());

    QList<TNuInSLstItem>& Items() { return items_; }
    int Code() const { return code_; }

    // Writes the marks: each changed version gains or loses the code, its
    // codes ascending. The codes are re-read under lock, so what another
    // user wrote to the same list meanwhile is kept. False (nothing
    // written) on a query error, which is shown.
    bool Save();

private:
    std::unique_ptr<TLwQuery> query_;
    QString databaseName_;
    QList<TNuInSLstItem> items_;
    QList<bool> loaded_;
    int code_ = 0;
};

// The comma text of codes, ascending, repeats dropped.
QString SortedNuCodesText(QList<int> codes);
