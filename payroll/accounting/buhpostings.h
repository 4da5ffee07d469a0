#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QString>

#include <functional>

class TLwQuery;
class TProvRec;

// Postings made from operation templates, and the checks a posting's
// accounts pass before it is written.

// One application of an operation template to a source document. DebAcc and
// CreAcc stand for the lines' placeholders "ДБ" and "КР"; ZhoCode 0 keeps
// each line's journal; Reg 0 is the current user's RUZ; КБК and КОСГУ that
// are not empty replace the lines' own.
struct TTemplatePosting {
    QString NumDoc;
    QString HTableId;
    int HDocId = 0;
    TDateTime DateDoc;
    TDateTime DateReg;
    QString TableId;
    int DocId = 0;
    Currency Sum;
    QString DebAcc;
    QString CreAcc;
    int ZhoCode = 0;
    int TemplateCode = 0;
    int BudCode = 0;
    QString DebCbc;
    QString CreCbc;
    QString DebCosgu;
    QString CreCosgu;
    int Reg = 0;
    bool CheckAccounts = false;
};

// Writes one posting per line of the template, in the lines' order, each in
// its own statement (the postings written before a failure stay). A date in
// the closed period writes nothing after the closed-period message. With
// CheckAccounts a posting whose debit or credit account cannot take
// postings is offered on the posting card (PostingCardEditor) in add mode;
// cancelling it ends the run. A call without a document makes the first
// posting its own document and gives the later ones its key. Answers the key
// of the first posting written, 0 when none.
int MakePostingsFromTemplate(const TTemplatePosting& args);
// The lines of the template in their order (SELECT * FROM buhdoper).
void OpenTemplateLines(TLwQuery& lines, int templateCode);
// The posting the current line of lines makes for args under the document
// docId (0: the posting will be its own document); rec is cleared first.
void FillTemplatePosting(TProvRec& rec, TLwQuery& lines, const TTemplatePosting& args, int docId);

// The posting card's entry (EditPosting): mode of the card, the posting,
// repeated adds, all RUZ offered. Installed by the windows; without one a
// posting that needs the card is not written and ends the run.
using TPostingCardEditor = std::function<bool(int mode, TProvRec& rec, bool repeatAdd, bool allCou)>;
TPostingCardEditor SetPostingCardEditor(TPostingCardEditor editor);
const TPostingCardEditor& PostingCardEditor();

// True when the trimmed account is empty, holds "*", is no account of the
// current chart or has sub-accounts.
bool IsBadPostingAcc(const QString& acc);

// False when a forbidden pair of the current chart (BuhPrvInvalid) lies on
// the posting's accounts or above them: a pair on 401.20 / 302.11 forbids
// 401.20.5 / 302.11 as well. True without the table.
bool PostingAllowed(TLwQuery& query, const QString& deb, const QString& cre);

// Why a side's account cannot take the posting; the message the posting
// card shows, empty when the account is good (an empty account is refused
// without a message: the required-field check has said so).
enum class TPostingAccFault { None, Empty, Placeholder, Missing, HasSub, NoCbc };
TPostingAccFault CheckPostingAcc(const QString& acc, const QString& cbc, QString& message);

// The RUZ rule of a posting: a user of a branch that is not the head branch
// must have his own RUZ on one side. The message, empty when the pair passes.
QString PostingRuzError(int debReg, int creReg);
