#pragma once

#include "libmain/comp/listoperations.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/sortorder.h"
#include "libmain/forms/formlegend.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/actionset.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>

class QAction;
class QCloseEvent;
class QShowEvent;
class TChildFormAvto;
class TDBFlt;
class TLwFormIni;
class TLwVirtualDatabase;

class TFormDataSet;

// The text of a document key as the lock table keeps it: one value as its
// text, several joined by ",".
QString DocKeyText(const QVariant& key);
// The login name and workstation label a lock is taken under: the
// workstation's, else the record's connection's login and the program's label.
void CurrentLockIdentity(TTableRec* rec, QString& user, QString& workstation);
// The message about a document that another session holds: the lock text
// (when there is one) on a line of its own, then "Запись заблокирована" with
// the holder's lock date, user and workstation.
QString LockedByText(const QString& lockText, const TDateTime& date, const QString& user, const QString& workstation);
// Closes every visible window whose parent is owner; false when one of them
// stays open.
bool CloseChildWindows(QWidget* owner);

// The record card class of an operation: its maker (the owner is the window
// the card belongs to; nullptr: the application) and its class name, by
// which the window list finds an open card of the class again. A card class
// made from a bare maker has no name: its free cards are registered with the
// window list but never found again for reuse.
struct TCardClass {
    TCardClass() = default;
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<QDialog*, F, QWidget*>>>
    TCardClass(F create) : Create(std::move(create))
    {}
    TCardClass(QByteArray name, std::function<QDialog*(QWidget* owner)> create)
        : Name(std::move(name)), Create(std::move(create))
    {}
    explicit operator bool() const { return bool(Create); }
    QDialog* operator()(QWidget* owner) const { return Create(owner); }

    QByteArray Name;
    std::function<QDialog*(QWidget* owner)> Create;
};

template <class T>
TCardClass CardClassOf()
{
    return {QByteArray(T::staticMetaObject.className()), [](QWidget* owner) -> QDialog* { return new T(owner); }};
}
using TFormNotifyEvent = std::function<void(TFormDataSet* sender)>;

// The base of every window that shows a list of rows of the database: the
// list query and its data source, the sort order, the key of "its" row, the
// rights on its operations and the actions that run them, the master link of
// a detail list, docking into a card page, and the road of an operation
// through a record card with document locks.
//
// It knows no grid: a descendant shows the rows, puts its actions (tool-bar
// and menu QActions tagged group × 1000 + operation, listoperations.h) on
// the window, and opens the list in ShowSetup (through Reopen).
//
// The window is a top-level QDialog: Execute shows it modally (a choice),
// or as a free window when IsChild; given a parent by Dock it becomes a page
// of a card.
class TFormDataSet : public QDialog {
    Q_OBJECT

public:
    explicit TFormDataSet(QWidget* parent = nullptr);
    ~TFormDataSet() override;

    // Data.
    TLwQuery* qSelect() const { return query_.get(); }
    TLwDataSource* DataSource() const { return source_; }
    TLwDataSet* GetDataSet() const { return source_->DataSet(); }
    // The list shows another dataset than qSelect (not owned).
    void SetDataSet(TLwDataSet* dataSet) { source_->SetDataSet(dataSet); }
    bool IsDataSetActive() const;
    // Open with at least one row the record filter lets through.
    bool HasRows() const;
    int GetRecordCount() const;
    TSetOrder& Order() { return *order_; }
    // The list's filter; its conditions give GetWhere.
    TDBFlt* GetFilter() const { return flt_; }
    int OpenCount() const { return openCount_; }

    // What a descendant sets up in its constructor or before Execute.
    bool IsChild = false;
    bool KeepOpen = false;
    bool CardsNonModal = false;
    bool DocLocking = false;
    bool DirectDelete = false;
    bool RunInBatches = false;
    bool AlwaysFree = false;
    bool StoreFiltered = true;
    bool Filtered = false;
    bool ForcedAction = false;
    // Marks a list to be read again when it comes to the front.
    bool Stale = false;
    // 0 none (the window is hidden), 1 hide, 2 free (unless it is the only
    // instance), 3 minimise.
    int CloseAction = 0;
    // The close action the cards of this list get (same codes).
    int CardCloseAction = 0;
    QString DefaultOrderBy;
    TCardClass CardClass;
    // The meanings of the list's colours; the legend window shows them.
    QList<TLegendRecord> Legend;
    bool HasLegend() const { return !Legend.isEmpty(); }
    // The legend window, when the list has a legend.
    void ShowLegend();

