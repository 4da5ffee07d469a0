#include "libmain/arm/virtualarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>

QString DocKeyText(const QVariant& key)
{
    if (key.metaType().id() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : key.toList())
            parts << DocKeyText(v);
        return parts.join(u',');
    }
    if (VarIsEmptyOrNull(key))
        return QString();
    return key.toString();
}

void CurrentLockIdentity(TTableRec* rec, QString& user, QString& workstation)
{
    user.clear();
    if (TVirtualArm* arm = Arm()) {
        user = arm->GetLoginName();
        workstation = arm->GetArmLabel();
    } else {
        workstation = CurArmLabel();
    }
    if (user.isEmpty() && rec) {
        try {
            user = rec->GetDatabase()->LoginName();
        } catch (const Exception&) {
            // A record without a connection locks nothing anyway.
        }
    }
}

QString LockedByText(const QString& lockText, const TDateTime& date, const QString& user, const QString& workstation)
{
    QString text;
    if (!lockText.isEmpty())
        text = lockText + QStringLiteral("\r\n");
    return text + QStringLiteral("Запись заблокирована ")
           + date.ToQDateTime().toString(QStringLiteral("dd.MM.yy hh:mm "))
           + QStringLiteral("(%1 %2)").arg(user, workstation);
}

int TFormDataSet::IsHostReadOnly() const
{
    if (auto* card = qobject_cast<TChildFormAvto*>(hostForm_.data()))
        return card->Mode();
    return 0;
}

bool TFormDataSet::HostCanClose()
{
    auto* card = qobject_cast<TChildFormAvto*>(hostForm_.data());
    return isWindow() || !card || card->CheckAll();
}

bool TFormDataSet::HostCanSave()
{
    auto* card = qobject_cast<TChildFormAvto*>(hostForm_.data());
    return isWindow() || !card || card->SaveNow();
}

bool TFormDataSet::Operation(int code)
{
    if (!CheckNoOpenCard())
        return false;
    if (OnOperation) {
        bool handled = true;
        const bool result = OnOperation(this, code, handled);
        if (handled)
            return result;
    }
    DoBeforeOperation(code);
    if (code == kOpNone)
        return false;
    // The neighbour is taken before the card runs: a card that re-reads the
    // list on closing has already moved it past the deleted row.
    const QVariant neighbour = code == kOpDelete ? PeekNeighbourKey() : QVariant();
    const bool result = ExecuteOperation(code);
    if (result && code == kOpDelete)
        SetKeyValue(neighbour);
    if (result) {
        DoAfterOperation(code);
        DoChange();
    }
    return result;
}

bool TFormDataSet::ExecuteOperation(int code)
{
    QVariant key = GetRowRecordKey();
    if (!DoOperation(code, key))
        return false;
    try {
        if (dataRec_ && !dataRec_->PrimaryFields().isEmpty())
            SetKeyValue(GetRecordKey());
        else if (!keyPending_)
            SetKeyValue(key);
    } catch (...) {
        SetKeyValue(key);
    }
    return true;
}

bool TFormDataSet::DoOperation(int code, QVariant& key)
{
    if (!PrepareOperation(code, key))
        return false;
    // A free card closed earlier is only hidden. The window list gives it
    // back when the next card is of its class; otherwise it goes now.
    if (cardForm_ && !cardForm_->isVisible()) {
        const QByteArray name = GetCardClass(code).Name;
        if (name.isEmpty() || name.compare(cardForm_->metaObject()->className(), Qt::CaseInsensitive) != 0)
            FreeCardForm();
    }
    cardForm_ = CreateCardForm(code);
    bool result = false;
    try {
        if (CheckOperationAllowed(code)) {
            result = RunCard(code, cardForm_);
            if (result)
                AfterOperation(code, key);
        }
    } catch (...) {
        // A modal card goes with the lock the list took for it; a free card
        // that failed to start goes too.
        if (!CardsNonModal)
            UnlockDocument();
        FreeCardForm();
        throw;
    }
    if (!CardsNonModal) {
        FreeCardForm();
        AfterCard(result, code);
    }
    return result;
}

