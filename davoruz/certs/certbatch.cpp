#include "davoruz/certs/certbatch.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increcords.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace {

// The items as a table of a statement: the card, its branch (0: all) and
// the item's place in the list, from 1.
QString ItemTable(const QList<TCardRuz>& items)
{
    QList<int> cards, regs;
    for (const TCardRuz& item : items) {
        cards << item.Card;
        regs << item.Ruz;
    }
    return QStringLiteral("unnest(") + SqlIntArrayText(cards) + u',' + SqlIntArrayText(regs)
           + QStringLiteral(") WITH ORDINALITY AS Item(Card, Ruz, n)");
}

// The lines of the item's branch, of every branch when it is 0.
QString ItemRegCondition(const QString& alias)
{
    return QStringLiteral(" AND (Item.Ruz<=0 OR ") + alias + QStringLiteral(".Reg=Item.Ruz)");
}

// The condition that a line's code is one of the codes the subquery
// selects: taken once for the statement, the codes then narrow each card's
// walk along the index of its lines (card, code, month).
QString CodeIn(const QString& codeColumn, const QString& codes)
{
    return codeColumn + QStringLiteral("=ANY(ARRAY(") + codes + QStringLiteral("))");
}

// The members of a configuration group.
QString GroupCodes(const QString& group)
{
    return QStringLiteral("SELECT m.Code FROM IncTypeLst m JOIN IncTypes g ON g.IncKey=m.HdrCode AND g.Kind=18"
                          " AND g.Shifr=")
           + SqlQuoteStr(group);
}

// The statements that write thousands of lines are put together in one
// string, each value written straight into it: joined lists and chains of
// "+" copied the whole text again at every step, which cost more of the
// client's processor than all the rest of a generation.

void AppendNumber(QString& sql, qint64 n)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    sql += QLatin1StringView(text, end - text);
}

void AppendAmount(QString& sql, Currency c)
{
    char text[Currency::kMaxText];
    const char* end = c.WriteText(text, true); // SqlCurr's text
    sql += QLatin1StringView(text, end - text);
}

// Appends the array literal '{v,…}'::type[] of the count values that
// write(i) appends (numbers or NULL: nothing to quote).
template <class Write>
void AppendArray(QString& sql, qsizetype count, QLatin1StringView type, Write&& write)
{
    sql += QLatin1StringView("'{");
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            sql += u',';
        write(i);
    }
    sql += QLatin1StringView("}'::");
    sql += type;
    sql += QLatin1StringView("[]");
}

// A line of a certificate, as the statement that writes it wants its
// values, and the type of its deduction.
struct TDocLine {
    int Kind = 0;
    std::optional<int> Month; // NULL on a deduction line
    int IncCode = 0;
    Currency LstSum;
    int DedCode = 0;
    Currency DedSum;
    int DedSubKind = 0;
};

