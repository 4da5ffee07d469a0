/*
 * Runs the bulk actions of the certificate list: it deletes, renumbers and evens out the tax of
 * certificates, and builds text protocols about them. The functions that take the list's joins and
 * condition alias IncDocs as i, the name those joins rely on, and add their own test through
 * WhereOf. SmallTaxDifferences reads the rows that TaxDifferenceLines turns into text, and
 * EqualiseWithheldTax takes the same rows back, using the figures in them to recognise
 * certificates changed since. Each function that changes data commits only after its last
 * statement.
 */
#include "davoruz/certs/certlistops.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/core/increcords.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kListSeparator = QStringLiteral("-----------------------------");
const QString kEmpName = QStringLiteral("SUBSTRING(i.iFamily||' '||i.iName||' '||i.iPatronymic,1,48)");

// The keyword is added here, so callers pass bare conditions. Without any condition the answer is
// empty rather than a lone WHERE, which would break the statement.
QString WhereOf(const QString& where, const QString& more)
{
    QString all = where;
    AppendAnd(all, more);
    return all.isEmpty() ? QString() : QStringLiteral("WHERE ") + all;
}

// The conversion to double serves display only; sums that go back into SQL are written from the
// Currency itself with SqlCurr.
QString DisplayMoney(Currency sum)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.00"), sum.ToDouble());
}

} // namespace

QString CertListJoins(bool hostedByCard, bool zpPlace)
{
    if (hostedByCard)
        return QString();
    // Both variants name the place Plc, so the branch join that follows fits either. The outer
    // joins keep a certificate that has no card, place or branch.
    return (zpPlace ? QStringLiteral("LEFT OUTER JOIN IncCards Card ON Card.CardKey=i.CardCode "
                                     "LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place")
                    : QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=i.Place"))
           + QStringLiteral(" LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
}

int DeleteCertificates(const QList<int>& keys)
{
    if (keys.isEmpty())
        return 0;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    query.SetSql({QStringLiteral("DELETE FROM IncDocs WHERE DocKey = ANY (") + SqlIntArrayText(keys) + u')'});
    RunQuery(&query, false);
    // Counts the rows really deleted: a key no longer in the table adds nothing, and a repeated
    // key counts once.
    const int deleted = static_cast<int>(query.RowsAffected());
    transaction.Commit();
    return deleted;
}

// The position k.n starts at 1, so the first key gets start itself. With start 10 and step 5 the
// third key gets 10+(3-1)*5 = 20. The keys must be distinct, since a repeated one would leave open
// which of its numbers is stored.
void RenumberCertificates(const QList<int>& keys, int start, int step)
{
    if (keys.isEmpty())
        return;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    // Must run inside the transaction and before the UPDATE, so that the numbers are written while
    // the lock is held.
    BeginNextCode(&query, QStringLiteral("IncDocs"));
    // One statement for all: the numbers follow the order of the keys.
    query.SetSql(
        {QStringLiteral("UPDATE IncDocs d SET NumReg=") + SqlInt(start) + QStringLiteral("+(k.n-1)*") + SqlInt(step),
         QStringLiteral("FROM unnest(") + SqlIntArrayText(keys) + QStringLiteral(") WITH ORDINALITY k(key, n)"),
         QStringLiteral("WHERE d.DocKey=k.key")});
    RunQuery(&query, false);
    transaction.Commit();
}

// A null tax counts as 0 in both tests, so null against 0 is no difference. Exactly 1.00 still
// belongs here; 1.01 falls to LargeTaxDifferenceSql.
QList<TTaxDifference> SmallTaxDifferences(const QString& joins, const QString& where)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT i.DocKey,i.NumReg,") + kEmpName + QStringLiteral(",i.TaxCalc,i.Tax"),
                  QStringLiteral("FROM IncDocs i ") + joins,
                  WhereOf(where, QStringLiteral("ABS(COALESCE(i.Tax,0)-COALESCE(i.TaxCalc,0))<=1.0 AND "
                                                "COALESCE(i.Tax,0)<>COALESCE(i.TaxCalc,0)")),
                  QStringLiteral("ORDER BY i.NumReg,i.DocKey")});
    RunQuery(&query, true);
    QList<TTaxDifference> differences;
    // Fields are read by position and must follow the SELECT list, with the calculated tax before
    // the withheld one.
    for (; !query.Eof(); query.Next())
        differences.append({query.Field(0).AsInteger(), query.Field(1).AsInteger(), query.Field(2).AsString().trimmed(),
                            query.Field(3).AsCurrency(), query.Field(4).AsCurrency()});
    return differences;
}

QStringList TaxDifferenceLines(const QList<TTaxDifference>& differences)
{
    QStringList lines;
    // The three strings go into one arg call, which fills their places in a single pass, so a
    // percent sign with a digit inside a name stays plain text.
    for (const TTaxDifference& d : differences)
        lines << QStringLiteral("Справка №%1 %2: начислено %3, удержано %4")
                     .arg(d.NumReg)
                     .arg(d.Name, DisplayMoney(d.TaxCalc), DisplayMoney(d.Tax));
    return lines;
}

