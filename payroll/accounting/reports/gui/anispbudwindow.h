#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "payroll/accounting/reports/anispbud.h"
#include "payroll/accounting/reports/gui/accreportwindow.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class TRepMenuItem;

// 'Фильтр "Анализ использования бюджета"': the period, the sources, the
// RUZ, "Расшифровывать по RUZ" and "Состояние RUZ" (not closed, closed,
// all).
class TFormFltAnIspBud : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltAnIspBud(QWidget* parent = nullptr);

    QCheckBox* EByBranch() const { return eByBranch_; }
    QRadioButton* RGClose(int index) const;

    void SetOptions(const TAnIspBudOptions& options);
    void GetOptions(TAnIspBudOptions& options) const;

private:
    QCheckBox* eByBranch_;
    QButtonGroup* rgClose_;
};

// "Настройка для сохранения отчета": the folder of the saved workbooks, the
// department's code and name. A code that is not a whole number is refused.
class TFormPathCbcSet : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormPathCbcSet(QWidget* parent = nullptr);

    QLineEdit* ECurPathCbc() const { return ePath_; }
    QLineEdit* ECurReg() const { return eReg_; }
    QLineEdit* ECurRegName() const { return eRegName_; }
    QPushButton* FolderButton() const { return folder_; }

    bool CheckAll() override;

private:
    QLineEdit* ePath_;
    QLineEdit* eReg_;
    QLineEdit* eRegName_;
    QPushButton* folder_;
};
// Shows the dialog with the stored values; on OK writes them. True on OK.
bool ShowPathCbcSet(QWidget* parent = nullptr);

// The workbook of the stored analysis of a department's quarter, from the
// template stored under "Анализ использования бюджета". The program writes
// it into the settings' folder as <HdrPath>.xlsx itself (the template's
// own save macro is never run), then shows or prints it.
class TRepprAnIspBud : public TXLObjectSimple {
public:
    TRepprAnIspBud();

    TDateTime DateBeg;
    TDateTime DateEnd;
    int Year = 0;
    int Quarter = 0;
    int Department = 0;
    // Where the last build wrote the workbook.
    QString WrittenPath;

    bool Print(bool toPrinter, bool showDialog) override;
};

// "Анализ использования бюджета" (TGridAnIspBud): a row per КБК and КОСГУ
// with the amounts that must agree and the control sum, coloured by what
// is off; a double click on an amount shows its postings, debit above and
// credit below.
class TGridAnIspBud : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridAnIspBud(QWidget* parent = nullptr);

    TAnIspBudOptions Options;

    QString ReportTitle() const override;
    void UpdateCaption() override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // The report item (nullptr without the spreadsheet report tables).
    TRepMenuItem* ReportItem() const { return reportItem_; }
    // The item's kinds: 1 print, 2 show, 6 settings, 7 the template.
    void ReportClicked(int kind);
    // The rows as they are stored.
    QList<TAnIspBudSaveRow> SaveRows() const;
    // The background and mark of a shown row.
    TAnIspBudMark RowMark(int row) const;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;

private:
    void ShowReportItem();
    TRepMenuItem* reportItem_ = nullptr;
};

void RegisterAnIspBudCommands();