// The lines of each item's certificate. The income lines: one line per
// month and income code with the income summed once, whatever the
// deductions; each deduction allowed for that income (summed over the
// month, from every branch) goes on a line of its own, the first with the
// income, the others with an income of 0, so that the certificate's income
// counts every rouble once. Then one line per standard or property
// deduction over the period.
QList<QList<TDocLine>> ReadLines(TLwQuery& query, const QList<TCardRuz>& items, const TNewDocsParams& params)
{
    // Each card's lines are summed apart (LATERAL): the walk along its own
    // lines costs the same whatever the size of the year.
    query.SetSql({
        QStringLiteral("WITH Item AS (SELECT * FROM ") + ItemTable(items) + QStringLiteral("),"),
        QStringLiteral("inc AS (SELECT Item.n, Inc.* FROM Item CROSS JOIN LATERAL ("),
        QStringLiteral("  SELECT Inc.iMonth, Inc.IncCode, COALESCE(SUM(Inc.LstSum),0) LstSum FROM IncLst Inc"),
        QStringLiteral("  WHERE Inc.CardCode=Item.Card AND ")
            + CodeIn(QStringLiteral("Inc.IncCode"), GroupCodes(kGroupBasicIncome))
            + ItemRegCondition(QStringLiteral("Inc")) + MonthRangeCondition(QStringLiteral("Inc"), params),
        QStringLiteral("  GROUP BY Inc.iMonth, Inc.IncCode) Inc),"),
        // Only a code that some income allows can join an income.
        QStringLiteral("ded AS (SELECT Item.n, Ded.* FROM Item CROSS JOIN LATERAL ("),
        QStringLiteral("  SELECT Ded.iMonth, Ded.IncCode, COALESCE(SUM(Ded.LstSum),0) DedSum FROM IncLst Ded"),
        QStringLiteral("  WHERE Ded.CardCode=Item.Card AND ")
            + CodeIn(QStringLiteral("Ded.IncCode"), QStringLiteral("SELECT a.Code FROM IncTypeLst a")),
        QStringLiteral("  GROUP BY Ded.iMonth, Ded.IncCode) Ded),"),
        QStringLiteral("pairs AS ("),
        QStringLiteral("  SELECT inc.n, inc.iMonth, inc.IncCode, inc.LstSum, ded.IncCode DedCode, ded.DedSum,"),
        QStringLiteral("    ROW_NUMBER() OVER (PARTITION BY inc.n, inc.iMonth, inc.IncCode ORDER BY ded.IncCode) k"),
        QStringLiteral("  FROM inc LEFT OUTER JOIN ded ON ded.n=inc.n AND ded.iMonth=inc.iMonth"),
        QStringLiteral(
            "    AND EXISTS (SELECT 1 FROM IncTypeLst a WHERE a.HdrCode=inc.IncCode AND a.Code=ded.IncCode)),"),
        QStringLiteral("lines AS ("),
        QStringLiteral("  SELECT n, 0 Kind, iMonth, IncCode, CASE WHEN k=1 THEN LstSum ELSE 0 END LstSum,"),
        QStringLiteral("    COALESCE(DedCode,0) DedCode, COALESCE(DedSum,0) DedSum FROM pairs"),
        QStringLiteral("  UNION ALL"),
        QStringLiteral("  SELECT Item.n, 2, NULL, 0, 0, Ded.IncCode, Ded.DedSum FROM Item CROSS JOIN LATERAL ("),
        QStringLiteral("    SELECT Ded.IncCode, COALESCE(SUM(Ded.LstSum),0) DedSum FROM IncLst Ded"),
        QStringLiteral("    WHERE Ded.CardCode=Item.Card AND ")
            + CodeIn(QStringLiteral("Ded.IncCode"), GroupCodes(kGroupStdDeductions))
            + ItemRegCondition(QStringLiteral("Ded")) + MonthRangeCondition(QStringLiteral("Ded"), params),
        QStringLiteral("    GROUP BY Ded.IncCode) Ded)"),
        QStringLiteral("SELECT l.n, l.Kind, l.iMonth, l.IncCode, l.LstSum, l.DedCode, l.DedSum,"
                       " COALESCE(DedType.SubKind,0)"),
        QStringLiteral("FROM lines l LEFT OUTER JOIN IncTypes DedType ON DedType.IncKey=l.DedCode"),
        QStringLiteral("ORDER BY l.n, l.Kind, l.iMonth, l.IncCode, l.DedCode"),
    });
    RunQuery(&query, true);
    QList<QList<TDocLine>> lines(items.size());
    for (; !query.Eof(); query.Next()) {
        TDocLine line;
        line.Kind = query.Field(1).AsInteger();
        if (!query.Field(2).IsNull())
            line.Month = query.Field(2).AsInteger();
        line.IncCode = query.Field(3).AsInteger();
        line.LstSum = query.Field(4).AsCurrency();
        line.DedCode = query.Field(5).AsInteger();
        line.DedSum = query.Field(6).AsCurrency();
        line.DedSubKind = query.Field(7).AsInteger();
        lines[query.Field(0).AsInteger() - 1].append(line);
    }
    query.Close();
    return lines;
}

