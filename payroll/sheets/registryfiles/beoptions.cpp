/*
 * Keeps the layout of a fixed-width bank file in three sections of one settings table, and turns
 * sums into text and back under the layout's separators. Load starts from the constructor's
 * defaults and lays the stored entries over them; Save writes the same sections in the form Load
 * reads, so a change to one side needs the other. SaveOver joins the two: under a lock it loads a
 * fresh copy, compares it with what the editor started from and only then saves. A refused list
 * operation ends in EAbort, a damaged value in an Exception with a message.
 */
#include "payroll/sheets/registryfiles/beoptions.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/zpworklocks.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <algorithm>
#include <limits>

namespace {

const QString kTable = QStringLiteral("ZpIniFile");
const QString kOptions = QStringLiteral("BEOptions");
const QString kColumns = QStringLiteral("BEColumns");
const QString kTitles = QStringLiteral("BETitStr");

// Blanks around the number are accepted; an empty text, a fraction or a number too large for int
// is refused, and the message quotes the text as it was given.
int WholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' - недопустимое целое значение").arg(text));
    return n;
}

// A failed read or write was shown by the settings list already.
void Check(bool done)
{
    if (!done)
        throw EAbort();
}

// An absent key and an empty value both come out of GetValue as an empty text, so telling them
// apart takes a walk over the entries.
bool HasKey(const TSqlTStrings& list, const QString& name)
{
    for (const QString& entry : list.Items()) {
        if (QString::compare(EntryName(entry), name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TBEOptions::TBEOptions()
{
    // The numbers are start, width and order, as in TBEColumn. Each start is the previous start
    // plus the previous width: 1 + 6 = 7, 7 + 10 = 17, 17 + 33 = 50, 50 + 16 = 66. A changed width
    // therefore calls for new starts after it.
    Columns = {
        {QStringLiteral("RecNo"), QStringLiteral("№"), 1, 6, 0, false, false, false},
        {QStringLiteral("TabNum"), QStringLiteral("Таб. номер"), 7, 10, 1, false, false, false},
        {QStringLiteral("FIO"), QStringLiteral("ФИО"), 17, 33, 2, false, false, false},
        {QStringLiteral("Account"), QStringLiteral("Лиц. счет"), 50, 16, 3, true, true, false},
        {QStringLiteral("BankSum"), QStringLiteral("Сумма"), 66, 14, 4, true, true, true},
    };
}

void TBEOptions::ApplyStoredColumn(TBEColumn& column, const QString& value)
{
    const QStringList items = value.split(u';');
    auto ranged = [&](int item, const QString& what, int low, int high) {
        const int n = WholeNumber(items[item]);
        if (n < low || n > high)
            throw Exception(QStringLiteral("Сохраненная настройка сохранения в файл повреждена: %1 колонки \"%2\" "
                                           "(%3) должна быть от %4 до %5")
                                .arg(what, column.Caption)
                                .arg(n)
                                .arg(low)
                                .arg(high));
        return n;
    };
    column.Visible = items.value(0) == QStringLiteral("true");
    // Items missing at the end leave the column's present values alone: "true;40" sets the width
    // and keeps start and order. An item that is there but empty, as in "true;;17", is refused,
    // because an empty text is no whole number.
    if (items.size() > 1)
        column.Width = ranged(1, QStringLiteral("ширина"), 0, kBEMaxWidth);
    if (items.size() > 2)
        column.Start = ranged(2, QStringLiteral("позиция"), 0, kBEMaxStart);
    if (items.size() > 3)
        column.Order = ranged(3, QStringLiteral("очередность"), 0, std::numeric_limits<int>::max());
}

QString TBEOptions::StoredColumn(const TBEColumn& column)
{
    // Width stands before start here, the reverse of TBEColumn's members, and ApplyStoredColumn
    // reads the items by this position. The default FIO column gives "false;33;17;2".
    return QStringLiteral("%1;%2;%3;%4")
        .arg(column.Visible ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(column.Width)
        .arg(column.Start)
        .arg(column.Order);
}

// The reset comes first, so settings without a stored entry get their defaults, and the title
// lines, which are appended, do not double on a second call.
void TBEOptions::Load()
{
    *this = TBEOptions();
    TSqlTStrings options(kTable, kOptions);
    Check(options.Load());
    if (const QString sep = options.GetValue(QStringLiteral("DecimalSeparator")); !sep.isEmpty())
        DecimalSeparator = sep;
    ThousandSeparator = options.GetValue(QStringLiteral("ThousandSeparator"));
    // The settings table gives text back without trailing blanks, so a blank
    // separator comes back empty; it is stored only when set, so a key that
    // is there but empty was a blank.
    if (ThousandSeparator.isEmpty() && HasKey(options, QStringLiteral("ThousandSeparator")))
        ThousandSeparator = QStringLiteral(" ");
    // The editor takes one character for each separator: a longer one
    // stored would be written between the digits whole.
    for (const QString* sep : {&DecimalSeparator, &ThousandSeparator})
        if (sep->size() > 1)
            throw Exception(QStringLiteral("Сохраненная настройка сохранения в файл повреждена: разделитель "
                                           "\"%1\" должен быть одним знаком")
                                .arg(*sep));
    DefaultFolder = options.GetValue(QStringLiteral("DefaultFolder"));
    TotalStr = options.GetValue(QStringLiteral("TotalStr"));
    // Any non-empty value counts as set, even "0"; Save writes the entry only when the flag is on.
    TotalProp = !options.GetValue(QStringLiteral("TotalProp")).isEmpty();

    TSqlTStrings columns(kTable, kColumns);
    Check(columns.Load());
    // The walk goes over the built-in columns, so an entry stored under another name is ignored.
    for (TBEColumn& column : Columns) {
        const QString value = columns.GetValue(column.Name);
        if (!value.isEmpty())
            ApplyStoredColumn(column, value);
    }

    TSqlStrAndInt titles(kTable, kTitles);
    // Save stores each title's index as its integer, so sorting by it restores the order of the
    // lines.
    titles.SortByInt = true;
    // A title is laid out as typed: "Реестр № " keeps the blank before the
    // value that follows it.
    titles.KeepTrailingBlanks = true;
    Check(titles.Load());
    for (const QString& entry : titles.Items())
        TitleLines.append({EntryName(entry), EntryValue(entry)});
}

void TBEOptions::Save() const
{
    // The three sections change together or not at all: the lists' own
    // transactions join this one.
    PgTransaction transaction(CurDatabase()->Connection());
    TSqlTStrings options(kTable, kOptions);
    // Values are written even when empty: SetValue would drop the entry.
    QStringList entries{QStringLiteral("DecimalSeparator=") + DecimalSeparator,
                        QStringLiteral("DefaultFolder=") + DefaultFolder, QStringLiteral("TotalStr=") + TotalStr};
    if (!ThousandSeparator.isEmpty())
        entries.append(QStringLiteral("ThousandSeparator=") + ThousandSeparator);
    if (TotalProp)
        entries.append(QStringLiteral("TotalProp=1"));
    options.Assign(entries);
    // A refusal throws before Commit is reached, here as with the two lists below.
    Check(options.Save());

    TSqlTStrings columns(kTable, kColumns);
    QStringList stored;
    for (const TBEColumn& column : Columns)
        stored.append(column.Name + u'=' + StoredColumn(column));
    columns.Assign(stored);
    Check(columns.Save());

    TSqlStrAndInt titles(kTable, kTitles);
    for (int i = 0; i < TitleLines.size(); ++i)
        titles.AddObject(TitleLines[i].first + u'=' + TitleLines[i].second, i);
    Check(titles.Save());
    transaction.Commit();
}

bool TBEOptions::operator==(const TBEOptions& o) const
{
    // Lists compare element by element, so the same titles in another sequence count as a
    // difference and make SaveOver refuse.
    return Columns == o.Columns && TitleLines == o.TitleLines && DecimalSeparator == o.DecimalSeparator
           && ThousandSeparator == o.ThousandSeparator && DefaultFolder == o.DefaultFolder && TotalStr == o.TotalStr
           && TotalProp == o.TotalProp;
}

bool TBEOptions::SaveOver(const TBEOptions& loaded) const
{
    PgConnection& connection = CurDatabase()->Connection();
    PgTransaction transaction(connection);
    // One lock for the three sections, also while they have no rows yet.
    TakeWorkLock(connection, IniSectionLockKind(QStringLiteral("BEOptions")));
    // Read after the lock is taken: two editors reading before it could both find the options
    // unchanged, and the later save would wipe out the earlier one.
    TBEOptions stored;
    stored.Load();
    if (!(stored == loaded))
        return false;
    Save();
    transaction.Commit();
    return true;
}

QString FormatSum2(Currency value, QChar point, const QString& thousands)
{
    const std::int64_t raw = value.Raw();
    const bool negative = raw < 0;
    // Subtracting from zero in unsigned arithmetic also gives the right magnitude for the lowest
    // 64-bit value, whose negation does not fit the signed type.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    // Raw counts ten-thousandths, so adding 50 before the division rounds halves up in magnitude:
    // 1234.565 is 12345650, plus 50 makes 12345700, which gives 123457 kopecks, written 1234.57.
    const std::uint64_t kopecks = (magnitude + 50) / 100;
    QString whole = QString::number(kopecks / 100);
    const QString fraction = QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
    if (!thousands.isEmpty()) {
        // The picture has room for two separators, between the last nine
        // digits; longer numbers keep their leading digits together.
        QString grouped;
        int groups = 0;
        // With a blank as separator, "1234567890" gives up " 890", then " 567", and the remaining
        // "1234" stays whole: "1234 567 890".
        while (whole.size() > 3 && groups < 2) {
            grouped = thousands + whole.right(3) + grouped;
            whole.chop(3);
            ++groups;
        }
        whole += grouped;
    }
    // The sign depends on the rounded amount: -0.004 rounds to 0 kopecks and prints as 0.00
    // without a minus.
    return (negative && kopecks != 0 ? QStringLiteral("-") : QString()) + whole + point + fraction;
}

QString FormatSum3(Currency value)
{
    const std::int64_t raw = value.Raw();
    const bool negative = raw < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    // Rounded to thousandths: 250.5 is 2505000, which gives 250500, split into 250 and "500"; the
    // loop below cuts the latter to "5".
    const std::uint64_t mills = (magnitude + 5) / 10;
    QString text = QString::number(mills / 1000);
    QString fraction = QStringLiteral("%1").arg(mills % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return (negative && mills != 0 ? QStringLiteral("-") : QString()) + text;
}

QString TBEOptions::FormatSum(Currency value) const
{
    return FormatSum2(value, DecimalSeparator.isEmpty() ? QChar(u'.') : DecimalSeparator.at(0), ThousandSeparator);
}

Currency TBEOptions::ParseSum(const QString& text) const
{
    QString s = text.trimmed();
    // The thousands separator goes before the decimal one is replaced. With "." for thousands and
    // "," for decimals, "1.234,56" becomes "1234,56" and then "1234.56"; the other way round both
    // points would be removed.
    if (!ThousandSeparator.isEmpty())
        s.remove(ThousandSeparator);
    const QChar point = DecimalSeparator.isEmpty() ? QChar(u'.') : DecimalSeparator.at(0);
    if (point != u'.') {
        // A point left over under another decimal separator is an error, not a second way to write
        // decimals.
        if (s.contains(u'.'))
            throw Exception(QStringLiteral("'%1' - недопустимое число").arg(text));
        s.replace(point, u'.');
    }
    Currency result;
    if (s.isEmpty() || s.contains(u' ') || !Currency::TryParse(s, result))
        throw Exception(QStringLiteral("'%1' - недопустимое число").arg(text));
    return result;
}

const TBEColumn* TBEOptions::ColumnByOrder(int order) const
{
    // When two columns share an order, the first in the list is returned. The pointer leads into
    // Columns, so it must not be kept across a change of that list.
    for (const TBEColumn& column : Columns) {
        if (column.Order == order)
            return &column;
    }
    return nullptr;
}

int TBEOptions::IndexOf(const QString& name) const
{
    for (int i = 0; i < Columns.size(); ++i) {
        if (QString::compare(Columns[i].Name, name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TBEColumn& TBEOptions::Column(const QString& name)
{
    const int i = IndexOf(name);
    if (i < 0)
        throw Exception(QStringLiteral("Нет колонки ") + name);
    return Columns[i];
}

QList<TBEColumn> TBEOptions::OrderedVisibleColumns() const
{
    QList<TBEColumn> result;
    for (const TBEColumn& column : Columns) {
        if (column.Visible)
            result.append(column);
    }
    // The stable sort keeps columns of equal order in their list sequence. It works on copies, so
    // Columns itself stays as it was.
    std::stable_sort(result.begin(), result.end(),
                     [](const TBEColumn& a, const TBEColumn& b) { return a.Order < b.Order; });
    return result;
}

void TBEOptions::ApplyMoscowLayout()
{
    // The separators and the total settings are left alone. The three columns adjoin: 1 + 48 = 49
    // and 49 + 30 = 79.
    TitleLines.clear();
    auto set = [this](const char* name, int order, int start, int width) {
        TBEColumn& column = Column(QString::fromLatin1(name));
        column.Order = order;
        column.Start = start;
        column.Width = width;
    };
    set("FIO", 0, 1, 48);
    set("Account", 1, 49, 30);
    set("BankSum", 2, 79, 20);
    // The hidden columns take the orders after the written three, which keeps the orders 0 to 4
    // distinct for ColumnByOrder.
    Column(QStringLiteral("RecNo")).Order = 3;
    Column(QStringLiteral("TabNum")).Order = 4;
    Column(QStringLiteral("RecNo")).Visible = false;
    Column(QStringLiteral("TabNum")).Visible = false;
}
