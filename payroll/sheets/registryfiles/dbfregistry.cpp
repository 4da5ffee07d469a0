/*
 * Builds two DBF tables from a registry and saves them for the bank. Each export reads its data
 * inside a transaction, commits, and then hands the finished table to Finish, which saves it and
 * reports to the user. The import table is filled from a query of its own, while the savings
 * bank's table is built purely from the header, lines and requisites passed in. Failures are
 * caught in the two export functions, which return false, so the builders and helpers can simply
 * throw.
 */
#include "payroll/sheets/registryfiles/dbfregistry.h"

#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/sheets/registryfiles/beoptions.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>

namespace {

// Cuts off a time of day and the dashes: "2012-03-05" becomes "20120305", the eight characters of
// a D field.
QString DbfDate(const PgResult& r, int row, int column)
{
    return r.IsNullAt(row, column) ? QString() : r.TextAt(row, column).left(10).remove(u'-');
}

// The values the writer had to cut or could not write whole in the file's
// code page, for the user to see before the bank does.
void WarnTruncations(const TDbfWriter& writer)
{
    QStringList parts;
    if (!writer.Truncations().isEmpty()) {
        QStringList rows;
        // Records are counted from 0 in the writer and from 1 for the user. Field and value go
        // into one arg call, so a "%3" inside a field name or value is not taken for a
        // placeholder.
        for (const auto& t : writer.Truncations())
            rows.append(QStringLiteral("запись %1, поле %2: %3").arg(t.Record + 1).arg(t.Field, t.Value));
        parts.append(QStringLiteral("Значения не поместились в поля файла и записаны не полностью:\r\n")
                     + rows.join(QStringLiteral("\r\n")));
    }
    if (!writer.Losses().isEmpty()) {
        QStringList rows;
        for (const auto& l : writer.Losses())
            rows.append(
                QStringLiteral("запись %1, поле %2: %3 (символы %4)").arg(l.Record + 1).arg(l.Field, l.Value, l.Lost));
        parts.append(QStringLiteral("В кодировке файла нет некоторых символов, они записаны как \"?\":\r\n")
                     + rows.join(QStringLiteral("\r\n")));
    }
    // Nothing is shown when no value was cut and no character lost.
    if (!parts.isEmpty())
        ShowWarning(parts.join(QStringLiteral("\r\n\r\n")));
}

bool Finish(const TDbfWriter& writer, const QString& fileName)
{
    // The save comes first: if it throws, the caller's handler shows the error, and neither the
    // warning nor the completion message appears.
    writer.Save(fileName, Today().ToQDate());
    WarnTruncations(writer);
    ShowMessage(QStringLiteral("Экспорт завершен"));
    return true;
}

} // namespace

QString PassCode(const QString& kindCode)
{
    // Codes are compared as text after trimming, so " 10 " finds "3" but "01" does not match "1".
    static const QList<QPair<QString, QString>> codes{{"1", "1"}, {"2", "2"},  {"10", "3"}, {"4", "4"},
                                                      {"7", "5"}, {"26", "6"}, {"12", "7"}, {"21", "8"}};
    const QString code = kindCode.trimmed();
    for (const auto& [kind, pass] : codes) {
        if (kind == code)
            return pass;
    }
    return QString();
}

// Blanks around each part are dropped too: "77", "", " Tver " gives "77, Tver".
QString JoinAddressParts(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts) {
        if (!p.trimmed().isEmpty())
            kept.append(p.trimmed());
    }
    return kept.join(QStringLiteral(", "));
}

QStringList FioWordsBySingleBlank(const QString& fio)
{
    return fio.trimmed().split(u' ');
}

