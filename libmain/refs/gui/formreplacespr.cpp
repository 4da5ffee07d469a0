/*
 * Asks which entry of a reference book should replace another, and accepts only an entry the book
 * can find. After SetRef, SetOldCode shows the old entry in both editors; the user then types a
 * new one or picks it from the book. The result is the pair newCode_ and resolvedText_: the key,
 * and the text for which it was found. Typing clears the key, and CanSave looks the text up again
 * when the pair no longer fits the editor. The replacement itself is not done here.
 */
#include "libmain/refs/gui/formreplacespr.h"

#include "libmain/records/fldrec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QLabel* NameLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(200);
    return label;
}

} // namespace

TFormReplaceSpr::TFormReplaceSpr(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormReplaceSpr"));
    setWindowTitle(QStringLiteral("Замена "));
    DbBound = false;
    FixedCaptions = true;

    auto* layout = new QGridLayout(Body());
    layout->setContentsMargins(8, 8, 8, 8);
    lOldCode_ = new QLabel(QStringLiteral("Заменить во всех зависимых таблицах значение"), Body());
    lOldCode_->setObjectName(QStringLiteral("LOldCode"));
    eOldCode_ = new QLineEdit(Body());
    eOldCode_->setObjectName(QStringLiteral("EOldCode"));
    // The old value is shown for information and cannot be edited.
    eOldCode_->setEnabled(false);
    oldName_ = NameLabel(Body(), "OldName");
    lNewCode_ = new QLabel(QStringLiteral("на значение"), Body());
    lNewCode_->setObjectName(QStringLiteral("LNewCode"));
    eNewCode_ = new QLineEdit(Body());
    eNewCode_->setObjectName(QStringLiteral("ENewCode"));
    lNewCode_->setBuddy(eNewCode_);
    btnNewCode_ = new QToolButton(Body());
    btnNewCode_->setObjectName(QStringLiteral("BtnNewCode"));
    btnNewCode_->setText(QStringLiteral("..."));
    // Without focus of its own the button leaves the editor active, so clicking it does not set
    // off the editingFinished check.
    btnNewCode_->setFocusPolicy(Qt::NoFocus);
    newName_ = NameLabel(Body(), "NewName");
    layout->addWidget(lOldCode_, 0, 0, 1, 3);
    layout->addWidget(eOldCode_, 1, 0);
    layout->addWidget(oldName_, 1, 2);
    layout->addWidget(lNewCode_, 2, 0, 1, 3);
    layout->addWidget(eNewCode_, 3, 0);
    layout->addWidget(btnNewCode_, 3, 1);
    layout->addWidget(newName_, 3, 2);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(4, 1);
    resize(440, 170);

    connect(btnNewCode_, &QToolButton::clicked, this, [this] { ChooseNewCode(); });
    // textEdited reports typing but not setText, so ShowEntry can fill the editor without losing
    // the key it is about to store.
    connect(eNewCode_, &QLineEdit::textEdited, this, [this] {
        newCode_ = QVariant();
        newName_->clear();
    });
    connect(eNewCode_, &QLineEdit::editingFinished, this, [this] {
        // Esc hides the window before the editor loses the focus, and a
        // click on a button takes the focus first: neither is a choice (OK
        // resolves the text itself), so the check waits until the window
        // has settled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QWidget* next = QApplication::focusWidget();
                if (!isVisible() || (next && PanelBtn()->isAncestorOf(next)))
                    return;
                // Empty text is left for CanSave to refuse, and text equal to the resolved one
                // needs no second lookup.
                if (!eNewCode_->text().trimmed().isEmpty() && eNewCode_->text() != resolvedText_)
                    ResolveNewCode();
            },
            Qt::QueuedConnection);
    });
}

void TFormReplaceSpr::SetRef(TCustomRef* book)
{
    book_ = book;
    if (book_)
        setWindowTitle(QStringLiteral("Замена ") + book_->GetCaption());
}

// Moves the book to the key and reads the texts from there; if the key is not found, the controls
// and the stored choice stay as they were. For the new editor it also records the key with its
// text, which is what marks the choice as resolved.
void TFormReplaceSpr::ShowEntry(const QVariant& key, QLineEdit* edit, QLabel* name)
{
    if (!book_ || !book_->LocateCode(key))
        return;
    const TFldRec* shifr = book_->FieldByRole(QStringLiteral("shifr"));
    // A book without a shifr shows the name in the editor as well as in the label.
    const QString text = book_->UsesShifr() && shifr ? shifr->GetAsString().trimmed() : book_->GetRecName().trimmed();
    edit->setText(text);
    name->setText(book_->GetRecName().trimmed());
    if (edit == eNewCode_) {
        newCode_ = key;
        resolvedText_ = text;
    }
}

// The new value starts as the old one, so the user edits from there. SetRef must have been called,
// or nothing is shown.
void TFormReplaceSpr::SetOldCode(const QVariant& key)
{
    ShowEntry(key, eOldCode_, oldName_);
    ShowEntry(key, eNewCode_, newName_);
}

bool TFormReplaceSpr::ResolveNewCode()
{
    // Cleared before the lookup, so a failed one leaves no key from an earlier choice.
    newCode_ = QVariant();
    newName_->clear();
    if (!book_)
        return false;
    QVariant code = book_->EmptyCode();
    QString shifr;
    QString name;
    // The typed text goes into name or shifr, whichever the book is searched by; the other stays
    // empty.
    const bool byName = !book_->UsesShifr();
    (byName ? name : shifr) = eNewCode_->text().trimmed();
    if (!book_->Lookup(byName, true, false, false, code, shifr, name) || VarIsBlank(code))
        return false;
    ShowEntry(code, eNewCode_, newName_);
    return true;
}

void TFormReplaceSpr::ChooseNewCode()
{
    if (!book_)
        return;
    // The selection opens on the current choice, or on the book's empty code after typing has
    // cleared it.
    QVariant code = VarIsBlank(newCode_) ? book_->EmptyCode() : newCode_;
    if (book_->SelectCode(code) && !VarIsBlank(code))
        ShowEntry(code, eNewCode_, newName_);
}

bool TFormReplaceSpr::CanSave()
{
    if (eNewCode_->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Обязательный ввод!\n") + lNewCode_->text());
        eNewCode_->setFocus();
        return false;
    }
    // Text typed just before OK has no key yet, so it is looked up here; an entry already resolved
    // and unchanged skips the lookup. If nothing is found, the dialog stays open on the editor.
    if ((VarIsBlank(newCode_) || eNewCode_->text() != resolvedText_) && !ResolveNewCode()) {
        eNewCode_->setFocus();
        return false;
    }
    return true;
}
