/*
 * Builds the fixed captions and column numbers of a table's header once, and leaves the page
 * caption and number to a handler that works them out at each print of the panel.
 */
#include "payroll/sheets/formtext.h"

#include "libmain/print/engine/prform.h"
#include "libmain/print/engine/printerpreview.h"

void AddNumberedPageHeader(TPrForm& form, TPrintPanel* header, const QString& pageCaption,
                           const QList<TFormColumn>& columns)
{
    header->Height = 70;
    header->Border = false;
    TprLabel* caption = AddFormText(header, 560, 0, 100, 16, pageCaption, 1);
    TprLabel* number = AddFormText(header, 662, 0, 48, 16, QString());
    for (int i = 0; i < columns.size(); ++i) {
        const TFormColumn& column = columns[i];
        AddFormText(header, column.X, 18, column.W, 34, column.Caption, 2, kFormBox);
        AddFormText(header, column.X, 52, column.W, 16, QString::number(i + 1), 2, kFormBox);
    }
    // With PageBase 4, preview page 6 prints as 2, while page 5 gives 1 and hides both labels.
    header->BeforePrint = [&form, caption, number](TPrintPanel&) {
        const int page = GetPrinterPreview()->GetPageNumber() - form.PageBase;
        caption->Visible = page > 1;
        number->Visible = page > 1;
        number->Caption = QString::number(page);
    };
}
