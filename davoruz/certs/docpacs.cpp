/*
 * Builds the packet list of certificates, moves certificates from one packet to another, and
 * gathers the figures of a register and a summary. PacketFrom and PacketConditions give the SQL
 * pieces that select certificates, and PacketRowCondition describes one row of the list in the
 * same terms, for use with PacketKeys or RenumberPacket. The register and the summary start from a
 * list of document keys instead. These pieces call IncDocs Doc, so they fit together only under
 * that alias. PacketListSql and PacketRowCondition need the same TPacketColumns, because it
 * decides how the rows are grouped.
 */
#include "davoruz/certs/docpacs.h"

#include "davoruz/certs/certdocs.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// A membership test rather than a join, so a key given twice still selects its certificate once
// and doubles no sum.
QString InKeys(const QList<int>& keys)
{
    return QStringLiteral("Doc.DocKey = ANY (") + SqlIntArrayText(keys) + u')';
}

} // namespace

TPacketColumns LivePacketColumns()
{
    // These two columns may be absent from the connected database. The answer keeps the other
    // functions from naming a column that is not there, which would make the whole statement fail.
    return {IncDocsHasColumn(QStringLiteral("Bad")), IncDocsHasColumn(QStringLiteral("Reg"))};
}

// The place comes from the card or from the certificate itself, but is called Plc either way, so
// the branch join and any condition on Plc work with both.
QString PacketFrom(bool zpPlace)
{
    return QStringLiteral("FROM IncDocs Doc ")
           + (zpPlace ? QStringLiteral("LEFT OUTER JOIN IncCards Card ON Card.CardKey=Doc.CardCode "
                                       "LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place")
                      : QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Doc.Place"))
           + QStringLiteral(" LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
}

// Pass the same zpPlace as to PacketFrom: true selects the certificates whose own place is 0 or
// null, and those are the ones whose place PacketFrom looks up through the card.
QString PacketConditions(int year, bool zpPlace)
{
    return QStringLiteral("Doc.FlgDir=0 AND Doc.iYear=") + SqlInt(year) + QStringLiteral(" AND COALESCE(Doc.Place,0)")
           + (zpPlace ? QStringLiteral("=0") : QStringLiteral("<>0"));
}

QStringList PacketListSql(const TPacketColumns& columns, const QString& from, const QString& where)
{
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("Doc.Packet,")};
    // Reg comes before Bad in the columns but after it in the grouping and sorting below, so the
    // column order does not tell the sort order.
    if (columns.Reg)
        lines << QStringLiteral("COALESCE(Doc.Reg,0) Reg,");
    if (columns.Bad)
        lines << QStringLiteral("COALESCE(Doc.Bad,0) Bad,");
    lines << QStringLiteral("COUNT(*) amount,") << QStringLiteral("SUM(COALESCE(BasicInc,0))::numeric(19,4) BasicInc,")
          << QStringLiteral("SUM(COALESCE(BasicTaxBase,0))::numeric(19,4) BasicTaxBase,")
          << QStringLiteral("SUM(COALESCE(TaxCalc,0))::numeric(19,4) TaxCalc,")
          << QStringLiteral("SUM(COALESCE(Tax,0))::numeric(19,4) Tax") << from;
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    // The grouping repeats the COALESCE expressions of the column list, as the database requires.
    // Null and 0 thus fall into one row, and the same text serves for sorting.
    QString group = QStringLiteral("Doc.Packet");
    if (columns.Bad)
        group += QStringLiteral(",COALESCE(Doc.Bad,0)");
    if (columns.Reg)
        group += QStringLiteral(",COALESCE(Doc.Reg,0)");
    lines << QStringLiteral("GROUP BY ") + group << QStringLiteral("ORDER BY ") + group;
    return lines;
}

// Uses the COALESCE of the list's grouping, so a row showing Bad 0 also finds its certificates
// where Bad is null. A plain comparison would lose them.
QString PacketRowCondition(const TPacketColumns& columns, const TPacketRow& row)
{
    QString where = QStringLiteral("Doc.Packet=") + SqlInt(row.Packet);
    if (columns.Bad)
        where += QStringLiteral(" AND COALESCE(Doc.Bad,0)=") + SqlInt(row.Bad);
    if (columns.Reg)
        where += QStringLiteral(" AND COALESCE(Doc.Reg,0)=") + SqlInt(row.Reg);
    return where;
}

// The condition must not be empty, as WHERE is always written. NumReg is selected only because
// DISTINCT allows sorting by selected columns alone; the keys come out in the order of the
// numbers.
QList<int> PacketKeys(const QString& from, const QString& where)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT DISTINCT Doc.DocKey, Doc.NumReg"), from, QStringLiteral("WHERE ") + where,
                  QStringLiteral("ORDER BY Doc.NumReg, Doc.DocKey")});
    RunQuery(&query, true);
    QList<int> keys;
    for (; !query.Eof(); query.Next())
        keys << query.Field(0).AsInteger();
    return keys;
}

