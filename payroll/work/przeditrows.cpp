/*
 * Keeps characteristic values as editable rows of an in-memory table and turns them into INSERT
 * statements for ZpValPrz. LoadTemplateLines fills the rows from a template, CellText and
 * StoreText show and change them by column, and AddValueInserts or AddStopInserts append the SQL
 * to the caller's list without running it. A row's Fmt decides which field holds its value, so
 * display, input and saving must agree on it. In stop mode Fmt is 2 for each loaded row, which
 * makes it a yes/no choice, and the real format is kept in HdrFmt.
 */
#include "payroll/work/przeditrows.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/przqueries.h"
#include "platform/exception.h"

namespace {

const QString kStoreError = QStringLiteral("Ошибка сохранения значения.");

// Values come in several types, from the query or from an edit. Null gives the zero date, a
// QDateTime loses its time of day, and whatever is not a date type is read as a day number.
TDateTime DateOfValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return TDateTime();
    if (v.canConvert<TDateTime>() && v.userType() == qMetaTypeId<TDateTime>())
        return v.value<TDateTime>();
    if (v.userType() == QMetaType::QDate)
        return TDateTime::FromQDate(v.toDate());
    if (v.userType() == QMetaType::QDateTime)
        return TDateTime::FromQDateTime(v.toDateTime()).DatePart();
    return TDateTime(v.toDouble());
}

// The zero date is stored as null, and DateOfValue turns it back, so "no date" has one form in the
// table.
QVariant DateValue(TDateTime d)
{
    return d.IsZero() ? QVariant() : QVariant::fromValue(d);
}

QString DateSql(TDateTime d)
{
    return d.IsZero() ? QStringLiteral("NULL") : SqlDate(d);
}

// A date typed as "DD.MM.YYYY" in a masked cell: blanks, underscores and
// the separators alone, or all zeros, are no date.
bool IsEmptyDateText(const QString& text)
{
    // "__.__.____" and "00.00.0000" leave nothing, while "10.05.2024" leaves "15224" and so counts
    // as typed.
    QString rest = text;
    rest.remove(u'.').remove(u'_').remove(u' ').remove(u'0');
    return rest.isEmpty();
}

} // namespace

TPrzEditRows::TPrzEditRows(int mode) : mode_(mode), own_(new TMTable)
{
    Table = own_;
}

TPrzEditRows::~TPrzEditRows()
{
    // The delete goes through own_ and not Table, so a table assigned to Table from outside is not
    // freed here.
    delete own_;
}

// The three modes share one set of column names, so the rest of the class can read the rows
// without knowing the mode. Insert mode takes the template's characteristics the employee does not
// hold yet, the other modes those he does.
QString TPrzEditRows::TemplateLinesSql(int templateId, int employeeKey, TDateTime calcMonth, TDateTime orderDate) const
{
    if (templateId == 0)
        return QString();
    const bool stop = mode_ == kStop;
    const QString emp = SqlInt(employeeKey);
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("0 RecNo, Hdr.ID HdrID, Hdr.Spr,"),
                    stop ? QStringLiteral("2 Fmt, Hdr.Fmt HdrFmt,") : QStringLiteral("Hdr.Fmt, Hdr.Fmt HdrFmt,"),
                    QStringLiteral("Hdr.SysNo, Hdr.Name, ") + emp + QStringLiteral(" RecCode,"),
                    QStringLiteral("CAST(NULL AS date) YMDDate,")};
    // A row to be stopped carries no value from the template: IntVal starts at 0, meaning not
    // chosen. The casts give the constants definite column types, so that text and dates can be
    // stored later.
    if (stop)
        sql << QStringLiteral("0 IntVal, CAST(0 AS double precision) NumVal, CAST('' AS varchar(255)) StrVal,")
            << QStringLiteral("CAST('' AS varchar(150)) RefName, 0 RefUsrCode,")
            << QStringLiteral("CAST(NULL AS date) DateVal,");
    else
        sql << QStringLiteral("Prz.IntVal, CAST(Prz.NumVal AS double precision) NumVal, Prz.StrVal,")
            << QStringLiteral("Ref.Name RefName, Ref.UsrCode RefUsrCode,")
            // A length of service is counted from the employee's own date,
            // never from the template's.
            << (mode_ == kInsert ? QStringLiteral("CASE Hdr.Fmt WHEN 4 THEN NULL ELSE Prz.DateVal END DateVal,")
                                 : QStringLiteral("Prz.DateVal DateVal,"));
    sql << QStringLiteral("CAST(") + DateSql(orderDate) + QStringLiteral(" AS date) BegDate")
        << QStringLiteral("FROM ZpDocsTemplateLst Prz") << QStringLiteral("JOIN ZpDefPrz Hdr ON Hdr.ID=Prz.PrzCode");
    // IntVal is a reference code only for format 5; without that test, numbers of other formats
    // could pick up unrelated names.
    if (!stop)
        sql << QStringLiteral("LEFT OUTER JOIN RefWithC Ref ON COALESCE(Hdr.Fmt,0)=5 AND Ref.Code=Prz.IntVal");
    // The employee holds the characteristic when any value of it, a stopped
    // one too, begins before the end of the calculation month (or has no date).
    sql << QStringLiteral("WHERE Prz.HdrCode=") + SqlInt(templateId) + QStringLiteral(" AND Prz.Kind=0")
        << QStringLiteral("AND ") + QString(mode_ == kInsert ? QStringLiteral("NOT ") : QString())
               + QStringLiteral("EXISTS (SELECT 1 FROM ZpValPrz Val")
        << QStringLiteral("  WHERE Val.DefCode=Hdr.ID AND Val.RecCode=") + emp + QStringLiteral(" AND Val.Spr=3")
        << QStringLiteral("  AND COALESCE(Val.BegDate,DATE '1900-01-01')<=") + SqlDate(LastDayOfMonth(calcMonth))
               + QStringLiteral(")")
        << QStringLiteral("ORDER BY Prz.ID");
    return sql.join(u'\n');
}

