/*
 * Turns a stored income certificate into the values its spreadsheet template needs, for whichever
 * edition is asked. BuildNdfl2Form reads the header, the income lines and the standard deductions
 * with one query object, closing it after each result, and returns named parameters plus three
 * sets of rows whose values match their field lists by position. Sums leave here as text already
 * formatted by Ndfl2FormMoney. EnsureNdfl2Definition works apart from this and has to run before
 * printing, as it may create the report definition that an edition lacks.
 */
#include "davoruz/certs/ndfl2form.h"

#include "davoruz/xml/ndfl6data.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kDavoruzArm = QStringLiteral("Davoruz");

// The header's amounts with two decimals always, and those printed without
// kopecks when there are none.
const QStringList kMoneyFields{QStringLiteral("BasicInc"),     QStringLiteral("BasicTaxBase"),
                               QStringLiteral("TaxRet"),       QStringLiteral("TaxExpend"),
                               QStringLiteral("TaxDeduct"),    QStringLiteral("AllSumDedStd"),
                               QStringLiteral("AllSumDedProp")};
const QStringList kTaxFields{QStringLiteral("TaxCalc"), QStringLiteral("Tax"),     QStringLiteral("TaxSend"),
                             QStringLiteral("DutyMen"), QStringLiteral("DutyOrg"), QStringLiteral("Exact")};

// A value for the workbook: NULL is an empty cell.
QVariant FormValue(const TLwField& field)
{
    return field.IsNull() ? QVariant() : field.Value();
}

// Several definitions may share a name, and the one with the highest ID wins. The result is 0 when
// there is none. The query is closed again, so the caller can go on using it.
int NewestDefinition(TLwQuery& query, const QString& name)
{
    query.SetSql({QStringLiteral("SELECT ID FROM XLReportHdr WHERE Name=") + SqlQuoteStr(name),
                  QStringLiteral("AND Arm=") + SqlQuoteStr(kDavoruzArm), QStringLiteral("ORDER BY ID DESC LIMIT 1")});
    RunQuery(&query, true);
    const int id = query.Eof() ? 0 : query.Field(0).AsInteger();
    query.Close();
    return id;
}

} // namespace

// The order of the entries must follow the numbering of TNdfl2Edition, because Ndfl2EditionInfo
// uses the edition's value as an index. The last text names the definition to copy from, and an
// empty one means the edition is never created by copying. The list is static, so references into
// it stay valid.
const QList<TNdfl2EditionInfo>& Ndfl2Editions()
{
    static const QList<TNdfl2EditionInfo> editions{
        {TNdfl2Edition::Ndfl2, QStringLiteral("Справка о доходах физического лица (2-НДФЛ)"), QStringLiteral("2-НДФЛ"),
         QStringLiteral("Справка о доходах физического лица (2-НДФЛ)"), QString()},
        {TNdfl2Edition::Y2006, QStringLiteral("Справка (2-НДФЛ-2006)"), QStringLiteral("2-НДФЛ 2006"),
         QStringLiteral("Справка (2-НДФЛ 2006)"), QString()},
        {TNdfl2Edition::Y2010, QStringLiteral("Справка (2-НДФЛ-2010)"), QStringLiteral("2-НДФЛ 2010"),
         QStringLiteral("Справка (2-НДФЛ 2010)"), QString()},
        {TNdfl2Edition::Y2013, QStringLiteral("Справка (2-НДФЛ-2013)"), QStringLiteral("2-НДФЛ 2013"),
         QStringLiteral("Справка (2-НДФЛ 2013)"), QStringLiteral("2-НДФЛ 2010")},
        {TNdfl2Edition::Y2015, QStringLiteral("Справка (2-НДФЛ-2015)"), QStringLiteral("2-НДФЛ 2015"),
         QStringLiteral("Справка (2-НДФЛ 2015)"), QStringLiteral("2-НДФЛ 2013")}};
    return editions;
}

const TNdfl2EditionInfo& Ndfl2EditionInfo(TNdfl2Edition edition)
{
    return Ndfl2Editions().at(int(edition));
}

