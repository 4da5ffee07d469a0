/*
 * Answers whether the report tables exist, names the tables behind the record classes, and
 * translates entry point options and filter kinds. The existence check keeps its answers in one
 * program-wide hash, filled on the first question about a database and emptied by
 * ForgetXLReportTables. Decode and Encode are a pair: defaults are left out on writing and put
 * back on reading.
 */
#include "libmain/print/xlreports/xlreptables.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"

#include <QHash>

namespace {

QHash<QString, bool>& KnownDatabases()
{
    static QHash<QString, bool> known;
    return known;
}

struct TFltKindName {
    const char* className;
    const char* caption;
};

// In FltType order.
const TFltKindName kFltKinds[kXLFltTypeCount] = {
    {"TFltString", "Строка"},
    {"TFltDate", "Дата"},
    {"TFltDateSimple", "Дата (простая)"},
    {"TFltBoolean", "Логическое"},
    {"TFltInteger", "Целое"},
    {"TFltIntSimple", "Целое (простое)"},
    {"TFltReal", "Вещественное"},
    {"TFltRealSimple", "Вещественное (простое)"},
    {"TFltSelectValue", "Список"},
    {"TFltTime", "Время"},
    {"TFltTimeSimple", "Время (простое)"},
    {"TFltPeriod", "Период"},
    {"TFltPeriodSimple", "Период (простой)"},
    {"TFltBits", "Набор"},
    {"TFltLook", "Группа"},
    {"TFltLast", "Промежуток от текущей даты"},
    {"TFltDateList", "Список дат"},
    {"TFltDateListSimple", "Список дат (простое)"},
};

} // namespace

bool HasXLReportTables()
{
    // Without a current database the answer is no, and it is not remembered, so a later connection
    // is still asked about.
    TLwDatabase* db = CurDatabase();
    if (!db)
        return false;
    // A program that moves to another database asks again.
    const QString key = db->ServerName + u'|' + db->DbName;
    auto it = KnownDatabases().constFind(key);
    if (it != KnownDatabases().constEnd())
        return *it;
    // A negative answer is remembered too. Code that creates the tables must call
    // ForgetXLReportTables, or this keeps returning false.
    const bool exists = TableExists(QStringLiteral("XLReportHdr"));
    KnownDatabases().insert(key, exists);
    return exists;
}

void ForgetXLReportTables()
{
    KnownDatabases().clear();
}

TXLHdrRec::TXLHdrRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("XLReportHdr"), QStringLiteral("ID"))
{}

TXLQueryRec::TXLQueryRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("XLReportQry"), QStringLiteral("ID"))
{}

TXLFltRec::TXLFltRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("XLReportFlt"), QStringLiteral("ID"))
{}

TXLPointOptions TXLPointOptions::Decode(const QString& text)
{
    TXLPointOptions options;
    // Names are trimmed and matched without regard to case; items without "=" or with an unknown
    // name are passed over. "copies=0; Separated=2" gives one copy and Separated true. A Separated
    // value that is no number leaves the setting as it was.
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = item.left(eq).trimmed();
        bool ok = false;
        const int value = item.mid(eq + 1).trimmed().toInt(&ok);
        if (name.compare(QLatin1String("Copies"), Qt::CaseInsensitive) == 0)
            options.Copies = ok && value > 0 ? value : 1;
        else if (name.compare(QLatin1String("Separated"), Qt::CaseInsensitive) == 0 && ok)
            options.Separated = value != 0;
    }
    return options;
}

QString TXLPointOptions::Encode() const
{
    QStringList items;
    // Decode reads a missing item as the default, so one copy needs no entry.
    if (Copies >= 2)
        items << QStringLiteral("Copies=") + QString::number(Copies);
    if (Separated)
        items << QStringLiteral("Separated=1");
    return items.join(u';');
}

QString XLFltTypeClass(int fltType)
{
    // The kind is an index into the table, so the table's order must match the stored FltType
    // numbers.
    return fltType >= 0 && fltType < kXLFltTypeCount ? QString::fromLatin1(kFltKinds[fltType].className) : QString();
}

QString XLFltTypeCaption(int fltType)
{
    return fltType >= 0 && fltType < kXLFltTypeCount ? QString::fromUtf8(kFltKinds[fltType].caption) : QString();
}
