#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

// Transfer lists: the amounts withheld for payment recipients and sent on
// by post, through a bank or paid in cash. A list is a header row of
// ZpVedomHdr (its family in VedPrefix) and positions in a list table. While
// a list window is open its positions live in a temporary work table of
// the session; generation fills it from the results, loading from the
// saved list, and saving replaces the saved list by it.
//
// Rows of a list: NN 1 TS 1 a position's generated amounts, NN 1 TS 2 its
// corrections (the same ID), NN 2 the totals row of the generated amounts.

enum class TTransferKind { Post, Bank, Cash };

struct TTransferKindInfo {
    TTransferKind Kind;
    QString Prefix;     // VedPrefix of the headers
    QString ListTable;  // ZpAlimToPost or ZpAlimToBank
    QString WorkTable;  // the session's temporary table
    QString Title;      // the list's title in menus and prints
    QString Recipients; // the condition on the recipient's kind (alias Cr)
};
const TTransferKindInfo& TransferKindInfo(TTransferKind kind);
// The kind of a header's prefix; Post for an unknown one.
TTransferKind TransferKindByPrefix(const QString& prefix);
// The amount columns a clerk may correct, ";"-joined.
QString TransferEditableColumns(TTransferKind kind);

// A new header: NumVed the family's largest plus 1, taken under a lock of
// the family so that two clerks never get one number; Name "Ведомость от
// dd.mm.yyyy hh:mm" of now. One transaction.
struct TStatementHeader {
    int Id = 0;
    int NumVed = 0;
    QString Name;
};
TStatementHeader InsertStatementHeader(PgConnection& connection, const QString& prefix, int reg, TDateTime now);

// What a clerk may change of a header in the list window.
struct TStatementHeaderEdit {
    int NumVed = 0;
    QString Name;
    int CodeType = 0;
};

// The work table, emptied (made when missing). withIdentity: ID numbers
// itself (a generation), yet takes the explicit IDs of a loaded list too.
void PrepareWorkTable(PgConnection& connection, TTransferKind kind, bool withIdentity);
void DropWorkTable(PgConnection& connection, TTransferKind kind);

// What a generation reads: Where the filter's condition on the results
// (aliases res, emp, Nu, Plc, Reg; empty: none); the code conditions on
// res.NuCode (empty: every code); PayRec a condition on Zdn.PayRec.
struct TTransferGenParams {
    QString Where;
    QString PerevCodes; // by post: the postal transfer; bank and cash: the transferred codes
    QString SborCodes;  // by post: the postal fee
    QString PayRec;
    int AllNachCode = 0;
    int NalogCode = 0;
};
// Fills the work table from the results, one transaction. By post: one
// position per employee, top subdivision and recipient of kind 2, each with
// the employee's full accrued and tax; the totals row counts the accrued and
// tax of an employee once, however many positions he has. Bank: kinds 1
// and 3; cash: kind 4.
void GenerateTransferList(PgConnection& connection, TTransferKind kind, const TTransferGenParams& params);
// Fills the work table from the saved list, IDs unchanged.
void LoadTransferList(PgConnection& connection, TTransferKind kind, int hdrId);
// Replaces the saved list by the work table and, when given, writes the
// header's edits: one transaction, so a failure keeps the saved list.
void SaveTransferList(PgConnection& connection, TTransferKind kind, int hdrId,
                      const TStatementHeaderEdit* header = nullptr);
// Deletes a list whole, one transaction: the invoices (Bill, with their
// ListPay lines) its 'Bill' links name, its links, positions and header.
// Documents linked under another table ('Plp' payment orders) stay.
void DeleteTransferList(PgConnection& connection, TTransferKind kind, int hdrId);

// The typed text of a corrected amount: a number ("," or "." decimal), at
// most three decimals; 0 when it is no number.
QString CorrectionValue(const QString& typed);
// Writes a correction into the correction row (TS 2) of the position.
void WriteCorrection(PgConnection& connection, TTransferKind kind, const QString& column, int positionId,
                     const QString& typed);
// Bank and cash: IsPL of every position, the payment orders its 'Plp' links
// of the list point to (only orders that exist).
void MarkPaymentOrders(PgConnection& connection, TTransferKind kind, int hdrId);

// The row kinds a list shows ("Тип суммы"): 0 both added, 1 generated, 2
// corrections; the condition on the work table's alias Tmp.
QString SumTypeCondition(int sumType);

// Payment orders of marked positions.
struct TPaymentOrderParams {
    int BegNum = 0;
    int Step = 1;
    QString Post;  // kind of payment
    QString Fix;   // purpose of payment
    QString Place; // accounting workplace
    int Firm = 0;  // the current legal entity
    TDateTime Date;
    int HdrId = 0;
};
struct TPaymentOrderRow {
    int PositionId = 0;
    int KeyCorr = 0;
    Currency Sum;
};
struct TPaymentOrderOutcome {
    QList<int> Numbers;   // the numbers written, in order
    QStringList Messages; // one per order, then the end message
    QString Refusal;      // nothing written, and why
};
// Writes one order per row with a recipient, numbered BegNum+Step,
// BegNum+2·Step… in row order, each with the purpose, and links it to its
// position ('Plp'), so the list shows "ПЛ". Rows without a recipient (the
// totals row) make no order. One transaction under a lock of the numbering:
// a number an existing order bears refuses the whole run.
TPaymentOrderOutcome GeneratePaymentOrders(PgConnection& connection, const TPaymentOrderParams& params,
                                           const QList<TPaymentOrderRow>& rows);
// The largest order number (0 without orders): the dialog's start.
int LargestPaymentOrderNumber(PgConnection& connection);
