#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/accounting/reports/accreportframe.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class TDateEdit;
class TLwEditCustom;

// The filter dialogs of the accounting reports: "Фильтр" with "Применить".
// The period row (both dates required, a start after the end refused with
// "Начальная дата больше конечной!"), "Баз.счет" and "Группа" (which
// exclude each other; the group row only where groups are available), the
// RUZ of a head-branch user, and, where a dialog asks for them, the boxes
// of the financing sources. A base account marked required is required only
// while no group is chosen. It writes nothing; the caller takes the values.
class TFormFltAcc : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormFltAcc(bool withSources, QWidget* parent = nullptr);

    TDateEdit* EDateBeg() const { return eDateBeg_; }
    TDateEdit* EDateEnd() const { return eDateEnd_; }
    TLwEditCustom* EAcc() const { return eAcc_; }
    TLwEditCustom* ECurGrp() const { return eGrp_; }
    QWidget* GroupRow() const { return groupRow_; }
    QComboBox* EReg() const { return eReg_; }
    QGroupBox* SrcFinBox() const { return srcBox_; }
    QCheckBox* SrcFinCheck(int element) const;
    // The base account must be given (unless a group replaces it).
    bool AccRequired = false;

    // The values in: the condition, and whether groups are offered.
    void SetCond(const TAccReportCond& cond);
    // The values out, over what the caller gave.
    void GetCond(TAccReportCond& cond) const;

    QString GetOkCaption() const override;
    bool CheckAll() override;

protected:
    // A row of the dialog under the period, base account, group and RUZ
    // rows (and the sources' frame).
    void AddRow(const QString& caption, QWidget* control);
    void AddToSources(QWidget* control);
    void showEvent(QShowEvent* event) override;

private:
    void AccChosen();
    void GroupChosen();
    bool PickFromBook(int number, TLwEditCustom* editor);

    TDateEdit* eDateBeg_;
    TDateEdit* eDateEnd_;
    TLwEditCustom* eAcc_;
    TLwEditCustom* eGrp_;
    QWidget* groupRow_;
    QComboBox* eReg_;
    QGroupBox* srcBox_ = nullptr;
    QList<QCheckBox*> srcChecks_;
    bool groupsAvailable_ = false;
};

// Shows the dialog modally through the framework's runner; true on
// "Применить".
bool RunFilterDialog(TFormFltAcc& dialog);

// The report windows of the accounting: a list of rows built anew for each
// opening from the window's condition. The filter dialog comes first (and
// again from "Фильтр"); its cancel leaves the window unopened. A build makes
// its work tables, fills them and reads its rows in one transaction, so the
// rows are of one moment and nothing stays behind, whatever fails.
class TAccReportWindow : public TGridTools {
    Q_OBJECT

public:
    explicit TAccReportWindow(QWidget* parent = nullptr);

    TAccReportCond Cond;

    // The title the caption starts with.
    virtual QString ReportTitle() const = 0;
    // What the caption says after the period, before the budget's line.
    virtual QString CaptionAfterPeriod() const { return QString(); }
    // The dialog of the report; true when the user applied it.
    bool AskFilter() override = 0;

    bool CheckCanOpen() override;
    void PrepareOpen() override;
    void PrepareQuery() override;
    void UpdateCaption() override;
    void GridDblClick() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // Amounts as accountants read them: "1 234 567,89", no currency sign.
    QString GetMoneyFormat() const override;
    // The field of the grid's current column ("" without one).
    QString CurrentFieldName() const;

protected:
    // A title bar holds one line: the caption's line breaks (which the
    // printed heading keeps) become spaces there.
    void changeEvent(QEvent* event) override;
    virtual void BuildReport(TLwQuery& query) = 0;
    virtual QStringList SelectLines() const = 0;
    // The postings behind the current cell of the field; nothing by default.
    virtual void DrillDown(const QString& field) { Q_UNUSED(field); }

private:
    // The caption, lines and all, last handed to the print.
    QString printedCaption_;
    bool oneLining_ = false;
};

// Opens a report window as a free window of its own: its filter first; a
// cancelled filter frees it at once.
void OpenAccReport(TAccReportWindow* window);
