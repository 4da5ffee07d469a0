/*
 * Carries out the employee card's work in the database: deletion checks, transfers and their
 * return, and passing personal data on to the person's book and tax cards. A transfer is first
 * judged by CheckEmpTransfer, then WriteEmpTransfer stores the old values as a history row and
 * saves the card. ApplyEmpReturn goes the other way, from the history row back to the card. Both
 * copy the columns of EmpMoveFields and run inside RunInTransaction, so that their steps stand or
 * fall together. The small readers at the top let the same code take records that lack some of the
 * columns.
 */
#include "payroll/work/empcardops.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/pg/pgconnection.h"

#include <QDate>

#include <functional>

namespace {

// The person's book: 3 is the employees book, any other the individuals.
constexpr int kEmployeeBook = 3;
const QString kIdentity = QStringLiteral("KeyEmp,MainSpr,MainCode");

// A record without the field gives 0, which the code here treats as no reference.
int IntField(const TFldsRec& rec, const QString& name)
{
    TFldRec* field = rec.FindField(name);
    return field ? field->GetAsInteger() : 0;
}

// A record without the field gives the zero date, which DateOrNull turns into NULL.
TDateTime DateField(const TFldsRec& rec, const QString& name)
{
    TFldRec* field = rec.FindField(name);
    return field ? field->GetAsDateTime() : TDateTime();
}

// The text is trimmed, so trailing blanks neither count as a change of name nor reach the
// statements built from it.
QString TextOf(const TFldsRec& rec, const QString& name)
{
    TFldRec* field = rec.FindField(name);
    return field ? field->GetAsString().trimmed() : QString();
}

QString DateText(TDateTime date)
{
    return date.ToQDate().toString(QStringLiteral("dd/MM/yyyy"));
}

bool Changed(const TFldsRec& before, const TFldsRec& after, const QString& name)
{
    return RecordsDiffer(before, after, name, true) != 0;
}

// The tax cards keep the sex as a number: 1 a man, 2 a woman.
QString TaxCardSex(const QString& sex)
{
    // An unknown sex stays NULL. The letter Ж in either case gives 2 and any other text gives 1.
    if (sex.isEmpty())
        return QStringLiteral("NULL");
    return sex.compare(QStringLiteral("Ж"), Qt::CaseInsensitive) == 0 ? QStringLiteral("2") : QStringLiteral("1");
}

QString DateOrNull(TDateTime date)
{
    return date.IsZero() ? QStringLiteral("NULL") : SqlDate(date);
}

void Exec(TLwQuery& q, const QStringList& lines)
{
    q.SetSql(lines);
    RunQuery(&q, false);
}

} // namespace

// The person is found by MainCode, which is an Employee key only when MainSpr is 3. For another
// book the same number could belong to someone else, hence the early answer. The record must
// already hold the new Podr when this is called.
bool MovePersonToSubdivision(TLwQuery& q, const TFldsRec& emp)
{
    if (IntField(emp, QStringLiteral("MainSpr")) != kEmployeeBook)
        return true;
    Exec(q, {QStringLiteral("UPDATE Employee SET SbdCode=") + SqlInt(IntField(emp, QStringLiteral("Podr"))),
             QStringLiteral("WHERE KeyEmp=") + SqlInt(IntField(emp, QStringLiteral("MainCode")))});
    return q.RowsAffected() > 0;
}

// Leaving the block without Commit rolls the work back, whether work answered false or threw. Only
// statements on this record's connection are covered. Exceptions other than EQueryException pass
// on to the caller after the rollback.
bool RunInTransaction(TTableRec& rec, const std::function<bool()>& work)
{
    try {
        PgTransaction transaction(rec.GetDatabase()->Connection());
        if (!work())
            return false;
        transaction.Commit();
    } catch (const EQueryException& e) {
        // The transaction object is already gone here, so the changes are undone and their locks
        // released before the message waits for the user.
        ShowQueryError(e);
        return false;
    }
    return true;
}

// The same list serves both directions. Callers skip a name that either record lacks, so a column
// added here travels only when both the card and the history row have it. Podr must stay in the
// list, since a return takes the person's old subdivision from it.
QStringList EmpMoveFields()
{
    return QStringLiteral("TabNum,Fio,Podr,Kat,GrpCode,VidOpl,Bud,Clndr,BegDate,EndDate,BirthDay,Sex,Place,Account")
        .split(u',');
}