// One row per item, in their order: the card with the names of its place
// and branch (no card: its columns empty); whether it has lines of an
// income or deduction of a configuration group (GenHasLines) and a
// certificate of the year (GenHad); the withheld, returned and exacted tax
// of its lines (GenTax, GenTaxRet, GenExact).
void ReadCards(TLwQuery& query, const QList<TCardRuz>& items, const TNewDocsParams& params)
{
    const auto paidSum = [](const QString& key, const QString& name) {
        return QStringLiteral("SUM(Inc.LstSum) FILTER (WHERE Cfg.Shifr=") + SqlQuoteStr(key) + QStringLiteral(") ")
               + name;
    };
    query.SetSql({
        QStringLiteral("SELECT Item.n GenItem, Card.*, Plc.Name PlcName, Reg.Name RegName,"),
        QStringLiteral("  EXISTS (SELECT 1 FROM IncLst Lst WHERE Lst.CardCode=Item.Card AND ")
            + CodeIn(QStringLiteral("Lst.IncCode"),
                     QStringLiteral("SELECT IncLst.Code FROM IncTypeLst IncLst"
                                    " JOIN IncTypes IncCfg ON IncCfg.Kind=18 AND IncLst.HdrCode=IncCfg.IncKey"))
            + ItemRegCondition(QStringLiteral("Lst")) + MonthRangeCondition(QStringLiteral("Lst"), params)
            + QStringLiteral(") GenHasLines,"),
        QStringLiteral("  ")
            + HasCertificateCondition(QStringLiteral("Item.Card"), QStringLiteral("Item.Ruz"), params.Year)
            + QStringLiteral(" GenHad,"),
        QStringLiteral("  Paid.Tax GenTax, Paid.TaxRet GenTaxRet, Paid.Exact GenExact"),
        QStringLiteral("FROM ") + ItemTable(items),
        QStringLiteral("LEFT OUTER JOIN IncCards Card ON Card.CardKey=Item.Card"),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place"),
        QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
        QStringLiteral("LEFT OUTER JOIN LATERAL (SELECT ") + paidSum(kKeyBasicTax, QStringLiteral("Tax")) + u','
            + paidSum(kKeyBasicReturn, QStringLiteral("TaxRet")) + u','
            + paidSum(kKeyBasicExact, QStringLiteral("Exact")),
        QStringLiteral("  FROM IncLst Inc JOIN IncTypes Cfg ON Cfg.IncKey=Inc.IncCode"),
        QStringLiteral("  WHERE Inc.CardCode=Item.Card AND ")
            + CodeIn(QStringLiteral("Inc.IncCode"),
                     QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=4 AND Shifr IN (")
                         + SqlQuoteStr(kKeyBasicTax) + u',' + SqlQuoteStr(kKeyBasicReturn) + u','
                         + SqlQuoteStr(kKeyBasicExact) + u')')
            + ItemRegCondition(QStringLiteral("Inc")) + MonthRangeCondition(QStringLiteral("Inc"), params),
        QStringLiteral(") Paid ON TRUE"),
        QStringLiteral("ORDER BY Item.n"),
    });
    RunQuery(&query, true);
}

void SetDuties(TTableRec& doc)
{
    const Currency calc = doc.FieldByName(QStringLiteral("TaxCalc"))->GetAsCurrency();
    const Currency tax = doc.FieldByName(QStringLiteral("Tax"))->GetAsCurrency();
    Currency men = calc - tax;
    Currency org;
    if (men < Currency()) {
        org = -men;
        men = Currency();
    }
    doc.FieldByName(QStringLiteral("DutyMen"))->SetAsCurrency(men);
    doc.FieldByName(QStringLiteral("DutyOrg"))->SetAsCurrency(org);
    doc.FieldByName(QStringLiteral("TaxExpend"))->SetAsCurrency(Currency());
    if (TFldRec* send = doc.FindField(QStringLiteral("TaxSend"))) {
        // The tax transferred is a figure of the forms from 2011 on.
        if (doc.FieldByName(QStringLiteral("iYear"))->GetAsInteger() > 2010)
            send->SetAsCurrency(tax);
        else
            send->SetNull();
    }
}

void SetText(TTableRec& doc, const char* field, const QString& value)
{
    doc.FieldByName(QString::fromLatin1(field))->SetAsString(value);
}

void FillFromCard(TTableRec& doc, const TLwQuery& card, int cardKey, const TNewDocsParams& params, int ruz,
                  const TSqlTStrings& pars)
{
    doc.Clear();
    doc.FieldByName(QStringLiteral("iYear"))->SetAsInteger(params.Year);
    doc.FieldByName(QStringLiteral("CardCode"))->SetAsInteger(cardKey);
    doc.FieldByName(QStringLiteral("FlgDir"))->SetAsInteger(kDocOutgoing);
    doc.FieldByName(QStringLiteral("NumReg"))->SetAsInteger(params.NumReg);
    doc.FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(params.DateReg);
    SetText(doc, "SenderName", EnterpriseValue(pars, kParFullName));
    SetText(doc, "SenderPhone", EnterpriseValue(pars, kParPhone));
    SetText(doc, "SenderInn", EnterpriseValue(pars, kParInn));
    SetText(doc, "SenderPost", EnterpriseValue(pars, kParSenderPost));
    SetText(doc, "SenderKPPU", EnterpriseValue(pars, kParKpp));
    SetText(doc, "SenderFIO", EnterpriseValue(pars, kParSenderFio));
    SetText(doc, "EmpInn", params.SetInn ? card.FieldByName(QStringLiteral("Inn")).AsString().trimmed() : QString());
    doc.LoadFieldsFrom(card,
                       QStringLiteral("iFamily,iName,iPatronymic,Sex,CntrCode,CountryCode,RegCode,Ind,Rajon,City,"
                                      "NasPunkt,Street,BldNum,KorpNum,AprNum,InfNum,InfDate,CNO"),
                       QString(), QString());
    doc.FieldByName(QStringLiteral("EmpDocCode"))->SetAsVariant(card.FieldValue(QStringLiteral("RefCode")));
    doc.FieldByName(QStringLiteral("EmpDoc"))->SetAsVariant(card.FieldValue(QStringLiteral("DocNum")));
    doc.FieldByName(QStringLiteral("EmpBirthDay"))->SetAsVariant(card.FieldValue(QStringLiteral("BirthDay")));
    doc.FieldByName(QStringLiteral("Address"))->SetAsVariant(card.FieldValue(QStringLiteral("PostAddress")));
    doc.FieldByName(QStringLiteral("EmpStatus"))->SetAsVariant(card.FieldValue(QStringLiteral("Status")));
    doc.FieldByName(QStringLiteral("Packet"))->SetAsInteger(params.Packet);
    const TIncMainPars& main = IncMainParams();
    doc.FieldByName(QStringLiteral("Place"))->SetAsInteger(main.IsZpPlace ? 0 : main.Place);
    if (ruz > 0)
        if (TFldRec* reg = doc.FindField(QStringLiteral("Reg")))
            reg->SetAsInteger(ruz);
}

QString CardHeading(const TLwQuery& card)
{
    const auto text = [&card](const char* name) {
        return card.FieldByName(QString::fromLatin1(name)).AsString().trimmed();
    };
    return QStringLiteral("Налоговая карточка: №") + text("CardNum") + QStringLiteral(" Таб.№") + text("TabNum") + u' '
           + text("iFamily") + u' ' + text("iName") + u' ' + text("iPatronymic") + QStringLiteral(" за ")
           + text("iYear") + QStringLiteral(" год") + QStringLiteral(" Место: ") + text("PlcName")
           + QStringLiteral(" RUZ: ") + text("RegName");
}

// A certificate ready to be written but for its number.
struct TReadyDoc {
    int Item = 0;
    QStringList Values; // in the order of the columns written
    Currency Tax;
};

// The items whose card has its certificate of the year by now (looked up
// under the numbering lock), and those whose certificate an item before
// them writes: a run never makes a card's certificate twice.
QList<int> ItemsDoneMeanwhile(TLwQuery& query, const QList<TCardRuz>& items, const QList<TReadyDoc>& ready, int year)
{
    QList<TCardRuz> asked;
    for (const TReadyDoc& doc : ready)
        asked.append(items.at(doc.Item));
    query.SetSql({QStringLiteral("SELECT Item.n FROM ") + ItemTable(asked),
                  QStringLiteral("WHERE ")
                      + HasCertificateCondition(QStringLiteral("Item.Card"), QStringLiteral("Item.Ruz"), year)});
    RunQuery(&query, true);
    QList<int> done;
    for (; !query.Eof(); query.Next())
        done.append(ready.at(query.Field(0).AsInteger() - 1).Item);
    query.Close();
    QHash<int, QList<int>> written; // card -> branches of the certificates before
    for (const TReadyDoc& doc : ready) {
        const TCardRuz& item = items.at(doc.Item);
        if (done.contains(doc.Item))
            continue;
        const auto before = written.constFind(item.Card);
        if (before != written.constEnd() && (item.Ruz == 0 || before->contains(item.Ruz)))
            done.append(doc.Item);
        else
            written[item.Card].append(std::max(item.Ruz, 0));
    }
    return done;
}

// The columns of the table in their order (its row's text lists them so),
// asked once a database: the schema does not change under a running
// program.
const QStringList& RowColumns(TLwQuery& query, const QString& table)
{
    static QHash<QString, QStringList> known;
    const QString key = query.Database()->Connection().Database() + u'/' + table;
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    query.SetSql({QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid=") + SqlQuoteStr(table)
                      + QStringLiteral("::regclass"),
                  QStringLiteral("AND attnum>0 AND NOT attisdropped ORDER BY attnum")});
    RunQuery(&query, true);
    QStringList columns;
    for (; !query.Eof(); query.Next())
        columns.append(query.Field(0).AsString());
    query.Close();
    return *known.insert(key, columns);
}

// A value of a row's text (a field of a composite's text form) for an SQL
// literal: NULL is an empty field, a quoted text its characters quoted in
// the row's way, a number as it stands. False for anything else (an
// expression), which only a statement can carry.
bool AppendRowField(QString& row, QStringView literal)
{
    if (literal == u"NULL")
        return true;
    if (literal.size() >= 2 && literal.front() == u'\'' && literal.back() == u'\'') {
        row += u'"';
        const QStringView inner = literal.mid(1, literal.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            const QChar ch = inner.at(i);
            if (ch == u'\'') // doubled in the literal
                ++i;
            else if (ch == u'"' || ch == u'\\')
                row += u'\\';
            row += ch;
        }
        row += u'"';
        return true;
    }
    if (literal.isEmpty())
        return false;
    for (QChar ch : literal)
        if (!ch.isDigit() && ch != u'-' && ch != u'+' && ch != u'.' && ch != u'e' && ch != u'E')
            return false;
    row += literal;
    return true;
}

// The certificates as an array of the table's rows, each row's text an
// element: the server reads the rows by the table's own type, where a list
// of values would be planned value by value (some 100 ms for 500
// certificates of 54 columns). Empty when a value is no literal.
QString RowArray(TLwQuery& query, const QString& table, const QStringList& columns, const QList<TReadyDoc>& ready)
{
    const QStringList& order = RowColumns(query, table);
    QList<qsizetype> placeOf(order.size(), -1);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const qsizetype at = order.indexOf(QString(columns.at(i)).remove(u'"').toLower());
        if (at < 0)
            return QString();
        placeOf[at] = i;
    }
    QString array = QStringLiteral("{");
    QString row;
    for (const TReadyDoc& doc : ready) {
        row = u'(';
        for (qsizetype at = 0; at < order.size(); ++at) {
            if (at > 0)
                row += u',';
            if (placeOf.at(at) >= 0 && !AppendRowField(row, doc.Values.at(placeOf.at(at))))
                return QString();
        }
        row += u')';
        if (array.size() > 1)
            array += u',';
        array += u'"';
        for (QChar ch : row) {
            if (ch == u'"' || ch == u'\\')
                array += u'\\';
            array += ch;
        }
        array += u'"';
    }
    array += u'}';
    return array;
}

