#pragma once

#include "libmain/forms/gridtools.h"

class TFltBoolean;

// "Блокировки": the documents the programs hold locked, with their age
// (bold from 9 hours, or when the processes are shown and the holder's
// session has ended) and "Разблокировать", which releases the marked locks
// (or the current one) whoever holds them, with a protocol.
class TGridLocked : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLocked(QWidget* parent = nullptr);

    // The filter's switch "Показывать процессы".
    TFltBoolean* ProcessSwitch() const { return fltProcess_; }
    bool WithProcesses() const;
    // The protocol of the last release.
    const QStringList& Protocol() const { return protocol_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

private:
    bool Unlock();
    bool RowBold(int row) const;

    TFltBoolean* fltProcess_;
    bool queryWithProcesses_ = false;
    QStringList protocol_;
};

// Opens the locks list modally; it is freed when it closes.
void ShowLocks();
