#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "payroll/reports/sickleavecert.h"

#include <QMap>

#include <memory>

class QLabel;
class QToolBar;
class TFldEdit;
class TLwFldUpDown;
class TRepMenuItem;
class TTableRec;

// "Справка о среднем заработке для больничных листов": the workbook filled
// from the requisites dialog's record and the years it computed.
class TRepSrFoBol : public TXLObjectSimple {
public:
    TRepSrFoBol();

    // What to print from (the dialog's); neither owned.
    const TTableRec* Rec = nullptr;
    const TSickCertData* Data = nullptr;

    bool Print(bool toPrinter, bool showDialog) override;
    // The parameters and data sources of the workbook, without building it.
    void FillEngine();
};

// "Реквизиты предприятия": the organisation's requisites as an insurer, the
// certificate's number and its three years for one person (MainSpr,
// MainCode). The tool bar's "Справка о среднем заработке для больничных
// листов" computes the years when they changed and prints; a computation
// that fails says why and prints nothing.
//
// The requisites typed here print at once but reach the organisation's
// settings only when the clerk saves ("Сохранить"); a cancelled dialog
// leaves them as they were. The save writes the certificate number and the
// changed requisites in one transaction, under a lock: another clerk's
// requisite saved meanwhile is kept where this one did not change it, and
// refuses the save where both did; a number another clerk saved meanwhile is
// not given twice.
class TFormCfgZpFoBol : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCfgZpFoBol(QWidget* parent = nullptr);
    ~TFormCfgZpFoBol() override;

    // Fills the record for the person: the requisites from the
    // organisation's settings, the next certificate number, the years of
    // the current calculation month; opens the dialog in change mode.
    void Prepare(int mainSpr, int mainCode);

    TTableRec* Rec() const { return rec_.get(); }
    const TSickCertData& Data() const { return data_; }
    bool YearsChanged() const { return yearsChanged_; }
    bool RequisitesChanged() const { return requisitesChanged_; }
    QToolBar* ToolBar() const { return toolBar_; }
    // nullptr without the spreadsheet report tables.
    TRepMenuItem* ReportItem() const { return reportItem_; }
    TFldEdit* Editor(const QString& objectName) const;
    TLwFldUpDown* EYear(int index) const { return years_[index]; }
    QLabel* Employee() const { return employee_; }

    // The years' earnings and days into Data; false after the message.
    bool Calculate();
    // What the report item does for a kind (1 print, 2 show, 6 print
    // settings, 7 template).
    bool RunReport(int kind);

    bool CheckAll() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void RecordChanged(TFldRec* field);
    bool SaveSettings();

    std::unique_ptr<TTableRec> rec_;
    TSickCertData data_;
    QToolBar* toolBar_ = nullptr;
    TRepMenuItem* reportItem_ = nullptr;
    TLwFldUpDown* years_[3] = {};
    QLabel* employee_ = nullptr;
    QList<TFldEdit*> requisiteEditors_;
    // The requisites and the stored number as the dialog showed them.
    QMap<QString, QString> shown_;
    int shownNom_ = 0;
    bool yearsChanged_ = true;
    bool requisitesChanged_ = false;
    bool binding_ = false;
};

// The employee list's "Справка о среднем заработке для б/л": the dialog for
// the person, shown modally.
void ShowCfgZpFoBol(int mainSpr, int mainCode, QWidget* parent = nullptr);
// The same for an employee card (its person).
void ShowCfgZpFoBolForEmployee(int keyEmp, QWidget* parent = nullptr);
