/*
 * Supplies the captions and SQL fragments from which payroll queries are put together, along with
 * a few helpers that run a query or fill a record themselves. Subdivision names and joins come
 * from the subdivision book when SbdRef returns one, and otherwise from plain SQL on the
 * subdivision table. The staff functions belong together: StaffColumnsDdl declares the columns,
 * StaffColumnValues gives their expressions and FillStaffColumns writes them, so a column added or
 * renamed in one must be changed in the others. Names and expressions passed in go into the SQL as
 * they stand.
 */
#include "payroll/refs/payrollsql.h"

#include "libmain/books/sbdref.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/db/sortorder.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "platform/datetime.h"
#include "platform/inifile.h"

#include <QDate>

namespace {

// Searches the pairs in order and returns an empty string for a code that is not listed, which is
// what the caption functions below give for unknown kinds.
QString Caption(int code, std::initializer_list<std::pair<int, const char16_t*>> table)
{
    for (const auto& [key, text] : table)
        if (key == code)
            return QString::fromUtf16(text);
    return QString();
}

// With an empty alias the dot is dropped too, so the column stands unqualified.
QString Prefix(const QString& alias)
{
    return alias.isEmpty() ? QString() : alias + u'.';
}

} // namespace

// The plural is made by putting "ы" between the two halves: kind 1 gives "Приказ о приеме на
// работу" or "Приказы о приеме на работу". A new kind therefore needs a first word that takes this
// ending, and a second half that begins with a space.
QString GetDocKindCaption(int kind, bool singular)
{
    QString first;
    QString rest;
    switch (kind) {
    case 1:
        first = QStringLiteral("Приказ"), rest = QStringLiteral(" о приеме на работу");
        break;
    case 4:
        first = QStringLiteral("Приказ"), rest = QStringLiteral(" об увольнении");
        break;
    case 5:
        first = QStringLiteral("Приказ"), rest = QStringLiteral(" о переводе работников");
        break;
    case 6:
        first = QStringLiteral("Приказ"), rest = QStringLiteral(" об изменении характеристик");
        break;
    case 20:
        first = QStringLiteral("Документ"), rest = QStringLiteral(" ввода по шаблону");
        break;
    case 21:
        first = QStringLiteral("Документ"), rest = QStringLiteral(" на ввод заданий");
        break;
    default:
        return QString();
    }
    return first + (singular ? QString() : QStringLiteral("ы")) + rest;
}

QString GetPayWayCaption(int way)
{
    return Caption(
        way, {{1, u"Перечислено в банк"}, {2, u"Почтовый перевод"}, {3, u"Перечисл.физ.лицу"}, {4, u"Получ.в кассе"}});
}

QString GetTotalsCaption(int kind)
{
    return Caption(kind, {{0, u"Итого начислено"}, {1, u"Итого удержано"}, {4, u"К выдаче"}});
}

QString GetAmountKindCaption(int kind)
{
    return Caption(kind, {{0, u"Начислено"}, {1, u"Удержано"}, {2, u"Часы"}});
}

QString GetTaxBaseCaption(int kind)
{
    return Caption(kind, {{0, u"Общий облагаемый доход"},
                          {1, u"Вычеты на себя"},
                          {2, u"Вычеты на детей"},
                          {3, u"Имущественные вычеты"},
                          {4, u"Выплаченные суммы"},
                          {5, u"Вычеты на дополнительные доходы"}});
}

// The top bit is ignored and the low seven bits hold the count less one, so the result runs from 1
// to 128: 0x00 gives 1, and 0x85 gives 6.
int DecodeCountByte(quint8 value)
{
    return (value & 0x7F) + 1;
}

bool CheckCodeFlag(int code, bool flag)
{
    return code >= 0 && !flag;
}

QString MakeSbdTopCodeSql(const QString& expression)
{
    return QStringLiteral("SbdTopCode(") + expression + u')';
}

QString MakeSbdFullNameSql(const QString& expression)
{
    return QStringLiteral("SbdFullName(") + expression + u')';
}

// Without the book, the alias Sbd gives "Sbd.name SbdName", so the result column is named after
// the alias.
QString MakeSbdNameSql(const QString& alias)
{
    QString text;
    if (const TCustomRef* book = SbdRef())
        book->NameSelectItem(alias, text);
    else
        text = alias + QStringLiteral(".name ") + alias + QStringLiteral("Name");
    return text;
}

