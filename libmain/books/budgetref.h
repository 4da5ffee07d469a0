#pragma once

#include "libmain/db/quickfilter.h"
#include "libmain/refs/refclass.h"

#include <QSet>
#include <QString>
#include <QStringList>

class TDBFlt;
class TFldRec;
class TFltBits;
class TFltField;
class TFltSelect;
class TRecSource;
class TTableRec;

// Budgets (financing sources) the organisation keeps its money in. A table
// may carry the date a budget was closed (DateClose); the list and the card
// show it only then.
inline constexpr int kBudgetRefNumber = 31;

class TBudgetRef : public TRefClass {
public:
    explicit TBudgetRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    bool HasDateClose() const;
    QObject* CreateEventer(QObject* editor) override;
};

// The kind under which the windows register the budgets' look-up behaviour.
inline const QString kBudEventerKind = QStringLiteral("Bud");

// Book 31 of the current database, fetched once and kept.
TCustomRef* BudgetRef();

// The kinds of financing source other tables keep as a number: 1 "Бюджет",
// 2 "ПД", 3 "ЦС и БП"; any other number has no name. Each kind has a bit
// (1, 2, 4) where a column holds several kinds as a mask.
QString SrcFinName(int kind);
// "<name>;<kind>", as choice lists of the filters take it.
QString SrcFinItem(int kind);
// The items of kinds 0..3 (the first with an empty name).
void FillSrcFinList(QStringList& list);
int SrcFinBit(int kind);
// The kinds 1..3 whose bits are set in the mask.
QSet<int> SrcFinBitsToSet(int bits);
// The condition selecting the kinds 1..3 of the set on the column: empty for
// none, "<column>=<n>" for one, "<column> IN (<n>,...)" for several.
QString SrcFinSql(const QSet<int>& kinds, const QString& column);

// A number column of financing-source kinds shown as the kinds' names.
class TSrcFinGetText : public TFieldGetText {
protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// Filter fields. "Бюджет" (FltBudget): budgets of book 31 chosen on the
// column, several at once where the book allows; appended at the end.
TFltSelect* AddFltBudget(TDBFlt& filter, TFltField* parent, const QString& column);
// Budget classification codes of book 38 chosen by their shifr on the
// column, appended at the end of the sub-filter.
TFltSelect* AddFltBudgetLook(TDBFlt& filter, TFltField* subFilter, const QString& column, const QString& caption,
                             const QString& ident);
// "Источник финансирования" (FltSrcFin) at index: the kinds 0..3 ("Не
// определен" for 0) compared one by one with the column.
TFltBits* AddFltSrcFin(TDBFlt& filter, TFltField* parent, int index, const QString& column);
// The same over a column that keeps several kinds as a mask of their bits.
TFltBits* AddFltSrcFinBits(TDBFlt& filter, TFltField* parent, int index, const QString& column);

// The budget the user works in: a record of the program (field BudCode)
// behind a record source; a change of the code looks the budget up in
// book 31 for its shifr and name (both empty for 0 or an unknown code) and
// writes the code to the settings ("Type budget", "Code"; 0 is not kept).
TTableRec& CurBudgetRec();
TRecSource& BudRecSource();
int CurBudCode();
void SetCurBudCode(int code);
QString CurBudShifr();
QString CurBudName();

void RegisterBudgetRef();