// The condition must not be empty. Certificates it selects that are not in oldPacket stay where
// they are, because the UPDATE tests the packet itself.
int RenumberPacket(const QString& from, const QString& where, int oldPacket, int newPacket)
{
    if (oldPacket == newPacket)
        return 0;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    // The packet is checked again on the row being changed: a certificate
    // that another clerk moved while this statement waited for it is left
    // in the packet he chose.
    query.SetSql({QStringLiteral("UPDATE IncDocs d SET Packet=") + SqlInt(newPacket),
                  QStringLiteral("FROM (SELECT DISTINCT Doc.DocKey ") + from + QStringLiteral(" WHERE ") + where
                      + QStringLiteral(") s"),
                  QStringLiteral("WHERE d.DocKey=s.DocKey AND d.Packet=") + SqlInt(oldPacket)});
    RunQuery(&query, false);
    // Counts the certificates really moved, which can be fewer than the condition selected.
    const int moved = static_cast<int>(query.RowsAffected());
    transaction.Commit();
    return moved;
}

// An aggregate without grouping gives exactly one row, so the field is read without testing Eof. A
// year without such certificates gives 0.
int MaxOutgoingPacket(int year)
{
    TLwQuery query;
    query.SetSql(
        {QStringLiteral("SELECT COALESCE(MAX(Packet),0) FROM IncDocs WHERE FlgDir=0 AND iYear=") + SqlInt(year)});
    RunQuery(&query, true);
    return query.Field(0).AsInteger();
}

// The order of the columns is what ReadPacketRegister reads by position. concat_ws leaves out null
// parts together with their comma, so a certificate with a null patronymic gives "surname,name"
// with no comma at the end.
QStringList RegisterDetailSql(const QList<int>& keys)
{
    return {QStringLiteral("SELECT Doc.NumReg,"),
            QStringLiteral("concat_ws(',', Doc.iFamily, Doc.iName, Doc.iPatronymic) EmpName,"),
            QStringLiteral("COALESCE(Doc.BasicInc,0) Inc, COALESCE(Doc.TaxCalc,0) TaxCalc, COALESCE(Doc.Tax,0) Tax"),
            QStringLiteral("FROM IncDocs Doc WHERE ") + InKeys(keys),
            QStringLiteral("ORDER BY Doc.NumReg NULLS LAST, Doc.DocKey")};
}

TPacketRegister ReadPacketRegister(const QList<int>& keys)
{
    TPacketRegister reg;
    TLwQuery query;
    // The packet's date is the latest registration date among its certificates. The query gives
    // one row even when no key matches, with a null date and a count of 0.
    query.SetSql({QStringLiteral("SELECT MAX(Doc.DateReg) PackDate, COUNT(DISTINCT Doc.DocKey) Cnt FROM IncDocs Doc"),
                  QStringLiteral("WHERE ") + InKeys(keys)});
    RunQuery(&query, true);
    reg.PackDate = query.Field(0).AsDateTime();
    reg.Count = query.Field(1).AsInteger();
    // The same query object is used again, so the date and count have to be taken out before this
    // point.
    query.SetSql(RegisterDetailSql(keys));
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        reg.Lines << TRegisterLine{query.Field(0).AsInteger(), query.Field(1).AsString(), query.Field(2).AsCurrency(),
                                   query.Field(3).AsCurrency(), query.Field(4).AsCurrency()};
    return reg;
}

namespace {

// The join to IncDocs carries the key filter and gives the callers Doc.iYear. Callers add their
// own joins and the line kind after it.
QString LinesOfKeys(const QList<int>& keys)
{
    return QStringLiteral("FROM IncDocLst Lst JOIN IncDocs Doc ON Lst.DocCode=Doc.DocKey AND ") + InKeys(keys);
}

} // namespace

