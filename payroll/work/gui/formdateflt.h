#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/datetime.h"

class TDateEdit;

// "Фильтр на период": a start ("c") and an end ("по") date, both required;
// OK refuses a start after the end. A dialog without a record.
class TFormDateFlt : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDateFlt(QWidget* parent = nullptr);

    TDateEdit* EBegDate() const { return eBegDate_; }
    TDateEdit* EEndDate() const { return eEndDate_; }

    bool CheckAll() override;

private:
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
};

// Asks the period in the dialog, starting from the given dates; true with
// the edited dates on OK, the dates untouched otherwise.
bool AskDateRange(TDateTime& start, TDateTime& end);
