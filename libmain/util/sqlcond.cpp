/*
 * Builds pieces of SQL text: mask, list and date conditions, joins, qualified names and
 * expressions. Nothing here runs a query, and the condition builders answer an empty string when
 * there is nothing to restrict. Values enter through SqlQuoteStr or SqlDateTime; text meant
 * literally in a pattern passes SqlEscapeLike first, because SqlLikeTail declares "!" as the
 * escape character. Fields, aliases and expressions are pasted as given, so the caller must supply
 * valid SQL for them.
 */
#include "libmain/util/sqltext.h"

#include "libmain/util/strutils.h"
#include "platform/datetime.h"
#include "platform/exception.h"

namespace {

// The pattern must arrive with its literal parts escaped, since any "%" or "_" left bare acts as a
// wildcard.
QString LikeCond(const QString& left, const QString& pattern)
{
    return u'(' + left + SqlLikeTail(pattern) + u')';
}

// Builds the alternatives for one value and joins them with OR, without outer brackets, so the
// caller has to add them. A star at either end of v switches that side on even if the flag is off.
// With "%" as prefix and suffix, "ab*" gives only the pattern 'ab%', and "*ab*" only '%ab%'.
QString MaskValueCond(const QString& f, QString v, const QString& prefix, const QString& suffix, bool a, bool b,
                      int cutLen)
{
    if (v.startsWith(u'*')) {
        v.remove(0, 1);
        a = true;
    }
    if (v.endsWith(u'*')) {
        v.chop(1);
        b = true;
    }
    if (v.isEmpty())
        return QString();
    // The cut comes after the stars are gone and before escaping, so cutLen counts characters of
    // the value itself and cannot split a "!" from the character it escapes.
    if (cutLen != 0)
        v = v.left(cutLen);
    a = a && !prefix.isEmpty();
    b = b && !suffix.isEmpty();
    const QString percent = QStringLiteral("%");
    const bool bothPercent = a && b && prefix == percent && suffix == percent;
    const QString escaped = SqlEscapeLike(v);
    QStringList pieces;
    // "%" also matches no characters, so a pattern with it on one side already covers the exact
    // value and the equality would be redundant.
    if (!(a && prefix == percent) && !(b && suffix == percent))
        pieces.append(u'(' + f + u'=' + SqlQuoteStr(v) + u')');
    if (a && !bothPercent)
        pieces.append(LikeCond(f, prefix + escaped));
    if (b && !bothPercent)
        pieces.append(LikeCond(f, escaped + suffix));
    if (a && b)
        pieces.append(LikeCond(f, prefix + escaped + suffix));
    return pieces.join(QStringLiteral(" OR "));
}

} // namespace

QString SqlEscapeLike(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar ch : text) {
        // The escape character must be escaped too, or a "!" in the value would swallow the next
        // character: "50%!" becomes "50!%!!".
        if (ch == u'!' || ch == u'%' || ch == u'_')
            result += u'!';
        result += ch;
    }
    return result;
}

// Character columns carry a case-insensitive collation on which the server
// refuses LIKE; the match runs under a deterministic collation with ILIKE,
// which keeps the comparison case-insensitive. The value is read as text,
// which drops the padding of a fixed-width column, so "*b" finds "ab" in a
// char(n) column too. The escape is named because the default one, the
// backslash, occurs in group paths.
QString SqlLikeTail(const QString& pattern)
{
    return QStringLiteral("::text COLLATE \"C.utf8\" ILIKE ") + SqlQuoteStr(pattern) + QStringLiteral(" ESCAPE '!'");
}

// ILIKE folds the case of every value it reads, which costs more than
// the rest of a scan of a million postings. A pattern none of whose
// characters has a case (account codes, КБК of digits) matches exactly the
// same values byte for byte: a value's character folds onto a caseless one
// only when it is that character.
QString SqlLikeTailCaseless(const QString& pattern)
{
    // Wildcards and the "!" escape have no case, so "401%" takes the bytewise route, while "40a%"
    // falls back to SqlLikeTail.
    if (pattern.toLower() != pattern || pattern.toUpper() != pattern)
        return SqlLikeTail(pattern);
    return QStringLiteral("::text COLLATE \"C\" LIKE ") + SqlQuoteStr(pattern) + QStringLiteral(" ESCAPE '!'");
}

