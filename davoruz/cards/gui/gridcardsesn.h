#pragma once

#include "libmain/forms/gridtools.h"

#include <QList>

class TFltIntSimple;
class TFltZpPlaces;
class TRepMenuItem;

// "Карточки единого социального налога": the tax cards of the filter
// (preset to the current income place and year) as persons with their
// dates. Enter, a double click or "Изменить" opens the card
// (TEsnCardForm); the list adds, copies and deletes nothing. "Печать"
// offers the individual card ("Печать карточки") and the Excel form
// "Карточка ЕСН-2011" of the current, the marked or every listed card.
class TGridCardsESN : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCardsESN(QWidget* parent = nullptr);

    TFltZpPlaces* FltPlace() const { return fltPlace_; }
    TFltIntSimple* FltYear() const { return fltYear_; }
    // The Excel form's item; nullptr without spreadsheet templates.
    TRepMenuItem* ReportItem() const { return report_; }

    // CardKey of the current row, of the marked rows, of every row.
    QList<int> CurrentKeys() const;
    QList<int> MarkedKeys() const;
    QList<int> AllKeys() const;

    // The current income place offered in the place field.
    bool AskFilter() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    bool RunCard(int code, QDialog* card) override;

private:
    void AddFilterFields();
    void AddPrints();

    TFltZpPlaces* fltPlace_ = nullptr;
    TFltIntSimple* fltYear_ = nullptr;
    TRepMenuItem* report_ = nullptr;
};

// Opens the main window's list of unified-social-tax cards, or brings the
// open one to the front.
void ShowCardsEsnList(QWidget* mainForm);
