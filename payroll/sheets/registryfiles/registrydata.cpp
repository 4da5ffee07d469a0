/*
 * Reads a bank registry's header, bank and lines from the database and the organisation's
 * requisites from the settings list, and puts dates, numbers and file names into the forms the
 * registry files use. A caller that saves a file takes the header first, locked, and the lines
 * after it, so both describe the same state. The sort order arrives as text and ends up inside the
 * SQL, so LoadRegistryLines filters it through SafeRegistryOrder itself.
 */
#include "payroll/sheets/registryfiles/registrydata.h"

#include "libmain/util/sqltext.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/refs/payrollsql.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The day the server keeps (a day before Christ included); 0 for NULL.
TDateTime DateAt(const PgResult& r, int row, int column)
{
    TDateTime day;
    r.DateTimeAt(row, column, day);
    return day;
}

// NULL counts as zero here, so callers can add the result up without a check of their own.
Currency MoneyOf(const PgResult& r, int row, int column)
{
    return r.IsNullAt(row, column) ? Currency() : Currency::Parse(r.TextAt(row, column));
}

const QString kDefaultOrder = QStringLiteral("emp.TabNum,emp.FIO");

} // namespace

// The lateral join picks at most one bank, the lowest ID that qualifies, so the result has one row
// per registry; a registry whose own BankId is set gets that bank even when it is marked deleted.
// LEFT JOIN keeps the header when no bank fits, with empty bank fields. The lock names "be" alone
// because PostgreSQL refuses FOR UPDATE on the nullable side of an outer join.
TRegistryFileHeader LoadRegistryHeader(PgConnection& connection, int id, bool lock)
{
    // With one bank only, the one bank not deleted is every registry's bank.
    const PgResult r = connection.Exec(
        QStringLiteral("SELECT be.Id, COALESCE(be.RegNum,''), be.RegDate, COALESCE(be.Comm,''),"
                       " COALESCE(be.PPNum,''), be.PPDate, COALESCE(be.IsClosed,0), COALESCE(be.SavesCount,0),"
                       " (SELECT COALESCE(SUM(l.BankSum),0) FROM ZpBankExportLst l WHERE l.HdrCode=be.Id),"
                       " (SELECT COUNT(*) FROM ZpBankExportLst l WHERE l.HdrCode=be.Id),"
                       " COALESCE(Bnk.Name,''), COALESCE(Bnk.Shifr,''), COALESCE(Bnk.RegNum,''), Bnk.RegDate"
                       " FROM ZpBankExportHdr be"
                       " LEFT JOIN LATERAL (SELECT b.Name, b.Shifr, b.RegNum, b.RegDate FROM ZpBank b"
                       "   WHERE (COALESCE(be.BankId,0)<>0 AND b.ID=be.BankId)"
                       "      OR (COALESCE(be.BankId,0)=0 AND COALESCE(b.Del,0)=0)"
                       "   ORDER BY b.ID LIMIT 1) Bnk ON true"
                       " WHERE be.Id=")
        + SqlInt(id) + (lock ? QStringLiteral(" FOR UPDATE OF be") : QString()));
    if (r.RowCount() == 0)
        throw Exception(QStringLiteral("Реестр не найден"));
    TRegistryFileHeader h;
    h.Id = r.TextAt(0, 0).toInt();
    h.RegNum = r.TextAt(0, 1).trimmed();
    h.RegDate = DateAt(r, 0, 2);
    h.Comm = r.TextAt(0, 3);
    h.PPNum = r.TextAt(0, 4).trimmed();
    h.PPDate = DateAt(r, 0, 5);
    h.IsClosed = r.TextAt(0, 6).toInt() != 0;
    h.SavesCount = r.TextAt(0, 7).toInt();
    h.RSum = MoneyOf(r, 0, 8);
    h.RecCount = r.TextAt(0, 9).toInt();
    h.BnkName = r.TextAt(0, 10).trimmed();
    h.BnkShifr = r.TextAt(0, 11).trimmed();
    h.BnkRegNum = r.TextAt(0, 12).trimmed();
    h.BnkRegDate = DateAt(r, 0, 13);
    return h;
}

