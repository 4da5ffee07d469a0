#pragma once

#include "libmain/forms/childformavto.h"

#include <QVariant>

#include <memory>

class QAction;
class QPushButton;
class QSplitter;
class TCustomRef;
class TFormMergeRef;
class TGridRefDst;
class TGridSpr;
class TLwFldRefLookup;
class TTableRec;

// "Сведение справочника": folds duplicate rows of a book into one receiver.
// The book's list is on the left; its "Поиск" fills the candidates on the
// right with the rows similar to its current row (the criteria are the
// book's own). The user names the receiver ("Установить" on a candidate, or
// its code typed), marks the duplicates and presses "Объединить": the merge
// dialog takes chosen values into the receiver, then every reference to a
// duplicate moves to the receiver and the duplicates are removed, all in one
// transaction, with a progress line per duplicate. The success line is
// written only after the commit. From the merge dialog until the fold is
// written the rows hold document locks, as their cards would: a row whose
// card is open elsewhere is refused with its holder named.
//
// The base offers the book's plain lists, no search criteria (the search
// then takes every active row) and a merge dialog without fields; a book
// sets its own through the virtual makers.
class TFormCorrectRef : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCorrectRef(QWidget* parent = nullptr);
    ~TFormCorrectRef() override;

    // Keeps the book and makes the two lists.
    void SetRef(TCustomRef* book);
    // The rows the source list starts from (empty: every row); the book's
    // source list keeps them.
    virtual void SetCodes(const QList<int>& codes) { Q_UNUSED(codes); }
    // Shows the window modally over the book from the codes; true when rows
    // were folded, so the opener reads its list again.
    bool Run(TCustomRef* book, const QList<int>& codes);
    TCustomRef* Book() const { return book_; }
    TGridSpr* SourceList() const { return source_; }
    TGridRefDst* DestList() const { return dest_; }
    TLwFldRefLookup* ESelCode() const { return eSelCode_; }
    QPushButton* BtnDo() const { return btnDo_; }
    QAction* BtnSearch() const { return btnSearch_; }
    TTableRec* SearchRec() const { return searchRec_.get(); }
    bool Consolidated() const { return consolidated_; }
    // The receiver's key; null when none is set.
    QVariant Receiver() const;
    // The candidates' temporary table.
    const QString& TmpTable() const { return tmpTable_; }
    // A consolidation window of the book is open in this program: it owns
    // the book's table of candidates on the session, so the lists it opens
    // offer no consolidation of their own.
    static bool IsOpenFor(const TCustomRef& book);

    // "Поиск": asks the criteria and puts the matching rows into the
    // candidates.
    void Search();
    // "Объединить".
    void BtnDoClick();
    // The current candidate becomes the receiver.
    void TakeReceiverFromList();

protected:
    virtual TGridSpr* CreateSourceList();
    virtual TGridRefDst* CreateDestList();
    // The criteria dialog on SearchRec(); nullptr: no criteria.
    virtual TChildFormAvto* CreateSearchForm() { return nullptr; }
    virtual TFormMergeRef* CreateMergeForm();
    // "WHERE ..." over the criteria; empty: every row.
    virtual QString GetSearchWhere() { return QString(); }
    // Descendants define the search record's fields here.
    virtual void AfterCreateLists() {}
    // Reads the source list's current row into the book's record, as it is
    // stored now; false without one.
    bool ReadSourceRow();
    // The trimmed text of the book's record's column; empty where the
    // record has no such column.
    QString SourceText(const QString& column) const;

    void FormShow() override;
    void UpdateButtons() override;

private:
    // Takes the document locks of the rows a fold changes, as their cards
    // do, so that a card open elsewhere cannot write a folded row back;
    // refuses (shown, none kept) when another session or this program
    // holds one.
    bool LockRows(const QList<QVariant>& keys);
    void UnlockRows();
    void ForgetStaleReceiver();
    void SetReceiver(const QVariant& key);
    QVariant GuidOf(const QVariant& key);
    void MakeTmpTable();
    void DropTmpTable();

    TCustomRef* book_ = nullptr;
    QString section_;
    bool hasGuid_ = false;
    QString tmpTable_;
    QString openKey_;
    bool tmpMade_ = false;
    bool opened_ = false;
    std::unique_ptr<TTableRec> selRec_;
    std::unique_ptr<TTableRec> searchRec_;
    QSplitter* split_;
    QWidget* pSrc_;
    QWidget* pDst_;
    TLwFldRefLookup* eSelCode_;
    QPushButton* btnDo_;
    QAction* btnSearch_ = nullptr;
    TGridSpr* source_ = nullptr;
    TGridRefDst* dest_ = nullptr;
    bool consolidated_ = false;
    bool receiverFromList_ = false;
    QStringList lockedKeys_;
};

// The codes of the list's marked rows in the order they were marked, or of
// its current row when none is marked.
QList<int> MarkedRefCodes(const TGridSpr& list);
// "<alias>.<code column> IN (<codes>)"; empty for no codes.
QString RefCodesCondition(const TCustomRef& book, const QList<int>& codes);
// The dependency table and the audit table are both in the database: a
// consolidation has what it needs. False when they cannot be looked up.
bool ConsolidationTablesExist(const QString& databaseName);

// The text options of a criteria dialog: 0 "Слева" (starts with), 1
// "Справа" (ends with), 2 "Подстрока" (contains), 3 "Равенство" (equals).
// "COALESCE(<column>,'')" matched against the value by the option; the
// value's own % and _ match themselves.
QString TextMatchCondition(const QString& column, const QString& value, int option);
// "COALESCE(<column>,'') = <value>".
QString TextEqualCondition(const QString& column, const QString& value);
