/*
 * Loads code trees from several tables into one item layout and answers questions of ancestry.
 * Each query returns code, user code, name, shifr and path in the same positions, so one
 * ReadFields serves them all. Loading also builds an index from code to position. The searches up
 * and down the tree rest on IsUnder, which compares paths as text instead of following parent
 * links.
 */
#include "payroll/calc/zpreftbl.h"

#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "platform/variant.h"

void TRefTblItem::ReadFields(const QVariantList& FieldList)
{
    Code = FieldList.value(0).toInt();
    UsrCode = FieldList.value(1).toInt();
    Name = FieldList.value(2).toString();
    Shifr = FieldList.value(3).toString().trimmed();
    Path = FieldList.value(4).toString().trimmed();
    Key = Shifr;
}

TZpRefTbl::TZpRefTbl(QString type)
    : TDataCollection([] { return std::make_unique<TRefTblItem>(); }), type_(std::move(type))
{
    FieldNames = QStringLiteral("Code;UsrCode;Name;Shifr;Path");
    Sorted = false;
}

void TZpRefTbl::PrepareQuery()
{
    Query().SetSql({QStringLiteral("SELECT"), QStringLiteral("Code,UsrCode,Name,Shifr,Path"),
                    QStringLiteral("FROM RefWithC"), QStringLiteral("WHERE Type=") + SqlQuoteStr(type_),
                    QStringLiteral("ORDER BY Code")});
}

bool TZpRefTbl::Load()
{
    byCode_.clear();
    const bool ok = TDataCollection::Load();
    // The index holds positions, so it is rebuilt with each load; of two rows with one code the
    // later wins.
    for (int i = 0; i < Count(); ++i)
        byCode_.insert(Items(i)->Code, i);
    return ok;
}

TRefTblItem* TZpRefTbl::FindItem(int code) const
{
    auto it = byCode_.constFind(code);
    return it == byCode_.constEnd() ? nullptr : Items(*it);
}

int TZpRefTbl::CodeByUsrCode(int usrCode) const
{
    // Zero means no user code, and subdivisions and budgets select it for each row, so it must not
    // match.
    if (usrCode <= 0)
        return 0;
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->UsrCode == usrCode)
            return Items(i)->Code;
    }
    return 0;
}

bool TZpRefTbl::IsUnder(int code, int ancestor) const
{
    if (ancestor == 0 || code == ancestor)
        return true;
    const TRefTblItem* item = FindItem(code);
    const TRefTblItem* above = FindItem(ancestor);
    if (!item || !above)
        return false;
    // The closing backslash keeps similar names apart: entry A at the top gives "\A\", which
    // matches path "\A\B\" but not "\AB\".
    const QString prefix = above->Path + above->Shifr + u'\\';
    return item->Path.startsWith(prefix, Qt::CaseInsensitive);
}

void TZpRefTbl::DescendantsOf(int ancestor, std::vector<int>& codes) const
{
    // IsUnder accepts any code for ancestor 0, so without this exit an unknown user code, which
    // CodeByUsrCode turns into 0, would select the whole list.
    if (ancestor == 0)
        return;
    for (int i = 0; i < Count(); ++i) {
        if (IsUnder(Items(i)->Code, ancestor))
            codes.push_back(Items(i)->Code);
    }
}

void TZpRefTbl::DescendantsOfUsrCode(int usrCode, std::vector<int>& codes) const
{
    DescendantsOf(CodeByUsrCode(usrCode), codes);
}

void TZpRefTbl::AncestorsOf(int code, std::vector<int>& codes) const
{
    // Codes are appended in the order of the list, not by depth in the tree.
    for (int i = 0; i < Count(); ++i) {
        const int candidate = Items(i)->Code;
        if (IsUnder(code, candidate))
            codes.push_back(candidate);
    }
}

void TSbdCollection::PrepareQuery()
{
    Query().SetSql({QStringLiteral("SELECT"), QStringLiteral("KeySbd Code,0 UsrCode,Name,Shifr,Path"),
                    QStringLiteral("FROM subdivision"), QStringLiteral("ORDER BY 1")});
}

void TBudCollection::PrepareQuery()
{
    Query().SetSql({QStringLiteral("SELECT"), QStringLiteral("Id Code,0 UsrCode,Name,Shifr,'' Path"),
                    QStringLiteral("FROM BuhSrcFin"), QStringLiteral("ORDER BY Shifr")});
}

TZpEmpAttr::TZpEmpAttr() = default;

bool TZpEmpAttr::Load()
{
    bool ok = Groups.Load();
    // Load stands left of && so that each tree is read even after an earlier one failed.
    ok = PaymentSystems.Load() && ok;
    ok = Categories.Load() && ok;
    ok = Subdivisions.Load() && ok;
    ok = Budgets.Load() && ok;
    return ok;
}
