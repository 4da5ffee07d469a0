/*
 * Reads, checks and filters comma lists of codes and builds the query that offers codes for
 * choice. ParseNuCodeText is the common entry: both the filter and the query read the allowed list
 * through it, and both turn an empty type set into the default one through EffectiveNuTypes.
 */
#include "payroll/defs/nucodetext.h"

#include "libmain/containers/intconv.h"
#include "payroll/calc/zpnulist.h"

bool ParseNuCodeText(const QString& text, QList<int>& codes)
{
    codes.clear();
    if (text.trimmed().isEmpty())
        return true;
    const QStringList parts = text.split(u',');
    for (const QString& part : parts) {
        bool ok = false;
        // Blanks around a number are dropped, so "100, 150" gives 100 and 150. An empty part is no
        // number, so "100,,150" or a trailing comma fails the whole text and leaves codes empty.
        const int code = part.trimmed().toInt(&ok);
        if (!ok) {
            codes.clear();
            return false;
        }
        codes << code;
    }
    return true;
}

QString BadNuCodeTextMessage(const QString& text)
{
    return QStringLiteral("Неверно задан список: '%1'. \r\nНужно перечислить коды через запятую.").arg(text);
}

QString NuCodeTextLengthRefusal(const QString& text)
{
    // A text of 511 characters passes; one of 512 is refused.
    if (text.size() < kMaxNuCodesText)
        return QString();
    return QStringLiteral("Слишком много кодов.\r\nРазбейте список на два.");
}

TNuTypeSet EffectiveNuTypes(TNuTypeSet types)
{
    return types ? types : NonSystemNuTypes;
}

QList<int> RetainAllowedNuCodes(const QList<int>& codes, const TZpNuList& dictionary, const QString& allowedText,
                                TNuTypeSet types)
{
    QList<int> allowed;
    const bool byList = !allowedText.trimmed().isEmpty();
    if (byList)
        ParseNuCodeText(allowedText, allowed);
    const TNuTypeSet set = EffectiveNuTypes(types);
    QList<int> kept;
    for (int code : codes) {
        const TZpNuItem* item = dictionary.FindByCode(code);
        if (!item)
            continue;
        // With an allowed list given, the type plays no part. Otherwise the range test comes
        // first, so that NuTypeBit is asked only for types from 1 to kCount.
        if (byList ? allowed.contains(code)
                   : (item->NuType >= 1 && item->NuType <= NuType::kCount && (set & NuTypeBit(item->NuType))))
            kept << code;
    }
    return kept;
}

QStringList NuCodeSelectSql(const QString& allowedText, TNuTypeSet types)
{
    QString where;
    const QString typeCond = MakeNuTypeCond(EffectiveNuTypes(types));
    if (!typeCond.isEmpty())
        where = QStringLiteral("NuType ") + typeCond;
    QList<int> allowed;
    if (!allowedText.trimmed().isEmpty() && ParseNuCodeText(allowedText, allowed) && !allowed.isEmpty()) {
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        // Rebuilt from the numbers read, so the typed text never reaches the
        // statement as it stands.
        where += QStringLiteral("Code IN (") + IntsToCommaText(allowed) + u')';
    }
    // With "100, 150" allowed, the WHERE line ends in "Code IN (100,150)", after the type
    // condition if there is one.
    QStringList sql{QStringLiteral("SELECT Code,Name,NuType FROM ZpNu")};
    if (!where.isEmpty())
        sql << QStringLiteral("WHERE ") + where;
    sql << QStringLiteral("ORDER BY Code");
    return sql;
}
