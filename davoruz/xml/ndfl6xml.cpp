/*
 * Builds the quarterly return as an XML document and saves it together with the mark that its
 * records were sent. SaveNdfl6Xml drives the work: it settles the file name and the date with the
 * clerk, opens a transaction, locks the records, has BuildNdfl6Xml read them and fill the
 * document, marks them, writes the file and commits. Locking, totals and marking use the same
 * month range and branch, and have to go on doing so, or records would be marked that the file
 * does not reflect.
 */
#include "davoruz/xml/ndfl6xml.h"

#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/ndfl6data.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/protocol.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

QString Ndfl6Date(const TDateTime& date)
{
    return date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The payments are read and checked before anything is put into doc, so a false return leaves the
// document as it was passed in and the reason in the protocol.
bool BuildNdfl6Xml(const TNdfl6XmlParams& params, const TSqlTStrings& pars, TGovXmlDocument& doc, QStringList& protocol)
{
    const QList<TNdfl6Payment> payments = ReadNdfl6Payments(params.Period, params.Year, params.Reg);
    if (payments.isEmpty()) {
        protocol << QStringLiteral("Нет данных");
        return false;
    }
    // One payment group without any of its three dates refuses the whole file. The check stops at
    // the first such group, so the message appears once however many there are.
    for (const TNdfl6Payment& payment : payments)
        if (payment.DateDox.IsZero() || payment.DateUd.IsZero() || payment.DatePer.IsZero()) {
            protocol << QStringLiteral("Есть записи о выплатах без дат: ведомость не оплачена платежным поручением");
            return false;
        }
    const TNdfl6Totals totals = ReadNdfl6Totals(params.Period, params.Year, params.Reg);
    TXmlElement& root = doc.Root();
    root.Attr(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"))
        .Attr(QStringLiteral("ИдФайл"), params.FileId)
        .Attr(QStringLiteral("ВерсПрог"), params.ProgramCaption)
        .Attr(QStringLiteral("ВерсФорм"), QStringLiteral("5.01"));
    TXmlElement& document = root.Add(QStringLiteral("Документ"));
    document.Attr(QStringLiteral("КНД"), QStringLiteral("1151099"))
        .Attr(QStringLiteral("ДатаДок"), Ndfl6Date(params.DocDate))
        .Attr(QStringLiteral("Период"), Ndfl6PeriodCode(params.Period))
        .Attr(QStringLiteral("ОтчетГод"), QString::number(params.Year))
        .Attr(QStringLiteral("КодНО"), EnterpriseValue(pars, kParGni))
        .Attr(QStringLiteral("НомКорр"), QString::number(totals.Korr))
        .Attr(QStringLiteral("ПоМесту"), QStringLiteral("212"));
    TXmlElement& agent = document.Add(QStringLiteral("СвНП"));
    agent.Attr(QStringLiteral("ОКТМО"), EnterpriseValue(pars, kParOktmo));
    agent.Add(QStringLiteral("НПЮЛ"))
        .Attr(QStringLiteral("НаимОрг"), EnterpriseValue(pars, kParFullName))
        .Attr(QStringLiteral("ИННЮЛ"), EnterpriseValue(pars, kParInn))
        .Attr(QStringLiteral("КПП"), EnterpriseValue(pars, kParKpp));
    // A signer stored as a surname with initials comes back whole in Family, and the first name
    // and patronymic are then passed as empty strings.
    const TNdfl6Fio fio = SplitFio(EnterpriseValue(pars, kParSenderFio));
    document.Add(QStringLiteral("Подписант"))
        .Attr(QStringLiteral("ПрПодп"), QStringLiteral("1"))
        .Add(QStringLiteral("ФИО"))
        .Attr(QStringLiteral("Фамилия"), fio.Family)
        .Attr(QStringLiteral("Имя"), fio.Name)
        .Attr(QStringLiteral("Отчество"), fio.Patronymic);
    TXmlElement& ndfl6 = document.Add(QStringLiteral("НДФЛ6"));
    TXmlElement& summary = ndfl6.Add(QStringLiteral("ОбобщПоказ"));
    summary.Attr(QStringLiteral("КолФЛДоход"), QString::number(totals.Cnt))
        .Attr(QStringLiteral("УдержНалИт"), XmlMoney2(totals.TaxWithheld))
        .Attr(QStringLiteral("НеУдержНалИт"), QStringLiteral("0"))
        .Attr(QStringLiteral("ВозврНалИт"), QStringLiteral("0"));
    // All income of the period goes into a single group at rate 13. Dividends and advance payments
    // are constants here and are not read from the records.
    summary.Add(QStringLiteral("СумСтавка"))
        .Attr(QStringLiteral("Ставка"), QStringLiteral("13"))
        .Attr(QStringLiteral("НачислДох"), XmlMoney2(totals.SumDox))
        .Attr(QStringLiteral("НачислДохДив"), QStringLiteral("0"))
        .Attr(QStringLiteral("ВычетНал"), XmlMoney2(totals.SumDed))
        .Attr(QStringLiteral("ИсчислНал"), XmlMoney2(totals.SumTax))
        .Attr(QStringLiteral("ИсчислНалДив"), QStringLiteral("0"))
        .Attr(QStringLiteral("АвансПлат"), QStringLiteral("0"));
    // One СумДата is written for each distinct set of the three dates, in the order the query
    // sorted them. For period 3 these are the payments of July to September, while the summary
    // above covers January to September.
    TXmlElement& paid = ndfl6.Add(QStringLiteral("ДохНал"));
    for (const TNdfl6Payment& payment : payments)
        paid.Add(QStringLiteral("СумДата"))
            .Attr(QStringLiteral("ДатаФактДох"), Ndfl6Date(payment.DateDox))
            .Attr(QStringLiteral("ДатаУдержНал"), Ndfl6Date(payment.DateUd))
            .Attr(QStringLiteral("СрокПрчслНал"), Ndfl6Date(payment.DatePer))
            .Attr(QStringLiteral("ФактДоход"), XmlMoney2(payment.SumDox))
            .Attr(QStringLiteral("УдержНал"), XmlMoney2(payment.SumTax));
    return true;
}

// The subquery picks the latest record of each month and the outer condition then skips those with
// a date already. Saving the same return again therefore keeps the first DateSend and gives 0 if
// no new correction has appeared. The range starts in January and not at the quarter, because the
// summary draws on all these months.
int MarkNdfl6Sent(int period, int year, int reg, const TDateTime& date)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("UPDATE IncNdfl6 Dst SET DateSend=") + SqlDate(date),
                  QStringLiteral("FROM ") + Ndfl6LatestRecords(year, 1, Ndfl6LastMonth(period), reg),
                  QStringLiteral("WHERE Dst.ID=Nd.ID AND Dst.DateSend IS NULL")});
    RunQuery(&query, false);
    const int marked = query.RowsAffected();
    query.Close();
    return marked;
}

