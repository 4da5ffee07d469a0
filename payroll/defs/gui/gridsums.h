#pragma once

#include "libmain/forms/gridtools.h"

// "Списки суммирования": every dated version of every summation list. The
// card is TFormZpSLst; what the user may do follows the payroll rights:
// adding, changing and deleting with "Настройка расчетов", changing alone
// with "Списки/Разрядные таблицы", choosing in select mode.
class TGridSums : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSums(QWidget* parent = nullptr);

    // The rights the window follows; taken from the user's payroll rights.
    bool RightCalcSettings = false;
    bool RightLists = false;
    bool SelectMode = false;

    int Execute() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void InitCardForm(int code, QDialog* card) override;
};

// Opens the list of summation lists (one window at a time). In select mode
// answers the ID of the chosen list, 0 when none was chosen.
int ShowSummationLists(bool select);
