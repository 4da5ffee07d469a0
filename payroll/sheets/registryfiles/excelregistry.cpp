/*
 * Gathers the data for two registry workbooks, and the name of an accompanying file, without
 * writing any workbook itself. Both data functions work alike: they load the registry header, put
 * single values into named parameters, run one query for the lines, and let TakeRows copy its
 * result into field names and rows. The names given to parameters and query columns are what a
 * consumer finds the values by, so renaming one changes the result's contract.
 */
#include "payroll/sheets/registryfiles/excelregistry.h"

#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "platform/currency.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <QDate>

namespace {

// The rows of a result, texts trimmed (fixed-width codes come padded).
void TakeRows(const PgResult& r, TRegistryWorkbookData& data)
{
    // Values stand in each row in the order of Fields, so a column's index in one is its index in
    // the other.
    for (int c = 0; c < r.ColumnCount(); ++c)
        data.Fields << r.ColumnName(c);
    data.Rows.reserve(r.RowCount());
    for (int i = 0; i < r.RowCount(); ++i) {
        QVariantList row;
        row.reserve(r.ColumnCount());
        for (int c = 0; c < r.ColumnCount(); ++c) {
            QVariant v = r.ValueAt(i, c);
            // Only texts are trimmed; numbers, dates and nulls keep their type.
            if (v.metaType().id() == QMetaType::QString)
                v = v.toString().trimmed();
            row << v;
        }
        data.Rows << row;
    }
}

QVariant DateValue(TDateTime date)
{
    // A zero date stands for no date and is passed on as null, so it does not turn up as a real
    // day.
    return date.IsZero() ? VarNull() : QVariant::fromValue(date);
}

} // namespace