// A task of any period blocks the deletion, while a tax card does so only for calcYear. The two
// checks are independent, so both reasons can appear together.
QString EmpDeleteRefusal(int keyEmp, int calcYear)
{
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT EXISTS (SELECT EmpCode FROM ZpZdn WHERE EmpCode=") + SqlInt(keyEmp)
                  + QStringLiteral(") AS Zdn,"),
              QStringLiteral(" EXISTS (SELECT EmpCode FROM IncCards WHERE EmpCode=") + SqlInt(keyEmp)
                  + QStringLiteral(" AND iYear=") + SqlInt(calcYear) + QStringLiteral(") AS Inc")});
    // A SELECT of EXISTS values without a FROM gives exactly one row, so the fields can be read
    // without testing for an empty result.
    RunQuery(&q, true);
    QStringList reasons;
    if (q.FieldByName(QStringLiteral("Zdn")).AsBoolean())
        reasons << QStringLiteral("Есть ссылки на задания");
    if (q.FieldByName(QStringLiteral("Inc")).AsBoolean())
        reasons << QStringLiteral("Есть ссылки на налоговую карточку");
    if (reasons.isEmpty())
        return QString();
    return QStringLiteral("Удаление невозможно: ") + QStringLiteral("\r\n") + reasons.join(QStringLiteral("\r\n"));
}

// The month is compared as a whole date, so calcMY has to be the same day that CalcMY holds in the
// tables. A ZpClcEmp row with VedCode 0 does not take its calculation off the list.
QList<TEmpCalcChoice> EmpCalcChoices(int keyEmp, TDateTime calcMY)
{
    const QString emp = SqlInt(keyEmp);
    const QString month = SqlDate(calcMY);
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT ID,Name FROM ZpCalcs"),
              QStringLiteral("WHERE ID IN (SELECT DISTINCT ClcID FROM ZpZdn WHERE EmpCode=") + emp
                  + QStringLiteral(" AND CalcMY=") + month + u')',
              QStringLiteral("AND ID NOT IN (SELECT ClcID FROM ZpClcEmp WHERE EmpCode=") + emp
                  + QStringLiteral(" AND CalcMY=") + month + QStringLiteral(" AND VedCode<>0)"),
              QStringLiteral("AND ID NOT IN (SELECT DstID FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND DstTbl='ZpCalcs')"),
              QStringLiteral("ORDER BY ID")});
    RunQuery(&q, true);
    QList<TEmpCalcChoice> out;
    for (q.First(); !q.Eof(); q.Next())
        out.append({q.FieldByName(QStringLiteral("ID")).AsInteger(), q.FieldByName(QStringLiteral("Name")).AsString()});
    return out;
}

// A missing, NULL or zero BegDate sets no limit. Days are compared without time: for a start on
// 12.05 a transfer on 12.05 is allowed and one on 11.05 is not.
bool TransferBeforeStart(const TFldsRec& before, TDateTime dateMove)
{
    const TFldRec* begin = before.FindField(QStringLiteral("BegDate"));
    return begin && !begin->IsNull() && !begin->GetAsDateTime().IsZero()
           && dateMove.ToQDate() < begin->GetAsDateTime().ToQDate();
}

// The first reason found is the one returned. The checks on the values in hand come first, and the
// database is asked only when they all pass.
TTransferRefusal CheckEmpTransfer(const TFldsRec& emp, const TFldsRec& before, TDateTime dateMove, TDateTime calcMY)
{
    if (RecordsDiffer(emp, before, kIdentity, false) == 0)
        return TTransferRefusal::NothingChanged;
    // Month and year: a date of the same month of another year is no date
    // of the calculation month.
    const QDate move = dateMove.ToQDate();
    const QDate calc = calcMY.ToQDate();
    if (move.month() != calc.month() || move.year() != calc.year())
        return TTransferRefusal::OtherMonth;
    if (TransferBeforeStart(before, dateMove))
        return TTransferRefusal::BeforeStart;
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT MAX(DateMove) AS Last FROM ZpEmpMove"),
              QStringLiteral("WHERE KeyEmp=") + SqlInt(IntField(emp, QStringLiteral("KeyEmp")))});
    // MAX without GROUP BY gives one row even when the employee has no transfers, and Last is then
    // NULL.
    RunQuery(&q, true);
    const TLwField last = q.FieldByName(QStringLiteral("Last"));
    // The comparison is strict, so a second transfer on the day of the latest one passes. With a
    // latest transfer on 15.05, a new one on 15.05 is allowed and one on 14.05 is refused.
    if (!last.IsNull() && last.AsDateTime().ToQDate() > move)
        return TTransferRefusal::BeforePrevious;
    return TTransferRefusal::None;
}