    TFormNotifyEvent OnChange, OnActivity, OnShowAgain, OnSelected, OnAfterOpen;
    // Returns the result of the operation; clearing handled lets the normal
    // road run after it.
    std::function<bool(TFormDataSet*, int code, bool& handled)> OnOperation;
    std::function<void(TFormDataSet*, int& code)> OnBeforeOperation;
    std::function<void(TFormDataSet*, int code)> OnAfterOperation;
    // A true flag skips InitCardForm, keeping the event's answer.
    std::function<bool(TFormDataSet*, int code, bool& flag)> OnInitCard;
    std::function<bool(TFormDataSet*, int code, bool& flag)> OnPrepareOperation;
    std::function<void(TFormDataSet*, bool& canClose)> OnCanClose;

    // Opening. Execute: see the .cpp; a modal run answers 1 (or the integer
    // key) on OK, else 0.
    virtual int Execute();
    virtual bool CheckCanOpen();
    // Asks the filter's values before a filtered list opens: false when the
    // filter has no fields or the user cancels (ShowSettings(3)).
    virtual bool AskFilter();
    // Restores the filter's saved configuration (LoadFltConfig).
    virtual void InitFilter();
    // Pages: 1 columns, 2 sort order, 3 filter, any other the style; the
    // grid windows have them.
    virtual bool ShowSettings(int page)
    {
        Q_UNUSED(page);
        return false;
    }
    virtual void Reopen();
    virtual void PrepareOpen();
    // Subclasses put their SELECT into qSelect here, then call this one.
    virtual void PrepareQuery();
    virtual void SetDataSetActive(bool active);
    virtual void BringToFront();
    virtual void ShowSetup() {}
    virtual void AfterFirstOpen() {}
    virtual void DoAfterOpen();
    virtual void UpdateCaption() {}
    virtual void UpdateMenus() {}
    virtual bool IsTopLevel() const { return isWindow(); }
    void CancelAndClose();

    // The WHERE text of the filter ("" without conditions) and the ORDER BY
    // list (the used sort items, else DefaultOrderBy).
    virtual QString GetWhere();
    virtual QString GetOrderBy();
    QString GetWhereClause();
    QString GetOrderByClause();
    // Appends the WHERE and ORDER BY clauses that are not empty.
    void AppendWhereAndOrder(QStringList& lines);
    virtual void GetOrderItems(QStringList& items) { Q_UNUSED(items); }
    virtual void GetColumnDefs(QStringList& lines) { lines.clear(); }
    virtual void FillOrderFromColumns(QStringList& items);
    static void AddOrderItem(QStringList& items, const QString& title, const QString& field);
    void BuildOrderItems();
    bool OrderItemsPending = false;
    virtual QString GetIniSection() const;

    // The window's settings: size and state in the per-user settings under
    // the sub-type, switched on when the window is first shown.
    TLwFormIni* FormIni() const { return formIni_; }
    QString GetSubType() const;
    virtual void SetSubType(const QString& subType);
    // Display formats of the open list's number columns: money in the money
    // format, other numbers with the decimal comma.
    virtual void SetFieldFormats(TLwDataSet* dataSet);
    virtual QString GetMoneyFormat() const;

    // Keys. KeyValue is the key to locate after the next open, not a live
    // copy of the current row.
    virtual void SetKeyFieldName(const QString& names);
    QString GetKeyFieldName() const { return keyFieldName_; }
    void SetNonIntegerKey(bool on) { nonIntegerKey_ = on; }
    bool NonIntegerKey() const { return nonIntegerKey_; }
    virtual void SetKeyValue(const QVariant& key);
    virtual QVariant GetKeyValue() const;
    bool KeyPending() const { return keyPending_; }
    void LocateKey();
    void LocatePendingKey();
    virtual TLocateOptions GetLocateOptions() const { return 0; }
    virtual QVariant ReadKeyFromDataSet() const;
    virtual QVariant GetRowRecordKey() const;
    virtual QVariant GetRecordKey() const;
    virtual QVariant GetNeighbourKey();
    // The neighbour's key, leaving the current row where it is.
    QVariant PeekNeighbourKey();
    bool SyncKeyFromDataSet();
    virtual bool RereadRecord();

    // Rights and actions.
    virtual QList<QAction*> GetActions() const;
    virtual TActionSet GetRightsOperations() const;
    TActionSet Rights() const { return rights_; }
    virtual void SetRights(const TActionSet& rights);
    TActionSet GetOperations() const { return operations_; }
    virtual void SetOperations(const TActionSet& operations);
    virtual bool CanView() const { return rights_.test(kOpView); }
    virtual void CollectOperations();
    virtual void ApplyRights();
    // The group rule of UpdateActions over other actions (menu bars).
    void UpdateActionsFor(const QList<QAction*>& actions, bool enabled);
    virtual void UpdateActions(bool enabled);
    virtual void ActionStateChanging(QAction* action, bool& enabled)
    {
        Q_UNUSED(action);
        Q_UNUSED(enabled);
    }
    virtual void EnableAction(QAction* action, bool shown);
    virtual bool IsActionAvailable(QAction* action) const;
    QAction* FindActionByOperation(int code) const;

