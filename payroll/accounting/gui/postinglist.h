#pragma once

#include "payroll/accounting/gui/postingsbase.h"

#include <memory>

class QAction;
class QLabel;
class TAccGetText;
class TFltBoolean;
class TTableIdGetText;

// "КНИГА УЧЕТА ХОЗЯЙСТВЕННЫХ ОПЕРАЦИЙ": every posting of the current chart,
// of the list's budget (0: all budgets), that the user's branch sees on
// either side. Single postings are added on the posting card (repeatedly),
// whole operations on the operation card; a posting of an operation with
// several postings opens the operation card on its first posting. A posting
// written from a source document (a payment sheet, an order) is changed and
// deleted only from its document. Colours mark postings an accountant must
// look at (the legend names them); "Цветные проводки" and "Разные КОСГУ"
// of the filter pick them out. "Изменение отмеченных..." gives marked
// postings a new comment, within the user's branch.
class TGridProv : public TGridPostingsBase {
    Q_OBJECT

public:
    explicit TGridProv(QWidget* parent = nullptr);
    ~TGridProv() override;

    // A further condition of a drill-down (empty: none).
    QString ExtraWhere;

    QLabel* LTotal() const { return lTotal_; }
    QAction* NDoc() const { return nDoc_; }
    QAction* NAllSum() const { return nAllSum_; }
    QAction* NAccSum() const { return nAccSum_; }
    QAction* NSubSum() const { return nSubSum_; }
    QAction* NGroup() const { return nGroup_; }
    QAction* NCopy() const { return nCopy_; }
    QAction* NShowSum() const { return nShowSum_; }
    QAction* NChange() const { return nChange_; }
    TFltBoolean* FltColor() const { return fltColor_; }
    TFltBoolean* FltDifCosgu() const { return fltDifCosgu_; }

    // The joins the list's conditions read (journal, accounts, account
    // groups while their filter fields are on), one per line.
    QString FilterJoins() const;
    // The sum of the postings the filter lets through.
    QString SumText();
    // "Изменение отмеченных...": the new comment for the marked postings
    // (the current one when none is marked); postings outside the user's
    // branch stay marked.
    void ChangeMarked();
    // "Копирование отмеченных" (maintenance): asks the dialog and adds
    // nothing.
    void CopyMarked();
    // The dialog "Проводка" on the current row's comment: the new comment.
    bool AskMarkedComm(QString& comm);

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool MayChangeRow(int reg) const override;
    void UpdateActions(bool enabled) override;

private:
    void RefreshTotals();
    void ShowSumChanged(bool on);
    void ShowDoc();
    void ShowSums(bool byAnalytics, const QString& caption);
    void ShowGrouped();
    void CellStyle(int row, int column, bool current, bool marked, QColor& textColor, QColor& background) const;

    QLabel* lTotal_;
    QAction* nDoc_;
    QAction* nAllSum_;
    QAction* nAccSum_;
    QAction* nSubSum_;
    QAction* nGroup_;
    QAction* nCopy_;
    QAction* nShowSum_;
    QAction* nChange_;
    TFltBoolean* fltColor_ = nullptr;
    TFltBoolean* fltDifCosgu_ = nullptr;
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
    std::unique_ptr<TTableIdGetText> tableText_;
};

// Opens the postings list of the current budget (or brings the open one to
// the front).
void ShowPostingList(QWidget* mainForm);
// The main window's "Проводки".
void RegisterPostingListWindows();

class QCheckBox;
class QLineEdit;

#include "libmain/forms/childformavto.h"

// "Проводка": the new comment of the marked postings ("Содержание" ticked,
// up to 70 characters). It writes nothing itself.
class TFormProvsChg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormProvsChg(QWidget* parent = nullptr);

    QCheckBox* CComm() const { return cComm_; }
    QLineEdit* EComm() const { return eComm_; }
    void Start(const QString& comm);
    QString Comm() const;
    bool CheckAll() override;

private:
    QCheckBox* cComm_;
    QLineEdit* eComm_;
};
