/*
 * Edits one entry of a reference book, checks it for duplicates and decides what deleting it
 * means. SetRef binds the book and its record, and SetupControls then points the two line editors
 * at the book's columns or hides them. Leaving an editor writes its text into the record and tests
 * for a duplicate; CanSave repeats that test at OK. For a delete, CanSave asks what to do with an
 * entry already marked and leaves the answer in DelValue, which ApplyRec writes. A small list
 * dialog at the end serves that question.
 */
#include "libmain/refs/gui/formref.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refroles.h"
#include "libmain/refs/refusage.h"
#include "libmain/refs/sprref.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The focus is set from the event queue because callers may run inside a focus-out event, where
// the change under way would compete with an immediate setFocus. The control is the context
// object, so the call is dropped if the control is destroyed first.
void FocusLater(QWidget* control)
{
    QMetaObject::invokeMethod(
        control, [control] { control->setFocus(); }, Qt::QueuedConnection);
}

} // namespace

TRefFieldEdit::TRefFieldEdit(QWidget* parent) : QLineEdit(parent)
{}

// Looked up by name on each call, so FieldName may change after binding; an empty name detaches
// the editor.
TFldRec* TRefFieldEdit::Field() const
{
    return rec_ && !FieldName.isEmpty() ? rec_->FindField(FieldName) : nullptr;
}

void TRefFieldEdit::BindTableRec(TTableRec* rec)
{
    rec_ = rec;
    if (TFldRec* field = Field())
        PutToControl(*field, this);
    else
        clear();
}

// Passes false where ValidateField passes Required, so leaving an empty editor is not refused yet;
// that waits for the full check. An editor without a field has nothing to write and succeeds.
bool TRefFieldEdit::Commit()
{
    TFldRec* field = Field();
    return !field || GetFromControl(*field, this, false);
}

// The text is written first and OnValidate runs only if that worked, so the further check may rely
// on the record.
bool TRefFieldEdit::ValidateField()
{
    TFldRec* field = Field();
    if (field && !GetFromControl(*field, this, Required))
        return false;
    return !OnValidate || OnValidate();
}

void TRefFieldEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving for another window (a message box) is no exit.
    if (OnExit && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        OnExit();
}

TFormRef::TFormRef(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormRef"));
    setWindowTitle(QStringLiteral("FormRef"));
    resize(338, 129);
    // The row is written only at OK, so nothing is inserted before the user
    // confirms (see BeginEdit).
    NoBeginEdit = true;

    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(4, 4, 4, 4);
    pShifr_ = new QWidget(Body());
    pShifr_->setObjectName(QStringLiteral("pShifr"));
    auto* shifrRow = new QHBoxLayout(pShifr_);
    shifrRow->setContentsMargins(0, 0, 0, 0);
    lShifr_ = new QLabel(QStringLiteral("Шифр"), pShifr_);
    lShifr_->setObjectName(QStringLiteral("lShifr"));
    eShifr_ = new TRefFieldEdit(pShifr_);
    eShifr_->setObjectName(QStringLiteral("eShifr"));
    eShifr_->FieldName = kRoleShifr;
    eFlgGrp_ = new QCheckBox(QStringLiteral(" Группа"), pShifr_);
    eFlgGrp_->setObjectName(QStringLiteral("eFlgGrp"));
    // Focus comes by click alone, so Tab goes past the box.
    eFlgGrp_->setFocusPolicy(Qt::ClickFocus);
    lShifr_->setBuddy(eShifr_);
    shifrRow->addWidget(lShifr_);
    shifrRow->addWidget(eShifr_, 1);
    shifrRow->addWidget(eFlgGrp_);

    pName_ = new QWidget(Body());
    pName_->setObjectName(QStringLiteral("pName"));
    auto* nameRow = new QHBoxLayout(pName_);
    nameRow->setContentsMargins(0, 0, 0, 0);
    lName_ = new QLabel(QStringLiteral("Название"), pName_);
    lName_->setObjectName(QStringLiteral("lName"));
    eName_ = new TRefFieldEdit(pName_);
    eName_->setObjectName(QStringLiteral("eName"));
    eName_->FieldName = kRoleName;
    eName_->setMinimumWidth(313);
    lName_->setBuddy(eName_);
    nameRow->addWidget(lName_);
    nameRow->addWidget(eName_, 1);
    layout->addWidget(pShifr_);
    layout->addWidget(pName_);
    layout->addStretch(1);

    eShifr_->OnExit = [this] { eShifrExit(); };
    eShifr_->OnValidate = [this] { return CheckShifrChars(); };
    eName_->OnExit = [this] { eNameExit(); };
    // clicked, unlike toggled, stays silent on setChecked, so filling the box from the record does
    // not write back to it.
    connect(eFlgGrp_, &QCheckBox::clicked, this, [this] { eFlgGrpExit(); });
}