// Keeps the items that match a known column and drops the others one by one; the default order is
// used only when nothing is left. "emp.FIO desc, Lst.Id" gives "emp.FIO desc". The pattern is
// anchored at both ends, so an item with anything added to it is dropped whole.
QString SafeRegistryOrder(const QString& orderBy)
{
    static const QRegularExpression item(
        QStringLiteral("^(emp\\.TabNum|emp\\.FIO|emp\\.Account|Lst\\.BankSum)( DESC)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    for (const QString& part : orderBy.split(u',', Qt::SkipEmptyParts)) {
        // Inner runs of blanks become one, as the pattern allows exactly one blank before DESC.
        const QString p = part.simplified();
        if (item.match(p).hasMatch())
            kept.append(p);
    }
    return kept.isEmpty() ? kDefaultOrder : kept.join(u',');
}

QString RegistryLinesOrderBy()
{
    QString order = GetBankExportOrder();
    // Left in place, the prefix would stick to the first item, which would then fail the pattern
    // and be lost.
    order.remove(QRegularExpression(QStringLiteral("^\\s*ORDER BY\\s*"), QRegularExpression::CaseInsensitiveOption));
    return SafeRegistryOrder(order);
}

// Lst.Id closes the order, so lines with equal sort values come out in the same sequence on each
// load. The inner join returns only lines whose employee exists; AccountLinesTotal in the text
// registry joins the same way, and the two must stay alike for the sum check to hold.
QList<TRegistryLine> LoadRegistryLines(PgConnection& connection, int id, const QString& orderBy)
{
    const PgResult r = connection.Exec(
        QStringLiteral("SELECT COALESCE(emp.TabNum,''), COALESCE(emp.FIO,''), COALESCE(emp.Account,''),"
                       " COALESCE(Lst.BankSum,0)"
                       " FROM ZpBankExportLst Lst JOIN ZpEmp emp ON emp.KeyEmp = Lst.EmpCode"
                       " WHERE Lst.HdrCode = ")
        + SqlInt(id) + QStringLiteral(" ORDER BY ") + SafeRegistryOrder(orderBy) + QStringLiteral(", Lst.Id"));
    QList<TRegistryLine> lines;
    lines.reserve(r.RowCount());
    for (int i = 0; i < r.RowCount(); ++i)
        lines.append({r.TextAt(i, 0).trimmed(), r.TextAt(i, 1).trimmed(), r.TextAt(i, 2).trimmed(), MoneyOf(r, i, 3)});
    return lines;
}

TOrgRequisites TOrgRequisites::Current()
{
    TOrgRequisites o;
    const TCouSqlTStrings* list = ZpMainParsList();
    if (!list)
        return o;
    // The keys are Cyrillic literals and are decoded as UTF-8, so the source must stay in that
    // encoding.
    auto v = [list](const char* key) { return list->GetValue(QString::fromUtf8(key)).trimmed(); };
    o.Name = v("Название организации");
    o.ShortName = v("Короткое название организации");
    o.Account = v("Расчетный счет");
    o.Inn = v("ИНН");
    o.Kpp = v("КПП");
    o.Ogrn = v("ОГРН");
    o.FinInstitute = v("№ финансового института");
    o.ClientUnk = v("УНК клиента в Бисквите");
    return o;
}

QString DateDdMmYy(TDateTime date)
{
    // Capital MM is the month in Qt formats, small mm would be minutes: 5 March 2012 gives
    // "050312".
    return date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("ddMMyy"));
}

QString DateDdMmYyyy(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("ddMMyyyy"));
}

QString ZeroPadded(const QString& text, int width)
{
    // With width 3, "15" becomes "015", an empty text "000", and "1234" stays as it is.
    return text.trimmed().rightJustified(width, u'0');
}

QString WithExtension(const QString& fileName, const QString& ext)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // The comparison minds the case, which is why "TXT" is rewritten as "txt".
    if (suffix == ext)
        return fileName;
    QString base = fileName;
    // The extra character is the dot. Only the last suffix goes: "a.b.TXT" becomes "a.b.txt".
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + u'.' + ext;
}
