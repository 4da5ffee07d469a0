/*
 * Builds SQL conditions for filtering the code list by flags, task format, triggering codes and
 * formula text. Each function returns bare condition text without WHERE, and the caller must
 * supply the tables behind the aliases nu, rg and fr.
 */
#include "payroll/defs/nulistfilter.h"

#include "libmain/util/sqltext.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/nucodetext.h"

#include <QStringList>

QString NuFlagsCond(int flags, bool negated)
{
    const QString n = QString::number(flags);
    // For flags 6, a Prz of 7 gives 6 and matches, while a Prz of 2 gives 2 and matches only the
    // negated form.
    return QStringLiteral("(nu.Prz & %1) %2 %1").arg(n, negated ? QStringLiteral("<>") : QStringLiteral("="));
}

QString NuZdFmtCond(int p1, int p2, int p3)
{
    if (p1 >= 0 && p2 >= 0 && p3 >= 0)
        return QStringLiteral("nu.ZdFmt = ") + QString::number(MakeZdFmt(p1, p2, p3));
    QStringList parts;
    const int chosen[] = {p1, p2, p3};
    for (int parNum = 0; parNum < 3; ++parNum)
        if (chosen[parNum] >= 0)
            parts << ZdFmtIndexSql(QStringLiteral("nu.ZdFmt"), parNum) + u'=' + QString::number(chosen[parNum]);
    return parts.join(QStringLiteral(" AND "));
}

bool NuTriggerCodesCond(const QString& codesText, QString& cond)
{
    QList<int> codes;
    if (!ParseNuCodeText(codesText, codes))
        return false;
    QStringList perCode;
    for (int code : codes) {
        const QString c = QString::number(code);
        // The four forms find the code alone, first, in the middle and last. The commas in the
        // patterns keep 15 from matching "150,200".
        perCode << QStringLiteral("(rg.zdcodes = %1) OR (rg.zdcodes%2) OR (rg.zdcodes%3) OR (rg.zdcodes%4)")
                       .arg(SqlQuoteStr(c), SqlLikeTail(c + QStringLiteral(",%")),
                            SqlLikeTail(QStringLiteral("%,") + c + QStringLiteral(",%")),
                            SqlLikeTail(QStringLiteral("%,") + c));
    }
    // The outer brackets hold the OR chain together when the caller joins it to other conditions
    // with AND.
    cond = perCode.isEmpty() ? QString() : u'(' + perCode.join(QStringLiteral(" OR ")) + u')';
    return true;
}

QString BadTriggerCodesMessage()
{
    return QStringLiteral("\"Считаются от кода\": Перечисление кодов должно быть через запятую!");
}

QString NuFormulaFragmentCond(const QString& fragment, TFragmentMatch match, bool negated)
{
    // Escaping comes before the wildcards are added; the other way round, the added % signs would
    // be escaped too.
    const QString escaped = SqlEscapeLike(fragment);
    QString pattern;
    switch (match) {
    case TFragmentMatch::BeginsWith:
        pattern = escaped + u'%';
        break;
    case TFragmentMatch::EndsWith:
        pattern = u'%' + escaped;
        break;
    case TFragmentMatch::Anywhere:
        pattern = u'%' + escaped + u'%';
        break;
    }
    const QString cond = QStringLiteral("fr.Body") + SqlLikeTail(pattern);
    return negated ? QStringLiteral("NOT (") + cond + u')' : cond;
}
