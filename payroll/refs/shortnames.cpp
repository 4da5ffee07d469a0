/*
 * Decides whether a short name may be used in formulas. The name passes three tests, cheapest
 * first: its first character, the built-in functions, then one query over the three tables that
 * hold such names. ShortNameRefusal only returns the text and lets query errors through;
 * CheckShortName turns both into a message and a yes or no.
 */
#include "payroll/refs/shortnames.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpdeffunctions.h"
#include "platform/dialogs.h"

namespace {

// Where a short name is already used, as the refusal names it.
QString TableCaption(int fromTable)
{
    switch (fromTable) {
    case 0:
        return QStringLiteral("'Доп. характеристики'");
    case 1:
        return QStringLiteral("'Списки сумирования'");
    default:
        return QStringLiteral("'Налоговые таблицы'");
    }
}

} // namespace

QString ShortNameRefusal(TLwQuery& query, int ownId, const QString& name, int kind)
{
    const QString subject = kind == 3 ? QStringLiteral("Параметр") : QStringLiteral("Шифр");
    // The emptiness test must stay first, because front() may not be called on an empty string.
    if (name.isEmpty() || name.front().isDigit() || name.front() == u'_')
        return subject + QStringLiteral(" не может начинаться с цифры и символа \"_\"");
    if (DefFunctions().IndexOf(name) >= 0)
        return subject + QStringLiteral(" совпадает с именем системной функции");

    // One statement for the three tables, in the order a refusal names them.
    const QString quoted = SqlQuoteStr(name);
    // Only a characteristic (kind 0) leaves out its own row, so saving it unchanged is not a
    // duplicate. For other kinds the comparison is with ID 0.
    QStringList sql{QStringLiteral("SELECT fromtbl FROM ("),
                    QStringLiteral("SELECT 0 fromtbl FROM ZpDefPrz WHERE Shifr=") + quoted + QStringLiteral(" AND ID<>")
                        + SqlInt(kind == 0 ? ownId : 0)};
    sql << QStringLiteral("UNION ALL SELECT 1 FROM ZpSLst WHERE Shifr=") + quoted;
    // A grade table is not compared with its own table here, so kind 2 never gets the duplicate
    // refusal below.
    if (kind != 2)
        sql << QStringLiteral("UNION ALL SELECT 2 FROM ZPHTab WHERE Shifr=") + quoted;
    // With a name present in both ZpSLst and ZPHTab the rows are 1 and 2; the lowest, 1, is kept
    // and the refusal names the summation lists.
    sql << QStringLiteral(") t ORDER BY fromtbl LIMIT 1");
    query.SetSql(sql);
    RunQuery(&query, true);
    const bool found = !query.IsEmpty();
    const int fromTable = found ? query.ValueAt(0).toInt() : -1;
    query.Close();
    if (!found)
        return QString();
    // Table numbers equal the kinds 0 to 2, so a match means a clash within the same kind. Kind 3
    // has no table here and always gets the text below.
    if (fromTable == kind)
        return subject + QStringLiteral(" '") + name + QStringLiteral("' дублируется");
    return subject + QStringLiteral(" не может совпадать с шифром из таблицы ") + QStringLiteral("\r\n")
           + TableCaption(fromTable);
}

bool CheckShortName(TLwQuery& query, int ownId, const QString& name, int kind)
{
    QString refusal;
    try {
        refusal = ShortNameRefusal(query, ownId, name, kind);
    } catch (const std::exception& e) {
        // A failed query counts as a refusal: the name could not be checked, so it is not
        // accepted.
        ShowQueryError(e);
        return false;
    }
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    return false;
}
