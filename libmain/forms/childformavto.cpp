/*
 * Carries one table record through a card window: opening, locking, editing, checking, saving and
 * closing. InitCard or OpenWith sets the mode, binds the record and calls BeginEdit, which may
 * insert the row and take the lock; FormShow then prepares captions, pages and focus. The buttons
 * only give an answer, and closeEvent has FormCloseQuery check and write the record or cancel it.
 * mode_ is what the card was opened for, editState_ what the database still needs. Tab pages may
 * hold further cards or lists, linked to this card and fed with records by it.
 */
#include "libmain/forms/childformavto.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwformini.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/comp/validate.h"
#include "libmain/data/dataset.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/tablerec.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TChildFormAvto::TChildFormAvto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChildFormAvto"));
    setWindowTitle(QStringLiteral(" "));
    resize(435, 300);
    formIni_ = new TLwFormIni(this, false);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    // The body takes all the spare height; the button panel keeps its 32 pixels.
    layout_->addWidget(body_, 1);

    panelBtn_ = new QWidget(this);
    panelBtn_->setObjectName(QStringLiteral("PanelBtn"));
    panelBtn_->setFixedHeight(32);
    auto* buttons = new QHBoxLayout(panelBtn_);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addStretch(1);
    btnOk_ = new QPushButton(QStringLiteral("Сохранить"), panelBtn_);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setToolTip(QStringLiteral("F2,Ctrl+Enter"));
    btnOk_->setFixedWidth(94);
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), panelBtn_);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setToolTip(QStringLiteral("F10"));
    btnCancel_->setFixedWidth(94);
    // Enter belongs to the editors; only F2 and Ctrl+Enter confirm.
    for (QPushButton* b : {btnOk_, btnCancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    layout_->addWidget(panelBtn_);
    // The buttons only name the answer. The done override turns it into a close, and checking and
    // saving happen there.
    connect(btnOk_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

TChildFormAvto::~TChildFormAvto()
{
    // Works from the values copied when the lock was taken, not from the record, which may be gone
    // by now.
    ReleaseLockOnDestroy();
    dataSrc_.SetTableRec(nullptr);
}

void TChildFormAvto::ReleaseLockOnDestroy()
{
    // A card freed without being closed (a refused save, the list or the
    // program going) would keep the record locked for the rest of the
    // session: other users refused, and this program saying it still works
    // on it.
    if (!lockHeld_)
        return;
    // Cleared first, so a second call finds nothing left to release.
    lockHeld_ = false;
    // Found again by name, as the database may have been closed or removed since. The server is
    // asked only over a live connection; the program's own lock list is cleaned either way.
    TLwVirtualDatabase* database = FindDatabase(heldDatabase_);
    if (database && database->Connected()) {
        TLwQuery query(database);
        UnlockDoc(&query, heldTable_, heldKey_);
    }
    LockList().Remove(heldPlace_, heldTable_, heldKey_);
}

void TChildFormAvto::SetMode(int mode)
{
    mode_ = mode;
}

// The lists below are only the starting point: AdjustModeSet has the last word on what belongs to
// a set. A mode outside 0 to 255 belongs to none and never reaches the bit test.
bool TChildFormAvto::InModeSet(int mode, TModeSet set) const
{
    TActionSet members;
    switch (set) {
    case TModeSet::Add:
        members = ActionSetOf({kOpAdd, kOpCopy});
        break;
    case TModeSet::Change:
        members = ActionSetOf({kOpChange});
        break;
    case TModeSet::Delete:
        members = ActionSetOf({kOpDelete});
        break;
    case TModeSet::View:
        members = ActionSetOf({kOpView});
        break;
    case TModeSet::Edit:
        members = ActionSetOf({kOpAdd, kOpChange, kOpCopy});
        break;
    case TModeSet::NoValidation:
        members = ActionSetOf({kOpDelete, kOpView});
        break;
    // Change and delete are left out: for them Cancel works only until the record is marked as
    // posted (see UpdateButtons).
    case TModeSet::CancelEnabled:
        members = ActionSetOf({kOpAdd, kOpView, kOpCopy});
        break;
    }
    return mode >= 0 && mode < 256 && AdjustModeSet(members).test(mode);
}

// A copy is named like an addition, since it too makes a new row. An unknown mode gives an empty
// name, and FormShow then leaves out the brackets.
QString TChildFormAvto::ModeName(int mode)
{
    switch (mode) {
    case kOpAdd:
    case kOpCopy:
        return QStringLiteral("Добавление");
    case kOpChange:
        return QStringLiteral("Изменение");
    case kOpDelete:
        return QStringLiteral("Удаление");
    case kOpView:
        return QStringLiteral("Просмотр");
    case kOpSelect:
        return QStringLiteral("Выбор");
    case kOpPrint:
    case kOpPrint2:
        return QStringLiteral("Печать");
    case kOpFilter:
        return QStringLiteral("Фильтр");
    case kOpSort:
        return QStringLiteral("Сортировка");
    case kOpRefresh:
        return QStringLiteral("Обновление");
    default:
        return QString();
    }
}

QString TChildFormAvto::GetBaseCaption() const
{
    const QString className = QString::fromLatin1(metaObject()->className());
    // A caption that is blank or merely repeats the class name counts as not set.
    if (baseCaption_.trimmed().isEmpty() || baseCaption_.compare(className, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Запись");
    return baseCaption_;
}

QString TChildFormAvto::GetModeCaption() const
{
    return ModeName(mode_);
}

QString TChildFormAvto::GetOkCaption() const
{
    return mode_ == kOpDelete ? QStringLiteral("Удалить") : QStringLiteral("Сохранить");
}

QString TChildFormAvto::GetCancelCaption() const
{
    return mode_ == kOpView ? QStringLiteral("Выход") : QStringLiteral("Отказ");
}

// Null detaches the card: nothing is bound, and only the posted flag and the buttons are reset.
// rec_ is set before RecAssigned because the binding reads it from there.
void TChildFormAvto::SetRec(TTableRec* rec)
{
    rec_ = rec;
    dataSrc_.SetTableRec(rec);
    RecAssigned();
}

QVariant TChildFormAvto::GetKeyValue() const
{
    const TTableRec* rec = GetRec();
    // Without a record or key fields the key is 0, so a caller that needs the real key must ask
    // before the record is detached.
    if (!rec || rec->PrimaryFields().isEmpty())
        return 0;
    return rec->GetFieldValues(rec->PrimaryFields(), QStringLiteral(","));
}

// The order matters to derived cards: when AfterRecAssigned runs, the controls are bound and their
// state and the buttons match the mode, so what it changes is not overwritten here.
void TChildFormAvto::RecAssigned()
{
    SetPosted(false);
    if (rec_) {
        BindControls();
        ApplyModeToControls();
    }
    UpdateButtons();
    if (rec_)
        AfterRecAssigned();
}

void TChildFormAvto::BindControls()
{
    ::BindControls(body_, GetRec());
}

// Visits only the direct children of the body; Qt disables whatever lies inside a disabled widget
// with it. Labels keep their normal look, and a splitter is left alone together with its contents.
void TChildFormAvto::ApplyModeToControls()
{
    const bool edit = InModeSet(mode_, TModeSet::Edit);
    const QObjectList children = body_->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || qobject_cast<QLabel*>(w) || qobject_cast<QSplitter*>(w))
            continue;
        // The tab control itself stays enabled, so the user can still turn pages in a card opened
        // for viewing; only the sheets are switched.
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                // The windows of the main pages follow the mode themselves.
                if (tabs == pageControl_ && (ExistingPageForm(i) || PageFormClass(i)))
                    continue;
                EnableControl(tabs->widget(i), edit);
            }
            continue;
        }
        EnableControl(w, edit);
    }
}

void TChildFormAvto::EnableControl(QWidget* control, bool on)
{
    if (control)
        control->setEnabled(on);
}

void TChildFormAvto::UpdateButtons()
{
    // Once a change has been posted there is nothing left to cancel, so the button goes grey. An
    // added row can still be cancelled after posting, because CancelRec deletes it. FormCloseQuery
    // takes this button's state as its rule.
    btnCancel_->setEnabled(InModeSet(mode_, TModeSet::CancelEnabled) || !posted_);
    btnOk_->setVisible(!InModeSet(mode_, TModeSet::View));
}

void TChildFormAvto::SetPosted(bool on)
{
    // An unchanged flag does not touch the buttons; RecAssigned therefore updates them itself.
    if (posted_ == on)
        return;
    posted_ = on;
    UpdateButtons();
}

void TChildFormAvto::DoPosted()
{
    if (OnPosted)
        OnPosted(this);
}

// Editing is allowed unless a handler is set and clears the flag.
bool TChildFormAvto::DoCanEdit()
{
    bool allow = true;
    if (OnCanEdit)
        OnCanEdit(this, allow);
    return allow;
}

// The mode goes first, since SetRec enables the controls by it. Throws EAbort when the edit is
// refused.
void TChildFormAvto::InitCard(int mode, TTableRec* rec)
{
    SetMode(mode);
    SetRec(rec);
    PrepareRec();
}

void TChildFormAvto::PrepareRec()
{
    editState_ = BeginEdit(mode_, GetRec());
    // 0 is BeginEdit's refusal. The exception stops the opening, so OpenWith does not get as far
    // as showing the card.
    if (editState_ == 0)
        throw EAbort();
}

void TChildFormAvto::OpenWith(int mode, TTableRec* rec)
{
    // A card already on screen is not given the new mode or record; its owner is only told through
    // OnReopen.
    if (isVisible()) {
        if (OnReopen)
            OnReopen(this);
        return;
    }
    if (mode != mode_)
        SetMode(mode);
    // A record set as editRec_ takes precedence over the one passed in.
    SetRec(editRec_ ? editRec_ : rec);
    PrepareRec();
    // BeginEdit may have put the card into view mode.
    UpdateButtons();
    // A card inside a page is shown here; a separate window is left for the caller to show,
    // modally or not.
    if (!isWindow())
        show();
}

// Returns the state to save with, or 0 for a refusal. Adding normally inserts the row at once and
// returns kOpChange, so a later save is an update, while mode_ stays kOpAdd and tells CancelRec to
// delete the row.
int TChildFormAvto::BeginEdit(int mode, TTableRec* rec)
{
    lockHeld_ = false;
    // The mode comes back unchanged. A database card with NoBeginEdit thus keeps kOpAdd as its
    // state and inserts the row only in ApplyRec.
    if (!DbBound || NoBeginEdit)
        return mode;
    bool openForView = false;
    if (InModeSet(mode, TModeSet::Add)) {
        // A row that could not be inserted cannot be edited as a change.
        if (!LockWithoutInsert && !InsertRec(rec))
            return 0;
        LockRec(rec, openForView);
        return kOpChange;
    }
    if (InModeSet(mode, TModeSet::View))
        return mode;
    if (LockRec(rec, openForView))
        return mode;
    // The lock was refused: the user either agreed to look at the record only or gave up, which
    // ends the opening.
    const int newMode = openForView ? kOpView : 0;
    SetMode(newMode);
    if (newMode != 0) {
        // SetRec had already enabled the controls for the mode first asked for.
        ApplyModeToControls();
        UpdateButtons();
    }
    return newMode;
}

// True lets the edit go on, also when locking is off or there is no record; lockHeld_ then stays
// false. On false, openForView says whether the card may still open for viewing.
bool TChildFormAvto::LockRec(TTableRec* rec, bool& openForView)
{
    openForView = false;
    if (!LockEnabled || !rec)
        return true;
    QString user;
    QString workstation;
    CurrentLockIdentity(rec, user, workstation);
    const QString key = DocKeyText(GetKeyValue());
    const TMsgDlgButtons yesNo = mbYes | mbNo;
    const QString title = QStringLiteral("Блокировка");
    // The server takes a second lock of our own session as granted, so a
    // document this program already holds is caught before it is asked.
    if (IsDocLockedHere(rec->Query().Database(), rec->TableName(), key)) {
        // The user is offered the card that already shows the document. Whatever he answers, this
        // card does not open, as openForView is still false.
        if (TChildFormAvto* other = FindOtherCardOnRecord()) {
            if (Dialogs().MessageDlg(QStringLiteral("С этим документом вы уже работаете\r\nПерейти на него?"),
                                     TMsgDlgType::Confirmation, yesNo, title)
                == mrYes) {
                if (other->isMinimized())
                    other->showNormal();
                other->show();
                other->raise();
                other->activateWindow();
            }
            return false;
        }
        // The document is held here, but no card can be brought forward, for example because a
        // modal window is active; viewing is offered instead.
        openForView = Dialogs().MessageDlg(QStringLiteral("С этим документом вы уже работаете\r\nОткрыть на просмотр?"),
                                           TMsgDlgType::Confirmation, yesNo, title)
                      == mrYes;
        return false;
    }
    TDateTime date;
    // user and workstation go in as our own; after a refusal they are shown below as those of the
    // holder.
    const TLockDocResult result =
        LockDoc(&rec->Query(), rec->TableName(), key, GetLockKind(rec), true, user, workstation, date);
    if (result == ldNotLocked) {
        lockHeld_ = true;
        // Copies for ReleaseLockOnDestroy, which may run when the record no longer exists.
        heldTable_ = rec->TableName();
        heldKey_ = key;
        heldDatabase_ = rec->Query().DatabaseName();
        heldPlace_ = DocLockPlace(rec->Query().Database());
        return true;
    }
    if (result == ldLockFailed) {
        // The error has been shown; without a lock the record is only shown.
        openForView = true;
        return false;
    }
    QStringList lines;
    const QString kind = GetLockKind(rec);
    if (!kind.isEmpty())
        lines << kind;
    lines << QStringLiteral("Запись заблокирована ") + date.ToQDateTime().toString(QStringLiteral("dd.MM.yy hh:mm"));
    if (!user.isEmpty())
        lines << QStringLiteral("Пользователь: ") + user;
    if (!workstation.isEmpty())
        lines << QStringLiteral("Программа: ") + workstation;
    lines << QStringLiteral("Открыть на просмотр?");
    // Only an explicit yes opens the card for viewing; any other answer makes BeginEdit return 0.
    openForView =
        Dialogs().MessageDlg(lines.join(QStringLiteral("\r\n")), TMsgDlgType::Confirmation, yesNo, title) == mrYes;
    return false;
}

void TChildFormAvto::UnlockRec(TTableRec* rec)
{
    // Releases only a lock this card took itself; one taken by its list is left to the list.
    // Clearing the flag also keeps the destructor from unlocking a second time.
    if (!lockHeld_ || !rec)
        return;
    UnlockDoc(&rec->Query(), rec->TableName(), DocKeyText(GetKeyValue()));
    lockHeld_ = false;
}

TChildFormAvto* TChildFormAvto::FindOtherCardOnRecord() const
{
    const TTableRec* rec = GetRec();
    // While a modal window is active no other card could be used, so none is reported and LockRec
    // offers viewing instead.
    if (!rec || QApplication::activeModalWidget())
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Only top-level windows are searched, so a card sitting on another card's page is not found.
    // Hidden cards and cards without a record do not count.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto* card = qobject_cast<TChildFormAvto*>(*it);
        if (!card || card == this || !card->isVisible() || !card->GetRec())
            continue;
        if (card->GetRec()->TableName().compare(rec->TableName(), Qt::CaseInsensitive) == 0
            && TLwDataSet::KeyValuesMatch(card->GetKeyValue(), GetKeyValue(), false))
            return card;
    }
    return nullptr;
}

