#pragma once

#include "davoruz/records/gui/gridpacklist.h"

class QComboBox;

namespace davoruz {

// "Список пачек индивидуальных сведений для ПФР СЗВ-M": the packs of the
// monthly records of a year, month and branch, computed from the records
// each time the list opens. Adding generates a new pack of the chosen
// month, changing opens the pack's records, "Сохранить XML" writes the
// pack's file; "Утилиты" lists people recorded twice and renumbers packs.
class TGridISPacM : public TGridPackList {
    Q_OBJECT

public:
    explicit TGridISPacM(QWidget* parent = nullptr);

    QComboBox* EMonth() const { return PeriodEdit(); }
    QAction* SaveXmlItem() const { return saveXml_; }
    // -1 when none is chosen, else 1 to 12.
    int Month() const { return PeriodIndex() >= 0 ? PeriodIndex() + 1 : -1; }

    void Generate() override;
    void OpenPack() override;
    void ExportPack();

    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    QStringList PacksSql() const override;
    QStringList DuplicatesSql() const override;
    void RenumberPacks(int start, int step) override;

private:
    QAction* saveXml_;
};

// Opens the main window's pack list, or brings the open one to the front.
void ShowSzvmPacks(QWidget* mainForm);

} // namespace davoruz
