/*
 * Connects the quick input templates to the reference framework and supports the editing of their
 * lines. Registration ties the class to its number, and the class supplies the record, the columns
 * and the name of the card form. Two free functions tell which parameters a code offers and
 * whether a template already uses a code and parameter pair. The parameter indexes handed out here
 * are those InpParamField turns into task fields.
 */
#include "payroll/work/inputtempl.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/zdnstore.h"

TZpInpTemplClass::TZpInpTemplClass(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormInpTempl");
}

TTableRec* TZpInpTemplClass::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpInpTempl"), QStringLiteral("ID"));
}

void TZpInpTemplClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Шифр"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Название"));
}

// Can be called repeatedly: the number is registered only when it is absent, while the class is
// set each time.
void RegisterInpTemplRef()
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(TZpInpTemplClass::kNumber))
        registry.Register(TZpInpTemplClass::kNumber, QStringLiteral("zptempl"),
                          QStringLiteral("Шаблоны быстрого ввода"));
    registry.SetRefClass(RefClassOf<TZpInpTemplClass>(), TZpInpTemplClass::kNumber);
}

// A code of 0 gives no choices, and a code that is not found is treated as having type and format
// 0. Parameters titled "-" are left out, but the others keep their index: titles A, "-" and C give
// the indexes 7, 0 and 2.
QList<QPair<QString, int>> CodeParamChoices(int code)
{
    QList<QPair<QString, int>> choices;
    if (code == 0)
        return choices;
    TLwQuery query(GetCurDatabaseName());
    RunQueryLines(&query, true, {QStringLiteral("SELECT NuType, ZdFmt FROM ZpNu WHERE Code=") + SqlInt(code)});
    int nuType = 0, zdFmt = 0;
    {
        TQueryCloser closer(query);
        if (!query.Eof()) {
            nuType = query.Field(0).AsInteger();
            zdFmt = query.Field(1).AsInteger();
        }
    }
    QString titles[3];
    TaskParamTitles(nuType, zdFmt, true, titles);
    choices << qMakePair(QStringLiteral("Сумма вручную"), 7);
    for (int i = 0; i < 3; ++i)
        if (titles[i] != QStringLiteral("-"))
            choices << qMakePair(titles[i], i);
    return choices;
}

// An empty result means the pair is free. The line's own id is left out of the count, so that an
// edited line does not collide with itself.
QString TemplateLineRefusal(TLwQuery& query, int hdrCode, int nuCode, int parIndex, int lineId)
{
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COUNT(*) FROM ZpITLst"),
                   QStringLiteral("WHERE HdrCode=") + SqlInt(hdrCode) + QStringLiteral(" AND NuCode=") + SqlInt(nuCode)
                       + QStringLiteral(" AND ParIndex=") + SqlInt(parIndex) + QStringLiteral(" AND ID<>")
                       + SqlInt(lineId)});
    TQueryCloser closer(query);
    // COUNT without grouping returns exactly one row, so no end-of-data test is needed.
    if (query.Field(0).AsInteger() == 0)
        return {};
    return QStringLiteral("Данный код параметр для кода ") + QString::number(nuCode)
           + QStringLiteral(" уже задействован");
}