bool TFormRef::IsGroupedBook() const
{
    return dynamic_cast<TGrpRefClass*>(Book) != nullptr;
}

// Setting the same book again does nothing. Setting none drops the record and the original value,
// and SetupControls is not reached, since it uses the book unchecked.
void TFormRef::SetRef(TCustomRef* book)
{
    if (book == Book)
        return;
    Book = book;
    if (!Book) {
        OriginalValue.clear();
        SetRec(nullptr);
        return;
    }
    SetBaseCaption(Book->GetListCaption());
    // A record the caller has already bound is kept; the book's own one is the fallback.
    if (!GetRec())
        SetRec(Book->Rec.get());
    TTableRec* rec = GetRec();
    if (rec && Mode() == kOpCopy && NoBeginEdit) {
        // The insert numbers the copy itself; the copy starts active.
        if (TFldRec* code = rec->FindField(Book->ColumnName(QStringLiteral("code"))); code && code->IsIntegerKind())
            code->SetAsInteger(0);
        // A copy of a deleted entry would otherwise inherit its mark.
        if (TFldRec* del = Book->HasDelField() ? rec->FindField(Book->ColumnName(kRoleDel)) : nullptr)
            del->SetAsInteger(0);
    }
    SetupControls();
}

void TFormRef::SetupControls()
{
    TTableRec* rec = GetRec();
    if (Book->UsesShifr()) {
        // The column name must be set before BindTableRec, which looks the field up by it.
        eShifr_->FieldName = Book->ColumnName(kRoleShifr);
        lShifr_->setText(Book->GetColumnCaption(kRoleShifr));
        if (Book->IntShifr)
            eShifr_->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), eShifr_));
        eShifr_->BindTableRec(rec);
    } else {
        // With no name the hidden editor has no field, so its checks cannot hold the card back by
        // a required value.
        eShifr_->FieldName.clear();
        pShifr_->hide();
    }
    if (Book->HasColumn(kRoleName)) {
        eName_->FieldName = Book->ColumnName(kRoleName);
        lName_->setText(Book->GetColumnCaption(kRoleName));
        eName_->BindTableRec(rec);
    } else {
        eName_->FieldName.clear();
        pName_->hide();
    }
    // The value is remembered where the entry may already be stored, so that it does not count as
    // its own duplicate. A copy is left out: its unchanged shifr must still be tested against the
    // source entry.
    if (rec && (Mode() == kOpChange || (Mode() == kOpAdd && !NoBeginEdit))) {
        const TFldRec* original = Book->UsesShifr() ? eShifr_->Field() : eName_->Field();
        OriginalValue = original ? original->GetAsString() : QString();
    }
    SetupGroupControls();
}

