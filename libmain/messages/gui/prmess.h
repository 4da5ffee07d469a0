#pragma once

#include "libmain/messages/messagestore.h"
#include "libmain/print/engine/prform.h"

class TLwDatabase;

// The printed form of one mail-like message: its subject, sender, date of
// sending and first view over the message's text.
class TPrMess : public TPrDetailForm {
public:
    TPrMess();

    TprLabel* prSubject;
    TprLabel* prSrcUsrName;
    TprLabel* prRegDate;
    TprLabel* prViewDate;
    TprDBText* prBody;
};

// A date as the printed message shows it: "14 декабря 2026".
QString PrMessDate(TDateTime value);
// Fills the form for the message: the first view by anyone ("не прочитано"
// without one) and the message's text as the detail.
void FillPrMess(TPrMess& form, const TPlMessage& message, TLwDatabase* db);
// Prints the message (a preview when the grid print settings ask for one).
bool PrintPlMessage(const TPlMessage& message, TLwDatabase* db);
