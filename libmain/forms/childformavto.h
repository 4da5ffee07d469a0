#pragma once

#include "libmain/comp/listoperations.h"
#include "libmain/records/recsource.h"
#include "libmain/rights/actionset.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QCloseEvent;
class QKeyEvent;
class QPushButton;
class TLwFormIni;
class QShowEvent;
class QTabWidget;
class QVBoxLayout;
class TFormDataSet;
class TTableRec;

// Sets of card modes that the card's decisions test; a descendant may widen
// any of them at once through AdjustModeSet.
enum class TModeSet { Add, Change, Delete, View, Edit, NoValidation, CancelEnabled };

// Makes the window of a tab page (a sub-card or a list), owned by the card.
using TPageFormClass = std::function<QWidget*(QWidget* owner)>;

// The base of every record card and of most small dialogs: one record
// (a TTableRec) in one mode (listoperations.h: 1 add, 2 change, 3 delete,
// 4 view, 8 add as a copy), tab pages whose windows are made on first use,
// the document lock, and one close protocol for modal and free cards.
//
// The card writes its record itself unless DbBound is off: an add inserts
// the row before the card shows (unless NoBeginEdit) and edits it as a
// change; OK updates (or deletes in mode 3); Cancel deletes the row inserted
// in advance. The lock is released only after a write succeeded: a failed
// save keeps the card open with its record and lock. A card whose windows
// opened from it refuse to close stays open. F2 and Ctrl+Enter press OK, F10
// presses Cancel.
//
// Descendants put their controls into Body(), bind their editors to the
// record in BindControls, and may set a page control (SetPageControl).
class TChildFormAvto : public QDialog {
    Q_OBJECT

public:
    explicit TChildFormAvto(QWidget* parent = nullptr);
    ~TChildFormAvto() override;

    QWidget* Body() const { return body_; }
    QWidget* PanelBtn() const { return panelBtn_; }
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnCancel() const { return btnCancel_; }

    // The card keeps its size in the user's settings while saving is
    // allowed; forbidding it stops saving at once.
    bool AutoSaveAllowed() const { return autoSaveAllowed_; }
    void SetAutoSaveAllowed(bool on);
    QString GetIniSubType() const;
    void SetIniSubType(const QString& subType);
    TLwFormIni* FormIni() const { return formIni_; }
    TRecSource& DataSrc() { return dataSrc_; }

    // What the owning list (or a descendant) sets.
    QPointer<QWidget> OwnerForm;
    bool LockEnabled = false;
    bool NoBeginEdit = false;
    bool LockWithoutInsert = false;
    bool SaveOnlyChanged = false;
    bool FixedCaptions = false;
    bool DbBound = true;
    // 0 none (the window system's choice: hidden), 1 hide, 2 free, 3 minimise.
    int CloseAction = 0;
    QList<int> RequiredPageList;
    QList<int> PreloadPageList;

    std::function<void(TChildFormAvto*)> OnReopen, OnPosted, OnClosing;
    std::function<void(TChildFormAvto*, bool& allow)> OnCanEdit;

    int Mode() const { return mode_; }
    virtual void SetMode(int mode);
    int EditState() const { return editState_; }
    bool LockHeld() const { return lockHeld_; }
    bool Posted() const { return posted_; }
    bool ModifiedAtShow() const { return modifiedAtShow_; }

    virtual void SetRec(TTableRec* rec);
    virtual TTableRec* GetRec() const { return rec_; }
    void SetEditRec(TTableRec* rec) { editRec_ = rec; }
    virtual TTableRec* GetEditRec() const { return editRec_ ? editRec_ : GetRec(); }
    virtual QVariant GetKeyValue() const;

    // Creation: the mode and record, then BeginEdit; a refused edit throws
    // EAbort (the card is not shown, nothing more is said).
    virtual void InitCard(int mode, TTableRec* rec);
    virtual void PrepareRec();
    virtual void OpenWith(int mode, TTableRec* rec);

    virtual TActionSet AdjustModeSet(const TActionSet& set) const { return set; }
    bool InModeSet(int mode, TModeSet set) const;

    virtual QString GetBaseCaption() const;
    void SetBaseCaption(const QString& caption) { baseCaption_ = caption; }
    virtual QString GetModeCaption() const;
    virtual QString GetOkCaption() const;
    virtual QString GetCancelCaption() const;
    static QString ModeName(int mode);