// Here as in UpdateRec and DeleteRec, having no record counts as success, so a card without one
// can still be confirmed and closed.
bool TChildFormAvto::InsertRec(TTableRec* rec)
{
    return !rec || rec->Insert();
}

bool TChildFormAvto::UpdateRec(TTableRec* rec)
{
    return !rec || rec->Update();
}

bool TChildFormAvto::DeleteRec(TTableRec* rec)
{
    return !rec || rec->Delete();
}

bool TChildFormAvto::LockStillHeld(TTableRec* rec) const
{
    // A lock lost with a session and taken by another user meanwhile: the
    // other user's work must not be overwritten unseen. The lock may be the
    // card's own or the one its list took for it.
    if (!rec)
        return true;
    const QString key = DocKeyText(GetKeyValue());
    const auto* list = qobject_cast<const TFormDataSet*>(OwnerForm.data());
    const bool listHolds = list && list->HoldsDocLock(key);
    // If neither the card nor its list took a lock, there is none to lose and saving may go on.
    // Otherwise the lock must still stand in this program's own list.
    if ((!lockHeld_ && !listHolds) || IsDocLockedHere(rec->Query().Database(), rec->TableName(), key))
        return true;
    ShowMessage(QStringLiteral("Документ заблокирован другим пользователем: изменения не сохранены"));
    return false;
}