// Without the book, the alias Sbd and the key Emp.Podr give "LEFT OUTER JOIN subdivision Sbd ON
// Emp.Podr=Sbd.keysbd". Rows with no matching subdivision are kept.
QString MakeSbdJoin(const QString& alias, const QString& keyExpression)
{
    QString text;
    if (const TCustomRef* book = SbdRef())
        book->GetJoinSql(alias, keyExpression, text);
    else
        text = QStringLiteral("LEFT OUTER JOIN subdivision ") + alias + QStringLiteral(" ON ") + keyExpression + u'='
               + alias + QStringLiteral(".keysbd");
    return text;
}

QString MakeNoSbdSql(const QString&)
{
    return QString();
}

QString GetSbdFullName(int key)
{
    // Key 0 means no subdivision and is answered without a lookup. An unknown key gives an empty
    // string on both paths below.
    if (key == 0)
        return QString();
    // The book has to be positioned by LocateCode first, as GetRecName takes no key of its own.
    if (TCustomRef* book = SbdRef())
        return book->LocateCode(key) ? book->GetRecName().trimmed() : QString();
    TLwQuery query;
    TQueryCloser closer(query);
    RunQueryLines(&query, true, {QStringLiteral("SELECT name FROM subdivision WHERE keysbd=") + SqlInt(key)});
    return query.Eof() ? QString() : query.ValueAt(0).toString().trimmed();
}

// The server chooses its own index: the join carries no hint.
QString MakeClcEmpJoin(const QString& joinKeyword, const QString& alias, const QString& employee, const QString& month,
                       const QString& calc, const QString& trailing)
{
    // The joined row is fixed by employee, month and calculation together. These three arguments
    // are SQL expressions, usually columns of another table in the query, and trailing is added
    // after the last condition.
    const QString p = Prefix(alias);
    return joinKeyword + QStringLiteral(" ZpClcEmp ") + alias + QStringLiteral(" ON ") + p + QStringLiteral("EmpCode=")
           + employee + QStringLiteral(" AND ") + p + QStringLiteral("CalcMY=") + month + QStringLiteral(" AND ") + p
           + QStringLiteral("ClcID=") + calc + u' ' + trailing;
}

QString MakeClcEmpJoinByAlias(const QString& joinKeyword, const QString& sourceAlias, const QString& alias,
                              const QString& trailing)
{
    // Takes the three expressions from columns of the same names in the source: with the aliases
    // Src and C the first condition reads C.EmpCode=Src.EmpCode.
    const QString s = Prefix(sourceAlias);
    return MakeClcEmpJoin(joinKeyword, alias, s + QStringLiteral("EmpCode"), s + QStringLiteral("CalcMY"),
                          s + QStringLiteral("ClcID"), trailing);
}

QString MakeRecipientAddressSql(const QString& alias)
{
    // MainSpr tells which table MainCode points into: 1 is Firm, 2 is Flat. A null is read as 0
    // and, like other values, gives an empty text; a code that is not found in its table gives
    // NULL instead.
    const QString p = Prefix(alias);
    return QStringLiteral("CASE COALESCE(") + p + QStringLiteral("MainSpr,0)")
           + QStringLiteral(" WHEN 1 THEN (SELECT Firm.Address FROM Firm WHERE Firm.Code=") + p
           + QStringLiteral("MainCode)")
           + QStringLiteral(" WHEN 2 THEN (SELECT Flat.Address FROM Flat WHERE Flat.KeyCnt=") + p
           + QStringLiteral("MainCode)") + QStringLiteral(" ELSE '' END");
}

QStringList StaffColumnsDdl()
{
    // The last column carries no comma, so the caller can close the column list right after it; a
    // column added at the end must move the comma.
    return {QStringLiteral("Ord INT NULL,"),
            QStringLiteral("StaffPathPodr VARCHAR(255) NULL,"),
            QStringLiteral("StaffPodr VARCHAR(10) NULL,"),
            QStringLiteral("StaffSbdName VARCHAR(255) NULL,"),
            QStringLiteral("StaffPost VARCHAR(10) NULL,"),
            QStringLiteral("StaffPostName VARCHAR(255) NULL")};
}

QString MakeStaffColumnsList(const QString& alias)
{
    // Lists four of the six staff columns: StaffSbdName and StaffPostName are left out.
    const QString p = Prefix(alias);
    return p + QStringLiteral("Ord,") + p + QStringLiteral("StaffPathPodr,") + p + QStringLiteral("StaffPodr,") + p
           + QStringLiteral("StaffPost");
}