// True means that a copy was made just now. False covers three cases: the edition has no source,
// its definition is already there, or the source is not found. Only the direct source is tried, so
// 2015 looks for 2013 and no further back.
bool EnsureNdfl2Definition(TNdfl2Edition edition, int usrCode)
{
    const TNdfl2EditionInfo& info = Ndfl2EditionInfo(edition);
    if (info.CopiedFrom.isEmpty())
        return false;
    TLwQuery query;
    PgTransaction transaction(query.Database()->Connection());
    // Two clerks printing the edition for the first time make one copy.
    query.SetSql({WorkLockSql(QStringLiteral("Ndfl2Definition"), int(edition))});
    RunQuery(&query, true);
    query.Close();
    // This check must come after the lock. Made earlier, it could tell two clerks at once that the
    // definition is missing, and both would insert one.
    if (NewestDefinition(query, info.DefinitionName) != 0)
        return false;
    const int source = NewestDefinition(query, info.CopiedFrom);
    if (source == 0)
        return false;
    // The database copies the row itself, template included, so nothing passes through the
    // program. Only the name, the user and the change date are new.
    query.SetSql({QStringLiteral("INSERT INTO XLReportHdr(Arm,Name,ActiveSheet,MacroBefore,MacroAfter,Template,"
                                 "QueryBefore,QueryAfter,FixFltWhere,Comm,UserID,ChgDate)"),
                  QStringLiteral("SELECT Arm,") + SqlQuoteStr(info.DefinitionName)
                      + QStringLiteral(",ActiveSheet,MacroBefore,MacroAfter,Template,QueryBefore,QueryAfter,"
                                       "FixFltWhere,Comm,")
                      + SqlInt(usrCode) + QStringLiteral(",LOCALTIMESTAMP(0)"),
                  QStringLiteral("FROM XLReportHdr WHERE ID=") + SqlInt(source)});
    RunQuery(&query, false);
    transaction.Commit();
    return true;
}

