#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>

class TLwQuery;
class TProvRec;
struct TTemplatePosting;

// Operation templates (buhhoper with their lines in buhdoper) and the
// postings of one source document: what the template windows, the postings
// page of a document and the operation card do to the tables. Every change
// of several rows runs in one transaction of the accounting connection:
// it is written whole or not at all.

// The lines of one template.
int TemplateLineCount(TLwQuery& query, int code);
// Copies the lines of template source into template target, of the current
// chart; answers the number of lines copied.
int CopyTemplateLines(TLwQuery& query, int source, int target);
// "Недопустимое значение!" for a divisor of 0 ("/" with 0); empty when the
// line's sign and coefficient can be saved.
QString TemplateLineError(const QString& sign, double value);

// The kinds of a source-of-financing bit set (1 "Бюджет", 2 "ПД", 4 "ЦС и
// БП"), joined by ",".
QString SrcFinText(int bits);
// A filter on the source of financing that always lets templates without
// one through: ((cond) OR (COALESCE(field,0)=0)), the condition wrapped in
// NOT (...) when inverted; empty for an empty condition.
QString SrcFinTemplateCond(const QString& cond, const QString& field, bool inverted);

// The change of marked templates: the ticked fields take the values.
struct TTemplateChange {
    bool SetBaseAcc = false;
    QString BaseAcc;
    bool SetSrcFin = false;
    int SrcFin = 0;
    bool SetShifr = false;
    QString Shifr;
    bool SetName = false;
    QString Name;
    bool SetPlace = false;
    QString Place;
    bool Any() const { return SetBaseAcc || SetSrcFin || SetShifr || SetName || SetPlace; }
};
// "UPDATE buhhoper SET <ticked assignments> WHERE Code=<code>"; the
// assignments in the order BaseAcc, SrcFin, Shifr, Name, Place.
QString TemplateChangeSql(const TTemplateChange& change, int code);
// Changes the templates in one transaction (one batch of statements);
// nothing is changed when a statement fails (the error leaves the call).
void ChangeTemplates(TLwQuery& query, const TTemplateChange& change, const QList<int>& codes);

// A source document of postings: its source table and id, and the header
// document its postings carry (HTable_Id, HDoc_Id).
struct TPostingDoc {
    QString HTableId;
    int HDocId = 0;
    QString TableId;
    int DocId = 0;
};
// The postings of the document by its source pair, for a column prefix
// ("Prv." or empty): Doc_Id=<id> AND COALESCE(Table_Id,'')=<table>.
QString DocPostingsCond(const QString& prefix, const TPostingDoc& doc);

// The totals of a document's postings; AccountTotal sums the postings whose
// debit (withDeb) and/or credit (withCre) account is one of accountList
// (","-separated) or below one of them: the document total when the list is
// empty or neither side is asked.
struct TDocPostingTotals {
    int Count = 0;
    Currency Total;
    Currency AccountTotal;
};
TDocPostingTotals DocPostingTotals(TLwQuery& query, const TPostingDoc& doc, const QString& accountList, bool withDeb,
                                   bool withCre);
// The same for the postings a condition on BUHPROV as Prv selects (a
// document's postings of every source, say).
TDocPostingTotals PostingTotals(TLwQuery& query, const QString& cond, const QString& accountList, bool withDeb,
                                bool withCre);
// " Кол-во проводок : N на сумму : 1 234,5" and, with an account list and a
// side, " ; Сумма по дебету и кредиту счета <list> : <sum>" (or "по
// дебету", "по кредиту"). Sums in "#,##0.##".
QString DocTotalsLine(const TDocPostingTotals& totals, const QString& accountList, bool withDeb, bool withCre);

// The earliest registration date of the document's postings (0 without).
TDateTime EarliestDateReg(TLwQuery& query, const TPostingDoc& doc);
// Deletes every posting of the document in one statement; answers how many.
int DeleteDocPostings(TLwQuery& query, const TPostingDoc& doc);
// Writes the document's number and date into all its postings in one
// statement. A registration date that equalled the old document date moves
// with it, but only when the new date is open and the old one was too: a
// registration date never moves into or out of the closed period. Postings
// are found by the header pair when HDocId is set, else by the source pair.
int UpdateDocPostings(TLwQuery& query, const TPostingDoc& doc, const QString& numDoc, TDateTime newDate);

// The verdict of one posting of a document (CheckPostings): 3 an account
// not in the chart, 2 an account with sub-accounts, 1 an account of another
// source of financing than the document's, 0 none; debit side first.
struct TPostingRowFacts {
    bool DebKnown = true;
    bool DebHasSub = false;
    int DebSrcFin = 0;
    bool CreKnown = true;
    bool CreHasSub = false;
    int CreSrcFin = 0;
};
int PostingRowFault(const TPostingRowFacts& row, int docSrcFin, bool& debit);
// Walks the rows in order: the first 3 or 2 stops the walk at that row;
// otherwise the last row with 1 (code 1), else none (0). row answers the
// row the list should stand on (-1: where it stood).
int CheckPostingRows(const QList<TPostingRowFacts>& rows, int docSrcFin, bool& debit, int& row);

// The postings a template makes for a document (the generator's rules: one
// posting per line in the lines' order, the sum by the line's sign and
// coefficient, placeholders put in), written together in one transaction.
// A posting whose account cannot take postings goes to askCard first (the
// posting card, which edits it without writing); a cancel there writes
// nothing. A closed registration date writes nothing after the message.
// Answers the key of the first posting written, 0 when none.
using TPostingAsk = std::function<bool(TProvRec& rec)>;
int ApplyTemplateToDoc(const TTemplatePosting& args, const TPostingAsk& askCard);