    // Data record.
    TTableRec* DataRec() const { return dataRec_; }
    // Not owned unless it came from CreateDataRecord.
    virtual void SetDataRecord(TTableRec* rec);
    virtual std::unique_ptr<TTableRec> CreateDataRecord() { return nullptr; }
    QString TableName;
    virtual QString GetTableName() const;

    // Master record of a detail list.
    virtual void SetMasterRecord(TTableRec* rec);
    TTableRec* MasterRec() const { return masterRec_; }
    virtual void SetMasterFieldName(const QString& name);
    QString MasterFieldName() const { return masterFieldName_; }
    virtual void SetMasterValue(const QVariant& value);
    QVariant GetMasterValue() const;
    virtual bool CanCloseMaster();
    virtual bool CanClose() { return CanCloseMaster(); }
    bool ValidateContainerFirst = false;

    // Docking into a card page.
    virtual void Dock(QWidget* parent);
    virtual void BeforeDockShow() {}
    void SetHostForm(QWidget* host) { hostForm_ = host; }
    QWidget* HostForm() const { return hostForm_; }
    // The mode of the hosting card; 0 without one.
    virtual int IsHostReadOnly() const;
    // The hosting card's checks of the whole card and its save without
    // closing; true when the list is not docked in a card.
    virtual bool HostCanClose();
    virtual bool HostCanSave();
    bool ReadOnly = false;

    // The operation road.
    virtual bool Operation(int code);
    virtual bool ExecuteOperation(int code);
    virtual bool DoOperation(int code, QVariant& key);
    virtual bool PrepareOperation(int& code, QVariant& key);
    virtual void BeforeOperation(int& code, QVariant& key);
    virtual void LoadRecordForOperation(int& code, QVariant& key);
    virtual QDialog* CreateCardForm(int code);
    virtual TCardClass GetCardClass(int code) const
    {
        Q_UNUSED(code);
        return CardClass;
    }
    virtual bool CheckOperationAllowed(int code);
    virtual void InitCardForm(int code, QDialog* card);
    virtual bool RunCard(int code, QDialog* card);
    virtual void AfterOperation(int code, QVariant& key);
    virtual void AfterCard(bool result, int code);
    virtual void AfterDirectDelete() {}
    void FreeCardForm();
    QDialog* CardForm() const { return cardForm_; }
    bool GetCardsNonModal() const { return CardsNonModal; }
    virtual bool LockDocument();
    virtual void UnlockDocument();
    bool DocLocked() const { return docLocked_; }
    // The list took the document lock of the key for its card.
    bool HoldsDocLock(const QString& key) const { return docLocked_ && lockedKey_ == key; }
    virtual QString GetLockText() const { return QString(); }
    virtual bool CheckNoOpenCard();
    virtual void DoBeforeOperation(int& code);
    virtual void DoAfterOperation(int code);
    virtual void DoChange();
    virtual void DoExtraEvent();
    virtual bool DoCanClose();

    // The connection of the list.
    TLwVirtualDatabase* GetDatabase() const;
    QString BaseCaption() const { return baseCaption_; }
    void SetBaseCaption(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter and Esc end a modal run without a close event: the window goes
    // through its close steps all the same, so what it keeps is kept.
    void done(int result) override;
    // A list docked in a page leaves Esc to the window around it.
    void keyPressEvent(QKeyEvent* event) override;
    // The close steps; action: as CloseAction, to be applied by closeEvent.
    virtual void FormClose(int& action);
    virtual void FormShow();
    // Hides or closes every window opened from this one; false when one
    // stays open.
    virtual bool CloseOwnedWindows();
    // No other window of this class is open for the same owner and key.
    virtual bool IsOnlyInstance() const;

private:
    void ApplyRightsTo(QAction* action, const TActionSet& allowed);
    void UpdateActionState(QAction* action, bool enabled);
    void ForgetCard();

    std::unique_ptr<TLwQuery> query_;
    TLwDataSource* source_;
    TLwFormIni* formIni_;
    std::unique_ptr<TSetOrder> order_;
    TDBFlt* flt_;
    std::unique_ptr<TTableRec> ownedRec_;
    TTableRec* dataRec_ = nullptr;
    TTableRec* masterRec_ = nullptr;
    QString masterFieldName_;
    QVariant masterValue_ = 0;
    QString keyFieldName_;
    QVariant keyValue_ = 0;
    bool keyPending_ = false;
    bool nonIntegerKey_ = false;
    TActionSet rights_;
    TActionSet operations_;
    int openCount_ = 0;
    bool docLocked_ = false;
    bool ending_ = false;
    QString lockedKey_;
    bool everShown_ = false;
    QPointer<QDialog> cardForm_;
    QPointer<QWidget> hostForm_;
    QString baseCaption_;
};
