#pragma once

#include "payroll/sheets/sheetclosing.h"
#include "payroll/work/poststatement.h"
#include "platform/datetime.h"

#include <QString>

class PgConnection;

// What the payment-sheet card writes: the header fields a clerk edits. The
// calculation, place and subdivision stay as generation made them; the
// totals follow the lines and the closing date the closing.
struct TSheetCardHeader {
    int VedKey = 0;
    QString VedNum;
    TDateTime VedDate;
    TDateTime VedPer;
    int Bud = 0;    // 0: none
    int BankId = 0; // 0: none
    int KasCode = 0;
    int BuhCode = 0;
    QString Comm;
    TDateTime BegDate;
    TDateTime EndDate;
};

// The integer value of a sheet number as its postings number it: the
// number when it is an integer, else 0.
int SheetNumberValue(const QString& number);

// Saves the card in one transaction: the header, and the sheet's postings
// (BUHPROV rows whose header document is the sheet) take the new number
// when it differs from oldNumber and is a whole number other than 0, and
// the new date when it differs from oldDate. Refused, with nothing
// written, when the sheet is gone ("Ведомость не найдена") or closed
// meanwhile ("Ведомость закрыта"). A failing statement throws and leaves
// nothing written.
TSheetResult SaveSheetCard(PgConnection& connection, const TSheetCardHeader& header, const QString& oldNumber,
                           TDateTime oldDate);

// Replaces the sheet's postings in one transaction: its operation
// documents are posted again (PostStatement) with the number, the
// document date and the period as registration date, and every posting
// whose header document is the sheet gives way to the postings of the
// documents' operation templates (a posting per template line, as the
// payroll accounting document's), of the branch ruz; a document whose
// template gives no line keeps one posting under its own accounts.
// Answers the number of postings written;
// throws "Ведомость не найдена" when the sheet is gone (another clerk's
// delete is waited for).
int RecreateSheetPostings(PgConnection& connection, int key, const QString& number, TDateTime vedDate, TDateTime vedPer,
                          const TPostingContext& context, int ruz);
