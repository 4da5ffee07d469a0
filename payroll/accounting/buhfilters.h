#pragma once

#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"

class TDBFlt;
class TFltDate;
class TCustomFltDate;
class TFltReal;

// Ready-made filter fields of the postings lists and the accounting
// reports. Each adder takes the column with its table alias ("Prv.DateReg")
// and returns the new field.

// The user who wrote a posting: off and exact at first, the login as value;
// a user who may not see others' postings gets it on and read-only. Its
// value list holds the users with postings of the current chart in the
// period of DateField (when that is on).
class TFltPrvShuser : public TFltString {
public:
    explicit TFltPrvShuser(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltPrvShuser"); }
    TCustomFltDate* DateField = nullptr;
    QString SourceTable = QStringLiteral("BUHPROV");
    void BeforeDropDown(int row) override;
    // The statement of the value list (empty without a period).
    QString UsersSql();
};

// The kind of source document: items are the kinds' captions by position.
class TFltPrvTableId : public TFltBits {
public:
    explicit TFltPrvTableId(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltPrvTableId"); }
    QString GetCondition() override;
};

// Accounts of the chart book: a typed "," becomes ".".
class TFltAccSelect : public TFltSelect {
public:
    using TFltSelect::TFltSelect;
    QString ClassName() const override { return QStringLiteral("TFltAccSelect"); }
    void KeyPress(QChar& key) override;
};

// Account groups: no condition unless the chart has groups (2011 kind).
class TFltAccGrpSelect : public TFltSelect {
public:
    using TFltSelect::TFltSelect;
    QString ClassName() const override { return QStringLiteral("TFltAccGrpSelect"); }
    void KeyPress(QChar& key) override;
    QString GetCondition() override;
};

TFltDate* AddFltPrvDateReg(TDBFlt& filter, const QString& column);
TFltDate* AddFltPrvDateDoc(TDBFlt& filter, const QString& column);
// "Рабочее место" over the workplaces book (9).
TFltSelect* AddFltWrp(TDBFlt& filter, const QString& column);
TFltSelect* AddFltPrvPlace(TDBFlt& filter, const QString& column);
TFltPrvShuser* AddFltPrvShuser(TDBFlt& filter, const QString& column);
TFltString* AddFltPrvNumDoc(TDBFlt& filter, const QString& column);
TFltSelect* AddFltPrvZho(TDBFlt& filter, const QString& column, TFltField* parent);
TFltString* AddFltPrvComm(TDBFlt& filter, const QString& column);
// A choice from a book at the filter's end (many at once when the book
// allows it).
TFltSelect* PlaceSelectFromBook(TDBFlt& filter, int refNumber, const QString& column, const QString& title,
                                const QString& name);
// "Типовая операция": a choice from the operation templates book.
TFltSelect* AddFltHbo(TDBFlt& filter, const QString& column);
TFltAccSelect* AddFltAccSelect(TDBFlt& filter, TFltField* parent, int index, bool multiSelect, const QString& column,
                               const QString& refColumn, const QString& title, const QString& name);
// nullptr (nothing made) unless the chart has account groups.
TFltAccGrpSelect* AddFltAccGrpSelect(TDBFlt& filter, TFltField* parent, int index, bool multiSelect,
                                     const QString& column, const QString& refColumn, const QString& title,
                                     const QString& name);
TFltAccGrpSelect* AddFltAccGrp(TDBFlt& filter, int index, const QString& column);
TFltSelect* AddFltCosgu(TDBFlt& filter, TFltField* parent, const QString& name, const QString& column);
TFltSelect* AddFltCbc(TDBFlt& filter, TFltField* parent, const QString& column, const QString& title,
                      const QString& name);
TFltReal* AddFltPrvSum(TDBFlt& filter, const QString& column);
TFltPrvTableId* AddFltPrvTableId(TDBFlt& filter, const QString& column);