// A deduction code is blanked when its sum is 0 or null, but grouping still goes by the real code.
// An income with a deduction that sums to 0 and the same income without one therefore stay two
// rows, both with an empty code.
QStringList SummaryIncomeSql(const QList<int>& keys)
{
    return {QStringLiteral("SELECT Doc.iYear, Inc.Shifr IncShifr, SUM(Lst.LstSum) LstSum,"),
            QStringLiteral("CASE WHEN COALESCE(SUM(Lst.DedSum),0)=0 THEN '' ELSE Ded.Shifr END DedShifr,"),
            QStringLiteral("SUM(Lst.DedSum) DedSum"),
            LinesOfKeys(keys),
            QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode"),
            QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
            QStringLiteral("WHERE Lst.Kind=0"),
            QStringLiteral("GROUP BY Inc.Shifr, Ded.Shifr, Doc.iYear"),
            QStringLiteral("ORDER BY Inc.Shifr, Ded.Shifr, Doc.iYear")};
}

// Lays the deductions out in two columns that read downwards. Five codes give Half = (5+1)/2 = 3
// and the rows 1-4, 2-5 and 3 alone; four give 5/2 = 2 in whole numbers and the rows 1-3 and 2-4.
// The numbering runs after HAVING has dropped zero sums, so Id has no gaps and Id+Half finds the
// partner.
QStringList SummaryDeductionPairsSql(const QList<int>& keys)
{
    return {QStringLiteral("WITH s AS (SELECT row_number() OVER (ORDER BY Ded.Shifr) Id, Ded.Shifr DedShifr,"),
            QStringLiteral("  SUM(Lst.DedSum) DedSum"),
            QStringLiteral("  ") + LinesOfKeys(keys),
            QStringLiteral("  LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
            QStringLiteral("  WHERE Lst.Kind=2 GROUP BY Ded.Shifr HAVING SUM(Lst.DedSum)<>0),"),
            QStringLiteral("h AS (SELECT (COUNT(*)+1)/2 Half FROM s)"),
            QStringLiteral("SELECT S0.DedShifr DedShifr0, S0.DedSum DedSum0, S0.Id Id0,"),
            QStringLiteral("  S1.DedShifr DedShifr1, S1.DedSum DedSum1, S1.Id Id1"),
            QStringLiteral("FROM s S0 CROSS JOIN h LEFT OUTER JOIN s S1 ON S1.Id=S0.Id+h.Half"),
            QStringLiteral("WHERE S0.Id<=h.Half ORDER BY S0.Id")};
}

// Groups whose sums cancel to 0 are left out, and so are those whose sum is null, as null passes
// no comparison.
QStringList SummaryTransferSql(const QList<int>& keys)
{
    return {QStringLiteral("SELECT Lst.OKATO, Lst.CBC, SUM(Lst.LstSum) LstSum"),
            QStringLiteral("FROM IncDocLst1 Lst JOIN IncDocs Doc ON Lst.DocCode=Doc.DocKey AND ") + InKeys(keys),
            QStringLiteral("GROUP BY Lst.OKATO, Lst.CBC HAVING SUM(Lst.LstSum)<>0 ORDER BY Lst.OKATO, Lst.CBC")};
}

TSummaryData ReadSummaryData(const QList<int>& keys)
{
    TSummaryData data;
    TLwQuery query;
    query.SetSql(SummaryIncomeSql(keys));
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next()) {
        // The year comes from the first income row, so the keys are expected to belong to one
        // year. Without income lines Year keeps its initial value.
        if (data.Incomes.isEmpty())
            data.Year = query.Field(0).AsInteger();
        data.Incomes << TSummaryIncome{query.Field(1).AsString().trimmed(), query.Field(2).AsCurrency(),
                                       query.Field(3).AsString().trimmed(), query.Field(4).AsCurrency()};
    }
    query.SetSql(SummaryDeductionPairsSql(keys));
    RunQuery(&query, true);
    // The right column is held back and appended after the left one, which restores the order of
    // the codes: rows 1-4, 2-5 and 3 become 1, 2, 3, 4, 5.
    QList<TSummaryDeduction> right;
    for (; !query.Eof(); query.Next()) {
        data.Deductions << TSummaryDeduction{query.Field(0).AsString().trimmed(), query.Field(1).AsCurrency()};
        // Id1 is null where the left deduction has no partner, as in the last row of an odd count.
        if (!query.Field(5).IsNull())
            right << TSummaryDeduction{query.Field(3).AsString().trimmed(), query.Field(4).AsCurrency()};
    }
    data.Deductions << right;
    query.SetSql(
        {QStringLiteral("SELECT SUM(Doc.BasicInc), SUM(Doc.BasicTaxBase), SUM(Doc.TaxCalc), SUM(Doc.Tax),"),
         QStringLiteral("SUM(Doc.TaxRet), SUM(Doc.TaxExpend), SUM(Doc.TaxDeduct), SUM(Doc.DutyMen), SUM(Doc.DutyOrg),"),
         QStringLiteral("SUM(Doc.Exact) FROM IncDocs Doc WHERE ") + InKeys(keys)});
    RunQuery(&query, true);
    // SummaryTotalLines picks these ten figures by index, so their order in the SELECT must not
    // change: 0 to 3 are income, taxable base, calculated and withheld tax, and 4 to 9 are the
    // figures after them.
    for (int i = 0; i < 10; ++i)
        data.Totals << query.Field(i).AsCurrency();
    query.SetSql(SummaryTransferSql(keys));
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        data.Transfers << TSummaryTransfer{query.Field(0).AsString().trimmed(), query.Field(1).AsString().trimmed(),
                                           query.Field(2).AsCurrency()};
    return data;
}