int EqualiseWithheldTax(const QList<TTaxDifference>& differences)
{
    if (differences.isEmpty())
        return 0;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    int changed = 0;
    for (const TTaxDifference& d : differences) {
        // The statement copies the TaxCalc stored now, so that figure is compared as well as Tax.
        // If 1300.00 was shown as withheld and the row now holds 1299.00, no row matches and the
        // certificate keeps its figures.
        query.SetSql({QStringLiteral("UPDATE IncDocs SET Tax=TaxCalc, DutyOrg=0, DutyMen=0"),
                      QStringLiteral("WHERE DocKey=") + SqlInt(d.DocKey) + QStringLiteral(" AND COALESCE(Tax,0)=")
                          + SqlCurr(d.Tax) + QStringLiteral(" AND COALESCE(TaxCalc,0)=") + SqlCurr(d.TaxCalc)});
        RunQuery(&query, false);
        // A skipped certificate adds 0, so the answer can be smaller than the number of
        // differences passed in.
        changed += static_cast<int>(query.RowsAffected());
    }
    transaction.Commit();
    return changed;
}

// Only builds the text; the caller runs it. The strict >1.0 complements the <=1.0 of
// SmallTaxDifferences, so no certificate falls under both.
QString LargeTaxDifferenceSql(const QString& joins, const QString& where)
{
    return QStringList{QStringLiteral("SELECT i.NumReg \"Номер\",i.DateReg \"Дата\",i.iYear \"Год\","),
                       kEmpName + QStringLiteral(" \"ФИО\",i.Packet \"Пакет\","),
                       QStringLiteral("i.BasicInc \"Доход\",i.BasicTaxBase \"Облагаемая\",i.TaxCalc \"Начислено\","
                                      "i.Tax \"Удержано\""),
                       QStringLiteral("FROM IncDocs i ") + joins,
                       WhereOf(where, QStringLiteral("ABS(COALESCE(i.Tax,0)-COALESCE(i.TaxCalc,0))>1.0")),
                       QStringLiteral("ORDER BY i.NumReg")}
        .join(u'\n');
}

QStringList NegativeSumsProtocol(const QString& joins, const QString& where)
{
    TLwQuery query;
    // Sorting by DocKey after NumReg keeps the rows of one certificate together even when two
    // certificates share a number; the grouping below depends on it.
    query.SetSql(
        {QStringLiteral("SELECT i.DocKey,i.NumReg,i.DateReg,i.iFamily,i.iName,i.iPatronymic,lst.iMonth,lst.LstSum"),
         QStringLiteral("FROM IncDocs i INNER JOIN IncDocLst lst ON (lst.DocCode=i.DocKey) ") + joins,
         WhereOf(where, QStringLiteral("(lst.Kind = 0) AND lst.LstSum<0")),
         QStringLiteral("ORDER BY i.NumReg,i.DocKey,lst.iMonth")});
    RunQuery(&query, true);
    QStringList lines;
    // Stands for "no certificate yet", so the first row opens a block without closing one before
    // it.
    int current = -1;
    for (; !query.Eof(); query.Next()) {
        const int key = query.Field(0).AsInteger();
        if (key != current) {
            if (current != -1)
                lines << kListSeparator << QString();
            current = key;
            lines << QStringLiteral(" Справка о доходах: №") + query.Field(1).AsString() + QStringLiteral(" от ")
                         + query.Field(2).AsDateTime().ToQDate().toString(QStringLiteral("dd.MM.yyyy"))
                         + QStringLiteral(" ( ") + query.Field(3).AsString().trimmed() + u' '
                         + query.Field(4).AsString().trimmed() + u' ' + query.Field(5).AsString().trimmed()
                         + QStringLiteral(" )");
        }
        lines << MonthName(query.Field(6).AsInteger()) + QStringLiteral(" : ")
                     + DisplayMoney(query.Field(7).AsCurrency());
    }
    // The loop closes a block only when the next certificate begins, so the last one is closed
    // here. Without rows nothing is added and the answer stays empty.
    if (current != -1)
        lines << kListSeparator << QString();
    return lines;
}

QStringList CheckCertificatesProtocol(const QList<int>& keys)
{
    QStringList lines;
    TIncDocRec doc;
    for (int key : keys) {
        // One record object serves all keys in turn; a key that cannot be read is passed over
        // without a line.
        if (!doc.ReadByKey(key))
            continue;
        const QStringList gaps = CheckCertificateFields(doc);
        if (gaps.isEmpty())
            continue;
        // Reads from the record as it stands at the call, so it gives the certificate just loaded.
        const auto text = [&doc](const char* name) {
            return doc.FieldByName(QString::fromLatin1(name))->GetAsString().trimmed();
        };
        lines << text("NumReg") + QStringLiteral(" ИНН ") + text("EmpInn") + u' ' + text("iFamily") + u' '
                     + text("iName") + u' ' + text("iPatronymic") + QStringLiteral(" за ") + text("iYear")
                     + QStringLiteral(" год")
              << gaps << QString();
    }
    return lines;
}
