#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

// The employee card's first page: the card's properties as a read-only list
// (subdivision, category, group, payment system, post, calendar, the
// working period, birth date, sex, account, transfer date), rebuilt from the
// card's record whenever the page is shown. "История карточки" opens the
// card's transfers.
class TGridEmpRec : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridEmpRec(QWidget* parent = nullptr);

    TMTable& Properties() { return table_; }
    // Rebuilds the rows from the master record (the card's).
    void BuildProperties();

    int Execute() override;
    void GetColumnDefs(QStringList& lines) override;
    bool DoAction(int code) override;

    // What "История карточки" runs with the card's employee key.
    static std::function<void(int keyEmp)>& HistoryHandler();

private:
    TMTable table_;
};
