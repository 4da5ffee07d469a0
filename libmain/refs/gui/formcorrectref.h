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

// "Сведение справочника": folds duplicate rows of a book into one receiver.
// The book's list is on the left; its "Поиск" fills the candidates on the
// right with the rows similar to its current row (the criteria are the
// book's own). The user names the receiver ("Установить" on a candidate, or
// its code typed), marks the duplicates and presses "Объединить": the merge
// dialog takes chosen values into the receiver, then every reference to a
// duplicate moves to the receiver and the duplicates are removed, all in one
// transaction, with a progress line per duplicate. The success line is
// written only after the commit.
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

    void FormShow() override;
    void UpdateButtons() override;

private:
    void ForgetStaleReceiver();
    void SetReceiver(const QVariant& key);
    QVariant GuidOf(const QVariant& key);
    void MakeTmpTable();
    void DropTmpTable();

    TCustomRef* book_ = nullptr;
    QString section_;
    bool hasGuid_ = false;
    QString tmpTable_;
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
};
