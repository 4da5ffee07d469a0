#pragma once

#include "libmain/forms/childformavto.h"

// A card of the income program that writes its record together with what
// belongs to it (month lines, certificate lines, the payroll's copies) in
// one transaction: all of it or nothing. The record's lock is released only
// after the commit, so that no other user takes the record while its lines
// are being written. Deleting goes as the base card's.
class TIncCardForm : public TChildFormAvto {
    Q_OBJECT

public:
    using TChildFormAvto::TChildFormAvto;

    bool ApplyRec(int state, TTableRec* rec) override;
    void UnlockRec(TTableRec* rec) override;

protected:
    // The record and its lines in one transaction, the lock kept; false when
    // nothing was written (a server error is shown). A failed write leaves
    // the record's row version as it was read, so that the next try is not
    // taken for another user's change.
    bool WriteRecAndLines(int state, TTableRec* rec);

    // Inside the transaction, before the record is written; may throw.
    virtual void BeforeWriteRec(TTableRec* rec) { Q_UNUSED(rec); }
    // Inside the transaction, after the record is written: false (or a
    // throw) takes the record's write back too.
    virtual bool WriteLines(int state, TTableRec* rec) = 0;
    // After the commit.
    virtual void AfterWriteLines(TTableRec* rec) { Q_UNUSED(rec); }

private:
    bool deferUnlock_ = false;
};
