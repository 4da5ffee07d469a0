/*
 * Holds the rules behind an income card: converting stored codes and bit masks, looking for
 * duplicate numbers, checking documents, and carrying a person over to the employee, individual
 * and payroll tables. Most functions build their SQL as text, with values quoted by the Sql
 * helpers, and run it on a query the caller lends. Those that read rows themselves close that
 * query before returning, so the caller can use it again but must not have a result open in it.
 * Blank input is usually settled before the database is asked.
 */
#include "davoruz/cards/cardchecks.h"

#include "davoruz/cards/cardsql.h"
#include "libmain/util/periods.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"

#include <QStringList>

namespace {

// Drops blank parts and trims the rest, so a missing part leaves no doubled space.
QString JoinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept.append(part.trimmed());
    return kept.join(u' ');
}

} // namespace

// Only a stored 2 selects the second choice; other values fall back to the first. StanDdcStored
// reverses this for 1 and 2, but a stored 0 shows as index 0 and is saved back as 1.
int StanDdcIndex(int stored)
{
    return stored == 2 ? 1 : 0;
}

int StanDdcStored(int index)
{
    return index + 1;
}

// Bits count from 0: for value 5, bits 0 and 2 are checked and bit 1 is not. The bit number must
// be below the width of int.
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

// The inverse of BitChecked: the position in the list is the bit number, so {true, false, true}
// gives 1 + 4 = 5. Reordering the list changes the meaning of stored values.
int BitsOf(const QList<bool>& checked)
{
    int value = 0;
    for (int bit = 0; bit < checked.size(); ++bit)
        if (checked.at(bit))
            value |= 1 << bit;
    return value;
}

// The card's own key is excluded, so saving a card again doesn't report its own number. The same
// number in another year is no conflict.
bool TabNumInUse(TLwQuery& query, const QString& tabNum, int year, int cardKey)
{
    return CardsScalarInt(query, {QStringLiteral("SELECT COUNT(*) FROM IncCards WHERE TabNum=") + SqlStr(tabNum),
                                  QStringLiteral("AND iYear=") + SqlInt(year) + QStringLiteral(" AND CardKey<>")
                                      + SqlInt(cardKey)})
           > 0;
}

// Returns an empty string when there is no duplicate. A hit is never empty, even for a card
// without names, because the text " RUZ " is part of the result.
QString DuplicateCardHolder(TLwQuery& query, TCardUnique what, const QString& value, int year, int cardKey)
{
    if (value.trimmed().isEmpty())
        return QString();
    const QString column = what == TCardUnique::Inn ? QStringLiteral("c.Inn") : QStringLiteral("c.StNom");
    // The outer joins keep a duplicate whose place or region is missing; its region name is then
    // blank. With several duplicates the lowest CardKey is reported.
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

// Refuses only on a real mismatch: an empty number, kind 0, an unknown kind or a kind without a
// format all pass.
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

// The date and issuer appear only after a kind or number. Kind "Паспорт", number "12 34", no date
// and issuer "ОВД" give "Паспорт 12 34 выданный ОВД"; without kind and number the result is empty.
QString PersonDocumentText(const TCardPerson& person)
{
    const QString first = JoinNonEmpty({person.DocKind, person.DocNum});
    // A zero date means none was entered; the " г." is added only to a real date, so it can't
    // stand alone.
    const QString date = person.DocDate.Value() == 0 ? QString() : DateToStrDMY(person.DocDate) + QStringLiteral(" г.");
    const QString second = JoinNonEmpty({date, person.DocDistr});
    if (first.isEmpty() || second.isEmpty())
        return first;
    return first + QStringLiteral(" выданный ") + second;
}

// Returns the key of the new row through RETURNING. Any book other than 2 is treated as the
// employees.
int InsertBookPerson(TLwQuery& query, int book, const TCardPerson& person)
{
    // The employees (book 3) and the individuals (book 2): the table, its
    // key and its tab number column.
    const bool individuals = book == 2;
    const QString table = individuals ? QStringLiteral("Flat") : QStringLiteral("Employee");
    const QString number = individuals ? QStringLiteral("NumCnt") : QStringLiteral("tabnum");
    const QString key = individuals ? QStringLiteral("KeyCnt") : QStringLiteral("keyemp");
    const QString document = PersonDocumentText(person);
    // Blank fields are stored as NULL rather than as empty strings, and the others are trimmed.
    const auto orNull = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(text.trimmed());
    };
    return CardsScalarInt(query, {QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + number
                                      + QStringLiteral(",family,Name,Patronymic,path,Passport,Phone,Address)"),
                                  QStringLiteral("VALUES (") + orNull(person.TabNum) + u',' + orNull(person.Family)
                                      + u',' + orNull(person.Name) + u',' + orNull(person.Patronymic) + u','
                                      + SqlStr(QStringLiteral("\\")) + u',' + orNull(document) + u','
                                      + orNull(person.Phone) + u',' + orNull(person.PostAddress) + u')',
                                  QStringLiteral("RETURNING ") + key});
}

// Uses its own query, so a result the caller has open is not disturbed. SUM over no rows is NULL,
// which COALESCE turns into 0.
Currency EarlierEmployersIncome(int cardKey)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT COALESCE(SUM(BasicInc),0) FROM IncDocs WHERE FlgDir=1 AND CardCode=:Card")});
    query.SetParam(QStringLiteral("Card"), cardKey);
    RunQuery(&query, true);
    const Currency sum = query.Eof() ? Currency() : query.Field(0).AsCurrency();
    query.Close();
    return sum;
}