// Writes the certificates; DocKey by number.
QHash<int, int> InsertDocs(TLwQuery& query, const QString& table, const QStringList& columns,
                           const QList<TReadyDoc>& ready)
{
    const QString rows = RowArray(query, table, columns, ready);
    if (!rows.isEmpty()) {
        QString sql;
        sql.reserve(rows.size() + rows.size() / 16 + 64 * columns.size() + 200);
        sql += QLatin1StringView("INSERT INTO ");
        sql += table;
        sql += u'(';
        sql += columns.join(u',');
        sql += QLatin1StringView(")\nSELECT ");
        for (qsizetype i = 0; i < columns.size(); ++i) {
            sql += QLatin1StringView(i > 0 ? ",(Doc)." : "(Doc).");
            sql += columns.at(i);
        }
        sql += QLatin1StringView(" FROM unnest(");
        sql += SqlQuoteStr(rows);
        sql += QLatin1StringView("::");
        sql += table;
        sql += QLatin1StringView("[]) Doc\nRETURNING DocKey, NumReg");
        query.SetSql({sql});
    } else {
        QStringList values;
        values.reserve(ready.size());
        for (const TReadyDoc& doc : ready)
            values.append(u'(' + doc.Values.join(u',') + u')');
        query.SetSql({QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(u',') + u')',
                      QStringLiteral("VALUES ") + values.join(QStringLiteral(",\n")),
                      QStringLiteral("RETURNING DocKey, NumReg")});
    }
    RunQuery(&query, true);
    QHash<int, int> keys;
    for (; !query.Eof(); query.Next())
        keys.insert(query.Field(1).AsInteger(), query.Field(0).AsInteger());
    query.Close();
    if (keys.size() != ready.size())
        throw Exception(QStringLiteral("Справка не записана"));
    return keys;
}