QList<QPair<QString, QString>> StaffColumnValues(const QString& emp, const QString& sbd, const QString& post,
                                                 bool fullName, int topSubdivision)
{
    const QString e = Prefix(emp);
    const QString d = Prefix(sbd);
    // The path of the employee's own subdivision: Path '\01\' and Shifr '05' give '\01\05\'. In
    // SQL, joining with a null gives null, so a missing subdivision makes the whole path null.
    const QString path = d + QStringLiteral("Path||") + d + QStringLiteral("Shifr||'\\'");
    // Paths are case-blind text, on which the server refuses a pattern: the
    // prefix is compared as plain text. An employee whose subdivision has no
    // path (none, or one not in the book) is no outsider.
    const QString top =
        topSubdivision != 0
            ? QStringLiteral("(SELECT COALESCE(Path,'')||COALESCE(Shifr,'') FROM subdivision WHERE KeySbd=")
                  + SqlInt(topSubdivision) + QStringLiteral(" LIMIT 1)")
            : QStringLiteral("'\\'");
    // An outsider is someone whose path does not begin with the top's path and who does not sit in
    // the top subdivision itself. A null path makes the first test null, so the condition can
    // never be true and CASE takes the ELSE branch. The same happens to everybody when the top
    // subdivision is not found. A missing Podr is compared as -1.
    const QString outsider = QStringLiteral("NOT starts_with((") + path + QStringLiteral(")::text COLLATE \"C\", (")
                             + top + QStringLiteral(")::text COLLATE \"C\") AND COALESCE(") + e
                             + QStringLiteral("Podr,-1)<>") + SqlInt(topSubdivision);
    // The outsider test is repeated inside every expression built here, because each column is
    // assigned by an independent CASE.
    const auto either = [&outsider](const QString& out, const QString& staff) {
        return QStringLiteral("CASE WHEN ") + outsider + QStringLiteral(" THEN ") + out + QStringLiteral(" ELSE ")
               + staff + QStringLiteral(" END");
    };
    // Ord is 1 for outsiders, NULL for staff with a positive Podr, and Podr itself otherwise: 12
    // gives NULL and 0 gives 0. StaffPost is blank for outsiders and NULL for staff. StaffPostName
    // does not depend on the outsider test.
    return {
        {QStringLiteral("Ord"),
         either(QStringLiteral("1"), QStringLiteral("CASE WHEN ") + e + QStringLiteral("Podr>0 THEN NULL ELSE ") + e
                                         + QStringLiteral("Podr END"))},
        {QStringLiteral("StaffPathPodr"), either(QStringLiteral("''"), path)},
        {QStringLiteral("StaffPodr"), either(QStringLiteral("''"), d + QStringLiteral("Shifr"))},
        {QStringLiteral("StaffSbdName"),
         either(QStringLiteral("'Отдел внештатных сотрудников'"),
                fullName ? MakeSbdFullNameSql(e + QStringLiteral("Podr")) : d + QStringLiteral("Name"))},
        {QStringLiteral("StaffPost"), either(QStringLiteral("''"), QStringLiteral("NULL"))},
        {QStringLiteral("StaffPostName"), Prefix(post) + QStringLiteral("Name")},
    };
}

void FillStaffColumns(TLwQuery& query, const QString& table, const QString& keyColumn, bool fullName,
                      int topSubdivision)
{
    // The aliases Emp, Sbd and Post given here must match those in the FROM part below, as the
    // expressions refer to them. Column names stay without the Dst prefix, which PostgreSQL does
    // not accept on the left side of SET.
    QStringList sets;
    for (const auto& [column, value] : StaffColumnValues(QStringLiteral("Emp"), QStringLiteral("Sbd"),
                                                         QStringLiteral("Post"), fullName, topSubdivision))
        sets << column + u'=' + value;
    // Rows of the target table whose key matches no ZpEmp row are left untouched. The outer joins
    // keep employees without a subdivision or post, so their rows are still updated.
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET"), sets.join(QStringLiteral(",\n")),
                   QStringLiteral("FROM ZpEmp Emp"), MakeSbdJoin(QStringLiteral("Sbd"), QStringLiteral("Emp.Podr")),
                   QStringLiteral("LEFT OUTER JOIN RefWithC Post ON Post.Code=Emp.PostCode AND Post.Type='IncPost'"),
                   QStringLiteral("WHERE Dst.") + keyColumn + QStringLiteral("=Emp.KeyEmp")});
}