// Returns an empty name for kind 0 and for a key not in the list.
QString DocKindName(TLwQuery& query, int refCode)
{
    if (refCode == 0)
        return QString();
    query.SetSql({QStringLiteral("SELECT Name FROM IncTypes WHERE Kind=20 AND IncKey=") + SqlInt(refCode)});
    RunQuery(&query, true);
    const QString name = query.Eof() ? QString() : query.Field(0).AsString().trimmed();
    query.Close();
    return name;
}

// Blank input is treated in two ways: the tab number and names become NULL, while passport, phone
// and address keep their values. Returns false when no employee has the key.
bool UpdateBookEmployee(TLwQuery& query, int keyEmp, const TCardPerson& person)
{
    const auto orNull = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(text.trimmed());
    };
    // What the card lacks does not wipe out what the book knows.
    const auto keepOr = [](const char* column, const QString& text) {
        const QString name = QString::fromLatin1(column);
        // A blank text assigns the column to itself, as in "Phone=Phone", so the statement keeps
        // its shape and the value stays.
        return name + u'=' + (text.trimmed().isEmpty() ? name : SqlStr(text.trimmed()));
    };
    return CardsScalarInt(query,
                          {QStringLiteral("WITH u AS (UPDATE Employee SET tabnum=") + orNull(person.TabNum)
                               + QStringLiteral(",family=") + orNull(person.Family) + QStringLiteral(",Name=")
                               + orNull(person.Name) + QStringLiteral(",Patronymic=") + orNull(person.Patronymic),
                           u',' + keepOr("Passport", PersonDocumentText(person)) + u',' + keepOr("Phone", person.Phone)
                               + u',' + keepOr("Address", person.PostAddress),
                           QStringLiteral("WHERE keyemp=") + SqlInt(keyEmp)
                               + QStringLiteral(" RETURNING 1) SELECT COUNT(*) FROM u")})
           > 0;
}

// The person is identified by the pair MainSpr and MainCode, so both conditions are needed. No
// matching row is not reported.
void UpdatePayrollBirthDay(TLwQuery& query, int mainSpr, int mainCode, const TDateTime& birthDay)
{
    CardsExec(query, {QStringLiteral("UPDATE ZpEmp SET BirthDay=") + SqlDate(birthDay),
                      QStringLiteral("WHERE MainCode=") + SqlInt(mainCode) + QStringLiteral(" AND MainSpr=")
                          + SqlInt(mainSpr)});
}

// Finds the postal index of a house, by the street's identifier when there is one and otherwise by
// region code and names. Returns an empty string for a blank house or when no entry covers it.
QString HousePostIndex(TLwQuery& query, const QString& streetId, const TCardStreet& street, const QString& house)
{
    if (house.trimmed().isEmpty())
        return QString();
    if (!streetId.isEmpty()) {
        query.SetSql({QStringLiteral("SELECT Number, PostIndex FROM LwKlAdrHome"),
                      QStringLiteral("WHERE StrCode=") + SqlStr(streetId) + QStringLiteral("::uuid"),
                      QStringLiteral("ORDER BY Number")});
    } else {
        // The joins are outer because a street may lack a district, city or settlement. The region
        // is still required, since the WHERE clause compares its code and so drops streets without
        // one.
        QStringList sql{QStringLiteral("SELECT H.Number, H.PostIndex"),
                        QStringLiteral("FROM LwKlAdrHome H"),
                        QStringLiteral("JOIN LwKlAdr St ON St.Id = H.StrCode AND St.Type=5"),
                        QStringLiteral("LEFT OUTER JOIN LwKlAdr Reg ON St.Region=Reg.Id AND Reg.Type=1"),
                        QStringLiteral("LEFT OUTER JOIN LwKlAdr Rai ON St.Raion=Rai.Id AND Rai.Type=2"),
                        QStringLiteral("LEFT OUTER JOIN LwKlAdr Cit ON St.City=Cit.Id AND Cit.Type=3"),
                        QStringLiteral("LEFT OUTER JOIN LwKlAdr Poi ON St.Point=Poi.Id AND Poi.Type=4"),
                        QStringLiteral("WHERE Reg.GNINMB = ") + SqlStr(street.RegCode.trimmed()),
                        QStringLiteral("  AND St.Name=") + SqlStr(street.Street.trimmed())};
        // A place left blank on the card narrows nothing.
        const std::pair<const char*, QString> places[] = {
            {"Rai", street.Rajon}, {"Cit", street.City}, {"Poi", street.NasPunkt}};
        // The aliases must match those in the joins above; a filled name adds a condition, which
        // also drops streets without that place.
        for (const auto& [alias, name] : places)
            if (!name.trimmed().isEmpty())
                sql << QStringLiteral("  AND %1.Name=").arg(QString::fromLatin1(alias)) + SqlStr(name.trimmed());
        sql << QStringLiteral("ORDER BY H.Number");
        query.SetSql(sql);
    }
    RunQuery(&query, true);
    QString index;
    for (; !query.Eof(); query.Next())
        if (CheckWorkCodeList(query.Field(0).AsString(), house.trimmed())) {
            index = query.Field(1).AsString().trimmed();
            break;
        }
    query.Close();
    return index;
}
