/*
 * Keeps the dated versions of named code lists and picks the one in force on a date. LoadWith
 * reads the table and then appends three lists made from the code dictionary, which therefore has
 * to be loaded first. The choice of a version leans on the order of the query: versions of one
 * shifr stand together, the undated first and the others by rising date.
 */
#include "payroll/calc/zpsumlists.h"

#include "libmain/containers/intarray.h"
#include "libmain/db/lwquery.h"
#include "payroll/calc/zpnulist.h"
#include "platform/variant.h"

#include <algorithm>

void TZpSumList::ReadFields(const QVariantList& FieldList)
{
    Shifr = FieldList.value(0).toString().trimmed();
    InpDate = VarIsEmptyOrNull(FieldList.value(1)) ? TDateTime() : VarToDateTime(FieldList.value(1));
    Name = FieldList.value(2).toString();
    Codes.Codes.clear();
    // A list typed by hand may hold blanks, doubled commas or a stray word:
    // every number that reads is kept, the rest is no code.
    const QString text = FieldList.value(3).toString();
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            Codes.Codes.push_back(code);
    }
    // Sorting keeps repeats: "7,x,3,7" becomes 3, 7, 7.
    std::sort(Codes.Codes.begin(), Codes.Codes.end());
    Key = Shifr;
}

TZpSLists::TZpSLists() : TDataCollection([] { return std::make_unique<TZpSumList>(); })
{
    FieldNames = QStringLiteral("Shifr;InpDate;Name;Codes");
    Sorted = false;
}

void TZpSLists::PrepareQuery()
{
    Query().SetSql({QStringLiteral("SELECT Shifr,InpDate,Name,Codes FROM ZpSLst"),
                    QStringLiteral("ORDER BY Shifr,InpDate NULLS FIRST")});
}

bool TZpSLists::LoadWith(const TZpNuList& codes)
{
    if (!Load())
        return false;
    AddBuiltIn(QStringLiteral("НАЧИСЛЕНИЯ"), QStringLiteral("Все начисления"), codes, 0);
    AddBuiltIn(QStringLiteral("УДЕРЖАНИЯ"), QStringLiteral("Все удержания"), codes, 1);
    AddBuiltIn(QStringLiteral("ПЕРЕЧИСЛЕНИЯ"), QStringLiteral("Все перечисления"), codes, 2);
    return true;
}

void TZpSLists::AddBuiltIn(const QString& shifr, const QString& name, const TZpNuList& codes, int type)
{
    // The new item takes its fields from FieldList, so this is set before AddItem. The codes are
    // not passed as text but put into the item afterwards.
    FieldList = {shifr, QVariant(), name, QString()};
    auto* item = static_cast<TZpSumList*>(AddItem());
    item->Codes.Codes = codes.CodesOfType(type);
}

const TZpSumList* TZpSLists::FindList(QStringView name, TDateTime date) const
{
    // Versions of one list follow each other, oldest first.
    const TZpSumList* found = nullptr;
    for (int i = 0; i < Count(); ++i) {
        const TZpSumList* item = Items(i);
        if (name.compare(item->Shifr, Qt::CaseInsensitive) != 0) {
            if (found)
                break;
            continue;
        }
        // The first version is taken whatever its date, as the answer for dates before all
        // versions. With versions undated, 2020 and 2023, a date in 2021 moves found on to 2020
        // and stops at 2023.
        if (!found || date.Value() == 0 || item->InpDate.Value() <= date.Value())
            found = item;
        else
            break;
    }
    return found;
}

const TNuList* TZpSLists::FindCodes(QStringView name, TDateTime date) const
{
    const TZpSumList* list = FindList(name, date);
    return list ? &list->Codes : nullptr;
}
