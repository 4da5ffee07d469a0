#pragma once

#include "platform/datetime.h"

#include <QString>

#include <functional>
#include <vector>

class TLwQuery;

// One dated value of an additional characteristic.
struct TValPrzItem {
    QString Shifr;
    int Spr = 0;     // owner kind: 1 organisation, 2 subdivision, 3 employee
    int DefCode = 0; // the characteristic
    int Prz = 0;     // its flags: 1 holds for the whole month, 2 only until the end of its year
    int RecCode = 0; // the owner
    int IntVal = 0;
    double NumVal = 0;
    QString StrVal;
    TDateTime DateVal;
    TDateTime YMDDate;
    int RefVal = 0; // the user code of the referenced entry (format 5)
    int Fmt = 0;
    TDateTime BegDate; // moved to the first of its month with flag 1
    int ID = 0;
    int Depth = 0; // depth of the owning subdivision (kind 2)
};

// The values of one owner kind, ordered by characteristic, then newest
// first (for subdivisions: the deepest first among values of one date), ties
// by the greatest ID.
class TValPrzList {
public:
    explicit TValPrzList(int spr = 3) : spr_(spr) {}
    int Spr() const { return spr_; }

    // Whether a subdivision lies under another (or is it); for kind 2.
    std::function<bool(int podr, int ancestor)> IsUnder;
    // The depth of a subdivision in its tree; for kind 2, where among
    // values of one date the deepest subdivision's comes first.
    std::function<int(int podr)> Depth;

    // Replaces the values by those given (in any order) and binds the owner.
    void Assign(std::vector<TValPrzItem> items, int recCode);
    // Binds the owner without reading: kind 2 binds the task's subdivision
    // over the values of every subdivision.
    void SetRecord(int recCode) { recCode_ = recCode; }
    int Record() const { return recCode_; }
    const std::vector<TValPrzItem>& Items() const { return items_; }

    // The value of the characteristic in force at the date: latest gives the
    // newest fitting value (for subdivisions the deepest), else the oldest.
    const TValPrzItem* FindValue(int defCode, bool latest, TDateTime date) const;
    // The value as a number by its format (0 for text and unknown formats).
    static double ItemValue(const TValPrzItem& item);
    // The number in force at the date, or at the single date argument; more
    // than one argument throws EZpSyntaxError. A year-only characteristic
    // set in another year than the date gives 0.
    double ValueAt(int defCode, const std::vector<double>& args, TDateTime date) const;

    // The statement reading the values of the kind: for kind 3 of the
    // employees keys (sorted by owner), for the other kinds all of them.
    // Columns RecCode, Shifr, Spr, DefCode, Prz, IntVal, NumVal, StrVal,
    // DateVal, YMDDate, RefVal, Fmt, BegDate, ID.
    static QString SelectSql(int spr, const QString& keyList = QString());
    // Reads the row the query stands on.
    static TValPrzItem ReadRow(const TLwQuery& query);
    // Reads all values of the kind with one statement (kinds 1 and 2, once a run).
    void Load(TLwQuery& query);

private:
    int spr_;
    int recCode_ = 0;
    std::vector<TValPrzItem> items_;
};
