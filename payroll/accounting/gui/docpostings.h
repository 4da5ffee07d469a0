#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/accounting/optemplates.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <memory>

class QAction;
class QLabel;
class TAccGetText;
class TProvRec;

// The totals line of a postings list: a sunken panel above its grid (named
// LTotal), empty until the list fills it.
QLabel* AddTotalsLine(TGridTools* list);
// The branch columns (DebReg, CreReg, Reg) of a postings grid read as text:
// left-aligned.
void AlignCouColumnsLeft(TGridTools* list);

// "Проводки": the postings of one source document, on a page of the
// document's card. The card's record is the document record (the list's
// master record) from which the number, dates, sum, budget, КБК and RUZ of
// new postings are read by the field names set here; the master value is
// the document id. Postings are added by hand on the posting card (the
// first one takes the document's sum and default accounts, later ones the
// accounts and comment of the current row) or from an operation template
// ("По шаблону", all of its postings written together); nothing can be
// added while the document has no budget. A line above the list gives the
// number and total of the postings.
class TGridParProv : public TGridTools {
    Q_OBJECT

public:
    explicit TGridParProv(QWidget* parent = nullptr);
    ~TGridParProv() override;

    QString HTableName;
    QString SrcTableName;
    int HDocId = 0;
    QString DocNumField;
    QString DocDateField;
    QString DocRegDateField;
    QString DocSumField;
    QString DocSrcFinField = QStringLiteral("SrcFin");
    QString DefNum;
    TDateTime DefDate;
    TDateTime DefRegDate;
    QString AccountList;
    QString DefDeb;
    QString DefCre;
    bool CopyFromCurrent = true;
    bool ShowAccountTotal = true;
    bool AllCou = false;
    Currency Total;
    // The template chosen last, proposed by the next "По шаблону".
    int LastTemplate = 0;

    void SetHTable(const QString& table);
    void SetTable(const QString& table);
    void SetHDoc(int id);
    int GetDocId() const;
    virtual void SetDocId(int id);
    TPostingDoc Doc() const;

    QString GetDocNum() const;
    TDateTime GetDocDate() const;
    TDateTime GetDocRegDate() const;
    Currency GetDocSum() const;
    virtual int GetReg() const;
    virtual int GetDocField() const;
    virtual int GetBudCode() const;
    virtual QString GetKrCbc() const;
    virtual QString GetDbCbc() const;

    QLabel* LTotal() const { return lTotal_; }
    QAction* BtnTempl() const { return btnTempl_; }
    QAction* NGrouped() const { return nGrouped_; }

    // The total of the document's postings over AccountList on the sides of
    // DefDeb and DefCre (the document's total without them).
    Currency GetPostingsTotal();
    // Every posting of the document, in one statement.
    void DeleteDocPostings();
    // The document's number and date in all its postings (see
    // UpdateDocPostings of the logic); the list is read again.
    void UpdateDocPostings(const QString& numDoc, TDateTime newDate);
    // 3 an account not in the chart, 2 an account with sub-accounts, 1 an
    // account of another source of financing than the document's, 0 none;
    // debit tells the side. The list stands on the row found.
    int CheckPostings(bool& debit);
    // "По шаблону": the template, date and sum chosen, the template's
    // postings written; false when nothing was written.
    bool AddByTemplate();
    void ShowGrouped();

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void DoAfterOpen() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void UpdateActions(bool enabled) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;

private:
    QVariant DocValue(const QString& field) const;
    void RefreshTotals();
    void CellStyle(int row, int column, bool current, bool marked, QColor& textColor) const;
    void TookDocument(int docId);

    QLabel* lTotal_;
    QAction* btnTempl_;
    QAction* nGrouped_;
    int docId_ = 0;
    std::unique_ptr<TAccGetText> debText_;
    std::unique_ptr<TAccGetText> creText_;
};

// The postings whose header document is one document (a payment sheet, a
// payroll accounting document), whichever of its parts made them; a posting
// added by hand takes the document's budget ("Bud" of the card's record,
// none without it).
class TGridAllLstProv : public TGridParProv {
    Q_OBJECT

public:
    using TGridParProv::TGridParProv;
    QString GetWhere() override;
    int GetBudCode() const override;
};
