#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "libmain/rights/actionset.h"
#include "platform/datetime.h"

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class TDateEdit;
class TGridAllLstProv;
class TGridParProv;
class TGridRes;
class TLwEditCustom;
class TLwFldRefLookup;
class TMonthYearEdit;

// "Суммы": the positions of one payroll accounting document (the master
// value is its Id; the card's record is the document). "Заполнить" sums the
// results of the document's month that the results viewer selects;
// "Результаты" shows the results behind the current position. The line
// above the grid gives the number and total of the positions.
class TGridBuhLst : public TGridTools {
    Q_OBJECT

public:
    explicit TGridBuhLst(QWidget* parent = nullptr);

    QLabel* LStatus() const { return lStatus_; }
    QAction* BtnGen() const { return btnGen_; }
    QAction* BtnRez() const { return btnRez_; }
    QAction* BtnFilMulti() const { return btnFilMulti_; }

    // "Заполнить": false when nothing changed.
    bool FillFromResults();
    // "Результаты".
    void ShowResults();

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;
    void BeforeOperation(int& code, QVariant& key) override;

signals:
    // The positions were replaced or changed.
    void PositionsChanged();

private:
    int DocId() const;
    TDateTime DocMonth() const;
    void SetUpViewer(TGridRes& viewer, const QString& caption) const;

    QLabel* lStatus_;
    QAction* btnGen_;
    QAction* btnRez_;
    QAction* btnFilMulti_;
};

// "Позиции бухгалтерских документов": one position, with the postings of
// that position on its page "Проводки".
class TFormBuhLst : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBuhLst(QWidget* parent = nullptr);

    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    TLwFldRefLookup* EBud() const { return eBud_; }
    TLwEditCustom* EResSum() const { return eResSum_; }
    TGridParProv* Postings();

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;

private:
    TLwFldRefLookup* eNuCode_;
    TLwFldRefLookup* eBud_;
    TLwEditCustom* eResSum_;
    QLabel* lChanged_;
};

// "Документ": a payroll accounting document with its positions ("Суммы")
// and the postings made from it ("Проводки"). Number and date reach the
// postings only when the card is saved, together with the document.
// "Проводки" makes the document's operations anew (one transaction); the
// card then counts as written.
class TFormDoc : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page { PageSums = 0, PagePostings = 1 };

    explicit TFormDoc(QWidget* parent = nullptr);

    TLwEditCustom* ENumDoc() const { return eNumDoc_; }
    QPushButton* BtnNum() const { return btnNum_; }
    TDateEdit* EDateReg() const { return eDateReg_; }
    TLwFldRefLookup* EPlace() const { return ePlace_; }
    TMonthYearEdit* ECalcMY() const { return eCalcMY_; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* BtnProv() const { return btnProv_; }
    QLabel* LChanged() const { return lChanged_; }
    TGridBuhLst* Sums();
    TGridAllLstProv* Postings();

    // The number button: the next number of the year.
    void ProposeNumber();
    // "Проводки": false when nothing was made.
    bool CreatePostings();

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    void AfterRecAssigned() override;
    void UpdateButtons() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    void AfterCloseQuery(bool& canClose) override;
    void FormShow() override;

private:
    int Key() const;
    void PositionsChanged();
    // Month and place stay while the document has positions.
    void LockMonthAndPlace();

    TLwEditCustom* eNumDoc_;
    QPushButton* btnNum_;
    TDateEdit* eDateReg_;
    TLwFldRefLookup* ePlace_;
    TMonthYearEdit* eCalcMY_;
    QTabWidget* pages_;
    QPushButton* btnProv_;
    QLabel* lChanged_;
    int readNumber_ = 0;
    TDateTime readDate_;
};

// "Бухгалтерские документы": the payroll accounting documents.
class TGridDoc : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDoc(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// Opens a list of the accounting menu as a free window with its operations;
// the window goes when it is closed.
void RunAccountingList(TGridTools* list, const TActionSet& operations);

// The menu item "Документы" of the payroll's accounting menu.
void RegisterBuhDocCommands();