// Writes by the state, not by mode_. Returning false keeps the card open. A card not bound to the
// database writes nothing and succeeds.
bool TChildFormAvto::ApplyRec(int state, TTableRec* rec)
{
    bool written = true;
    if (DbBound && !LockStillHeld(rec))
        return false;
    if (DbBound) {
        if (InModeSet(state, TModeSet::Add)) {
            written = InsertRec(rec);
            // Should the card stay open after all, the next save must update this row and not
            // insert it again.
            if (written)
                editState_ = kOpChange;
        } else if (InModeSet(state, TModeSet::Change)) {
            // FormShow clears the record's modified flag, so modifiedAtShow_ stands for changes
            // made before the card appeared. With SaveOnlyChanged and no change at all, nothing is
            // written, but the result is still true and the lock is released.
            if (!SaveOnlyChanged || (rec && rec->Modified()) || modifiedAtShow_) {
                const QString version = rec ? rec->RowVersion() : QString();
                written = UpdateRec(rec);
                if (written)
                    modifiedAtShow_ = false;
                else if (rec && rec->RowVersion() != version)
                    // Another user changed the row meanwhile and the record
                    // read it again: the card shows the row as it is now.
                    BindControls();
            }
        } else if (InModeSet(state, TModeSet::Delete)) {
            written = DeleteRec(rec);
        }
    }
    // The lock goes only with a saved record: after a failed write the card
    // stays open and nobody else may take the record meanwhile.
    if (written)
        UnlockRec(rec);
    return written;
}

