#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/refclass.h"
#include "platform/datetime.h"

inline constexpr int kUsrRefNumber = 98;

// One row of the users' table UsrList, keyed by the user code. A new user
// takes the next free code under the next-code lock, so two administrators
// adding at once never share a code; deleting a user removes his rights
// rows in the same transaction.
class TUslRec : public TTableRec {
public:
    explicit TUslRec(const QString& databaseName);

protected:
    bool DoInsert() override;
    bool DoDelete() override;
};

// The users of the system (book 98): short name as shifr, the user's name,
// the hidden mark. Viewed and chosen only, until the rights say more.
class TUslRef : public TRefClass {
public:
    explicit TUslRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    int GetDefaultAccess() const override { return kAccessView; }
};

TCustomRef* UsrRef();
// Reads the user into the book's record; false without the book or user.
bool UserFound(int code);
// Empty when not found; the short name when it equals the name; else
// "(short) name", or the name alone without a short name.
QString UserDisplayName(int code);
// The date as short date text (when not 0), a blank and the user's display
// name (when not empty).
QString DateUserText(int code, TDateTime date);

// Registers book 98 unless a book of that number is registered already.
void RegisterUsrRef();