QString TransferRefusalText(TTransferRefusal refusal)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // refusal that has no text. None leaves the switch and gives an empty string.
    switch (refusal) {
    case TTransferRefusal::NothingChanged:
        return QStringLiteral("Для перевода необходимо изменить какой-нибудь параметр");
    case TTransferRefusal::OtherMonth:
        return QStringLiteral("Перевод возможен только в текущем расчетном периоде");
    case TTransferRefusal::BeforePrevious:
        return QStringLiteral("Дата перевода не должна быть меньше дат предыдущих переводов");
    case TTransferRefusal::BeforeStart:
        return QStringLiteral("Дата перевода не должна быть меньше даты приема на работу");
    case TTransferRefusal::None:
        break;
    }
    return QString();
}

// The history row is filled from the values before the change, because those are what a return
// must put back. The employee's key is taken from the card itself, as KeyEmp is not among the
// copied columns.
bool WriteEmpTransfer(TTableRec& emp, const TFldsRec& before, TDateTime dateMove)
{
    TZpEmpMoveRec move(emp.DatabaseName());
    move.Clear();
    for (const QString& name : EmpMoveFields())
        if (move.FindField(name) && before.FindField(name))
            move.AssignField(before, name);
    move.FieldByName(QStringLiteral("KeyEmp"))->SetAsInteger(IntField(emp, QStringLiteral("KeyEmp")));
    move.FieldByName(QStringLiteral("DateMove"))->SetAsDateTime(dateMove);
    return RunInTransaction(emp, [&] {
        // The history row goes in first, and if that fails the card is not touched. Answering
        // false makes RunInTransaction undo whatever was already written.
        if (!move.Insert() || !emp.Update())
            return false;
        // The person's book is touched only when the subdivision itself changed; a new category or
        // group does not concern it.
        if (Changed(before, emp, QStringLiteral("Podr"))) {
            TLwQuery q;
            MovePersonToSubdivision(q, emp);
        }
        return true;
    });
}

// The column goes into the statement as it stands, so it has to be an exact column name of
// IncCards. A zero date clears the column. The number of rows changed is not looked at here.
bool UpdateTaxCardDate(const QString& column, TDateTime value, int year, int mainCode, int mainSpr)
{
    TLwQuery q;
    q.SetSql({QStringLiteral("UPDATE IncCards SET ") + column + u'=' + DateOrNull(value),
              QStringLiteral("WHERE iYear=") + SqlInt(year) + QStringLiteral(" AND MainCode=") + SqlInt(mainCode)
                  + QStringLiteral(" AND MainSpr=") + SqlInt(mainSpr)});
    return TryRunQuery(&q, false);
}

bool ApplyEmpReturn(TTableRec& move, QString& message)
{
    // The message is filled only when the card is missing, so after a false answer an empty
    // message tells the caller that something else failed.
    message.clear();
    TZpEmpRec emp(move.DatabaseName());
    return RunInTransaction(move, [&] {
        if (!emp.ReadByKey(IntField(move, QStringLiteral("KeyEmp")))) {
            message = TextOf(move, QStringLiteral("TabNum")) + u' ' + TextOf(move, QStringLiteral("Fio"))
                      + QStringLiteral("\r\nРаботника вернуть нельзя!");
            return false;
        }
        // Only the columns of the list go back; the card's other fields keep the values just read.
        for (const QString& name : EmpMoveFields())
            if (emp.FindField(name) && move.FindField(name))
                emp.AssignField(move, name);
        // The card is written before its history row is deleted, and a failure of either ends the
        // work and keeps both as they were.
        if (!emp.Update() || !move.Delete())
            return false;
        // Zero means that no order made the transfer, so there is none to delete. A failed
        // deletion of the order undoes the return of the card as well.
        const int order = IntField(move, QStringLiteral("OrdCode"));
        if (order != 0) {
            TZpDocsRec docs(move.DatabaseName());
            if (!docs.DeleteByKey(order))
                return false;
        }
        TLwQuery q;
        // The card already holds the returned Podr at this point, so the person follows it back.
        // No comparison is made first, unlike in WriteEmpTransfer.
        MovePersonToSubdivision(q, emp);
        return true;
    });
}