void TPrzEditRows::LoadTemplateLines(int templateId, TTableRec& employee, TTableRec& order)
{
    // With template 0 the rows loaded before stay as they are.
    if (templateId == 0)
        return;
    Table->Close();
    const int key = employee.FieldByName(QStringLiteral("KeyEmp"))->GetAsInteger();
    const TDateTime begDate = order.FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    TLwQuery query(employee.DatabaseName());
    query.SetSqlText(TemplateLinesSql(templateId, key, ZpCurrent().CurCalcMY, begDate));
    RunQuery(&query, true);
    CopyRowsToMTable(query, *Table);
    query.Close();
    Table->SetReadOnly(false);
    // The query returns 0 as RecNo for each line, so the rows are numbered here from 0 in the
    // order of the template's lines. The column is looked up after the copy, which fills the
    // table.
    const int recNo = Table->FieldIndex(QStringLiteral("RecNo"));
    for (int row = 0; row < Table->RecordCount(); ++row)
        Table->SetRowValue(row, recNo, row);
    if (Table->RecordCount() > 0)
        Table->SetCurrentRow(0);
}

int TPrzEditRows::RowCount() const
{
    // A missing or closed table counts as having no rows, and the row checks of the other methods
    // rely on that.
    return Table && Table->Active() ? Table->RecordCount() : 0;
}

QVariant TPrzEditRows::Value(int row, const QString& field) const
{
    // An unknown field or a row out of range gives a null value, which callers then read as 0, an
    // empty text or no date. Table itself must be set.
    const int column = Table->FieldIndex(field);
    return column < 0 || row < 0 || row >= RowCount() ? QVariant() : Table->RowValue(row, column);
}

int TPrzEditRows::Fmt(int row) const
{
    // A null format reads as 0, the number format, as it does in the COALESCE of the template
    // query.
    return Value(row, QStringLiteral("Fmt")).toInt();
}

QString TPrzEditRows::CellText(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return QString();
    // Name and begin date look the same for every format; only column 2 goes on to the choice by
    // format below.
    switch (column) {
    case 0:
        return Value(row, QStringLiteral("Name")).toString();
    case 1:
        return DateToStrDMY(DateOfValue(Value(row, QStringLiteral("BegDate"))));
    case 2:
        break;
    default:
        return QString();
    }
    switch (Fmt(row)) {
    case 0:
        return FormatDisplayNumber(QStringLiteral("#.##"), Value(row, QStringLiteral("NumVal")).toDouble());
    case 1:
        return DateToStrDMY(DateOfValue(Value(row, QStringLiteral("DateVal"))));
    case 2:
        return Value(row, QStringLiteral("IntVal")).toInt() != 0 ? QStringLiteral("Да") : QStringLiteral("Нет");
    case 3:
        return Value(row, QStringLiteral("StrVal")).toString();
    case 4: {
        const TDateTime start = DateOfValue(Value(row, QStringLiteral("DateVal")));
        if (start.IsZero())
            return QString();
        // A length of service given without its date counts to the value's
        // own begin date.
        TDateTime asOf = DateOfValue(Value(row, QStringLiteral("YMDDate")));
        if (asOf.IsZero())
            asOf = DateOfValue(Value(row, QStringLiteral("BegDate")));
        return FormatServiceLength(start, asOf);
    }
    case 5:
        // Code 0 means nothing is chosen, and returning here avoids showing empty brackets.
        // Otherwise the name is followed by the user code, as in "Name (12)".
        if (Value(row, QStringLiteral("IntVal")).toInt() == 0)
            return QString();
        return Value(row, QStringLiteral("RefName")).toString() + QStringLiteral(" (")
               + Value(row, QStringLiteral("RefUsrCode")).toString() + u')';
    default:
        return QString();
    }
}