void InsertLines(TLwQuery& query, const QList<int>& docKeys, const QList<const QList<TDocLine>*>& docLines)
{
    struct TLineOf {
        int DocKey;
        const TDocLine* Line;
    };
    std::vector<TLineOf> all;
    for (qsizetype i = 0; i < docKeys.size(); ++i)
        for (const TDocLine& line : *docLines.at(i))
            all.push_back({docKeys.at(i), &line});
    if (all.empty())
        return;
    const auto n = qsizetype(all.size());
    QString sql;
    sql.reserve(200 + n * 64);
    sql += QLatin1StringView("INSERT INTO IncDocLst (DocCode,Kind,iMonth,IncCode,LstSum,DedCode,DedSum)\n"
                             "SELECT * FROM unnest(");
    const QLatin1StringView integer("int"), small("smallint"), number("numeric");
    AppendArray(sql, n, integer, [&](qsizetype i) { AppendNumber(sql, all[i].DocKey); });
    sql += u',';
    AppendArray(sql, n, small, [&](qsizetype i) { AppendNumber(sql, all[i].Line->Kind); });
    sql += u',';
    AppendArray(sql, n, small, [&](qsizetype i) {
        if (const std::optional<int>& month = all[i].Line->Month)
            AppendNumber(sql, *month);
        else
            sql += QLatin1StringView("NULL");
    });
    sql += u',';
    AppendArray(sql, n, integer, [&](qsizetype i) { AppendNumber(sql, all[i].Line->IncCode); });
    sql += u',';
    AppendArray(sql, n, number, [&](qsizetype i) { AppendAmount(sql, all[i].Line->LstSum); });
    sql += u',';
    AppendArray(sql, n, integer, [&](qsizetype i) { AppendNumber(sql, all[i].Line->DedCode); });
    sql += u',';
    AppendArray(sql, n, number, [&](qsizetype i) { AppendAmount(sql, all[i].Line->DedSum); });
    sql += u')';
    query.SetSql({sql});
    RunQuery(&query, false);
}