// Zero gives an empty text, so the cell stays blank. Raw counts ten-thousandths: 1234567.895 is
// 12345678950, which becomes 123456790 kopecks and prints as "1 234 567.90", or as "1 234 567.9"
// with wholeWhenRound.
QString Ndfl2FormMoney(Currency sum, bool wholeWhenRound)
{
    if (sum == Currency())
        return QString();
    const bool negative = sum < Currency();
    // The sign is set aside first because integer division cuts towards zero. That way -0.005
    // rounds to -0.01 just as 0.005 rounds to 0.01.
    const std::int64_t raw = negative ? -sum.Raw() : sum.Raw();
    // Two decimals, halves away from zero.
    const std::int64_t cents = (raw + 50) / 100;
    QString whole = QString::number(cents / 100);
    // Going from right to left keeps the remaining positions valid after each insertion: 1234567
    // gets a space at 4, then at 1. The test at > 0 keeps 123 from starting with a space.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u' ');
    const int kopecks = int(cents % 100);
    QString text = whole;
    // With wholeWhenRound, 0 kopecks add nothing, 50 add ".5" and 5 add ".05". Otherwise two
    // digits follow the point in each case.
    if (!wholeWhenRound)
        text += u'.' + QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0'));
    else if (kopecks != 0)
        text += u'.'
                + (kopecks % 10 == 0 ? QString::number(kopecks / 10)
                                     : QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0')));
    return negative ? u'-' + text : text;
}

TNdfl2Form BuildNdfl2Form(TNdfl2Edition edition, int docKey, const TSqlTStrings& pars)
{
    TNdfl2Form form;
    QString citizenship = EnterpriseValue(pars, kParCountry).trimmed();
    // This code also replaces an empty CountryCode of the certificate in the query below.
    if (citizenship.isEmpty())
        citizenship = QStringLiteral("643");
    const QString key = SqlInt(docKey);
    // TaxSend is selected only for the editions from 2010 on, so the title's field list differs
    // between editions.
    const bool withTaxSend = edition != TNdfl2Edition::Ndfl2 && edition != TNdfl2Edition::Y2006;
    TLwQuery query;
    // Defaults are settled in the SQL: a missing or zero EmpStatus becomes 1, and a Sex other than
    // 1, NULL included, becomes 2. The outer join keeps a certificate whose document type has no
    // IncTypes row.
    query.SetSql(
        {QStringLiteral("SELECT Doc.iYear,Doc.NumReg,Doc.SenderInn,Doc.SenderKPPU,Doc.SenderPhone,Doc.SenderName,"
                        "Doc.SenderFio,Doc.SenderPost,Doc.EmpInn,"),
         QStringLiteral("SUBSTRING(COALESCE(Doc.iFamily,'')||' '||COALESCE(Doc.iName,'')||' '||"
                        "COALESCE(Doc.iPatronymic,''),1,48) EmpFio,"),
         QStringLiteral("t.Shifr,Doc.EmpDoc,to_char(Doc.EmpBirthDay,'DD.MM.YYYY') EmpBirthDay,"),
         QStringLiteral("CASE COALESCE(Doc.CountryCode,'') WHEN '' THEN ") + SqlQuoteStr(citizenship)
             + QStringLiteral(" ELSE Doc.CountryCode END CountryCode,"),
         QStringLiteral("Doc.CntrCode,Doc.RegCode,Doc.Ind,Doc.Rajon,Doc.City,Doc.NasPunkt,Doc.Street,Doc.BldNum,"
                        "Doc.KorpNum,Doc.AprNum,Doc.Address,"),
         QStringLiteral("CASE COALESCE(Doc.EmpStatus,0) WHEN 0 THEN 1 ELSE Doc.EmpStatus END EmpStatus,"),
         QStringLiteral("Doc.BasicInc,Doc.BasicTaxBase,Doc.TaxCalc,Doc.Tax,Doc.DutyMen,Doc.DutyOrg,Doc.Exact,"
                        "Doc.TaxRet,Doc.TaxExpend,Doc.TaxDeduct,")
             + (withTaxSend ? QStringLiteral("Doc.TaxSend,") : QString()),
         QStringLiteral("to_char(Doc.DateReg,'DD.MM.YYYY') DateReg,EXTRACT(DAY FROM Doc.DateReg)::int DateRegDay,"
                        "EXTRACT(MONTH FROM Doc.DateReg)::int DateRegMonth,EXTRACT(YEAR FROM Doc.DateReg)::int "
                        "DateRegYear,"),
         // The sex is kept as a number, 1 for a man: comparing it as the
         // letter would depend on the collation and print men as women.
         QStringLiteral("CASE WHEN Doc.Sex=1 THEN 1 ELSE 2 END Sex,"),
         QStringLiteral("Doc.InfNum,to_char(Doc.InfDate,'DD.MM.YYYY') InfDate,Doc.CNO,Doc.AllSumDedStd,"
                        "Doc.AllSumDedProp"),
         QStringLiteral("FROM IncDocs Doc"),
         QStringLiteral("LEFT OUTER JOIN IncTypes t ON t.IncKey=Doc.EmpDocCode AND t.Kind=20"),
         QStringLiteral("WHERE Doc.DocKey=") + key});
    RunQuery(&query, true);
    QString fio, senderFio, senderPost;
    for (int c = 0; c < query.FieldCount(); ++c) {
        const QString name = query.FieldName(c);
        form.TitleFields << name;
        // When no certificate has this key, the title still gets its full list of fields, each
        // with an empty value, so names and values stay paired.
        QVariant value = query.Eof() ? QVariant() : FormValue(query.Field(c));
        // Names are compared without regard to case because PostgreSQL folds unquoted column names
        // to lower case.
        if (!query.Eof()
            && (kMoneyFields.contains(name, Qt::CaseInsensitive) || kTaxFields.contains(name, Qt::CaseInsensitive)))
            value = Ndfl2FormMoney(query.Field(c).AsCurrency(), kTaxFields.contains(name, Qt::CaseInsensitive));
        // The names and the post are caught in passing for the parameters below. EmpFio was
        // already cut to 48 characters by the query, so the 2015 split works on the cut name.
        if (name.compare(QStringLiteral("EmpFio"), Qt::CaseInsensitive) == 0)
            fio = value.toString().trimmed();
        else if (name.compare(QStringLiteral("SenderFio"), Qt::CaseInsensitive) == 0)
            senderFio = value.toString().trimmed();
        else if (name.compare(QStringLiteral("SenderPost"), Qt::CaseInsensitive) == 0)
            senderPost = value.toString();
        form.Title << value;
    }
    query.Close();

    const auto param = [&form](const QString& name, const QVariant& value) { form.Params << qMakePair(name, value); };
    param(QStringLiteral("GniCode"), EnterpriseValue(pars, kParGni));
    if (edition != TNdfl2Edition::Ndfl2)
        param(QStringLiteral("OKATO"), EnterpriseValue(pars, kParOktmo));
    // Only the first edition and 2015 get the post as a parameter. The others have it just as a
    // field of the title row.
    if (edition == TNdfl2Edition::Y2015)
        param(QStringLiteral("SenderPost"), senderPost);
    param(QStringLiteral("SenderFIO"), Slashed(senderFio));
    if (edition == TNdfl2Edition::Ndfl2)
        param(QStringLiteral("SenderPost"), senderPost);
    if (edition == TNdfl2Edition::Y2015) {
        const TNdfl6Fio split = SplitFio(fio);
        param(QStringLiteral("Family"), split.Family);
        param(QStringLiteral("Name"), split.Name);
        param(QStringLiteral("Ot"), split.Patronymic);
        param(QStringLiteral("ESV"), QString());
    }

    // The income lines summed by month, income and deduction, in that order.
    query.SetSql({QStringLiteral("SELECT Lst.iMonth,Inc.Shifr,SUM(Lst.LstSum),Ded.Shifr,SUM(Lst.DedSum)"),
                  QStringLiteral("FROM IncDocLst Lst"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
                  QStringLiteral("WHERE Lst.DocCode=") + key + QStringLiteral(" AND Lst.Kind=0"),
                  QStringLiteral("GROUP BY Lst.iMonth,Inc.Shifr,Ded.Shifr"),
                  QStringLiteral("ORDER BY Lst.iMonth,Inc.Shifr,Ded.Shifr")});
    RunQuery(&query, true);
    QList<QVariantList> incomes;
    // Each line holds five values in the order of the five field names used below for a side of
    // the table.
    for (; !query.Eof(); query.Next())
        incomes << QVariantList{FormValue(query.Field(0)), query.Field(1).AsString().trimmed(),
                                Ndfl2FormMoney(query.Field(2).AsCurrency(), false), query.Field(3).AsString().trimmed(),
                                Ndfl2FormMoney(query.Field(4).AsCurrency(), false)};
    query.Close();
    const QVariantList emptyHalf{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    // One blank line keeps QInc from being left without rows.
    if (incomes.isEmpty())
        incomes << emptyHalf;
    // The lines run down the left side and continue on the right, the left taking the extra one.
    // Five lines give half = 3 and the rows 0 and 3, 1 and 4, then 2 beside a blank half.
    const qsizetype half = (incomes.size() + 1) / 2;
    // Makes ten names, LiMonth to LDedSum and then RiMonth to RDedSum, matching the two halves
    // joined in each row.
    for (const char* side : {"L", "R"})
        for (const char* field : {"iMonth", "IncShifr", "LstSum", "DedShifr", "DedSum"})
            form.IncFields << QString::fromLatin1(side) + QString::fromLatin1(field);
    for (qsizetype i = 0; i < half; ++i)
        form.IncRows << incomes.at(i) + (i + half < incomes.size() ? incomes.at(i + half) : emptyHalf);

    query.SetSql({QStringLiteral("SELECT Ded.Shifr,SUM(Lst.DedSum)"), QStringLiteral("FROM IncDocLst Lst"),
                  QStringLiteral("LEFT OUTER JOIN IncTypes Ded ON Ded.IncKey=Lst.DedCode"),
                  QStringLiteral("WHERE Lst.DocCode=") + key + QStringLiteral(" AND Lst.Kind=2"),
                  QStringLiteral("GROUP BY Ded.Shifr"), QStringLiteral("ORDER BY Ded.Shifr")});
    RunQuery(&query, true);
    // A flat list of code and sum in turn, so its size is always even and a cut after eight values
    // never splits a pair.
    QVariantList deductions;
    for (; !query.Eof(); query.Next())
        deductions << query.Field(0).AsString().trimmed() << Ndfl2FormMoney(query.Field(1).AsCurrency(), false);
    query.Close();
    for (int i = 0; i < 4; ++i)
        form.StdFields << QStringLiteral("DedShifr%1").arg(i) << QStringLiteral("DedSum%1").arg(i);
    // The body runs at least once, so a certificate without such deductions still gets one blank
    // row. Five deductions make ten values: eight fill the first row, and the second takes two and
    // six blanks.
    do {
        QVariantList row = deductions.mid(0, 8);
        while (row.size() < 8)
            row << QVariant();
        form.StdRows << row;
        deductions = deductions.mid(8);
    } while (!deductions.isEmpty());
    return form;
}