void TFormRef::SetupGroupControls()
{
    auto* grouped = dynamic_cast<TGrpRefClass*>(Book);
    TTableRec* rec = GetRec();
    // The flag is null for a book without groups, for a missing record or for a missing column;
    // the box is hidden in all three cases.
    TFldRec* flag = grouped && rec ? rec->FindField(Book->ColumnName(kRoleFlgGrp)) : nullptr;
    if (!flag) {
        eFlgGrp_->hide();
        return;
    }
    eFlgGrp_->show();
    const bool isGroup = grouped->IsGroupValue(flag->GetAsString().trimmed());
    eFlgGrp_->setChecked(isGroup);
    // The lock below concerns changing an existing group; a new entry or a plain one keeps its
    // controls.
    if (Mode() != kOpChange || !isGroup)
        return;
    const TFldRec* path = rec->FindField(Book->ColumnName(kRolePath));
    const TFldRec* shifr = eShifr_->Field();
    const QString full =
        GroupFullPath(*Book, path ? path->GetAsString() : QString(), shifr ? shifr->GetAsString() : QString());
    if (CountInGroup(*Book, full) > 0) {
        // Members keep their path only while the group keeps its code.
        eFlgGrp_->setEnabled(false);
        eShifr_->setEnabled(false);
    }
}

QString TFormRef::GetSettingsSubType() const
{
    return Book ? Book->Name : QString();
}

// Compares the record's value, not the editor's text, so the text must be committed first. Case is
// ignored: with "A1" as the original, "a1" is accepted without asking the book.
bool TFormRef::IsDuplicate()
{
    if (!Book || !GetRec())
        return false;
    const TFldRec* value = Book->UsesShifr() ? eShifr_->Field() : eName_->Field();
    if (value && value->GetAsString().compare(OriginalValue, Qt::CaseInsensitive) == 0)
        return false;
    return Book->ValueExists(GetRec());
}

bool TFormRef::CheckDuplicate()
{
    if (!IsDuplicate())
        return true;
    const bool byShifr = Book->UsesShifr();
    QLabel* label = byShifr ? lShifr_ : lName_;
    ShowMessage(QStringLiteral("Дублирование поля \"") + label->text() + QStringLiteral("\"!"));
    QWidget* editor = byShifr ? static_cast<QWidget*>(eShifr_) : eName_;
    // A hidden or disabled editor, such as the shifr of a group with members, cannot take the
    // focus.
    if (editor->isVisible() && editor->isEnabled())
        FocusLater(editor);
    return false;
}

// Books without groups accept the backslash. Called both on leaving the editor and, as its
// OnValidate, when the card checks its controls.
bool TFormRef::CheckShifrChars()
{
    if (!IsGroupedBook() || !eShifr_->text().contains(u'\\'))
        return true;
    ShowMessage(QStringLiteral("Строка содержит запрещенный символ: \\"));
    FocusLater(eShifr_);
    return false;
}

bool TFormRef::LeavingForButtons() const
{
    // OK checks everything anyway, and Cancel needs no checks.
    const QWidget* next = QApplication::focusWidget();
    // A nonzero result means the dialog has already been accepted; otherwise the widget that now
    // has the focus tells where the user went.
    return result() != 0 || (next && PanelBtn()->isAncestorOf(next));
}

void TFormRef::eShifrExit()
{
    if (!Book || !InModeSet(Mode(), TModeSet::Edit) || LeavingForButtons())
        return;
    if (!CheckShifrChars())
        return;
    // Commit comes before the duplicate test because that test reads the record; text that does
    // not convert ends the check here.
    if (eShifr_->Commit())
        CheckDuplicate();
}

// The name is tested only in books without a shifr, where it takes the shifr's place as the value
// that may not repeat.
void TFormRef::eNameExit()
{
    if (!Book || Book->UsesShifr() || !InModeSet(Mode(), TModeSet::Edit) || LeavingForButtons())
        return;
    if (eName_->Commit())
        CheckDuplicate();
}

void TFormRef::eFlgGrpExit()
{
    if (!Book)
        return;
    if (!IsGroupedBook() && eFlgGrp_->isChecked() && eShifr_->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Необходимо определить шифр!"));
        eFlgGrp_->setChecked(false);
        FocusLater(eShifr_);
    }
    // A group is stored as "*" and a plain entry as one blank; SetupGroupControls trims the value
    // before testing it.
    TTableRec* rec = GetRec();
    if (TFldRec* flag = rec ? rec->FindField(Book->ColumnName(kRoleFlgGrp)) : nullptr)
        flag->SetAsString(eFlgGrp_->isChecked() ? QStringLiteral("*") : QStringLiteral(" "));
}

