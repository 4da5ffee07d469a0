/*
 * Splits, joins and shortens personal names, and upper-cases the start of a text. Splitting is
 * done by repeated TakeWord calls that consume a working copy from the left. Once the copy is used
 * up they return empty words, which Initial and JoinFullName pass over, so short names need no
 * special case.
 */
#include "libmain/util/personname.h"

#include <QStringList>

namespace {

// Takes the text before the first blank of rest and leaves the trimmed
// remainder in rest.
QString TakeWord(QString& rest)
{
    // A leading blank in rest would give an empty word. Trimming the remainder below prevents that
    // for the next call, even after doubled blanks.
    const int blank = rest.indexOf(u' ');
    if (blank < 0) {
        QString word = rest;
        rest.clear();
        return word;
    }
    QString word = rest.left(blank);
    rest = rest.mid(blank + 1).trimmed();
    return word;
}

QString Initial(const QString& part)
{
    return part.isEmpty() ? QString() : part.left(1) + u'.';
}

} // namespace

void SplitFullName(const QString& s, QString& family, QString& name, QString& patronymic)
{
    // The copy is made before the outputs are written, so s may be the same string as one of them.
    QString rest = s.trimmed();
    family = TakeWord(rest);
    name = TakeWord(rest);
    patronymic = TakeWord(rest);
}

QString JoinFullName(const QString& family, const QString& name, const QString& patronymic)
{
    QStringList parts;
    for (const QString& part : {family, name, patronymic}) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            parts.append(t);
    }
    return parts.join(u' ');
}

QString FamilyInitials(const QString& s)
{
    QString family, name, patronymic;
    SplitFullName(s, family, name, patronymic);
    return JoinFullName(family, Initial(name), Initial(patronymic));
}

QString ShortFullName(const QString& s)
{
    // Blanks at the ends would otherwise make an empty family name.
    QString rest = s.trimmed();
    // A point is taken as a sign of existing initials: "Иванов П.С." would otherwise lose the
    // second one.
    if (rest.contains(u'.') || !rest.contains(u' '))
        return rest;
    QString result = TakeWord(rest);
    for (int i = 0; i < 2 && !rest.isEmpty(); ++i)
        result += u' ' + Initial(TakeWord(rest));
    return result;
}

QString UpperFirst(const QString& s)
{
    int start = 0;
    while (start < s.size() && s[start].isSpace())
        ++start;
    // Trailing blanks are kept, so the one after a group word survives in NumberInWords.
    QString result = s.mid(start);
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    return result;
}
