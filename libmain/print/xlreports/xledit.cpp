/*
 * Converts parameter defaults and entry point bindings between what the editors show and what the
 * database keeps. A parameter type is a number from 0 to 4, its position in XLParamTypeNames, and
 * both default converters switch on it, so the list and the switches must change together. For
 * bindings, XLSavePointsScript writes the text and XLSavePoints sends it in batches;
 * XLPointReports reads the rows back and decodes their options.
 */
#include "libmain/print/xlreports/xledit.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"

#include <QDate>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

QString XLFixFltWhereTooLong()
{
    return QStringLiteral("Длина дополнительного условия не должна превышать длину %1 символов").arg(kXLFixFltWhereMax);
}

const QStringList& XLParamTypeNames()
{
    static const QStringList names{QStringLiteral("Строковый"), QStringLiteral("Дата"), QStringLiteral("Целый"),
                                   QStringLiteral("Вещественный"), QStringLiteral("Логический")};
    return names;
}

int XLParamTypeOf(const QString& name)
{
    // The match is exact and case-sensitive. indexOf gives -1 for an unknown name, which becomes
    // 0, the text type.
    const int type = int(XLParamTypeNames().indexOf(name));
    return type < 0 ? 0 : type;
}

QString XLParamStoredDefault(int parType, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    switch (parType) {
    case 1: {
        // Bare dots stop here; blanks between the dots become 0 for day, month and year and fail
        // isValid, so both give an empty default. The parts are taken by position: 05.03.2024
        // gives day 5, month 3 and year 2024.
        if (typed.trimmed().remove(u'.').isEmpty())
            return {};
        const QDate date(typed.mid(6, 4).toInt(), typed.mid(3, 2).toInt(), typed.left(2).toInt());
        return date.isValid() ? date.toString(kDateFormat) : QString();
    }
    case 2: {
        // Going through a number normalises the text: 007 is stored as 7, while 12,5 is no integer
        // and is stored as 0.
        bool ok = false;
        const int value = typed.trimmed().toInt(&ok);
        return QString::number(ok ? value : 0);
    }
    case 3: {
        double value = 0;
        try {
            value = StrToFloatSep(typed);
        } catch (...) {
            value = 0;
        }
        return FloatToStrDot3(value);
    }
    case 4:
        return typed == QStringLiteral("Да") ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return typed;
    }
}

QString XLParamShownDefault(int parType, const QString& stored)
{
    if (stored.isEmpty())
        return {};
    switch (parType) {
    case 1: {
        const QDate date = QDate::fromString(stored, kDateFormat);
        return date.isValid() ? date.toString(kDateFormat) : QString();
    }
    case 3:
        return FormatDisplayNumber(QStringLiteral("#.###"), StrToFloatDot(stored));
    case 4:
        return stored == QStringLiteral("1") ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
        return stored;
    }
}

QStringList XLSavePointsScript(const QString& arm, int repCode, const QList<TXLPointLink>& links)
{
    QStringList lines{QStringLiteral("DELETE FROM XLReportPoint"),
                      QStringLiteral("WHERE Arm=") + SqlStr(arm) + QStringLiteral(" AND RepCode=") + SqlInt(repCode),
                      QStringLiteral("GO")};
    // The values stand in the text as literals from SqlStr and SqlInt, since the script carries no
    // parameters. Each INSERT ends with its own GO, so two links make three batches with the
    // DELETE.
    for (const TXLPointLink& link : links) {
        TXLPointOptions options;
        options.Copies = link.Copies;
        options.Separated = link.Separated;
        lines << QStringLiteral("INSERT INTO XLReportPoint (Arm, RepCode, PointID, Options)")
              << QStringLiteral("VALUES (") << QStringLiteral("  ") + SqlStr(arm) + u',' + SqlInt(repCode) + u','
              << QStringLiteral("  ") + SqlStr(link.PointID) + u',' + SqlStr(options.Encode()) << QStringLiteral(")")
              << QStringLiteral("GO");
    }
    return lines;
}

void XLSavePoints(TLwQuery& query, const QString& arm, int repCode, const QList<TXLPointLink>& links)
{
    QStringList batch;
    for (const QString& line : XLSavePointsScript(arm, repCode, links)) {
        // A batch runs only when its GO is met. Lines after the last GO would be dropped, so the
        // script has to end with one, as it does even with no links.
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) != 0) {
            batch << line;
            continue;
        }
        RunQueryLines(&query, false, batch);
        batch.clear();
    }
}

QList<TXLPointReport> XLPointReports(TLwQuery& query, const QString& arm, const QString& pointID)
{
    QList<TXLPointReport> reports;
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT Hdr.ID, Hdr.Name, Pnt.Options"), QStringLiteral("FROM XLReportPoint Pnt"),
         QStringLiteral("JOIN XLReportHdr Hdr ON Hdr.ID=Pnt.RepCode"),
         QStringLiteral("WHERE Pnt.Arm=") + SqlStr(arm) + QStringLiteral(" AND Pnt.PointID=") + SqlStr(pointID),
         QStringLiteral("ORDER BY Hdr.Name, Hdr.ID")});
    for (; !query.Eof(); query.Next()) {
        // The columns are read by position and must keep the order of the SELECT.
        const TXLPointOptions options = TXLPointOptions::Decode(query.ValueAt(2).toString());
        reports.append({query.ValueAt(0).toInt(), query.ValueAt(1).toString(), options.Copies, options.Separated});
    }
    query.Close();
    return reports;
}