QList<TSummaryLine> SummaryTotalLines(const QList<Currency>& totals)
{
    // value answers a default Currency for an index beyond the list, so a short or empty list of
    // totals still gives every line.
    const auto total = [&totals](int i) { return totals.value(i); };
    const QString income = QStringLiteral("Общая сумма доходов");
    const QString taxable = QStringLiteral("Облагаемая сумма доходов");
    const QString calc = QStringLiteral("Сумма налога исчисленная");
    const QString held = QStringLiteral("Сумма налога удержанная");
    QList<TSummaryLine> lines;
    const char* const rates[] = {"13", "30", "35"};
    for (int r = 0; r < 3; ++r) {
        const QString n = QString::number(4 + r);
        lines << TSummaryLine{n + u'.', QStringLiteral("Доходы, облагаемые налогом по ставке %1%").arg(rates[r]), true,
                              false, Currency()};
        // Only the 13 % rate carries sums: the certificates know no other.
        const bool sums = r == 0;
        // The same totals are handed over for each rate, so it is the flag sums, not the figure,
        // that marks the lines of sections 5 and 6 as having none.
        lines << TSummaryLine{n + QStringLiteral(".1"), income, false, sums, total(0)}
              << TSummaryLine{n + QStringLiteral(".2"), taxable, false, sums, total(1)}
              << TSummaryLine{n + QStringLiteral(".3"), calc, false, sums, total(2)}
              << TSummaryLine{n + QStringLiteral(".4"), held, false, sums, total(3)};
    }
    lines << TSummaryLine{QStringLiteral("7."),
                          QStringLiteral("Общая сумма налога на доходы по итогоам налогового периода"), true, false,
                          Currency()};
    // Each name belongs to the entry of sources at the same position, so both arrays and the
    // loop's limit of 8 must change together.
    const char* const names[] = {
        "Общая сумма налога исчисленная",
        "Общая сумма налога удержанная",
        "Сумма возврата налога по перерасчету с доходов прошлых лет",
        "Сумма, зачтенная при уплате налога по перерасчету с доходов прошлых лет",
        "Сумма, удержанная при уплате налога по перерасчету с доходов прошлых лет",
        "Задолженность по налогу за налогоплательщиком",
        "Сумма налога, излишне удержанная налоговым агентом",
        "Сумма налога, переданная на взыскание в налоговый орган",
    };
    // 7.1 and 7.2 are the calculated and withheld tax; 7.3 onwards the
    // figures after them in order.
    const int sources[] = {2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i)
        lines << TSummaryLine{QStringLiteral("7.%1").arg(i + 1), QString::fromUtf8(names[i]), false, true,
                              total(sources[i])};
    return lines;
}