void TChildFormAvto::CancelRec(int state, TTableRec* rec)
{
    UnlockRec(rec);
    if (!DbBound)
        return;
    // The mode says add and the state no longer does: the row is already in the table and has to
    // go. If the state is still kOpAdd, nothing was inserted and there is nothing to delete.
    if (InModeSet(mode_, TModeSet::Add) && !InModeSet(state, TModeSet::Add))
        DeleteRec(rec);
}

// Checks the body only for a card with an attached master record; for others it passes at once and
// CheckAll does the checking.
bool TChildFormAvto::ValidateRec()
{
    if (!masterRec_ || InModeSet(mode_, TModeSet::NoValidation))
        return true;
    return ValidateContainer(body_) && ValidateFieldControls(body_);
}

void TChildFormAvto::AttachMasterRec(TTableRec* rec)
{
    ::BindControls(body_, rec);
    // Besides the binding, this makes ValidateRec check the body from now on, also when the user
    // leaves the page.
    masterRec_ = rec;
}

bool TChildFormAvto::CheckAll()
{
    // The required-field check is on only during this call; the guard switches it off on each way
    // out, so moving between fields or pages does not demand them.
    SetCheckRequired(true);
    const auto restore = qScopeGuard([this] { SetCheckRequired(false); });
    if (!ValidateRec())
        return false;
    // Covers a card without a master record, which ValidateRec let through.
    if (!InModeSet(mode_, TModeSet::NoValidation) && (!ValidateContainer(body_) || !ValidateFieldControls(body_)))
        return false;
    for (int i = 0; i < PageCount(); ++i) {
        QWidget* form = ExistingPageForm(i);
        // A page whose form was never made has nothing to check. Visible required pages have
        // normally been given a form by OpenPreloadPages.
        if (!form)
            continue;
        if (!CheckRequiredPage(i))
            return false;
        // The form on a hidden tab is not checked: the user could not get to it to correct
        // anything.
        if (pageControl_->isTabVisible(i) && !CheckPageForm(form))
            return false;
    }
    return true;
}