bool SaveNdfl6Xml(int period, int year, int reg, const TSqlTStrings& pars, const QString& programCaption,
                  const std::function<TDateTime()>& askDocDate)
{
    // Both questions to the clerk, the file name here and the date below, come before the
    // transaction, so no record stays locked while a dialog is open.
    const QString fileName = ChooseTaxFile(QStringLiteral("NO_NDFL6"), pars);
    if (fileName.isEmpty())
        return false;
    QStringList protocol;
    TNdfl6XmlParams params;
    params.Period = period;
    params.Year = year;
    params.Reg = reg;
    params.FileId = Ndfl2FileId(fileName);
    params.ProgramCaption = programCaption;
    // The function may be empty as well as return a zero date; both lead to today.
    params.DocDate = askDocDate ? askDocDate() : TDateTime();
    if (params.DocDate.IsZero())
        params.DocDate = Today();
    TLwQuery query;
    if (!query.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The records are read and marked as sent in one transaction with the
    // file: a file that was not written leaves them unsent.
    PgTransaction transaction(query.Database()->Connection());
    // The records are held before they are read: a computation of one of
    // them going on is waited for, and one starting now waits for the file
    // and then finds the record sent.
    query.SetSql({QStringLiteral("SELECT ID FROM IncNdfl6 WHERE ID IN (SELECT Nd.ID FROM ")
                  + Ndfl6LatestRecords(year, 1, Ndfl6LastMonth(period), reg) + QStringLiteral(") FOR UPDATE")});
    // PostgreSQL does not allow FOR UPDATE on a DISTINCT selection, so the latest records are
    // found in a subquery and locked by ID in the outer query. The rows themselves are not needed,
    // only their locks.
    RunQuery(&query, true);
    query.Close();
    TGovXmlDocument doc(QStringLiteral("Файл"));
    if (!BuildNdfl6Xml(params, pars, doc, protocol)) {
        ShowProtocol(protocol);
        return false;
    }
    // The marks are set before the file is written but last only through the Commit after it, so
    // when WriteTaxFile gives false the records remain unsent.
    MarkNdfl6Sent(period, year, reg, params.DocDate);
    if (!WriteTaxFile(fileName, doc))
        return false;
    transaction.Commit();
    return true;
}