// Only builds the statements; the caller runs them. For a person of the employees book whose
// number alone changed from 12 to 15, the list holds two: one for Employee with all name parts and
// the number, and one for IncCards with just TabNum='15'.
QStringList ChgEmpStatements(const TFldsRec& before, const TFldsRec& after)
{
    QStringList out;
    const int mainSpr = IntField(after, QStringLiteral("MainSpr"));
    const int mainCode = IntField(after, QStringLiteral("MainCode"));
    const QString fio = TextOf(after, QStringLiteral("Fio"));
    const QString tabNum = TextOf(after, QStringLiteral("TabNum"));
    // Names are compared trimmed and without regard to letter case, so a change from Иванов to
    // ИВАНОВ does not count as a new name for Flat or the tax cards.
    const bool fioChanged = TextOf(before, QStringLiteral("Fio")).compare(fio, Qt::CaseInsensitive) != 0;
    const bool tabChanged = Changed(before, after, QStringLiteral("TabNum"));
    QString family, name, patronymic;
    SplitFullName(fio, family, name, patronymic);

    QStringList person;
    // This branch does not ask what changed: the Employee row gets the name and number each time,
    // so for this book the list is never empty.
    if (mainSpr == kEmployeeBook) {
        // The employees book keeps the name in its three parts.
        person << QStringLiteral("family=") + SqlStr(family) << QStringLiteral("Name=") + SqlStr(name)
               << QStringLiteral("Patronymic=") + SqlStr(patronymic) << QStringLiteral("TabNum=") + SqlStr(tabNum);
        out << QStringLiteral("UPDATE Employee SET ") + person.join(u',') + QStringLiteral(" WHERE KeyEmp=")
                   + SqlInt(mainCode);
    } else if (TableExists(QStringLiteral("Flat"))) {
        // The persons book keeps the name in one column or in three.
        if (fioChanged && ColumnExists(QString(), QStringLiteral("Flat"), QStringLiteral("FIO")))
            person << QStringLiteral("FIO=") + SqlStr(fio);
        else if (fioChanged)
            person << QStringLiteral("Family=") + SqlStr(family) << QStringLiteral("Name=") + SqlStr(name)
                   << QStringLiteral("Patronymic=") + SqlStr(patronymic);
        if (tabChanged)
            person << QStringLiteral("NumCnt=") + SqlStr(tabNum);
        // With neither name nor number changed the SET list would be empty, which is not valid
        // SQL, so the statement is left out.
        if (!person.isEmpty())
            out << QStringLiteral("UPDATE Flat SET ") + person.join(u',') + QStringLiteral(" WHERE KeyCnt=")
                       + SqlInt(mainCode);
    }

    // The tax cards get only the columns that changed, so values in their other columns are not
    // overwritten.
    QStringList cards;
    if (fioChanged)
        cards << QStringLiteral("iFamily=") + SqlStr(family) + QStringLiteral(",\r\niName=") + SqlStr(name)
                     + QStringLiteral(",\r\niPatronymic=") + SqlStr(patronymic);
    if (tabChanged)
        cards << QStringLiteral("TabNum=") + SqlStr(tabNum);
    // The column names are the same in the card and in IncCards, which lets one name serve for
    // both the comparison and the statement. A date cleared on the card becomes NULL.
    for (const char* date : {"BirthDay", "BegDate", "EndDate"}) {
        const QString column = QString::fromLatin1(date);
        if (Changed(before, after, column))
            cards << column + u'=' + DateOrNull(DateField(after, column));
    }
    if (Changed(before, after, QStringLiteral("Sex")))
        cards << QStringLiteral("Sex=") + TaxCardSex(TextOf(after, QStringLiteral("Sex")));
    // No year is given, so the change reaches the person's cards of all years, unlike
    // UpdateTaxCardDate, which names one. MainSpr is needed next to MainCode because keys of
    // different books may coincide.
    if (!cards.isEmpty())
        out << QStringLiteral("UPDATE IncCards SET ") + cards.join(u',') + QStringLiteral(" WHERE MainCode=")
                   + SqlInt(mainCode) + QStringLiteral(" AND MainSpr=") + SqlInt(mainSpr);
    return out;
}