QVariant TRegistryWorkbookData::Param(const QString& name) const
{
    // Names match without case and the first match wins; an unknown name gives an invalid
    // QVariant, not an error.
    for (const auto& p : Params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QVariant();
}

TRegistryWorkbookData RegistryExcelData(PgConnection& connection, int id, const TRegistryExcelChoice& choice,
                                        bool linkMode, const QString& orderBy)
{
    const TRegistryFileHeader header = LoadRegistryHeader(connection, id);
    TRegistryWorkbookData data;
    // The sum goes in as a Currency value, while the date and the period are already formatted as
    // text.
    data.Params << qMakePair(QStringLiteral("RegNum"), QVariant(header.RegNum))
                << qMakePair(QStringLiteral("RegDate"), QVariant(DateToLongStr(header.RegDate)))
                << qMakePair(QStringLiteral("ItogSum"), QVariant::fromValue(header.RSum))
                << qMakePair(QStringLiteral("Period"), QVariant(MonthYearStr(choice.Period)))
                << qMakePair(QStringLiteral("Dol1"), QVariant(choice.Dol1))
                << qMakePair(QStringLiteral("Dol2"), QVariant(choice.Dol2))
                << qMakePair(QStringLiteral("Signat1"), QVariant(choice.Signat1))
                << qMakePair(QStringLiteral("Signat2"), QVariant(choice.Signat2));
    // A line of several sheets (link mode) names them all and counts them.
    const QString sheets =
        linkMode
            ? QStringLiteral("GetVedNumStr(Lst.ID) AS \"VedNum\","
                             " (SELECT COUNT(Sv.VedCode) FROM SvBExpLstVed Sv WHERE Sv.LstCode=Lst.ID) AS \"VedKey\",")
            : QStringLiteral("Ved.VedKey AS \"VedKey\", Ved.VedNum AS \"VedNum\", Lst.VedCode AS \"VedCode\",");
    // "VedKey" is the sheet's key without link mode but the number of sheets with it, and
    // "VedCode" exists only without it. The left join keeps lines that have no sheet. The id is
    // bound as a parameter; a sort order cannot be bound, so it passes through SafeRegistryOrder.
    // Lst.Id at the end settles ties, so equal names come out in the same sequence each time.
    const PgResult r = connection.ExecParams(
        QStringLiteral(
            "SELECT Lst.Id AS \"id\", Lst.EmpCode AS \"EmpCode\", emp.FIO AS \"FIO\", emp.TabNum AS \"TabNum\", ")
            + sheets
            + QStringLiteral(" emp.Account AS \"Account\", Lst.BankSum AS \"BankSum\""
                             " FROM ZpBankExportLst Lst JOIN ZpEmp emp ON emp.KeyEmp = Lst.EmpCode")
            + (linkMode ? QString() : QStringLiteral(" LEFT OUTER JOIN LSHPVed Ved ON Ved.VedKey = Lst.VedCode"))
            + QStringLiteral(" WHERE Lst.HdrCode = $1 ORDER BY ") + SafeRegistryOrder(orderBy)
            + QStringLiteral(", Lst.Id"),
        {id});
    TakeRows(r, data);
    return data;
}

TRegistryWorkbookData AlfaBankData(PgConnection& connection, int id, const TOrgRequisites& org, TDateTime today)
{
    const TRegistryFileHeader header = LoadRegistryHeader(connection, id);
    TRegistryWorkbookData data;
    // The registry, payment order and bank contract dates each go in twice, in a short and a long
    // form. LstCount comes from the header and is not counted from the rows.
    data.Params << qMakePair(QStringLiteral("RegNum"), QVariant(header.RegNum))
                << qMakePair(QStringLiteral("RegDate"), QVariant(DateToStrDMY(header.RegDate)))
                << qMakePair(QStringLiteral("RegDateStr"), QVariant(DateToLongStr(header.RegDate)))
                << qMakePair(QStringLiteral("CurDate"), DateValue(today))
                << qMakePair(QStringLiteral("CliName"), QVariant(org.Name))
                << qMakePair(QStringLiteral("CliINN"), QVariant(org.Inn))
                << qMakePair(QStringLiteral("CliAccount"), QVariant(org.Account))
                << qMakePair(QStringLiteral("PPNum"), QVariant(header.PPNum))
                << qMakePair(QStringLiteral("PPDate"), QVariant(DateToStrDMY(header.PPDate)))
                << qMakePair(QStringLiteral("PPDateStr"), QVariant(DateToLongStr(header.PPDate)))
                << qMakePair(QStringLiteral("LstCount"), QVariant(header.RecCount))
                << qMakePair(QStringLiteral("BnkRegNum"), QVariant(header.BnkRegNum))
                << qMakePair(QStringLiteral("BnkRegDate"), QVariant(DateToStrDMY(header.BnkRegDate)))
                << qMakePair(QStringLiteral("BnkRegDateStr"), QVariant(DateToLongStr(header.BnkRegDate)))
                << qMakePair(QStringLiteral("SumAll"), QVariant::fromValue(header.RSum))
                << qMakePair(QStringLiteral("SumAllStr"), QVariant(SumInWords(header.RSum)));
    // The numbering and the output share one order, because the rows are sorted by the number
    // itself. "SumAll" here is the sum of one line, whereas the parameter of that name is the
    // registry's total.
    const PgResult r = connection.ExecParams(
        QStringLiteral("SELECT row_number() OVER (ORDER BY emp.TabNum, emp.FIO, Lst.Id)::int AS \"Num\","
                       " Lst.BankSum AS \"SumAll\", emp.FIO AS \"FIO\", emp.Account AS \"Account\""
                       " FROM ZpBankExportLst Lst JOIN ZpEmp emp ON emp.KeyEmp = Lst.EmpCode"
                       " WHERE Lst.HdrCode = $1 ORDER BY 1"),
        {id});
    TakeRows(r, data);
    return data;
}

QString AlfaAdditionalFileName(const QString& shortName, TDateTime regDate, const QString& regNum,
                               const QString& extension)
{
    // The separator appears only between two non-empty parts, so a missing short name does not
    // leave a leading underscore.
    auto join = [](const QString& left, const QString& separator, const QString& right) {
        return left.isEmpty() || right.isEmpty() ? left + right : left + separator + right;
    };
    QString name = join(join(shortName.trimmed(), QStringLiteral("_"), DateDdMmYy(regDate)), QStringLiteral("-"),
                        regNum.trimmed());
    // Slashes would otherwise be read as folders in a path. "Org A", 5 March 2012 and "7/1" give
    // "Org_A_050312-7_1" before the extension, which is added afterwards as passed and must come
    // without its point.
    for (const QChar c : {QChar(u' '), QChar(u'\\'), QChar(u'/')})
        name.replace(c, u'_');
    return name + u'.' + extension;
}