// Saves without closing: the lock is kept, and the card can go on being edited. True also means
// that there was nothing to save.
bool TChildFormAvto::SaveNow()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(mode_, TModeSet::Edit))
        return true;
    if (!CheckAll() || !CanSave())
        return false;
    if (!DbBound)
        return true;
    if (!LockStillHeld(rec))
        return false;
    bool written = false;
    if (InModeSet(editState_, TModeSet::Add)) {
        written = InsertRec(rec);
        // The row exists now, so the save on closing becomes an update.
        if (written)
            editState_ = kOpChange;
    } else {
        if (SaveOnlyChanged && !rec->Modified() && !modifiedAtShow_)
            return true;
        written = UpdateRec(rec);
        if (written)
            modifiedAtShow_ = false;
    }
    if (written)
        SetPosted(true);
    return written;
}

void TChildFormAvto::SetPageControl(QTabWidget* pages)
{
    if (pages == pageControl_)
        return;
    // The old tab control must no longer move the pages of this card.
    if (pageControl_)
        disconnect(pageControl_, nullptr, this, nullptr);
    pageControl_ = pages;
    pageForms_.clear();
    if (!pages)
        return;
    pageForms_.resize(pages->count());
    currentPage_ = pages->currentIndex();
    // The signal comes after the tab has changed, so a refusal has to switch back. The blocker
    // keeps that step from running this handler again, and currentPage_ still names the last
    // accepted page.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Leaving a page asks its form first; a refusal keeps the page.
        if (GetRec() && currentPage_ >= 0 && currentPage_ != index && currentPage_ < PageCount()) {
            if (QWidget* form = ExistingPageForm(currentPage_); form && !ValidatePageForm(form)) {
                const QSignalBlocker blocker(pageControl_);
                pageControl_->setCurrentIndex(currentPage_);
                return;
            }
        }
        currentPage_ = index;
        PageChange(index);
    });
}

int TChildFormAvto::PageCount() const
{
    return pageControl_ ? pageControl_->count() : 0;
}

QString TChildFormAvto::PageKeyField(int index) const
{
    const TTableRec* rec = PageRec(index);
    return rec ? rec->PrimaryFields() : QString();
}