bool TFormDataSet::PrepareOperation(int& code, QVariant& key)
{
    BeforeOperation(code, key);
    bool flag = false;
    if (code == kOpNone || (OnPrepareOperation && !OnPrepareOperation(this, code, flag))) {
        // An operation given up before its card gives back the lock taken
        // for it, or the document stays held by nobody's card.
        UnlockDocument();
        return false;
    }
    return true;
}

void TFormDataSet::BeforeOperation(int& code, QVariant& key)
{
    docLocked_ = false;
    LoadRecordForOperation(code, key);
    if (DocLocking && !CardsNonModal && (code == kOpChange || code == kOpDelete) && !LockDocument())
        code = kOpView;
}

void TFormDataSet::LoadRecordForOperation(int& code, QVariant& key)
{
    if (!dataRec_)
        return;
    // A card writes its row back only in the version it read (or wrote).
    dataRec_->GuardRowVersion = true;
    dataRec_->Clear();
    if (code == kOpAdd)
        return;
    bool read = false;
    try {
        dataRec_->SetFieldValues(dataRec_->PrimaryFields(), QStringLiteral(","), key);
        read = dataRec_->Read();
    } catch (const Exception&) {
        read = false;
    }
    if (!read) {
        ShowMessage(QStringLiteral("Невозможно прочитать запись!"));
        code = kOpNone;
        return;
    }
    if (code == kOpCopy) {
        // The card saves a new record with the copied values.
        for (const QString& name : dataRec_->PrimaryFields().split(u',', Qt::SkipEmptyParts))
            if (TFldRec* field = dataRec_->FindField(name.trimmed()))
                field->SetEmpty();
    }
}

QDialog* TFormDataSet::CreateCardForm(int code)
{
    const TCardClass cardClass = GetCardClass(code);
    if (!cardClass)
        return nullptr;
    // A modal card belongs to the application and lives for one operation.
    if (!CardsNonModal)
        return cardClass(nullptr);
    // A free card belongs to the list and comes from the window list, so
    // that a card of its class still open for this list is used again and
    // the card shows in the list's "Окна" menu.
    TLwFormList* formList = GetFormList();
    if (!formList)
        return cardClass(this);
    if (cardClass.Name.isEmpty()) {
        QDialog* card = cardClass(this);
        card->setWindowFlag(Qt::Window, true);
        formList->AddItem(this, card);
        return card;
    }
    const TLwFormClass formClass{cardClass.Name, [&cardClass](QWidget* owner) -> QWidget* { return cardClass(owner); }};
    QWidget* card = nullptr;
    formList->FindOrCreateForm(this, formClass, 0, this, false, card);
    return qobject_cast<QDialog*>(card);
}

bool TFormDataSet::CheckOperationAllowed(int code)
{
    if (OnInitCard) {
        bool flag = false;
        const bool result = OnInitCard(this, code, flag);
        if (flag)
            return result;
        if (!result)
            return false;
    }
    InitCardForm(code, cardForm_);
    return true;
}

void TFormDataSet::InitCardForm(int code, QDialog* card)
{
    auto* avto = qobject_cast<TChildFormAvto*>(card);
    if (!avto)
        return;
    avto->OwnerForm = this;
    avto->SetMode(code);
    avto->SetRec(dataRec_);
    avto->CloseAction = CardCloseAction;
    if (DocLocking) {
        if (code == kOpAdd || code == kOpCopy)
            avto->LockEnabled = true;
        else if (code == kOpChange || code == kOpDelete)
            avto->LockEnabled = GetCardsNonModal();
    }
    avto->PrepareRec();
}