// One query looks up all the names as scalar subqueries. It gives a single row even when a code is
// 0 or not found; the name concerned is then NULL.
QList<TEmpProperty> BuildEmpProperties(const TFldsRec& rec, bool withAccount)
{
    auto refName = [](int code) {
        return QStringLiteral("(SELECT Name FROM RefWithC WHERE Code=") + SqlInt(code) + u')';
    };
    TLwQuery q;
    // NULLIF turns an empty FullName into NULL, so COALESCE falls back to the short Name.
    q.SetSql({QStringLiteral("SELECT (SELECT COALESCE(NULLIF(FullName,''),Name) FROM subdivision WHERE keysbd=")
                  + SqlInt(IntField(rec, QStringLiteral("Podr"))) + QStringLiteral(" LIMIT 1) AS Podr,"),
              refName(IntField(rec, QStringLiteral("Kat"))) + QStringLiteral(" AS Kat,"),
              refName(IntField(rec, QStringLiteral("GrpCode"))) + QStringLiteral(" AS GrpCode,"),
              refName(IntField(rec, QStringLiteral("VidOpl"))) + QStringLiteral(" AS VidOpl,"),
              refName(IntField(rec, QStringLiteral("PostCode"))) + QStringLiteral(" AS Post,"),
              QStringLiteral("(SELECT Name FROM ZpHClnd WHERE ID=") + SqlInt(IntField(rec, QStringLiteral("Clndr")))
                  + QStringLiteral(") AS Clndr")});
    RunQuery(&q, true);
    // Reads from the row q holds open, so it may be used only after the query has run and before q
    // is used for anything else.
    auto looked = [&q](const char* column) { return q.FieldByName(QString::fromLatin1(column)).AsString().trimmed(); };

    // The six looked-up properties are listed even when their value is empty. The ones after them
    // depend on the record having something to show.
    QList<TEmpProperty> out;
    out.append({QStringLiteral("Podr"), QStringLiteral("Подразделение"), looked("Podr")});
    out.append({QStringLiteral("Kat"), QStringLiteral("Категория"), looked("Kat")});
    out.append({QStringLiteral("GrpCode"), QStringLiteral("Группа"), looked("GrpCode")});
    out.append({QStringLiteral("VidOpl"), QStringLiteral("Система оплат"), looked("VidOpl")});
    out.append({QStringLiteral("Post"), QStringLiteral("Должность"), looked("Post")});
    out.append({QStringLiteral("Clndr"), QStringLiteral("Календарь"), looked("Clndr")});
    const TDateTime begDate = DateField(rec, QStringLiteral("BegDate"));
    // The end date appears only together with a start date, for example "с 01/03/2020 по
    // 15/05/2024". Without an end date the text stops after the first date.
    if (!begDate.IsZero()) {
        QString period = QStringLiteral("с ") + DateText(begDate);
        const TDateTime endDate = DateField(rec, QStringLiteral("EndDate"));
        if (!endDate.IsZero())
            period += QStringLiteral(" по ") + DateText(endDate);
        out.append({QStringLiteral("BegEndDate"), QStringLiteral("Период работы"), period});
    }
    const TDateTime birthDay = DateField(rec, QStringLiteral("BirthDay"));
    if (!birthDay.IsZero())
        out.append({QStringLiteral("BirthDay"), QStringLiteral("Дата рождения"), DateText(birthDay)});
    const QString sex = TextOf(rec, QStringLiteral("Sex"));
    // The same rule as for the tax cards: Ж in either case is female and any other text that is
    // not empty is male.
    if (!sex.isEmpty())
        out.append({QStringLiteral("Sex"), QStringLiteral("Пол"),
                    sex.compare(QStringLiteral("Ж"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Женский")
                                                                               : QStringLiteral("Мужской")});
    // The account needs both the caller's consent and the field in the record; when both are there
    // it is listed even if empty.
    if (withAccount && rec.FindField(QStringLiteral("Account")))
        out.append({QStringLiteral("Account"), QStringLiteral("Лицевой счет"), TextOf(rec, QStringLiteral("Account"))});
    // The record may be a card or a transfer's history row, and the presence of the DateMove field
    // decides whether this line appears.
    if (rec.FindField(QStringLiteral("DateMove")))
        out.append({QStringLiteral("DateMove"), QStringLiteral("Дата перевода"),
                    DateText(DateField(rec, QStringLiteral("DateMove")))});
    return out;
}