// Never makes a form: null stands for an index out of range as well as for a page not opened yet.
QWidget* TChildFormAvto::ExistingPageForm(int index) const
{
    return index >= 0 && index < pageForms_.size() ? pageForms_.at(index).data() : nullptr;
}

// Makes the form at the first request and returns the same one afterwards. Null means that the
// page has no form class, the index is out of range or the making failed.
QWidget* TChildFormAvto::GetPageForm(int index)
{
    if (QWidget* form = ExistingPageForm(index))
        return form;
    const TPageFormClass formClass = PageFormClass(index);
    if (!formClass || !pageControl_ || index < 0 || index >= PageCount())
        return nullptr;
    // Tabs may have been added since SetPageControl sized the list.
    if (pageForms_.size() < PageCount())
        pageForms_.resize(PageCount());
    QWidget* form = nullptr;
    try {
        form = formClass(this);
        QWidget* sheet = pageControl_->widget(index);
        if (!sheet->layout()) {
            auto* fill = new QVBoxLayout(sheet);
            fill->setContentsMargins(0, 0, 0, 0);
        }
        if (auto* list = qobject_cast<TFormDataSet*>(form))
            list->Dock(sheet);
        else
            form->setParent(sheet, Qt::Widget);
        sheet->layout()->addWidget(form);
        LinkPageForm(form, index);
        // Stored before SetupPageCard: if that throws, the finished form is still kept and
        // returned.
        pageForms_[index] = form;
        SetupPageCard(form, index);
    } catch (...) {
        // A page that cannot be made stays empty; the card goes on.
    }
    return ExistingPageForm(index);
}

// Makes this card the owner or host of the form and sends the form's changes to PagePosted. The
// sheet is enabled because the form on it follows the mode itself.
void TChildFormAvto::LinkPageForm(QWidget* form, int index)
{
    if (QWidget* sheet = pageControl_->widget(index))
        sheet->setEnabled(true);
    if (auto* card = qobject_cast<TChildFormAvto*>(form)) {
        card->OwnerForm = this;
        card->OnPosted = [this](TChildFormAvto*) { PagePosted(); };
    } else if (auto* list = qobject_cast<TFormDataSet*>(form)) {
        list->SetHostForm(this);
        list->OnChange = [this](TFormDataSet*) { PagePosted(); };
    }
}

bool TChildFormAvto::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(index);
    Q_UNUSED(rec);
    // Outside the edit modes a list keeps only the operations that leave its rows alone.
    const bool edit = InModeSet(mode, TModeSet::Edit);
    ops = edit ? ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpPrint, kOpCopy, kOpExport})
               : ActionSetOf({kOpView, kOpPrint, kOpExport});
    return edit;
}

// Hands the record and the mode to the form on a page. It also runs each time the page is entered;
// a nested card that is already visible then only gets OnReopen.
void TChildFormAvto::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    if (auto* card = qobject_cast<TChildFormAvto*>(form)) {
        card->OpenWith(mode, rec);
        return;
    }
    auto* list = qobject_cast<TFormDataSet*>(form);
    if (!list)
        return;
    TActionSet ops;
    GetPageActions(form, index, ops, rec, mode);
    // SetOperations replaces the whole set, so sorting is carried over where the list already
    // offered it.
    if (list->GetOperations().test(kOpSort))
        ops.set(kOpSort);
    list->ReadOnly = !InModeSet(mode, TModeSet::Edit);
    list->SetOperations(ops);
    list->SetMasterFieldName(PageKeyField(index));
    list->SetMasterRecord(rec);
    // Runs last, when the rights, the master field and the master record are in place.
    list->Execute();
}

bool TChildFormAvto::CheckRequiredPage(int index)
{
    if (!RequiredPageList.contains(index))
        return true;
    QWidget* form = ExistingPageForm(index);
    if (!form) {
        form = GetPageForm(index);
        if (form)
            SetupPageForm(form, index, PageRec(index), mode_);
    }
    auto* list = qobject_cast<TFormDataSet*>(form);
    // Only lists can fail here: a required page holding a card or nothing passes.
    if (!list || list->HasRows())
        return true;
    // Turns to the page first, so the user sees the empty list the message speaks of.
    pageControl_->setCurrentIndex(index);
    ShowMessage(QStringLiteral("Обязательный ввод на странице ") + pageControl_->tabText(index) + u'!');
    return false;
}

bool TChildFormAvto::CheckPageForm(QWidget* form)
{
    if (auto* card = qobject_cast<TChildFormAvto*>(form))
        return card->CheckAll();
    if (auto* list = qobject_cast<TFormDataSet*>(form))
        return list->CanClose();
    return true;
}

