/*
 * Loads the sum columns of a summary sheet and turns their definitions into SQL conditions, field
 * lines and captions. The position of a column in the loaded list is its identity from then on:
 * SvodSumSpecs numbers the fields Rez0, Rez1 and so on by it, and the run of the sheet creates and
 * fills its table columns by the same index.
 */
#include "payroll/reports/svoddefs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/defs/nucodetext.h"
#include "platform/exception.h"

void TSvodLst::SetSheet(int sheet)
{
    // The old columns go before the query runs, so if it throws, the sheet number is the new one
    // and the list is empty.
    sheet_ = sheet;
    items_.clear();
    if (sheet == 0)
        return;
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT Name, NuCodes, NuTypes FROM ZpLSvod WHERE hCode=:sheet ORDER BY ID")});
    q.SetParam(QStringLiteral("sheet"), sheet);
    RunQuery(&q, true);
    for (; !q.Eof(); q.Next())
        items_.append({q.Field(0).AsString(), q.Field(1).AsString().trimmed(), q.Field(2).AsInteger()});
    q.Close();
}

QString SvodColumnCondition(const TSvodLstItem& item)
{
    QStringList parts;
    if (!item.NuCodes.trimmed().isEmpty()) {
        QList<int> codes;
        // Parsing into integers first is what keeps stored text out of the statement; a bad list
        // stops the run instead of being dropped, which would widen the column to all codes.
        if (!ParseNuCodeText(item.NuCodes, codes))
            throw Exception(BadNuCodeTextMessage(item.NuCodes));
        QStringList numbers;
        for (int code : codes)
            numbers << SqlInt(code);
        parts << QStringLiteral("(Nu.Code IN (") + numbers.join(u',') + QStringLiteral("))");
    }
    if (item.NuTypes != 0) {
        QStringList types;
        // Type n is bit n - 1, so NuTypes 5 gives (Nu.NuType=1)OR(Nu.NuType=3).
        for (int type = 1; type <= 4; ++type)
            if (item.NuTypes & (1 << (type - 1)))
                types << QStringLiteral("(Nu.NuType=") + QString::number(type) + u')';
        // Bits above the fourth name no type here; a value with only those adds no condition.
        if (!types.isEmpty())
            parts << u'(' + types.join(QStringLiteral("OR")) + u')';
    }
    return parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(" AND ")) + u')';
}

QStringList SvodGroupSpecs()
{
    // The middle part is a column of the base table and also the attribute name by which
    // TSvodRun::FillStatement decides what to fill, so the two lists have to change together.
    return {QStringLiteral("Расчет;vClcID;ClcID"),      QStringLiteral("Расч.место;vPlace;place"),
            QStringLiteral("Подразделение;vPodr;podr"), QStringLiteral("Категория;vKat;kateg"),
            QStringLiteral("Группа;vGrpCode;grp"),      QStringLiteral("Система оплат;vVidOpl;VidOpl"),
            QStringLiteral("Бюджет;vBUD;BUD"),          QStringLiteral("Работник;FIO;FIO"),
            QStringLiteral("Таб.№;TabNum;TabNum"),      QStringLiteral("Должность;vPost;PostCode"),
            QStringLiteral("Вид оплаты;vNuCode;ncode"), QStringLiteral("Тип Н/У;vNuType;NuType"),
            QStringLiteral("Ведомость;LSName;LSName"),  QStringLiteral("За месяц;zm;vzm"),
            QStringLiteral("В месяце;cm;vcm"),          QStringLiteral("RUZ;vReg;Reg"),
            QStringLiteral("Приказ;vOrder;OrdCode"),    QStringLiteral("Статья расходов;ShzName;ShzName")};
}

QStringList SvodSumSpecs(const QList<TSvodLstItem>& columns)
{
    QStringList lines;
    for (int i = 0; i < columns.size(); ++i) {
        // The name is the caption; the separator of the line may not be in it.
        QString name = columns[i].Name.trimmed();
        name.replace(u';', u',');
        // A blank name at index 1 becomes "Сумма 2", while its fields stay Rez1 and Sum1.
        if (name.isEmpty())
            name = QStringLiteral("Сумма ") + QString::number(i + 1);
        lines << name + QStringLiteral(";Rez") + QString::number(i) + QStringLiteral(";Sum") + QString::number(i)
                     + QStringLiteral(";Curr");
    }
    return lines;
}

int SvodShowSumsValue(bool showSums, bool sumDetailed)
{
    // Both options together give 3.
    return (showSums ? 1 : 0) + (sumDetailed ? 2 : 0);
}

QString SvodNuTypesCaption(int nuTypes)
{
    static const char16_t* const names[] = {u"Начисления", u"Удержания", u"Перечисления", u"Прочее"};
    QStringList parts;
    // NuTypes 5 gives "Начисления,Перечисления".
    for (int bit = 0; bit < 4; ++bit)
        if (nuTypes & (1 << bit))
            parts << QString::fromUtf16(names[bit]);
    return parts.isEmpty() ? QStringLiteral("все") : parts.join(u',');
}