void InsertTaxLines(TLwQuery& query, const QList<int>& docKeys, const QList<Currency>& taxes, const TSqlTStrings& pars)
{
    QString sql;
    sql.reserve(200 + docKeys.size() * 32);
    sql += QLatin1StringView("INSERT INTO IncDocLst1 (DocCode,OKATO,CBC,LstSum)\nSELECT Doc,");
    sql += SqlQuoteStr(EnterpriseValue(pars, kParOktmo).left(11));
    sql += u',';
    sql += SqlQuoteStr(EnterpriseValue(pars, kParKbk).left(20));
    sql += QLatin1StringView(",Tax\nFROM unnest(");
    sql += SqlIntArrayText(docKeys);
    sql += u',';
    AppendArray(sql, taxes.size(), QLatin1StringView("numeric"), [&](qsizetype i) { AppendAmount(sql, taxes.at(i)); });
    sql += QLatin1StringView(") AS Lst1(Doc, Tax)");
    query.SetSql({sql});
    RunQuery(&query, false);
}

// One transaction: the numbering lock, the look for certificates made
// meanwhile, the numbers, the certificates, their lines and tax lines.
void WriteCertificates(TLwQuery& query, TTableRec& doc, const QStringList& columns, QList<TReadyDoc> ready,
                       const QList<TCardRuz>& items, const QList<QList<TDocLine>>& lines, TNewDocsParams& params,
                       const TSqlTStrings& pars, QList<TCardResult>& results)
{
    PgTransaction transaction(query.Database()->Connection());
    BeginNextCode(&query, QStringLiteral("IncDocs"));
    // Looked up under the numbering lock that every writer of an outgoing
    // certificate takes: a certificate another clerk is writing now has
    // been committed before this look.
    if (params.SkipCardsWithCertificate) {
        const QList<int> done = ItemsDoneMeanwhile(query, items, ready, params.Year);
        for (int item : done) {
            results[item].Outcome = TCardOutcome::HadOne;
            results[item].Protocol.clear();
        }
        ready.removeIf([&done](const TReadyDoc& doc) { return done.contains(doc.Item); });
    }
    if (ready.isEmpty())
        return;
    const QList<int> numbers = DocNumRegsUnderLock(query, kDocOutgoing, params.Year, params.NumReg, int(ready.size()));
    const qsizetype numberColumn = columns.indexOf(SqlName(doc.FieldByName(QStringLiteral("NumReg"))->FieldName()));
    for (qsizetype i = 0; i < ready.size(); ++i)
        ready[i].Values[numberColumn] = SqlInt(numbers.at(i));
    const QHash<int, int> keyOf = InsertDocs(query, SqlName(doc.TableName()), columns, ready);
    QList<int> docKeys;
    QList<const QList<TDocLine>*> docLines;
    QList<Currency> taxes;
    for (qsizetype i = 0; i < ready.size(); ++i) {
        docKeys.append(keyOf.value(numbers.at(i)));
        docLines.append(&lines.at(ready.at(i).Item));
        taxes.append(ready.at(i).Tax);
    }
    InsertLines(query, docKeys, docLines);
    InsertTaxLines(query, docKeys, taxes, pars);
    transaction.Commit();
    for (const TReadyDoc& made : ready)
        results[made.Item].Outcome = TCardOutcome::Made;
    params.NumReg = numbers.constLast() + 1;
}

} // namespace