bool TPrzEditRows::AcceptsChar(int row, const QString& text, QChar ch) const
{
    switch (Fmt(row)) {
    case 0:
        if (ch.isDigit())
            return true;
        // A period cannot be typed, but one already in the text still blocks a comma, so there is
        // one decimal separator at most. A minus is accepted at any position, and the final
        // reading is left to StoreText.
        if (ch == u',')
            return !text.contains(u',') && !text.contains(u'.');
        if (ch == u'-')
            return !text.contains(u'-');
        return false;
    // Lengths of service and references are not typed: SetService and SetReference fill them, and
    // StoreText can only clear them.
    case 4:
    case 5:
        return false;
    default:
        return true;
    }
}

// Writes several fields of one row as a single edit, so that related fields change together. If a
// field or the Post fails, the edit is cancelled and the error passes on. The row also becomes the
// table's current one.
void TPrzEditRows::SetValues(int row, const std::initializer_list<std::pair<const char*, QVariant>>& values)
{
    Table->SetCurrentRow(row);
    Table->Edit();
    try {
        for (const auto& [field, value] : values)
            Table->FieldByName(QLatin1String(field)).SetValue(value);
        Table->Post();
    } catch (...) {
        Table->Cancel();
        throw;
    }
}

void TPrzEditRows::StoreText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount())
        return;
    if (column == 1) {
        // A date that does not read keeps the row's old one.
        const TDateTime date = StrToDateDMY(text.trimmed());
        // A zero result means either an unreadable text or an empty cell. The first is an error,
        // the second clears the date. This check stands outside the try below, so its message
        // reaches the user unchanged.
        if (date.IsZero() && !IsEmptyDateText(text))
            throw Exception(QStringLiteral("\"%1\" не является датой").arg(text));
        SetValues(row, {{"BegDate", DateValue(date)}});
        return;
    }
    if (column != 2)
        return;
    try {
        switch (Fmt(row)) {
        case 0: {
            const QString trimmed = text.trimmed();
            // A blank cell is stored as 0, which AddValueInserts later treats as no value.
            SetValues(row, {{"NumVal", trimmed.isEmpty() ? 0.0 : StrToFloatSep(trimmed)}});
            break;
        }
        case 1: {
            if (IsEmptyDateText(text)) {
                SetValues(row, {{"DateVal", QVariant()}});
                break;
            }
            const TDateTime date = StrToDateDMY(text.trimmed());
            if (date.IsZero())
                throw Exception(kStoreError);
            SetValues(row, {{"DateVal", DateValue(date)}});
            break;
        }
        case 2:
            // Anything but "Да", in upper or lower case, is stored as no.
            SetValues(row,
                      {{"IntVal", text.trimmed().compare(QStringLiteral("Да"), Qt::CaseInsensitive) == 0 ? 1 : 0}});
            break;
        case 3:
            SetValues(row, {{"StrVal", text}});
            break;
        case 4:
            // Text that is not blank is ignored, since the cell shows a computed length that
            // cannot be turned back into dates. Clearing removes both dates the length is counted
            // from.
            if (text.trimmed().isEmpty())
                SetValues(row, {{"DateVal", QVariant()}, {"YMDDate", QVariant()}});
            break;
        case 5:
            // Code, name and user code are cleared together, so no old name stays beside code 0.
            if (text.trimmed().isEmpty())
                SetValues(row, {{"IntVal", 0}, {"RefName", QString()}, {"RefUsrCode", 0}});
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // Whatever went wrong in the value column, the caller gets this one message; the original
        // cause is not passed on.
        throw Exception(kStoreError);
    }
}

// False means the row was not changed, because it is out of range or not a yes/no row. In stop
// mode this is how a characteristic is marked for ending.
bool TPrzEditRows::ToggleYesNo(int row)
{
    if (row < 0 || row >= RowCount() || Fmt(row) != 2)
        return false;
    SetValues(row, {{"IntVal", Value(row, QStringLiteral("IntVal")).toInt() != 0 ? 0 : 1}});
    return true;
}

void TPrzEditRows::SetReference(int row, int code, const QString& name, int usrCode)
{
    // The name and user code are stored with the code so that CellText can show them without a
    // query. The row is not checked here, so the caller must pass an existing one.
    SetValues(row, {{"IntVal", code}, {"RefName", name}, {"RefUsrCode", usrCode}});
}