// The lighter check, for leaving a page: a card runs ValidateRec and not CheckAll, so required
// fields may stay empty until the card is saved.
bool TChildFormAvto::ValidatePageForm(QWidget* form)
{
    if (auto* card = qobject_cast<TChildFormAvto*>(form))
        return card->ValidateRec();
    if (auto* list = qobject_cast<TFormDataSet*>(form))
        return list->CanCloseMaster();
    return true;
}

void TChildFormAvto::RefreshPage(int index)
{
    QWidget* form = GetPageForm(index);
    if (!form)
        return;
    SetupPageForm(form, index, PageRec(index), mode_);
}

void TChildFormAvto::PageChange(int index)
{
    // Pages without a form class hold plain controls already bound with the body and need no
    // refresh.
    if (PageFormClass(index))
        RefreshPage(index);
}

void TChildFormAvto::OpenPreloadPages()
{
    // A required page must have its form for CheckAll to look at it, so it joins the preload list.
    // The test keeps it from being added again at the next showing.
    for (int index : RequiredPageList)
        if (!PreloadPageList.contains(index))
            PreloadPageList.append(index);
    for (int index : PreloadPageList) {
        // The count is tested before the tab control is used: without one the count is 0, and an
        // index from 0 up stops there.
        if (!CanPreloadPage(index) || index >= PageCount() || !pageControl_->isTabVisible(index))
            continue;
        if (ExistingPageForm(index))
            continue;
        if (QWidget* form = GetPageForm(index))
            SetupPageForm(form, index, PageRec(index), mode_);
    }
}

void TChildFormAvto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored. They must not reset the answer and the modified flag.
    if (!event->spontaneous())
        FormShow();
}

void TChildFormAvto::FormShow()
{
    // Kept from the first showing, before the mode is added: "Договор" becomes "Договор
    // (Изменение)", and the next showing starts from "Договор" again.
    if (baseCaption_.isEmpty())
        baseCaption_ = windowTitle().trimmed();
    const QString modeName = GetModeCaption();
    if (FixedCaptions || modeName.isEmpty())
        setWindowTitle(GetBaseCaption());
    else
        setWindowTitle(GetBaseCaption() + QStringLiteral(" (") + modeName + u')');
    if (!FixedCaptions) {
        btnOk_->setText(GetOkCaption());
        btnCancel_->setText(GetCancelCaption());
    }
    OpenPreloadPages();
    if (pageControl_)
        PageChange(pageControl_->currentIndex());
    // Without an answer from the OK button, closing counts as a refusal; an answer left from an
    // earlier showing must not save the record.
    setResult(0);
    if (TTableRec* rec = GetRec()) {
        // Remembers changes made before the showing, then clears the flag, which from here on
        // reports only what happens in the open card.
        modifiedAtShow_ = rec->Modified();
        rec->SetModified(false);
    }
    ScaleOnce();
    // A card on a page of another window keeps no size of its own.
    if (isWindow())
        formIni_->SetAutoSave(autoSaveAllowed_);
    FocusFirstField();
}

void TChildFormAvto::ScaleOnce()
{
    // Where the program scales its cards, a card grows or shrinks by the
    // common style's scale, its text with it, once.
    if (scaled_ || !ScaleEnabled())
        return;
    // Set before the sizes are compared, so a card that needed no scaling now is not scaled later
    // either.
    scaled_ = true;
    const int n = CommonStyle().NewScaleSize;
    const int d = CommonStyle().OldScaleSize;
    if (n == d || n <= 0 || d <= 0)
        return;
    QFont f = font();
    if (f.pointSizeF() > 0) {
        // With a new size of 12 and an old one of 10, an 8 point font becomes 9.6. A font set in
        // pixels reports no point size and is left as it is.
        f.setPointSizeF(f.pointSizeF() * n / d);
        setFont(f);
    }
    formIni_->ScaleBy(n, d);
}

// Switching off works at once; switching on takes effect the next time the card is shown as a
// window.
void TChildFormAvto::SetAutoSaveAllowed(bool on)
{
    autoSaveAllowed_ = on;
    if (!on)
        formIni_->SetAutoSave(false);
}

QString TChildFormAvto::GetIniSubType() const
{
    return formIni_->SubType();
}

void TChildFormAvto::SetIniSubType(const QString& subType)
{
    formIni_->SetSubType(subType);
}

void TChildFormAvto::FocusFirstField()
{
    // The buttons come first in the card's tab order; what the user types
    // belongs in the first field he can edit.
    QWidget* current = focusWidget();
    // Focus already placed on a field is respected; focus on a button is not.
    if (current && current != this && !qobject_cast<QAbstractButton*>(current))
        return;
    // The focus chain is a ring through the whole window. The walk ends when it is back at the
    // card, and for a card on a page the widgets outside it are skipped.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        // Check boxes and radio buttons are buttons by class, but here they count as fields.
        if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w))
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(w); line && line->isReadOnly())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool TChildFormAvto::CloseOwnedWindows()
{
    return CloseChildWindows(this);
}

