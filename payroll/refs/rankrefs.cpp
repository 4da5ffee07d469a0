/*
 * Gives the payroll its rank, service and category books and a ready filter field for choosing
 * categories. RegisterRankRefs binds each book number to its class, and the registry's book list
 * then creates the books from that. The category book reads the same rows as the group book but
 * drops group rows and every editing action, so changes to categories go through the other book.
 */
#include "payroll/refs/rankrefs.h"

#include "libmain/filter/fltreglist.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"

TRankRef::TRankRef(TRefListClass* list) : TRefUserCode(list)
{
    CardFormClass = QStringLiteral("TFormRank");
}

TKatRefClass::TKatRefClass(TRefListClass* list) : TRefUserCode(list)
{
    CardFormClass = QStringLiteral("TFormKat");
}

void TKatRefClass::ActiveCond(QString& text) const
{
    // The group mark is tested only when the record really has a FlgGrp column; otherwise the SQL
    // would name a column the table lacks.
    TRefUserCode::ActiveCond(text);
    // A category with no group mark (NULL) is a category all the same.
    if (Rec && Rec->FindField(QStringLiteral("FlgGrp")))
        AppendAnd(text, QStringLiteral("COALESCE(") + AliasPrefix() + QStringLiteral("FlgGrp,'')<>'*'"));
}

void TKatRefClass::GetAllowedActions(TActionSet& actions) const
{
    // The inherited rights are worked out first and the editing actions cleared afterwards, so
    // nothing the base grants can bring them back.
    TRefUserCode::GetAllowedActions(actions);
    // Categories are kept in the book of category groups; here they are only seen.
    for (int op : {1, 2, 3, 8})
        actions.reset(op);
}

bool TKatRefClass::AllowedMode(int& mode)
{
    // Rewrites the caller's mode before the base judges it: 2 and 3 both become 4, while 1 and 8
    // become 0. These are the same four numbers GetAllowedActions clears, so keep the two in step.
    if (mode == 2 || mode == 3)
        mode = 4;
    else if (mode == 1 || mode == 8)
        mode = 0;
    return TRefUserCode::AllowedMode(mode);
}

TFltSelect* AddKatFilter(TDBFlt& filter, TFltField* parent, const QString& column)
{
    // Without a category book the filter still gets its field, but for a single choice.
    const TCustomRef* book = RefByNumber(kKatRefNumber);
    const bool many = book && book->MultiSelect;
    return AddFltSelect(&filter, parent, FltFieldCount(&filter, parent), QString(), many, kKatRefNumber, column,
                        QString(), QStringLiteral("Категория"), QStringLiteral("FltKat"));
}

void RegisterRankRefs()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kRankRefNumber, QStringLiteral("Rank"), QStringLiteral("Звания"));
    registry.SetRefClass(RefClassOf<TRankRef>(), kRankRefNumber);
    registry.Register(kRankTypeRefNumber, QStringLiteral("RankType"), QStringLiteral("Службы"));
    registry.SetRefClass(RefClassOf<TRankTypeRef>(), kRankTypeRefNumber);
    // The registered name is also the Type of the rows in RefWithC. Book 254 uses the same name,
    // which is how both show the same categories.
    registry.Register(kKatRefNumber, QStringLiteral("kateg"), QStringLiteral("Категории работников"));
    registry.SetRefClass(RefClassOf<TKatRefClass>(), kKatRefNumber);
}
