/*
 * Lays out the pieces that register forms share: a framed column of codes, the firm's name and
 * code, amount texts and a bordered table with numbered columns. The table is laid out once, but
 * its detail cells get their texts only at printing, when each reads the current dataset row
 * through a pointer the caller keeps. Money cells use the same amount formatting that callers can
 * use directly, so a zero is blank in both.
 */
#include "payroll/accounting/reports/statutoryform.h"

#include "libmain/books/firmref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsql.h"
#include "platform/variant.h"

QList<TprLabel*> AddCodesBox(TPrintPanel* panel, int x, int y, int captionWidth, int cellWidth,
                             const QList<TStatutoryCode>& rows)
{
    const int h = 18;
    AddFormText(panel, x + captionWidth, y, cellWidth, h, QStringLiteral("КОДЫ"), 2, kFormBox);
    QList<TprLabel*> values;
    for (int i = 0; i < rows.size(); ++i) {
        // The head takes the first slot, so with y = 10 it sits at 10, the first code at 28 and
        // the second at 46.
        const int top = y + h * (i + 1);
        AddFormText(panel, x, top, captionWidth - 4, h, rows.at(i).Caption, 1);
        values << AddFormText(panel, x + captionWidth, top, cellWidth, h, rows.at(i).Value, 2, kFormBox);
    }
    return values;
}

TStatutoryFirm CurrentStatutoryFirm()
{
    TStatutoryFirm firm;
    const int code = CurFirmCode();
    // Zero stands for no current firm, so the database is not asked.
    if (code == 0)
        return firm;
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT name, FullName, OKPO FROM Firm WHERE code=") + SqlInt(code)});
    if (!query->IsEmpty()) {
        firm.Name = query->Field(0).AsString().trimmed();
        // A firm kept with its full name only still names the institution.
        if (firm.Name.isEmpty())
            firm.Name = query->Field(1).AsString().trimmed();
        firm.Okpo = query->Field(2).AsString().trimmed();
    }
    query->Close();
    return firm;
}

QString RegisterMoneyText(const QVariant& amount)
{
    if (VarIsEmptyOrNull(amount))
        return QString();
    // Zero takes the mask's third section, a lone space, which trimming turns into an empty text.
    return FormatDisplayNumber(QStringLiteral("#,##0.00;-#,##0.00; "), VarToNumber(amount)).trimmed();
}

void AddRegisterTable(TPrintPanel* header, TPrintPanel* detail, TLwDataSet* const* rows,
                      const QList<TRegisterColumn>& columns, int detailHeight)
{
    const int groupHeight = 30;
    const int captionHeight = 30;
    header->Border = false;
    header->Height = groupHeight + captionHeight + 18;
    detail->Border = false;
    detail->Height = detailHeight;
    int x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const TRegisterColumn& column = columns.at(i);
        if (column.Group.isEmpty()) {
            AddFormText(header, x, 0, column.Width, groupHeight + captionHeight, column.Caption, 2, kFormBox)
                ->WordWrap = true;
        } else {
            // A group's caption is drawn once, at the first of neighbouring columns that share it,
            // and spans their summed widths: columns A, A, B of 60, 60 and 80 give boxes of 120
            // and 80. The columns of a group must therefore stand together, or its caption is
            // repeated.
            if (i == 0 || columns.at(i - 1).Group != column.Group) {
                int width = 0;
                for (int j = i; j < columns.size() && columns.at(j).Group == column.Group; ++j)
                    width += columns.at(j).Width;
                AddFormText(header, x, 0, width, groupHeight, column.Group, 2, kFormBox)->WordWrap = true;
            }
            AddFormText(header, x, groupHeight, column.Width, captionHeight, column.Caption, 2, kFormBox)->WordWrap =
                true;
        }
        AddFormText(header, x, groupHeight + captionHeight, column.Width, 18, QString::number(i + 1), 2, kFormBox);
        TprLabel* cell =
            AddFormText(detail, x, 0, column.Width, detailHeight, QString(), column.Money ? 1 : 0, kFormBox);
        cell->WordWrap = true;
        const QString field = column.Field;
        const bool money = column.Money;
        // Runs long after this function has returned, so the field name and the money flag are
        // captured by value. The dataset is looked up through rows at each print, so it may be set
        // or replaced after the layout, but the pointer variable itself must outlive the labels.
        cell->OnBeforePrint = [rows, field, money](TPrCustomLabel& label) {
            const TLwDataSet* data = *rows;
            if (!data || data->FieldIndex(field) < 0) {
                label.Caption.clear();
                return;
            }
            label.Caption = money ? RegisterMoneyText(data->FieldValue(field)) : data->DisplayText(field).trimmed();
        };
        x += column.Width;
    }
}
