#pragma once

#include "platform/datetime.h"

#include <QString>

class TLwQuery;
class TTableRec;

// Kinds of the rows of ZpDocs: personnel orders, the transfer documents
// book and the two kinds of input documents.
enum TDocKind : int {
    kDocAdmittance = 1,
    kDocDismissal = 4,
    kDocTransfer = 5,
    kDocChangeChar = 6,
    kDocTransferBook = 10,
    kDocInputByTemplate = 20,
    kDocTaskInput = 21,
};

// Input documents are numbered by the program (per place, and per template
// for documents by template); orders take the number the clerk types.
bool DocNumberedAutomatically(int kind);
// The rows a new document's number counts among.
QString DocNumberCondition(int kind, int place, int itemCode);

// Inserts a new document. An automatically numbered one takes the next
// number of its place (and template) under the next-code lock in the same
// transaction, so two users adding at once get different numbers. False
// after showing the error when the row could not be written.
bool InsertDoc(TTableRec& doc);

// The comment of a document by template: the template's name and, in
// brackets, each code of its lines with the month (the document's
// calculation month moved by the line's shift) it is entered for; a code
// and month already listed are listed once ("Премия (100 за Март 2024, 200
// за Февраль 2024)").
QString ComposeInputDocComment(TLwQuery& query, int itemCode, TDateTime calcMY);

// The message refusing the deletion of a document, empty when it may go:
// an input document with a task of a closed calculation stays.
QString DocDeleteRefusal(TLwQuery& query, int kind, int id);
// The message refusing a change, empty when it may be changed: a document
// by template belongs to the calculation month it was made in.
QString DocChangeRefusal(int kind, TDateTime docCalcMY, TDateTime currentCalcMY);

// How an order key shows in an order field: the number as code text, and
// "от dd.mm.yyyy" and the comment, blank-separated, as name text (either
// part left out when empty). Both are empty for key 0 or a missing row.
void DocDisplayTexts(TLwQuery& query, int key, QString& code, QString& name);