void AppendAnd(QString& where, const QString& cond)
{
    AppendSep(where, QStringLiteral(" AND "), cond);
}

QString SqlDateBetween(const QString& field, TDateTime dateFrom, TDateTime dateTo)
{
    // A zero date means an open side. It must not reach SqlDateTime, which would write NULL and
    // make the comparison true for no row.
    const bool hasFrom = !dateFrom.IsZero();
    const bool hasTo = !dateTo.IsZero();
    if (hasFrom && hasTo) {
        if (dateFrom == dateTo)
            return u'(' + SqlDateTime(dateFrom) + u'=' + field + u')';
        // Both ends are inclusive moments: against a column that keeps time, a dateTo without a
        // time takes in only midnight of its day.
        return u'(' + SqlDateTime(dateFrom) + QStringLiteral("<=") + field + QStringLiteral(" AND ") + field
               + QStringLiteral("<=") + SqlDateTime(dateTo) + u')';
    }
    if (hasFrom)
        return u'(' + SqlDateTime(dateFrom) + QStringLiteral("<=") + field + u')';
    if (hasTo)
        return u'(' + field + QStringLiteral("<=") + SqlDateTime(dateTo) + u')';
    return QString();
}

QString SqlMaskCond(const QString& field, const QString& mask, bool upper)
{
    const QString m = UpperChars(TrimBlanks(mask));
    // A lone "*" would count as both leading and trailing star below and give mid a length of -1,
    // which means the rest of the text.
    if (m.isEmpty() || m == QStringLiteral("*") || m == QStringLiteral("**"))
        return QString();
    const QString left = upper ? QStringLiteral("UPPER(") + field + u')' : field;
    const bool lead = m.startsWith(u'*');
    const bool trail = m.endsWith(u'*');
    if (!lead && !trail)
        return u'(' + left + QStringLiteral(" = ") + SqlQuoteStr(m) + u')';
    // Only the outer stars become wildcards; one inside stays a literal character, so "A*B*" gives
    // the pattern 'A*B%'.
    const QString core = m.mid(lead ? 1 : 0, m.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
    const QString percent = QStringLiteral("%");
    return LikeCond(left, (lead ? percent : QString()) + SqlEscapeLike(core) + (trail ? percent : QString()));
}

QString SqlMaskListCond(const QString& alias, const QString& field, const QString& values, const QString& sep,
                        const QString& prefix, const QString& suffix, bool usePrefix, bool useSuffix, int cutLen)
{
    if (field.isEmpty())
        return QString();
    const QString f = alias.isEmpty() ? field : alias + u'.' + field;
    QStringList items;
    SplitToStrings(values, items, sep);
    QStringList conds;
    for (const QString& v : items) {
        const QString c = MaskValueCond(f, v, prefix, suffix, usePrefix, useSuffix, cutLen);
        if (!c.isEmpty())
            conds.append(u'(' + c + u')');
    }
    const QString joined = conds.join(QStringLiteral(" OR "));
    // Several alternatives get one more pair of brackets, so that an AND added by the caller does
    // not bind to just the last of them.
    return conds.size() > 1 ? u'(' + joined + u')' : joined;
}

QString SqlInList(const QStringList& list)
{
    // The result begins with its operator and is meant to follow a field name. For an empty list
    // there is no operator at all, so the caller must drop the field as well.
    if (list.isEmpty())
        return QString();
    if (list.size() == 1)
        return u'=' + SqlQuoteStr(list.first());
    QStringList quoted;
    quoted.reserve(list.size());
    for (const QString& item : list)
        quoted.append(SqlQuoteStr(item));
    return QStringLiteral(" IN (") + quoted.join(u',') + u')';
}

QString SqlIsNullExpr(TFieldType fieldType, const QString& expr)
{
    if (IsNumericFieldType(fieldType))
        return QStringLiteral("COALESCE(") + expr + QStringLiteral(",0)");
    if (IsStringFieldType(fieldType))
        return QStringLiteral("COALESCE(") + expr + QStringLiteral(",'')");
    // Day and month are equal in this default date, so it reads the same in either order.
    if (IsDateFieldType(fieldType))
        return QStringLiteral("COALESCE(") + expr + QStringLiteral(",'01/01/1900')");
    return expr;
}

QString SqlLeftJoin(const QString& table, const QString& cond)
{
    return QStringLiteral("LEFT OUTER JOIN ") + table + QStringLiteral(" ON ") + cond;
}

QString SqlJoinAllRef(const QString& alias, const QString& refExpr, const QString& codeExpr)
{
    const QString table = QStringLiteral("AllRef");
    // Without an alias the joined columns stand bare, so their names must not be ambiguous in the
    // query.
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return SqlLeftJoin(alias.isEmpty() ? table : table + u' ' + alias, p + QStringLiteral("CodeSpr=") + refExpr
                                                                           + QStringLiteral(" AND ") + p
                                                                           + QStringLiteral("Code=") + codeExpr);
}

QString SqlRightAlign(const QString& expr, int n)
{
    // With n = 3, '7' becomes '  7', while '1234' loses its left end and becomes '234'. A NULL
    // stays NULL through "||".
    return QStringLiteral("RIGHT(") + SqlQuoteStr(DupeStr(QStringLiteral(" "), n)) + QStringLiteral("||RTRIM(") + expr
           + QStringLiteral("),") + QString::number(n) + u')';
}

// p stands directly before each column name, so an alias needs its dot: "t." gives t.Family.
QString SqlFullName(const QString& p)
{
    // A missing part is left out: a person without a patronymic keeps his
    // name, with no trailing blank to spoil comparisons and sorting.
    return QStringLiteral("CONCAT_WS(' ',NULLIF(RTRIM(%1Family),''),NULLIF(RTRIM(%1Name),''),"
                          "NULLIF(RTRIM(%1Patronymic),''))")
        .arg(p);
}

QString SqlQuoteIdent(const QString& name, int style)
{
    Q_UNUSED(style);
    if (name.isEmpty())
        return QString();
    QString inner = name;
    // A quote inside the name is doubled so that it does not end the identifier. The server does
    // not fold the case of a quoted name, so it must be spelled as it was created.
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString SqlQualifier(const QString& name, const QString& current, int style)
{
    if (name.isEmpty() || name.compare(current, Qt::CaseInsensitive) == 0)
        return QString();
    return SqlQuoteIdent(name, style) + u'.';
}

QString SqlExecOnServer(const QString& prefix, const QString& sql)
{
    // Only the empty prefix, which SqlQualifier gives for the current name, lets the text through
    // unchanged. The message drops the dot that SqlQualifier puts at the end.
    if (!prefix.isEmpty())
        throw Exception(QStringLiteral("Выполнение запроса на связанном сервере %1 не поддерживается")
                            .arg(prefix.endsWith(u'.') ? prefix.chopped(1) : prefix));
    return sql;
}

QString DistinctCommaList(const QString& list)
{
    QString result;
    const auto add = [&result](const QString& item) {
        if (!item.isEmpty() && !TokenInList(result, QStringLiteral(","), item))
            AppendSep(result, QStringLiteral(","), item);
    };
    // Commas inside brackets do not cut, so "A,F(B,C)" is read as the two items A and F(B,C).
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar ch = list[i];
        if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            // A stray ")" must not take the depth below zero, or the commas after it would no
            // longer separate items.
            if (depth > 0)
                --depth;
        } else if (ch == u',' && depth == 0) {
            add(list.mid(start, i - start));
            start = i + 1;
        }
    }
    add(list.mid(start));
    return result;
}
