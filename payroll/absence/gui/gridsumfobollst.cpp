/*
 * Shows certificate lines in a grid backed by an in-memory table. The constructor defines the
 * fields, opens the table and binds it to the grid; ShowLines then empties and refills it, so it
 * can be called again whenever the lines change. DoAction stops the operations that would open or
 * alter a row and leaves the others to TGridMTable.
 */
#include "payroll/absence/gui/gridsumfobollst.h"

#include "libmain/comp/listoperations.h"
#include "libmain/util/numbers.h"

TGridSumFoBolLst::TGridSumFoBolLst(QWidget* parent) : TGridMTable(parent)
{
    setObjectName(QStringLiteral("GridSumFoBolLst"));
    table_.AddField(QStringLiteral("ID"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("TypeCode"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("EmpCode"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("NuCode"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("NuName"), TFieldType::ftString, 100);
    table_.AddField(QStringLiteral("cSum1"), TFieldType::ftFloat);
    table_.AddField(QStringLiteral("cSum2"), TFieldType::ftFloat);
    table_.AddField(QStringLiteral("NeRab1"), TFieldType::ftInteger);
    table_.AddField(QStringLiteral("NeRab2"), TFieldType::ftInteger);
    table_.SetDisplayFormat(QStringLiteral("cSum1"), FormatMoneyDisplay());
    table_.SetDisplayFormat(QStringLiteral("cSum2"), FormatMoneyDisplay());
    // The fields and formats are complete before the table is opened and given to the grid, so the
    // grid never meets a half-defined table.
    table_.Open();
    SetKeyFieldName(QStringLiteral("ID"));
    SetDataSet(&table_);
}

void TGridSumFoBolLst::ShowLines(const QList<TSumFoBolLine>& lines, const QHash<int, QString>& names)
{
    table_.DeleteAll();
    // IDs are numbered from 1 at each fill and serve only as the row key. They do not come from
    // the line, so the same line may get another ID after the next fill.
    int id = 0;
    for (const TSumFoBolLine& line : lines) {
        // TypeCode 2 means unworked days, and every other code is treated as amounts. A line with
        // TypeCode 2, NeRab1 14 and NeRab2 0 gets the days 14 and 0, while cSum1 and cSum2 are not
        // set at all.
        const bool days = line.TypeCode == 2;
        table_.Append();
        table_.FieldByName(QStringLiteral("ID")).SetValue(++id);
        table_.FieldByName(QStringLiteral("TypeCode")).SetValue(line.TypeCode);
        table_.FieldByName(QStringLiteral("EmpCode")).SetValue(line.EmpCode);
        table_.FieldByName(QStringLiteral("NuCode")).SetValue(line.NuCode);
        // A code absent from names gives an empty name; the row is still added with its NuCode.
        table_.FieldByName(QStringLiteral("NuName")).SetValue(names.value(line.NuCode));
        // A line shows only what it holds: amounts or days.
        if (!days) {
            table_.FieldByName(QStringLiteral("cSum1")).SetValue(line.Sum1.ToDouble());
            table_.FieldByName(QStringLiteral("cSum2")).SetValue(line.Sum2.ToDouble());
        } else {
            table_.FieldByName(QStringLiteral("NeRab1")).SetValue(line.NeRab1);
            table_.FieldByName(QStringLiteral("NeRab2")).SetValue(line.NeRab2);
        }
        table_.Post();
    }
    // Appending leaves the table on the last line, so the position is moved back to the top.
    table_.First();
}

void TGridSumFoBolLst::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Н/У;NuCode;15"),        QStringLiteral("Начисление;NuName;15"),
                        QStringLiteral("Сумма 1;cSum1;15"),     QStringLiteral("Сумма 2;cSum2;15"),
                        QStringLiteral("Неотр дн 1;NeRab1;10"), QStringLiteral("Неотр дн 2;NeRab2;10")};
}

bool TGridSumFoBolLst::DoAction(int code)
{
    // The lines are the certificate's calculation: nothing to open or change.
    if (code == kOpChange || code == kOpView || code == kOpAdd || code == kOpDelete)
        return true;
    return TGridMTable::DoAction(code);
}