bool TFormDataSet::RunCard(int code, QDialog* card)
{
    if (card && !CardsNonModal)
        return RunModal(*card) == QDialog::Accepted;
    if (card) {
        card->show();
        card->raise();
        card->activateWindow();
        return false;
    }
    if (code == kOpDelete) {
        // Without a card a delete removes the row of an in-memory list.
        TLwDataSet* ds = GetDataSet();
        if (DirectDelete && ds && ds->Active()) {
            if (auto* table = dynamic_cast<TMTable*>(ds)) {
                const TDataSetState state = table->State();
                table->Cancel();
                if (state == TDataSetState::Edit || state == TDataSetState::Browse)
                    if (!table->IsEmpty())
                        table->Delete();
            }
        }
        AfterDirectDelete();
    }
    return false;
}

void TFormDataSet::AfterOperation(int code, QVariant& key)
{
    Q_UNUSED(code);
    if (!dataRec_)
        return;
    TFldRec* field = dataRec_->PrimaryFields().isEmpty() ? nullptr : dataRec_->FindField(dataRec_->PrimaryFields());
    key = field ? field->GetValue() : QVariant(0);
}

void TFormDataSet::AfterCard(bool result, int code)
{
    Q_UNUSED(result);
    Q_UNUSED(code);
    UnlockDocument();
}

void TFormDataSet::FreeCardForm()
{
    QDialog* card = cardForm_;
    cardForm_ = nullptr;
    delete card;
}

void TFormDataSet::ForgetCard()
{
    if (auto* card = qobject_cast<TChildFormAvto*>(cardForm_.data()))
        if (card->OwnerForm == this)
            card->OwnerForm = nullptr;
    cardForm_ = nullptr;
}

bool TFormDataSet::LockDocument()
{
    if (!dataRec_)
        return false;
    QString user;
    QString workstation;
    CurrentLockIdentity(dataRec_, user, workstation);
    const QString key = DocKeyText(GetRowRecordKey());
    const QString table = dataRec_->TableName();
    // The server takes a second lock of our own session as granted, so a
    // document this program already holds is caught before it is asked.
    if (IsDocLockedHere(dataRec_->Query().Database(), table, key)) {
        ShowMessage(QStringLiteral("С этим документом вы уже работаете"));
        return false;
    }
    TDateTime date;
    const TLockDocResult result = LockDoc(&dataRec_->Query(), table, key, GetLockText(), true, user, workstation, date);
    if (result == ldNotLocked) {
        docLocked_ = true;
        lockedKey_ = key;
        return true;
    }
    // A failed lock statement has been shown; the record is only viewed.
    if (result == ldLockFailed)
        return false;
    ShowMessage(LockedByText(GetLockText(), date, user, workstation));
    return false;
}

void TFormDataSet::UnlockDocument()
{
    if (!dataRec_ || !docLocked_)
        return;
    // The key that was locked: the list may stand on another row by now.
    UnlockDoc(&dataRec_->Query(), dataRec_->TableName(), lockedKey_);
    docLocked_ = false;
    lockedKey_.clear();
}

bool TFormDataSet::CheckNoOpenCard()
{
    if (!CardsNonModal || !cardForm_ || !cardForm_->isVisible())
        return true;
    QPointer<QDialog> card = cardForm_;
    auto* avto = qobject_cast<TChildFormAvto*>(card.data());
    if (!avto || avto->BtnCancel()->isEnabled()) {
        card->setResult(QDialog::Rejected);
        card->close();
        QApplication::processEvents();
    }
    if (card && card->isVisible()) {
        if (card->isMinimized())
            card->showNormal();
        card->show();
        card->raise();
        ShowMessage(QStringLiteral("Закончите работу с документом"));
        return false;
    }
    return true;
}

void TFormDataSet::DoBeforeOperation(int& code)
{
    if (OnBeforeOperation)
        OnBeforeOperation(this, code);
}

void TFormDataSet::DoAfterOperation(int code)
{
    if (OnAfterOperation)
        OnAfterOperation(this, code);
}

void TFormDataSet::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TFormDataSet::DoExtraEvent()
{
    if (OnSelected)
        OnSelected(this);
}
