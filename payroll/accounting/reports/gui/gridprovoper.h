#pragma once

#include "payroll/accounting/gui/postingsbase.h"

#include <memory>

class TTableIdGetText;

// "Журнал операций": operations instead of single postings. The postings
// of one source document (one source table and document, budget and RUZ of
// entry) make one row with their count and total, built afresh on every
// open. A single posting is added on the posting card, a whole operation on
// the operation card; a row of several postings opens the operation card on
// its first posting, a row of one the posting card. An operation made by a
// document is changed only there, and only the RUZ that entered an
// operation changes or deletes it (others view it).
class TGridProvOper : public TGridPostingsBase {
    Q_OBJECT

public:
    explicit TGridProvOper(QWidget* parent = nullptr);
    ~TGridProvOper() override;

    int Execute() override;
    void PrepareOpen() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // Amounts as accountants read them: "1 234 567,89".
    QString GetMoneyFormat() const override;
    void DoAfterOpen() override;

protected:
    bool MayChangeRow(int reg) const override;

private:
    std::unique_ptr<TTableIdGetText> tableText_;
};

// The main window's "Журнал операций".
void RegisterProvOperWindows();
