/*
 * Gathers a hiring in three records in memory and writes it in one transaction. Start presets the
 * records, ChoosePerson fills in the identity from the selected source, and Write checks Refusal
 * under the next-code lock before it inserts anything. The keys given to the order and the
 * employee then link the tax card, the tasks and the characteristics, the last two going in as one
 * SQL batch. Source decides which table is read, how duplicates are looked for and whether a tax
 * card is made, so it must be set before a person is chosen.
 */
#include "payroll/work/admittance.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/nextkey.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/przeditrows.h"
#include "payroll/work/sessiontasks.h"
#include "payroll/work/zdnrules.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QDate>
#include <QScopeGuard>

#include <cmath>
#include <optional>

namespace {

TFldRec* Field(TTableRec& rec, const char* name)
{
    return rec.FieldByName(QString::fromLatin1(name));
}

int IntOf(TTableRec& rec, const char* name)
{
    // FindField may give null, so a column the record lacks reads as 0.
    const TFldRec* field = rec.FindField(QString::fromLatin1(name));
    return field ? field->GetAsInteger() : 0;
}

// A typed number (a comma for the decimal point, spaces between the
// thousands); none when the text does not read as one.
std::optional<double> ParsedNumber(const QString& text)
{
    QString plain = text;
    plain.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A typed number; what does not read as one counts as 0.
double NumberOf(const QString& text)
{
    return ParsedNumber(text).value_or(0);
}

// The tax cards keep the sex as a number: 1 a man, 2 a woman.
int CardSex(const QString& sex)
{
    if (sex.trimmed().isEmpty())
        return 0;
    // Only "Ж", in either case, gives 2; any other text that is not blank counts as a man.
    return sex.trimmed().compare(QStringLiteral("Ж"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

// Turns a failed insert into an exception, so that Write is left through its transaction and its
// restore guard.
void Require(bool written)
{
    // The record has shown why it could not be written.
    if (!written)
        throw EAbort();
}

// A key field's value, none while the field is null.
std::optional<QVariant> Saved(TFldRec& field)
{
    // Null is kept apart from a value, so that PutBack can make the field null again instead of 0
    // or empty.
    return field.IsNull() ? std::nullopt : std::optional<QVariant>(field.GetValue());
}

void PutBack(TFldRec& field, const std::optional<QVariant>& value)
{
    if (value)
        field.SetAsVariant(*value);
    else
        field.SetNull();
}

} // namespace

int NextTaxCardNumber(TLwQuery& query, int year)
{
    // The condition on iYear makes the numbering begin again each year, so a number identifies a
    // card only together with its year.
    return int(ReadNextKey(query, QStringLiteral("IncCards"), QStringLiteral("CardNum"),
                           QStringLiteral("iYear=") + SqlInt(year), 1, 1));
}

TAdmittance::TAdmittance(TTableRec& order, TTableRec& emp, TTableRec& card) : order_(order), emp_(emp), card_(card)
{}

// Place and CalcMonth must be set before this call, as the tax card takes its place and year from
// them. Write sets the place again but relies on the year given here.
void TAdmittance::Start(int lastCalendar, int lastGroup, const QString& defaultCountry)
{
    emp_.Clear();
    Field(emp_, "Clndr")->SetAsInteger(lastCalendar);
    Field(emp_, "GrpCode")->SetAsInteger(lastGroup);
    Field(emp_, "MainSpr")->SetAsInteger(kAdmPersons);
    Field(emp_, "FlgMain")->SetAsInteger(1);
    Field(emp_, "IsEmpty")->SetAsInteger(0);
    // The employee card keeps the sex as a letter and the tax card as a number; both presets say
    // the same.
    Field(emp_, "Sex")->SetAsString(QStringLiteral("М"));
    card_.Clear();
    Field(card_, "Place")->SetAsInteger(Place);
    Field(card_, "iYear")->SetAsInteger(CalcMonth.ToQDate().year());
    Field(card_, "MainSpr")->SetAsInteger(kAdmPersons);
    Field(card_, "Sex")->SetAsInteger(1);
    Field(card_, "Status")->SetAsInteger(1);
    Field(card_, "CountryCode")->SetAsString(defaultCountry);
    // CountryCode keeps the code as text, while CntrCode takes it only when the text is a number:
    // "051" stays "051" in the first and becomes 51 in the second. Otherwise CntrCode stays as
    // Clear left it.
    bool numeric = false;
    const int country = defaultCountry.toInt(&numeric);
    if (numeric)
        Field(card_, "CntrCode")->SetAsInteger(country);
    Source = kAdmPersons;
}

namespace {

// The rows of the source with the columns Code, TabNum, Fio and, for payroll
// cards, what the new card takes over.
QStringList SourceRowsSql(int source, const QString& cond)
{
    // cond is appended to a WHERE clause, so it must be empty or begin with " AND ". Only this
    // branch selects MainSpr, MainCode, Sex and BirthDay, so they may be read for payroll cards
    // alone.
    if (source == kAdmEmployees)
        return {QStringLiteral("SELECT KeyEmp Code, TabNum, Fio, MainSpr, MainCode, Sex, BirthDay FROM ZpEmp"),
                QStringLiteral("WHERE COALESCE(Place,0)<>0") + cond, QStringLiteral("ORDER BY Fio, TabNum")};
    // NULLIF turns empty name parts into nulls, which concat_ws skips, so a missing patronymic
    // leaves no stray space. The subquery leaves out null MainCode values because a single null in
    // a NOT IN list would keep every person out. The sort columns 3 and 2 are Fio and TabNum.
    return {QStringLiteral("SELECT keyemp Code, tabnum TabNum,"),
            QStringLiteral("  concat_ws(' ', NULLIF(family,''), NULLIF(Name,''), NULLIF(Patronymic,'')) Fio"),
            QStringLiteral("FROM Employee"),
            QStringLiteral("WHERE keyemp NOT IN (SELECT DISTINCT MainCode FROM ZpEmp WHERE MainSpr=") + SqlInt(source)
                + QStringLiteral(" AND MainCode IS NOT NULL)") + cond,
            QStringLiteral("ORDER BY 3, 2")};
}

} // namespace

QList<TPersonChoice> TAdmittance::PersonChoices(TLwQuery& query) const
{
    query.SetSql(SourceRowsSql(Source, QString()));
    // Closes the caller's query on every way out, an exception included.
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    QList<TPersonChoice> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << TPersonChoice{query.FieldByName(QStringLiteral("Code")).AsInteger(),
                              query.FieldByName(QStringLiteral("TabNum")).AsString(),
                              query.FieldByName(QStringLiteral("Fio")).AsString()};
    return rows;
}

bool TAdmittance::ChoosePerson(TLwQuery& query, int code)
{
    // The lookup repeats the conditions of PersonChoices, so a person of the staff book who has
    // got a payroll card since the list was read is no longer found, and the records stay
    // untouched.
    const QString key = Source == kAdmEmployees ? QStringLiteral("KeyEmp") : QStringLiteral("keyemp");
    query.SetSql(SourceRowsSql(Source, QStringLiteral(" AND ") + key + u'=' + SqlInt(code)));
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    if (query.IsEmpty())
        return false;
    if (Source == kAdmEmployees) {
        // The new card takes over the link of the existing card, so that both point to the same
        // person rather than one card to the other.
        Field(emp_, "MainSpr")->SetAsInteger(query.FieldByName(QStringLiteral("MainSpr")).AsInteger());
        Field(emp_, "MainCode")->SetAsInteger(query.FieldByName(QStringLiteral("MainCode")).AsInteger());
        Field(emp_, "Sex")->SetAsString(query.FieldByName(QStringLiteral("Sex")).AsString());
        Field(emp_, "BirthDay")->SetAsDateTime(query.FieldByName(QStringLiteral("BirthDay")).AsDateTime());
    } else {
        // Here the chosen code is itself the link. Sex and BirthDay are not read from the staff
        // book and keep what the employee record holds.
        Field(emp_, "MainSpr")->SetAsInteger(Source);
        Field(emp_, "MainCode")->SetAsInteger(code);
    }
    const QString tabNum = query.FieldByName(QStringLiteral("TabNum")).AsString();
    // Without a personnel number the row's code stands in for it: code 57 gives "57".
    Field(emp_, "TabNum")->SetAsString(tabNum.isEmpty() ? QString::number(code) : tabNum);
    const QString fio = query.FieldByName(QStringLiteral("Fio")).AsString();
    Field(emp_, "Fio")->SetAsString(fio);
    QString family, name, patronymic;
    SplitFullName(fio, family, name, patronymic);
    Field(card_, "iFamily")->SetAsString(family);
    Field(card_, "iName")->SetAsString(name);
    Field(card_, "iPatronymic")->SetAsString(patronymic);
    // Read back from the employee record, so that both records agree whichever branch filled it.
    Field(card_, "TabNum")->SetAsString(Field(emp_, "TabNum")->GetAsString());
    Field(card_, "MainSpr")->SetAsInteger(IntOf(emp_, "MainSpr"));
    Field(card_, "MainCode")->SetAsInteger(IntOf(emp_, "MainCode"));
    return true;
}

// Write calls this again just before it inserts the tax card, so later changes to these fields of
// the employee card still reach it.
void TAdmittance::CopyToCard()
{
    Field(card_, "BegDate")->SetAsDateTime(Field(emp_, "BegDate")->GetAsDateTime());
    Field(card_, "BirthDay")->SetAsDateTime(Field(emp_, "BirthDay")->GetAsDateTime());
    Field(card_, "Sex")->SetAsInteger(CardSex(Field(emp_, "Sex")->GetAsString()));
}

int TAdmittance::RankCategory(TLwQuery& query, int rank)
{
    if (rank == 0)
        return 0;
    // In a link row SrcID is the rank and DstID the category, both from RefWithC. Where a rank has
    // several categories, the one with the lowest UsrCode is taken.
    query.SetSql({QStringLiteral("SELECT Ref.Code"), QStringLiteral("FROM RefWithC Ref"),
                  QStringLiteral("JOIN TblToTbl Tbl ON Tbl.DstID=Ref.Code"),
                  QStringLiteral("WHERE Tbl.DstTbl='RefWithC' AND Tbl.SrcID=") + SqlInt(rank)
                      + QStringLiteral(" AND Tbl.SrcTbl='RefWithC'"),
                  QStringLiteral("ORDER BY Ref.UsrCode"), QStringLiteral("LIMIT 1")});
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    return query.IsEmpty() ? 0 : query.ValueAt(0).toInt();
}

QString TAdmittance::Refusal(TLwQuery& query) const
{
    const QString place = SqlInt(Place);
    // Two tests are joined and told apart by Kind: 1 finds a card of the same person, 2 a card
    // with the same number in the place. Sorting by Kind and then KeyEmp with LIMIT 1 means that,
    // when both apply, the person's own card is the reason given.
    QStringList sql;
    // A person of the staff book is hired once, and has one main card in a
    // place; a further card of his is made from the payroll's cards.
    if (Source != kAdmEmployees || IntOf(emp_, "FlgMain") == 1)
        sql << QStringLiteral("SELECT 1 Kind, TabNum, Fio, KeyEmp FROM ZpEmp")
            << QStringLiteral("WHERE MainSpr=") + SqlInt(IntOf(emp_, "MainSpr")) + QStringLiteral(" AND MainCode=")
                   + SqlInt(IntOf(emp_, "MainCode"))
                   + (Source == kAdmEmployees ? QStringLiteral(" AND FlgMain=1 AND Place=") + place : QString())
            << QStringLiteral("UNION ALL");
    // The number is trimmed on both sides, so " 15" and "15" count as the same one.
    sql << QStringLiteral("SELECT 2 Kind, TabNum, Fio, KeyEmp FROM ZpEmp")
        << QStringLiteral("WHERE Place=") + place + QStringLiteral(" AND TRIM(TabNum)=")
               + SqlStr(Field(emp_, "TabNum")->GetAsString().trimmed())
        << QStringLiteral("ORDER BY 1, 4") << QStringLiteral("LIMIT 1");
    query.SetSql(sql);
    const auto close = qScopeGuard([&query] { query.Close(); });
    RunQuery(&query, true);
    if (query.IsEmpty())
        return QString();
    const QString number = query.FieldByName(QStringLiteral("TabNum")).AsString().trimmed();
    const QString holder = query.FieldByName(QStringLiteral("Fio")).AsString().trimmed();
    if (query.FieldByName(QStringLiteral("Kind")).AsInteger() == 1)
        return holder + QStringLiteral(" уже принят на работу: таб.№ ") + number;
    return QStringLiteral("Таб.№ ") + number + QStringLiteral(" уже занят: ") + holder;
}

std::pair<QString, QString> TAdmittance::ValueRefusal() const
{
    // The salary comes before the grade, and the first one refused ends the check. Empty texts
    // pass, as they ask for nothing to be stored.
    const struct {
        const QString& text;
        int role;
        const char16_t* caption;
        const char* editor;
    } values[] = {{Salary, Roles.OKL, u"Оклад", "eOklad"}, {Grade, Roles.Razr, u"Разряд", "eRazr"}};
    for (const auto& v : values) {
        const QString text = v.text.trimmed();
        if (text.isEmpty())
            continue;
        const QString caption = QString::fromUtf16(v.caption);
        const std::optional<double> value = ParsedNumber(text);
        if (!value)
            return {caption + QStringLiteral(": \"") + text + QStringLiteral("\" - не число"),
                    QString::fromLatin1(v.editor)};
        // With the salary "1200" and Roles.OKL 0, AddRoleInserts would skip the value without a
        // word, so it is reported here. A typed 0 passes, because no row is written for it in any
        // case.
        if (*value != 0 && v.role == 0)
            return {caption + QStringLiteral(" не будет сохранен: не задана характеристика работника с ролью \"")
                        + caption + QStringLiteral("\".\r\nЗадайте ее в меню \"Настройка\" > \"Расчеты\" > ")
                        + QStringLiteral("\"Соответствия кодов дополнительных признаков\" или очистите поле."),
                    QString::fromLatin1(v.editor)};
    }
    return {};
}

void TAdmittance::AddRoleInserts(QStringList& lines, const QString& empKey, const QString& ordKey) const
{
    const QString begin = SqlDate(Field(emp_, "BegDate")->GetAsDateTime());
    // values must hold exactly five SQL values, for IntVal, NumVal, StrVal, DateVal and YMDDate in
    // that order. Spr, Fmt and SysNo are copied from the definition in ZpDefPrz; if none has the
    // ID, the SELECT is empty and no row is added.
    const auto insert = [&](int def, const QString& values) {
        lines << QStringLiteral("INSERT INTO ZpValPrz(")
              << QStringLiteral("  DefCode,Spr,Fmt,SysNo,RecCode,IntVal,NumVal,StrVal,DateVal,YMDDate,")
              << QStringLiteral("  OrdCode,BegDate,UsrCode,ChgDate)")
              << QStringLiteral("SELECT ID,Spr,Fmt,SysNo,") + empKey + u',' + values + u',' + ordKey + u',' + begin
                     + u',' + SqlInt(UserCode) + QStringLiteral(",LOCALTIMESTAMP(0)")
              << QStringLiteral("FROM ZpDefPrz WHERE ID=") + SqlInt(def) + u';';
    };
    // A rank left over from another choice of EmpType is not written. Rank 12 gives
    // "12,0,'',NULL,NULL", so it lands in IntVal.
    if (EmpType == 0 && Rank != 0 && Roles.Rank != 0)
        insert(Roles.Rank, SqlInt(Rank) + QStringLiteral(",0,'',NULL,NULL"));
    // Both dates are needed: ServiceStart goes to DateVal and ServiceAt to YMDDate.
    if (Roles.YMD != 0 && !ServiceStart.IsZero() && !ServiceAt.IsZero())
        insert(Roles.YMD, QStringLiteral("0,0,'',") + SqlDate(ServiceStart) + u',' + SqlDate(ServiceAt));
    // "1 200,50" lands in NumVal as 1200.5, while an empty text reads as 0 and adds no row.
    const double salary = NumberOf(Salary);
    if (Roles.OKL != 0 && salary != 0)
        insert(Roles.OKL, QStringLiteral("0,") + SqlFloat(salary) + QStringLiteral(",'',NULL,NULL"));
    const double grade = NumberOf(Grade);
    if (Roles.Razr != 0 && grade != 0)
        insert(Roles.Razr, QStringLiteral("0,") + SqlFloat(grade) + QStringLiteral(",'',NULL,NULL"));
}

void TAdmittance::Write(TLwQuery& query)
{
    // The inserts put new keys into the records in memory, which a rollback in the database does
    // not reach, so the earlier values are kept here.
    const auto orderKey = Saved(*Field(order_, "ID"));
    const auto empKey = Saved(*Field(emp_, "KeyEmp"));
    const auto cardKey = Saved(*Field(card_, "CardKey"));
    const auto cardNum = Saved(*Field(card_, "CardNum"));
    bool committed = false;
    // Declared before the transaction, so on failure the transaction object is destroyed first and
    // the records get their old keys back afterwards.
    const auto restore = qScopeGuard([&] {
        if (committed)
            return;
        PutBack(*Field(order_, "ID"), orderKey);
        PutBack(*Field(emp_, "KeyEmp"), empKey);
        PutBack(*Field(card_, "CardKey"), cardKey);
        PutBack(*Field(card_, "CardNum"), cardNum);
    });
    PgTransaction transaction(order_.GetDatabase()->Connection());
    // The lock has to come before Refusal: if the check ran first, two hirings could both find
    // number 15 free and both go on to insert it.
    BeginNextCode(&query, QStringLiteral("IncCards"));
    const QString refusal = Refusal(query);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    if (auto* logged = dynamic_cast<TLogRecCustom*>(&order_))
        logged->Stamping = true;
    // The order goes in first, because the tasks and characteristics need its ID as their OrdCode.
    Require(order_.Insert());
    const int ord = IntOf(order_, "ID");
    Field(emp_, "Place")->SetAsInteger(Place);
    Field(emp_, "IsEmpty")->SetAsInteger(0);
    Require(emp_.Insert());
    // Available only after the insert; the tax card, the tasks and the characteristics all refer
    // to this key.
    const int key = IntOf(emp_, "KeyEmp");
    // A person taken from the payroll's cards has a tax card already.
    if (Source != kAdmEmployees) {
        CopyToCard();
        Field(card_, "EmpCode")->SetAsInteger(key);
        Field(card_, "TabNum")->SetAsString(Field(emp_, "TabNum")->GetAsString());
        Field(card_, "MainSpr")->SetAsInteger(IntOf(emp_, "MainSpr"));
        Field(card_, "MainCode")->SetAsInteger(IntOf(emp_, "MainCode"));
        Field(card_, "Place")->SetAsInteger(Place);
        // Read while the next-code lock is held, so that another hiring does not arrive at the
        // same number.
        Field(card_, "CardNum")->SetAsInteger(NextTaxCardNumber(query, IntOf(card_, "iYear")));
        Require(card_.Insert());
    }
    const QString tmp = TempTableName(QStringLiteral("#TmpZdnTable"));
    TZpZdnRec tasks(query.DatabaseName());
    // KeyZdn is left out of the column list, so that the copied tasks get new keys in ZpZdn.
    const QString columns = tasks.GetFieldListExcept(QStringLiteral("KeyZdn"), QString());
    // Tasks gathered before the card existed have EmpCode 0 or null. The first statement gives
    // them the employee, order and place; the next two copy and remove only rows with this
    // employee's key, so other rows of the session's table stay.
    QStringList lines{QStringLiteral("UPDATE ") + tmp + QStringLiteral(" SET EmpCode=") + SqlInt(key)
                          + QStringLiteral(", OrdCode=") + SqlInt(ord) + QStringLiteral(", Place=") + SqlInt(Place)
                          + QStringLiteral(" WHERE COALESCE(EmpCode,0)=0;"),
                      QStringLiteral("INSERT INTO ZpZdn(") + columns + QStringLiteral(") SELECT ") + columns
                          + QStringLiteral(" FROM ") + tmp + QStringLiteral(" WHERE EmpCode=") + SqlInt(key) + u';',
                      QStringLiteral("DELETE FROM ") + tmp + QStringLiteral(" WHERE EmpCode=") + SqlInt(key) + u';'};
    if (Characteristics) {
        // The lines were read before the card had a key.
        Characteristics->AddValueInserts(lines, ord);
        // AddValueInserts was given only the order's key, so the new lines are found by OrdCode.
        // Lines that already name a card are left alone.
        lines << QStringLiteral("UPDATE ZpValPrz SET RecCode=") + SqlInt(key) + QStringLiteral(" WHERE OrdCode=")
                     + SqlInt(ord) + QStringLiteral(" AND COALESCE(RecCode,0)=0;");
    }
    AddRoleInserts(lines, SqlInt(key), SqlInt(ord));
    // The session's table has to be ready, with the kept tasks back in it, before the batch below
    // updates and copies its rows.
    PrepareTmpZdnTable(query);
    if (Gathered)
        Gathered->Restore(query);
    query.SetSql(lines);
    RunQuery(&query, false);
    // The flag is set only once Commit has returned; if Commit throws, the guard still puts the
    // old keys back.
    transaction.Commit();
    committed = true;
}