QString GetUserEmpName(TLwQuery& query, int mode, int userCode, const TDateTime& date)
{
    // Modes 1 and 8 show no user line at all, not even the date, and run no query.
    if (mode == 1 || mode == 8)
        return QString();
    // NULLIF turns blank name parts into nulls, which CONCAT_WS skips, so a missing middle part
    // leaves no double space. The outer join still finds a user who has no employee.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"),
                   QStringLiteral("ul.UsrName, CONCAT_WS(' ', NULLIF(TRIM(Emp.family),''), NULLIF(TRIM(Emp.Name),''),"
                                  " NULLIF(TRIM(Emp.Patronymic),'')) EmpName"),
                   QStringLiteral("FROM UsrList ul"),
                   QStringLiteral("LEFT OUTER JOIN Employee Emp ON Emp.keyemp=ul.EmpCode"),
                   QStringLiteral("WHERE ul.UsrCode = ") + SqlInt(userCode)});
    QString user;
    QString employee;
    {
        // The block closes the query as soon as both values are copied into strings, leaving it
        // free for the caller.
        TQueryCloser closer(query);
        if (!query.Eof()) {
            user = query.Field(0).AsString().trimmed();
            employee = query.Field(1).AsString().trimmed();
        }
    }
    // The full form is "date; user (employee)". A zero date or an unknown user drops its part
    // together with the separator, and a user without an employee is shown without brackets.
    QStringList parts;
    if (!date.IsZero())
        parts << date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!user.isEmpty())
        parts << (employee.isEmpty() ? user : user + QStringLiteral(" (") + employee + u')');
    return parts.join(QStringLiteral("; "));
}

void InitDocRecord(TTableRec& rec, int kind, int itemCode)
{
    // Clearing comes first, since it would wipe the values set below. Fields that the record lacks
    // are passed over, so records with different sets of columns can be prepared here.
    rec.Clear();
    const auto set = [&rec](const char* name, const QVariant& value) {
        if (TFldRec* field = rec.FindField(QLatin1String(name)))
            field->SetAsVariant(value);
    };
    const TZpCurrentState& current = ZpCurrent();
    // Read once, so that RegDate and BegDate agree even when the call runs across midnight.
    const TDateTime today = Today();
    set("Place", current.CurPlaceCode);
    set("Kind", kind);
    set("ItemCode", itemCode);
    // Without a current database the user code is simply not set.
    if (TLwDatabase* db = CurDatabase())
        set("UsrCode", db->UserCode());
    if (TFldRec* field = rec.FindField(QStringLiteral("RegDate")))
        field->SetAsDateTime(today);
    if (TFldRec* field = rec.FindField(QStringLiteral("BegDate")))
        field->SetAsDateTime(today);
    if (TFldRec* field = rec.FindField(QStringLiteral("CalcMY")))
        field->SetAsDateTime(current.CurCalcMY);
}

// Turns the saved semicolon list into an ORDER BY clause without the statement number:
// "Ved.VedNum;emp.Name" gives "ORDER BY emp.Name". When nothing is left, or nothing was saved, the
// order falls back to emp.TabNum, so the clause is never empty. The comparison ignores case and
// surrounding blanks.
QString BankExportOrderFrom(const QString& saved)
{
    QStringList items = saved.split(u';', Qt::SkipEmptyParts);
    items.removeIf([](const QString& item) {
        return item.trimmed().compare(QStringLiteral("Ved.VedNum"), Qt::CaseInsensitive) == 0;
    });
    const QString list = items.isEmpty() ? QStringLiteral("emp.TabNum") : items.join(u',');
    return QStringLiteral("ORDER BY ") + list;
}

QString GetBankExportOrder()
{
    // The accessor may be unset or may return no settings; either way the saved order is empty and
    // the default applies.
    IniFile* user = TSetOrder::UserSettingsAccessor ? TSetOrder::UserSettingsAccessor() : nullptr;
    const QString saved =
        user ? user->ReadString(QLatin1String(kSortTablesSection), QStringLiteral("GridBankExportLst.Order"), QString())
             : QString();
    return BankExportOrderFrom(saved);
}