    // Editing and saving.
    virtual int BeginEdit(int mode, TTableRec* rec);
    virtual bool LockRec(TTableRec* rec, bool& openForView);
    virtual void UnlockRec(TTableRec* rec);
    virtual QString GetLockKind(TTableRec* rec) const
    {
        Q_UNUSED(rec);
        return QString();
    }
    virtual bool InsertRec(TTableRec* rec);
    virtual bool UpdateRec(TTableRec* rec);
    virtual bool DeleteRec(TTableRec* rec);
    // False when the write failed: the lock stays.
    virtual bool ApplyRec(int state, TTableRec* rec);
    virtual void CancelRec(int state, TTableRec* rec);
    virtual bool CanSave() { return true; }
    virtual void AfterSave(int state, TTableRec* rec)
    {
        Q_UNUSED(state);
        Q_UNUSED(rec);
    }
    virtual void AfterCloseQuery(bool& canClose) { Q_UNUSED(canClose); }
    virtual bool CheckAll();
    // With a master record (a sub-card on a page of a host card) the
    // card's editors are checked and written into it when the host checks
    // its pages; without one there is nothing of its own to check here.
    virtual bool ValidateRec();
    // Binds the card's editors to a record of another card and keeps it as
    // the master record.
    virtual void AttachMasterRec(TTableRec* rec);
    TTableRec* MasterRec() const { return masterRec_; }
    virtual void SetCheckRequired(bool on) { Q_UNUSED(on); }
    virtual bool SaveNow();
    virtual bool DoCanEdit();

    virtual void ApplyModeToControls();
    virtual void EnableControl(QWidget* control, bool on);
    virtual void UpdateButtons();
    virtual void BindControls();
    virtual void RecAssigned();
    virtual void AfterRecAssigned() {}
    virtual void SetPosted(bool on);
    void PagePosted() { SetPosted(true); }
    virtual void DoPosted();
    virtual void DoInit() {}
    virtual bool IsCancelKey(int key) const { return key == Qt::Key_F10; }

    // Pages.
    QTabWidget* PageControl() const { return pageControl_; }
    void SetPageControl(QTabWidget* pages);
    virtual int PageCount() const;
    virtual TPageFormClass PageFormClass(int index) const
    {
        Q_UNUSED(index);
        return nullptr;
    }
    virtual QString PageKeyField(int index) const;
    virtual TTableRec* PageRec(int index) const
    {
        Q_UNUSED(index);
        return GetRec();
    }
    // The page's window, made on first use; nullptr without a class.
    virtual QWidget* GetPageForm(int index);
    QWidget* ExistingPageForm(int index) const;
    virtual void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode);
    virtual void SetupPageCard(QWidget* form, int index)
    {
        Q_UNUSED(form);
        Q_UNUSED(index);
    }
    virtual bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode);
    virtual bool CheckRequiredPage(int index);
    virtual bool CheckPageForm(QWidget* form);
    virtual bool ValidatePageForm(QWidget* form);
    virtual void RefreshPage(int index);
    virtual void OpenPreloadPages();
    virtual bool CanPreloadPage(int index) const
    {
        Q_UNUSED(index);
        return true;
    }

    // The close protocol (also behind OK, Cancel, F2, F10 and the window's
    // close box). False when the card stays open.
    virtual bool FormCloseQuery();
    virtual void DoClosing();

    // The buttons go through the close protocol.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual void FormShow();
    // Puts the focus in the first field the user can edit, unless a field
    // already has it.
    void FocusFirstField();
    void ScaleOnce();
    virtual void FormClose(int& action);
    // Closes the windows opened from the card; false when one stays open.
    virtual bool CloseOwnedWindows();

private:
    void PageChange(int index);
    void LinkPageForm(QWidget* form, int index);
    // Another card open on the same record; nullptr when none.
    TChildFormAvto* FindOtherCardOnRecord() const;

    QWidget* body_ = nullptr;
    QWidget* panelBtn_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    TLwFormIni* formIni_ = nullptr;
    bool autoSaveAllowed_ = true;
    bool scaled_ = false;
    QVBoxLayout* layout_ = nullptr;
    TRecSource dataSrc_;
    TTableRec* rec_ = nullptr;
    TTableRec* masterRec_ = nullptr;
    // The page shown before the page control changed.
    int currentPage_ = -1;
    TTableRec* editRec_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    QList<QPointer<QWidget>> pageForms_;
    QString baseCaption_;
    int mode_ = 0;
    int editState_ = 0;
    // False (and said) when the lock this card held went to another user.
    bool LockStillHeld(TTableRec* rec) const;
    // Gives back the lock of a card that goes without being closed.
    void ReleaseLockOnDestroy();
    bool lockHeld_ = false;
    // What the held lock was taken on: the record may be gone before the card.
    QString heldTable_;
    QString heldKey_;
    QString heldDatabase_;
    QString heldPlace_; // DocLockPlace of that database
    bool posted_ = false;
    bool modifiedAtShow_ = false;
    bool closing_ = false;
    int pendingResult_ = 0;
};