bool TFormRef::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    if (InModeSet(Mode(), TModeSet::Edit))
        return !Book || CheckDuplicate();
    if (Mode() != kOpDelete)
        return true;
    // Reset on each attempt, so that a purge chosen earlier and then not carried out cannot carry
    // over.
    DelValue = 0;
    TTableRec* rec = GetRec();
    TFldRec* del = Book && rec && Book->HasDelField() ? rec->FindField(Book->ColumnName(kRoleDel)) : nullptr;
    // An unmarked entry needs no question, since ApplyRec just marks it. The question is also
    // skipped where the book has no del column or does not hide purged entries.
    if (!DbBound || !del || !Book->HidesPurged() || del->GetAsInteger() == 0)
        return true;
    int index = 0;
    if (!ChooseFromListDialog(QStringLiteral("Удаление"), QStringLiteral("Действие"),
                              {QStringLiteral("Восстановить"), QStringLiteral("Окончательно удалить")}, false, index))
        return false;
    if (index == 1) {
        // DelValue becomes 2 only after CanPurge agrees; a refusal keeps the card open with the
        // value still 0.
        if (!CanPurge(*Book, *rec))
            return false;
        DelValue = 2;
    }
    return true;
}

// A delete in a book with a del column is an update of that column, so the row stays in the table.
// Del 0 becomes 1; a marked entry gets DelValue, 0 or 2, if the book hides purged entries, and
// otherwise 0. Other states, and books without the column, go to the base class.
bool TFormRef::ApplyRec(int state, TTableRec* rec)
{
    if (state != kOpDelete || !DbBound || !Book || !rec) {
        if (Book && rec)
            Book->BeforeWrite(rec, Mode());
        return TChildFormAvto::ApplyRec(state, rec);
    }
    UnlockRec(rec);
    TFldRec* del = Book->HasDelField() ? rec->FindField(Book->ColumnName(kRoleDel)) : nullptr;
    if (!del) {
        Book->BeforeWrite(rec, Mode());
        return TChildFormAvto::ApplyRec(state, rec);
    }
    if (del->GetAsInteger() == 0)
        del->SetAsInteger(1);
    else
        // Without the purge right a second delete restores the entry.
        del->SetAsInteger(Book->HidesPurged() ? DelValue : 0);
    // Called after del has been set, so the book sees the values that are about to be written.
    Book->BeforeWrite(rec, Mode());
    return UpdateRec(rec);
}

int TFormRef::BeginEdit(int mode, TTableRec* rec)
{
    // Recomputed before the base call on each edit, replacing the constructor's value: true for
    // the adding modes, false for a change or a delete.
    NoBeginEdit = InModeSet(mode, TModeSet::Add);
    return TChildFormAvto::BeginEdit(mode, rec);
}

bool ChooseFromListDialog(const QString& caption, const QString& labelText, const QStringList& items, bool noCancel,
                          int& index)
{
    TChildFormAvto dialog(nullptr);
    dialog.setObjectName(QStringLiteral("IndexSelect"));
    dialog.FixedCaptions = true;
    dialog.DbBound = false;
    dialog.SetBaseCaption(caption.isEmpty() ? QStringLiteral(" ") : caption);
    dialog.setWindowTitle(dialog.GetBaseCaption());
    auto* layout = new QVBoxLayout(dialog.Body());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(labelText, dialog.Body());
    auto* list = new QComboBox(dialog.Body());
    list->setObjectName(QStringLiteral("Items"));
    list->addItems(items);
    // An index outside the list starts with nothing selected (-1); for two items, 0 and 1 are
    // accepted.
    list->setCurrentIndex(index >= 0 && index < items.size() ? index : -1);
    label->setBuddy(list);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addStretch(1);
    dialog.BtnOk()->setText(QStringLiteral("Выбрать"));
    dialog.SetMode(kOpChange);
    dialog.SetPosted(noCancel);
    dialog.UpdateButtons();
    dialog.resize(300, 100);
    list->setFocus();
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // The caller's index is written on acceptance only, so a cancelled dialog leaves it untouched.
    index = list->currentIndex();
    return true;
}
