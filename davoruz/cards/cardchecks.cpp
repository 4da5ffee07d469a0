#include "davoruz/cards/cardchecks.h"

#include "davoruz/cards/cardsql.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"

#include <QStringList>

namespace {

QString JoinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept.append(part.trimmed());
    return kept.join(u' ');
}

} // namespace

int StanDdcIndex(int stored)
{
    return stored == 2 ? 1 : 0;
}

int StanDdcStored(int index)
{
    return index + 1;
}

bool BitChecked(int value, int bit)
{
    return (value >> bit) & 1;
}

const QStringList& DeductionRightCaptions()
{
    static const QStringList captions{QStringLiteral("3000 рублей"), QStringLiteral("500 рублей"),
                                      QStringLiteral("400 рублей")};
    return captions;
}

const QStringList& ChildDeductionCaptions()
{
    static const QStringList captions{QStringLiteral("1000 рублей"), QStringLiteral("2000 рублей")};
    return captions;
}

int BitsOf(const QList<bool>& checked)
{
    int value = 0;
    for (int bit = 0; bit < checked.size(); ++bit)
        if (checked.at(bit))
            value |= 1 << bit;
    return value;
}

bool TabNumInUse(TLwQuery& query, const QString& tabNum, int year, int cardKey)
{
    return CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE TabNum=") + SqlStr(tabNum),
                                  QStringLiteral("AND iYear=") + SqlInt(year) + QStringLiteral(" AND CardKey<>")
                                      + SqlInt(cardKey)})
           > 0;
}

QString DuplicateCardHolder(TLwQuery& query, TCardUnique what, const QString& value, int year, int cardKey)
{
    if (value.trimmed().isEmpty())
        return QString();
    const QString column = what == TCardUnique::Inn ? QStringLiteral("c.Inn") : QStringLiteral("c.StNom");
    query.SetSql({QStringLiteral("SELECT COALESCE(c.iFamily,'')||' '||COALESCE(c.iName,'')||' '||"
                                 "COALESCE(c.iPatronymic,'')||' RUZ '||COALESCE(Reg.Name,'')"),
                  QStringLiteral("FROM IncCards c"),
                  QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=c.Place"),
                  QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
                  QStringLiteral("WHERE ") + column + u'=' + SqlStr(value) + QStringLiteral(" AND c.iYear=")
                      + SqlInt(year) + QStringLiteral(" AND c.CardKey<>") + SqlInt(cardKey),
                  QStringLiteral("ORDER BY c.CardKey LIMIT 1")});
    RunQuery(&query, true);
    const QString holder = query.Eof() ? QString() : query.Field(0).AsString();
    query.Close();
    return holder;
}

bool DocNumFitsKind(TLwQuery& query, const QString& docNum, int refCode)
{
    if (docNum.isEmpty() || refCode == 0)
        return true;
    query.SetSql({QStringLiteral("SELECT Frmt FROM IncTypes WHERE Kind=20 AND IncKey=") + SqlInt(refCode)});
    RunQuery(&query, true);
    const QString format = query.Eof() ? QString() : query.Field(0).AsString().trimmed();
    query.Close();
    return format.isEmpty() || MatchPattern(docNum, format);
}

QString PersonDocumentText(const TCardPerson& person)
{
    const QString first = JoinNonEmpty({person.DocKind, person.DocNum});
    const QString date = person.DocDate.Value() == 0 ? QString() : DateToStrDMY(person.DocDate) + QStringLiteral(" г.");
    const QString second = JoinNonEmpty({date, person.DocDistr});
    if (first.isEmpty() || second.isEmpty())
        return first;
    return first + QStringLiteral(" выданный ") + second;
}

int InsertBookEmployee(TLwQuery& query, const TCardPerson& person)
{
    const QString document = PersonDocumentText(person);
    const auto orNull = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(text.trimmed());
    };
    return CardsScalarInt(query, {QStringLiteral("INSERT INTO Employee (tabnum,family,Name,Patronymic,path,Passport,"
                                                 "Phone,Address)"),
                                  QStringLiteral("VALUES (") + orNull(person.TabNum) + u',' + orNull(person.Family)
                                      + u',' + orNull(person.Name) + u',' + orNull(person.Patronymic) + u','
                                      + SqlStr(QStringLiteral("\\")) + u',' + orNull(document) + u','
                                      + orNull(person.Phone) + u',' + orNull(person.PostAddress) + u')',
                                  QStringLiteral("RETURNING keyemp")});
}
