/*
 * Presents the table IncTypes as two separate books, incomes and deductions, by adding a condition
 * on Kind to the conditions the base book builds. RegisterIncRefs must run before the books are
 * fetched by number, since it ties each number to its class. The allowed deductions of an income
 * are pairs in IncTypeLst: HdrCode holds the income's key and Code the deduction's. They are read
 * here directly, but changes are only returned as statements for the caller to run.
 */
#include "davoruz/core/increfs.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpplace.h"

TIncTypesRef::TIncTypesRef(TRefListClass* list, int kind, const QString& alias)
    : TRefClass(list), Kind(kind), alias_(alias)
{}

// Opens the record in the book's own database, which need not be the current one.
TTableRec* TIncTypesRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("IncTypes"), QStringLiteral("IncKey"));
}

void TIncTypesRef::SetupColumns()
{
    TRefClass::SetupColumns();
    // The book's general column names are mapped to those of IncTypes; "shifr" is what the user
    // sees under the caption "Код".
    MapColumn(QStringLiteral("code"), QStringLiteral("IncKey"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Код"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    // Init gives these their defaults before it asks for the columns.
    Alias = alias_;
    SetAllowDuplicates(false);
}

void TIncTypesRef::GetBaseWhere(QString& text) const
{
    TRefClass::GetBaseWhere(text);
    AppendAnd(text, AliasPrefix() + QStringLiteral("Kind=") + QString::number(Kind));
}

// The text may already hold the kind condition after the base call, so it is added only when
// absent. For the deductions without an alias prefix the condition is "Kind=2".
void TIncTypesRef::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    const QString kind = AliasPrefix() + QStringLiteral("Kind=") + QString::number(Kind);
    if (!text.contains(kind))
        AppendAnd(text, kind);
}

// Answers false as long as the book has no record, because the columns are known only through Rec.
bool TIncTypesRef::HasRegDate() const
{
    return Rec && Rec->FindField(QStringLiteral("RegDate"));
}

TIncIncRef::TIncIncRef(TRefListClass* list) : TIncTypesRef(list, kIncKindIncome, QStringLiteral("IncTypInc"))
{
    ListFormClass = QStringLiteral("TGridIncRef");
    CardFormClass = QStringLiteral("TFormIncRef");
}

TIncDedRef::TIncDedRef(TRefListClass* list) : TIncTypesRef(list, kIncKindDeduction, QStringLiteral("IncTypDed"))
{
    ListFormClass = QStringLiteral("TGridDedRef");
    CardFormClass = QStringLiteral("TFormDedRef");
}

// A number already registered keeps its entry, so a repeated call adds no second one; the class is
// set on every call.
void RegisterIncRefs()
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(TIncIncRef::kNumber))
        registry.Register(TIncIncRef::kNumber, QStringLiteral("Income"), QStringLiteral("Виды доходов"));
    registry.SetRefClass(RefClassOf<TIncIncRef>(), TIncIncRef::kNumber);
    if (!registry.FindByNumber(TIncDedRef::kNumber))
        registry.Register(TIncDedRef::kNumber, QStringLiteral("Deduct"), QStringLiteral("Виды вычетов"));
    registry.SetRefClass(RefClassOf<TIncDedRef>(), TIncDedRef::kNumber);
    // The income program's own places: those of type "Davoruz".
    if (!registry.FindByNumber(kIncPlaceRefNumber))
        registry.Register(kIncPlaceRefNumber, QStringLiteral("Davoruz"), QStringLiteral("Список расчетных мест"));
    registry.SetRefClass(RefClassOf<TZpPlaceRef>(), kIncPlaceRefNumber);
}

// Gives nullptr also when the book under the number is of another class.
TIncIncRef* GetIncIncRef()
{
    return dynamic_cast<TIncIncRef*>(CurRefOf(TIncIncRef::kNumber));
}

TIncDedRef* GetIncDedRef()
{
    return dynamic_cast<TIncDedRef*>(CurRefOf(TIncDedRef::kNumber));
}

const QList<int>& DeductionTypes()
{
    static const QList<int> types{1, 2, 3, 4, 5, 0};
    return types;
}

QString DeductionTypeText(int subKind)
{
    switch (subKind) {
    case 1:
        return QStringLiteral("Стандартные налоговые вычеты");
    case 2:
        return QStringLiteral("Социальные налоговые вычеты");
    case 3:
        return QStringLiteral("Имущественные налоговые вычеты");
    case 4:
        return QStringLiteral("Профессиональные налоговые вычеты");
    case 5:
        return QStringLiteral("Вычеты по доходам, частично не подлежащим налогообложению");
    default:
        return QStringLiteral("Прочие вычеты");
    }
}

// The result is empty for key 0 and when the query fails, as well as for an income with no
// deductions.
QSet<int> AllowedDeductions(int incKey)
{
    QSet<int> codes;
    if (incKey == 0)
        return codes;
    TLwQuery query;
    TQueryCloser closer(query);
    query.SetSql({QStringLiteral("SELECT DISTINCT Code FROM IncTypeLst WHERE HdrCode=") + QString::number(incKey)});
    if (!TryRunQuery(&query, true))
        return codes;
    for (query.First(); !query.Eof(); query.Next())
        codes.insert(query.ValueAt(0).toInt());
    return codes;
}

// Every code is deleted first, the ticked ones too, so inserting a pair that already exists leaves
// one row. For income 7 with 3 ticked and 5 unticked, the pairs (7,3) and (7,5) are deleted, then
// (7,3) is inserted. The statements must run in list order; a code in both sets ends up allowed.
QStringList AllowedDeductionsSql(int incKey, const QSet<int>& ticked, const QSet<int>& unticked)
{
    QStringList sql;
    const QString hdr = QString::number(incKey);
    for (int code : ticked + unticked)
        sql << QStringLiteral("DELETE FROM IncTypeLst WHERE HdrCode=") + hdr + QStringLiteral(" AND Code=")
                   + QString::number(code) + u';';
    for (int code : ticked)
        sql << QStringLiteral("INSERT INTO IncTypeLst(HdrCode,Code) VALUES (") + hdr + u',' + QString::number(code)
                   + QStringLiteral(");");
    return sql;
}