void TPrzEditRows::SetService(int row, TDateTime dateVal, TDateTime begDate, TDateTime ymdDate)
{
    // The begin date is replaced along with the two dates of the service, so a zero begDate clears
    // the one the row had.
    SetValues(row, {{"DateVal", DateValue(dateVal)}, {"BegDate", DateValue(begDate)}, {"YMDDate", DateValue(ymdDate)}});
}

void TPrzEditRows::AddValueInserts(QStringList& lines, int orderCode) const
{
    const int userCode = GetCustomArm() ? GetCustomArm()->GetUsrCode() : 0;
    for (int row = 0; row < RowCount(); ++row) {
        const int fmt = Fmt(row);
        const double number = Value(row, QStringLiteral("NumVal")).toDouble();
        const TDateTime dateVal = DateOfValue(Value(row, QStringLiteral("DateVal")));
        // Emptiness is judged by the field the format uses, whatever the others hold. Format 2 is
        // not tested, so a "Нет" is written as a value with IntVal 0, while a number of 0 is
        // skipped.
        const bool empty = (fmt == 0 && SameFloat(number, 0)) || ((fmt == 1 || fmt == 4) && dateVal.IsZero())
                           || (fmt == 3 && Value(row, QStringLiteral("StrVal")).toString().trimmed().isEmpty())
                           || (fmt == 5 && Value(row, QStringLiteral("IntVal")).toInt() == 0);
        if (empty)
            continue;
        // RecCode is the employee's key, which the template query put into each row. Each
        // statement ends with a semicolon, so the caller can run the gathered lines as one batch.
        const auto integer = [&](const char* field) { return SqlInt(Value(row, QLatin1String(field)).toInt()); };
        // The number keeps every decimal the user typed.
        lines << QStringLiteral("INSERT INTO ZpValPrz(")
              << QStringLiteral("  DefCode,Spr,Fmt,SysNo,RecCode,IntVal,NumVal,StrVal,DateVal,OrdCode,")
              << QStringLiteral("  BegDate,YMDDate,UsrCode,ChgDate)") << QStringLiteral("VALUES (")
              << QStringLiteral("  ") + integer("HdrID") + u',' + integer("Spr") + u','
              << QStringLiteral("  ") + SqlInt(fmt) + u',' + integer("SysNo") + u','
              << QStringLiteral("  ") + integer("RecCode") + u',' + integer("IntVal") + u','
              << QStringLiteral("  ") + SqlFloatExact(number) + u','
                     + SqlQuoteStr(Value(row, QStringLiteral("StrVal")).toString()) + u','
              << QStringLiteral("  ") + DateSql(dateVal) + u',' + SqlInt(orderCode) + u','
              << QStringLiteral("  ") + DateSql(DateOfValue(Value(row, QStringLiteral("BegDate"))))
                     + QStringLiteral(",  ") + DateSql(DateOfValue(Value(row, QStringLiteral("YMDDate")))) + u','
                     + SqlInt(userCode) + QStringLiteral(",now());");
    }
}

void TPrzEditRows::AddStopInserts(QStringList& lines, int orderCode) const
{
    const int userCode = GetCustomArm() ? GetCustomArm()->GetUsrCode() : 0;
    for (int row = 0; row < RowCount(); ++row) {
        // Here IntVal is the mark set by the user and not a value, so rows left at "Нет" write
        // nothing.
        if (Value(row, QStringLiteral("IntVal")).toInt() == 0)
            continue;
        const auto integer = [&](const char* field) { return SqlInt(Value(row, QLatin1String(field)).toInt()); };
        // Ending a characteristic adds a row without a value and deletes nothing. The five NULLs
        // stand for IntVal, NumVal, StrVal, DateVal and YMDDate, so the column list, which differs
        // from the one in AddValueInserts, must keep its order. Fmt is filled from HdrFmt, because
        // the row's own Fmt is the yes/no format of the grid.
        lines << QStringLiteral("INSERT INTO ZpValPrz(")
              << QStringLiteral("  DefCode,Spr,Fmt,SysNo,RecCode,IntVal,NumVal,StrVal,DateVal,YMDDate,OrdCode,")
              << QStringLiteral("  BegDate,UsrCode,ChgDate)") << QStringLiteral("VALUES (")
              << QStringLiteral("  ") + integer("HdrID") + u',' + integer("Spr") + u',' + integer("HdrFmt") + u','
                     + integer("SysNo") + u',' + integer("RecCode") + u','
              << QStringLiteral("  NULL,NULL,NULL,NULL,NULL,") + SqlInt(orderCode) + u','
              << QStringLiteral("  ") + DateSql(DateOfValue(Value(row, QStringLiteral("BegDate")))) + u','
                     + SqlInt(userCode) + QStringLiteral(",now());");
    }
}