QString HasCertificateCondition(const QString& card, const QString& reg, int year)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM IncDocs Had WHERE Had.CardCode=") + card
           + QStringLiteral(" AND Had.FlgDir=") + SqlInt(kDocOutgoing) + QStringLiteral(" AND Had.iYear=")
           + SqlInt(year) + QStringLiteral(" AND (") + reg + QStringLiteral("=0 OR Had.Reg=") + reg
           + QStringLiteral("))");
}

QList<TCardResult> MakeCertificates(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars)
{
    QList<TCardResult> results(items.size());
    if (items.isEmpty())
        return results;
    TIncDocRec doc;
    TLwQuery query(doc.DatabaseName());
    const QList<QList<TDocLine>> lines = ReadLines(query, items, params);
    TLwQuery card(doc.DatabaseName());
    ReadCards(card, items, params);
    QStringList columns;
    QList<TReadyDoc> ready;
    const int itemColumn = card.FindField(QStringLiteral("GenItem"));
    const int hasLinesColumn = card.FindField(QStringLiteral("GenHasLines"));
    const int keyColumn = card.FindField(QStringLiteral("CardKey"));
    const int hadColumn = card.FindField(QStringLiteral("GenHad"));
    const int taxColumn = card.FindField(QStringLiteral("GenTax"));
    for (; !card.Eof(); card.Next()) {
        const int index = card.Field(itemColumn).AsInteger() - 1;
        const TCardRuz& item = items.at(index);
        TCardResult& result = results[index];
        if (!params.CreateEmpty && !card.Field(hasLinesColumn).AsBoolean())
            continue;
        if (card.Field(keyColumn).IsNull())
            throw Exception(QStringLiteral("Налоговая карточка %1 не найдена").arg(item.Card));
        FillFromCard(doc, card, item.Card, params, item.Ruz, pars);
        const QStringList gaps = CheckCertificateFields(doc);
        if (!gaps.isEmpty()) {
            result.Protocol << CardHeading(card) << gaps;
            if (TFldRec* bad = doc.FindField(QStringLiteral("Bad")))
                bad->SetAsInteger(1);
            if (!params.CreateBad) {
                // A card done before is not told again on a rerun.
                const bool had = params.SkipCardsWithCertificate && card.Field(hadColumn).AsBoolean();
                result.Outcome = had ? TCardOutcome::HadOne : TCardOutcome::Refused;
                if (had)
                    result.Protocol.clear();
                continue;
            }
        }
        TCertLineSums sums;
        for (const TDocLine& line : lines.at(index))
            sums.Add(line.Kind, line.DedSubKind, line.LstSum, line.DedSum);
        SetCertificateTotals(doc, sums);
        // The withheld, returned and exacted tax follow GenTax in this order.
        doc.FieldByName(QStringLiteral("Tax"))->SetAsCurrency(card.Field(taxColumn).AsCurrency());
        doc.FieldByName(QStringLiteral("TaxRet"))->SetAsCurrency(card.Field(taxColumn + 1).AsCurrency());
        doc.FieldByName(QStringLiteral("Exact"))->SetAsCurrency(card.Field(taxColumn + 2).AsCurrency());
        SetDuties(doc);
        if (columns.isEmpty())
            columns = doc.GetWriteColumns();
        ready.append({index, doc.GetWriteValues(), doc.FieldByName(QStringLiteral("Tax"))->GetAsCurrency()});
    }
    card.Close();
    if (!ready.isEmpty())
        WriteCertificates(query, doc, columns, ready, items, lines, params, pars, results);
    return results;
}
