#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

// What the registry list sends to the fund's file: the marked records in the
// order they were marked, which must share one submission date and one
// earlier registry number (none, for records never exported).
struct TFssExportRow {
    int Id = 0;
    QString RegistryNo; // ReeXml_No
    TDateTime DocDt1;   // the submission date
};

struct TFssExportChoice {
    // "Разные даты предоставления документов" or "Разные предыдущие
    // реестры"; empty when the rows go together.
    QString Refusal;
    QList<int> Ids;
    QString RegistryNo;   // the first row's
    TDateTime SubmitDate; // the first date given (without time)
};

// The first row gives the registry number; the submission date is the first
// row's, or while that is empty the next row's. A row of another date, else
// of another registry number, refuses the whole export.
TFssExportChoice ChooseFssExportRows(const QList<TFssExportRow>& rows);