TDbfWriter BuildImportDbf(PgConnection& connection, const TRegistryFileHeader& header)
{
    // The year limits which tax cards count; a registry without a date uses the current year.
    const int year = header.RegDate.IsZero() ? Today().ToQDate().year() : header.RegDate.ToQDate().year();
    // The lateral subquery takes one card per person, the newest by year and then by key, so
    // several cards do not multiply a line. Being a left join, it also keeps a person without a
    // card, whose document and address columns come back empty. The columns are read by position
    // below, so one inserted in the middle shifts the indexes after it.
    const PgResult r = connection.Exec(
        QStringLiteral(
            "SELECT COALESCE(Emp.TabNum,''), COALESCE(Emp.Fio,''), COALESCE(Sbd.Name,''), COALESCE(Lst.BankSum,0),"
            " COALESCE(Src.DocNum,''), Src.DocDate, COALESCE(Src.DocDistr,''), COALESCE(Doc.Shifr,''),"
            " Src.BirthDay, COALESCE(Src.Ind,''), COALESCE(NULLIF(btrim(Src.CountryCode),''), Src.CntrCode::text, ''),"
            " COALESCE(Src.RegCode,''), COALESCE(Src.Rajon,''), COALESCE(Src.City,''), COALESCE(Src.NasPunkt,''),"
            " COALESCE(Src.Street,''), COALESCE(Src.BldNum,''), COALESCE(Src.KorpNum,''), COALESCE(Src.AprNum,''),"
            " COALESCE(Src.Phone,'')"
            " FROM ZpBankExportLst Lst"
            " JOIN ZpEmp Emp ON Emp.KeyEmp = Lst.EmpCode"
            " LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd = Emp.Podr"
            " LEFT JOIN LATERAL (SELECT Inc.* FROM IncCards Inc"
            "   WHERE Inc.MainCode = Emp.MainCode AND Inc.MainSpr = Emp.MainSpr AND Inc.iYear <= ")
        + SqlInt(year)
        + QStringLiteral("   ORDER BY Inc.iYear DESC, Inc.CardKey DESC LIMIT 1) Src ON true"
                         " LEFT OUTER JOIN IncTypes Doc ON Doc.IncKey = Src.RefCode"
                         " WHERE Lst.HdrCode = ")
        + SqlInt(header.Id) + QStringLiteral(" ORDER BY Emp.TabNum, Emp.FIO, Lst.Id"));

    TDbfWriter dbf;
    // AddRecord below gives its fifteen values in exactly this order, with an empty one for
    // PGOROD; a field added or moved here needs the same change there.
    dbf.AddField(QStringLiteral("TAB_N"), 'C', 10);
    dbf.AddField(QStringLiteral("NAME"), 'C', 70);
    dbf.AddField(QStringLiteral("SERNUM"), 'C', 50);
    dbf.AddField(QStringLiteral("PASSCODE"), 'C', 5);
    dbf.AddField(QStringLiteral("PDAT"), 'D', 8);
    dbf.AddField(QStringLiteral("PWHR"), 'C', 80);
    dbf.AddField(QStringLiteral("PGOROD"), 'C', 80);
    dbf.AddField(QStringLiteral("OTDEL"), 'C', 80);
    dbf.AddField(QStringLiteral("SUM_PAY"), 'N', 12, 2);
    dbf.AddField(QStringLiteral("BIRTHDAY"), 'D', 8);
    dbf.AddField(QStringLiteral("POSTINDEX"), 'C', 6);
    dbf.AddField(QStringLiteral("COUNTRY"), 'C', 80);
    dbf.AddField(QStringLiteral("CITY"), 'C', 80);
    dbf.AddField(QStringLiteral("STREET"), 'C', 80);
    dbf.AddField(QStringLiteral("TEL"), 'C', 30);
    for (int i = 0; i < r.RowCount(); ++i) {
        auto t = [&r, i](int c) { return r.TextAt(i, c).trimmed(); };
        // The sum is written with a point and without grouping, whatever separators the stored
        // options hold. CITY joins four address columns of the query and STREET the next four.
        dbf.AddRecord({t(0), t(1), t(4), PassCode(t(7)), DbfDate(r, i, 5), t(6), QString(), t(2),
                       FormatSum2(Currency::Parse(t(3)), u'.'), DbfDate(r, i, 8), t(9), t(10),
                       JoinAddressParts({t(11), t(12), t(13), t(14)}), JoinAddressParts({t(15), t(16), t(17), t(18)}),
                       t(19)});
    }
    return dbf;
}