// Decides whether the card may close and does the saving or cancelling on the way. Any refusal
// leaves the card open with its record.
bool TChildFormAvto::FormCloseQuery()
{
    // A window opened from the card that refuses to close keeps the card
    // open too, with its record and lock, so nothing is left half done.
    if (!CloseOwnedWindows())
        return false;
    bool canClose = true;
    const bool ok = result() == QDialog::Accepted;
    TTableRec* rec = GetRec();
    // A greyed Cancel also blocks the window's own close button, since any answer but OK counts as
    // cancelling.
    if (!ok && !btnCancel_->isEnabled())
        canClose = false;
    if (ok) {
        if (InModeSet(mode_, TModeSet::Edit))
            canClose = CheckAll();
        if (canClose) {
            if (CanSave()) {
                canClose = ApplyRec(editState_, rec);
                // ApplyRec has updated editState_ by now, so after an insert AfterSave sees
                // kOpChange.
                if (canClose && DbBound)
                    AfterSave(editState_, rec);
                if (canClose)
                    AfterCloseQuery(canClose);
            } else {
                canClose = false;
            }
        }
    }
    // Undone only when the closing is certain; CancelRec gives up the lock and may delete the row.
    if (!ok && canClose)
        CancelRec(editState_, rec);
    if (canClose) {
        DoClosing();
        for (int i = 0; i < pageForms_.size(); ++i)
            if (QWidget* form = ExistingPageForm(i))
                form->close();
    }
    return canClose;
}

void TChildFormAvto::DoClosing()
{
    if (OnClosing)
        OnClosing(this);
}

// Called twice in spirit: normally it only notes the answer and starts the close, leaving the
// decision to closeEvent. A call that arrives while closeEvent is finishing goes straight to
// QDialog.
void TChildFormAvto::done(int result)
{
    if (closing_) {
        QDialog::done(result);
        return;
    }
    setResult(result);
    close();
}

void TChildFormAvto::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        // Forgets a refused OK; otherwise closing by the window's button later would count as OK
        // and save.
        setResult(0);
        event->ignore();
        return;
    }
    int action = CloseAction;
    FormClose(action);
    // Hiding the dialog can lead back to done or closeEvent; the flag lets such calls through
    // without asking and saving again.
    closing_ = true;
    const auto restore = qScopeGuard([this] { closing_ = false; });
    // Hides the card and ends a modal run with the card's answer.
    QDialog::done(result());
    event->accept();
    // The window the card was opened from comes back to the front, not
    // whichever window the desktop picks.
    if (QWidget* opener = OwnerForm ? OwnerForm->window() : nullptr; opener && opener->isVisible()) {
        opener->raise();
        opener->activateWindow();
    }
    if (action == 2)
        deleteLater();
    else if (action == 3)
        showMinimized();
}

void TChildFormAvto::FormClose(int& action)
{
    if (CloseAction == 0)
        return;
    action = CloseAction;
    auto* list = qobject_cast<TFormDataSet*>(OwnerForm.data());
    if (list && result() == QDialog::Accepted && (action == 1 || action == 2)) {
        // A deleted record can no longer be the current row, so the list moves to its neighbour.
        // The key is read before SetRec(nullptr) below, after which it would be 0, and the
        // neighbour before the list is reopened.
        list->SetKeyValue(mode_ == kOpDelete ? list->GetNeighbourKey() : GetKeyValue());
        list->DoChange();
        list->Reopen();
    }
    if (!isModal())
        SetRec(nullptr);
}

void TChildFormAvto::keyPressEvent(QKeyEvent* event)
{
    // A card on a page leaves its keys to the window around it, whose buttons are the ones that
    // count.
    if (!isWindow()) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter on the numeric keypad carries its own modifier, which would spoil the comparison with
    // Ctrl alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((key == Qt::Key_F2 && mods == Qt::NoModifier) || (enter && mods == Qt::ControlModifier)) {
        event->accept();
        PressWhenFocused(btnOk_);
        return;
    }
    if (IsCancelKey(key) && mods == Qt::NoModifier) {
        // Accepted even if the button is hidden or disabled, so QDialog gets no chance to close
        // the card by its own rule.
        event->accept();
        if (btnCancel_->isVisible() && btnCancel_->isEnabled())
            btnCancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
