#pragma once

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TFltForm;
class TXLObject;
class TXLParamItem;
class TXLPointParamData;

// "Отчет": the run window of a user's spreadsheet report. The page "Фильтр"
// holds the report's filter, the page "Параметры" the parameters the user
// fills in (no filter field, no entry point name); "Показать" builds the
// workbook and opens it in the desktop's spreadsheet program, "Печать"
// prints it the number of copies typed, "Печать..." through the print
// dialog. Without filter fields and parameters there are no pages.
// Component names: Pages, PgFlt, pgParam, GridParam, ProgressBar, BtnOk,
// BtnPrint, BtnDialog, BtnCancel, eCopyCount.
class TFormXLReport : public QDialog {
    Q_OBJECT

public:
    // The definition must be loaded; pointParams may be null (not owned).
    TFormXLReport(TXLObject& object, const TXLPointParamData* pointParams, QWidget* parent = nullptr);
    ~TFormXLReport() override;

    int Copies() const { return copies_; }
    void SetCopies(int copies);

    // Checks the filter and the parameters, builds the workbook and shows
    // or prints it; false when a check failed or the run did not succeed
    // (the reason shown).
    bool Run(bool print, bool dialog);

    QTableWidget* GridParam() const { return gridParam_; }

private:
    void FillGrid();
    void CellEdited(int row, int column);
    void SetupDropDowns();

    TXLObject& object_;
    const TXLPointParamData* pointParams_;
    std::vector<TXLParamItem*> asked_;
    QTabWidget* pages_ = nullptr;
    TFltForm* fltForm_ = nullptr;
    QTableWidget* gridParam_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* eCopyCount_ = nullptr;
    int copies_ = 1;
    bool filling_ = false;
};

// Loads the report's definition into the program's report object and runs
// its window modally.
void RunReportModal(int reportId, const TXLPointParamData* pointParams);