TDbfWriter BuildSberDbf(const TRegistryFileHeader& header, const TOrgRequisites& org, const QList<TRegistryLine>& lines)
{
    TDbfWriter dbf;
    // All seven columns are text, because one column holds captions, numbers and names in
    // different rows; sums are therefore written as text as well.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        dbf.AddField(QString::fromLatin1(name), 'C', 30);
    dbf.AddRecord({header.BnkName + u' ' + header.BnkShifr});
    dbf.AddRecord(
        {QStringLiteral("К платежному поручению №"), header.PPNum, QStringLiteral("от"), DateToStrDMY(header.PPDate)});
    dbf.AddRecord({QStringLiteral("Зачисление"), QStringLiteral("01"), QStringLiteral("810")});
    // The caption is longer than its field by design of the bank's form:
    // it is cut here on purpose and not reported.
    dbf.AddRecord(
        {QStringLiteral("Наименование, ОГРН, № банк.счета").left(30), org.Name + u',' + org.Ogrn, org.Account});
    dbf.AddRecord(
        {QStringLiteral("По договору"), header.BnkRegNum, QStringLiteral("от"), DateToStrDMY(header.BnkRegDate)});
    dbf.AddRecord({QStringLiteral("№ п/п"), QStringLiteral("Номер счета"), QStringLiteral("Фамилия"),
                   QStringLiteral("Имя"), QStringLiteral("Отчество"), QStringLiteral("Сумма"),
                   QStringLiteral("Примечание")});
    // Rows are numbered from 1 in the order of the list passed in, so the caller's sorting decides
    // the numbers.
    int n = 0;
    for (const TRegistryLine& line : lines) {
        // The words go by position to the surname, first name and patronymic columns; value()
        // gives an empty text for a missing word, so a name of two words leaves the patronymic
        // blank.
        const QStringList words = FioWordsBySingleBlank(line.FIO);
        dbf.AddRecord({QString::number(++n), line.Account, words.value(0), words.value(1), words.value(2),
                       FormatSum3(line.BankSum)});
    }
    // The total is the header's stored sum, not one added up from the lines above.
    dbf.AddRecord({QString(), QStringLiteral("ИТОГО"), QString(), QString(), QString(), FormatSum3(header.RSum)});
    return dbf;
}

QString SberDbfFileName(const TRegistryFileHeader& header, const TOrgRequisites& org)
{
    // The underscores are put in unconditionally, so an empty requisite leaves two in a row and
    // the other parts keep their places.
    return org.Inn + u'_' + org.FinInstitute + u'_' + org.ClientUnk + u'_' + DateDdMmYyyy(header.RegDate) + u'_'
           + ZeroPadded(header.RegNum, 3) + QStringLiteral(".dbf");
}

bool ExportImportDbf(PgConnection& connection, int registryId, const QString& fileName)
{
    try {
        PgTransaction transaction(connection);
        const TRegistryFileHeader header = LoadRegistryHeader(connection, registryId, true);
        // Checked on the header read in this same transaction, before the query for the lines is
        // run.
        if (!header.IsClosed) {
            ShowError(QStringLiteral("Реестр открыт. Экспортировать для банка можно только закрытый реестр."));
            return false;
        }
        const TDbfWriter dbf = BuildImportDbf(connection, header);
        // Committed before the file is written and the messages shown, so the transaction does not
        // stay open while a dialog waits for the user.
        transaction.Commit();
        return Finish(dbf, fileName);
    } catch (const EAbort&) {
        // EAbort ends the export without a message; the caller learns of it only by the false.
        return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}

bool ExportSberDbf(PgConnection& connection, int registryId, const QString& fileName, const TOrgRequisites& org)
{
    try {
        PgTransaction transaction(connection);
        const TRegistryFileHeader header = LoadRegistryHeader(connection, registryId);
        const QList<TRegistryLine> lines =
            LoadRegistryLines(connection, registryId, QStringLiteral("emp.TabNum,emp.FIO"));
        // The table needs nothing more from the database, so it is built after the commit, unlike
        // the import table, whose builder runs its own query.
        transaction.Commit();
        return Finish(BuildSberDbf(header, org, lines), fileName);
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}
