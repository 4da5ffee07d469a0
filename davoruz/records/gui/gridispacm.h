#pragma once

#include "libmain/forms/gridtools.h"

class QComboBox;
class QSpinBox;

namespace davoruz {

// "Список пачек индивидуальных сведений для ПФР СЗВ-M": the packs of the
// monthly records of a year, month and branch, computed from the records
// each time the list opens. Adding generates a new pack of the chosen
// month, changing opens the pack's records, "Сохранить XML" writes the
// pack's file; "Утилиты" lists people recorded twice and renumbers packs.
class TGridISPacM : public TGridTools {
    Q_OBJECT

public:
    explicit TGridISPacM(QWidget* parent = nullptr);

    QSpinBox* YearEdit() const { return yearEdit_; }
    QComboBox* EMonth() const { return eMonth_; }
    QComboBox* EReg() const { return eReg_; }
    QAction* SaveXmlItem() const { return saveXml_; }
    int Year() const { return year_; }
    // -1 when none is chosen, else 1 to 12.
    int Month() const { return month_; }
    // 0 when none is chosen.
    int Reg() const { return reg_; }

    void Generate();
    void OpenPack();
    void ExportPack();
    // Shows the people recorded twice; true when there are none.
    bool CheckDuplicates();
    void Renumber();

    bool Operation(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

private:
    void YearEditChange();
    void EMonthChange();
    void ERegChange();
    void ReopenIfShown();
    int CurrentInt(const char* field) const;

    int year_ = 0;
    int month_ = -1;
    int reg_ = 0;
    QSpinBox* yearEdit_;
    QComboBox* eMonth_;
    QComboBox* eReg_;
    QAction* saveXml_;
};

// Opens the main window's pack list, or brings the open one to the front.
void ShowSzvmPacks(QWidget* mainForm);

} // namespace davoruz
