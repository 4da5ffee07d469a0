/*
 * Replaces the bank requisites of a set of firms, showing the bank they share beside editors for
 * the new one. SetCodes has to run first: it reads the old bank and turns the form to viewing when
 * the firms have more than one. New values are typed, found by the BIK or taken from the bank
 * book, and lookedMfo_ remembers the last BIK dealt with so that it is not searched again. CanSave
 * checks the new bank against the old and does the writing itself.
 */
#include "libmain/books/gui/formchgbank.h"

#include "libmain/books/bankrefs.h"
#include "libmain/books/firmref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

TFormChgBank::TFormChgBank(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormChgBank"));
    SetBaseCaption(QStringLiteral("Замена банка"));
    FixedCaptions = true;
    // The firms are written by CanSave in one statement of its own.
    DbBound = false;
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("Codes VARCHAR(255)")});
    auto* grid = new QGridLayout(Body());
    auto* oldTitle = new QLabel(QStringLiteral("Старое значение"), Body());
    auto* newTitle = new QLabel(QStringLiteral("Новое значение"), Body());
    grid->addWidget(oldTitle, 0, 1);
    grid->addWidget(newTitle, 0, 2);
    // The order of these three calls fixes the indexes in old_edits_, which SetCodes fills as 0
    // name, 1 BIK, 2 correspondent account.
    eNameBank_ = AddPair(1, "EOldNameBank", "ENameBank", QStringLiteral("Банк"));
    eMFO_ = AddPair(2, "EOldMFO", "EMFO", QStringLiteral("БИК"));
    eKabank_ = AddPair(3, "EOldKabank", "EKabank", QStringLiteral("К/с"));
    QAction* choose =
        eNameBank_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    choose->setObjectName(QStringLiteral("BtnChooseBank"));
    connect(choose, &QAction::triggered, this, [this] { ChooseBank(); });
    // The signal comes on Enter and again when the focus leaves, so FindBankByMfo has to tolerate
    // repeated calls with the same text.
    connect(eMFO_, &QLineEdit::editingFinished, this, [this] { FindBankByMfo(); });
    resize(520, 160);
}

TFormChgBank::~TFormChgBank() = default;

// The grid must already be Body's layout, since the cast is unchecked. The old value's editor is
// disabled and kept in old_edits_; only the new one is returned.
QLineEdit* TFormChgBank::AddPair(int row, const char* oldName, const char* newName, const QString& caption)
{
    auto* grid = static_cast<QGridLayout*>(Body()->layout());
    auto* label = new QLabel(caption, Body());
    auto* old = new QLineEdit(Body());
    old->setObjectName(QLatin1String(oldName));
    old->setEnabled(false);
    auto* typed = new QLineEdit(Body());
    typed->setObjectName(QLatin1String(newName));
    label->setBuddy(typed);
    grid->addWidget(label, row, 0);
    grid->addWidget(old, row, 1);
    grid->addWidget(typed, row, 2);
    old_edits_.append(old);
    return typed;
}

TFirmBank TFormChgBank::NewBank() const
{
    return {eNameBank_->text().trimmed(), eMFO_->text().trimmed(), eKabank_->text().trimmed()};
}

void TFormChgBank::SetCodes(const QString& databaseName, const QList<int>& codes)
{
    // The same firms again need no second reading and no second message. The order of codes
    // counts: 1, 2 and 2, 1 are different lists.
    if (codes == codes_ && databaseName == databaseName_)
        return;
    databaseName_ = databaseName;
    codes_ = codes;
    const bool oneBank = ReadFirmsBank(databaseName, codes, old_);
    old_edits_[0]->setText(old_.NameBank);
    old_edits_[1]->setText(old_.MFO);
    old_edits_[2]->setText(old_.Kabank);
    const bool banks = BankTableExists();
    eNameBank_->actions().first()->setVisible(banks);
    if (!oneBank) {
        ShowMessage(QStringLiteral("Нужно выделить фирмы только с одним банком"));
        SetMode(kOpView);
        ApplyModeToControls();
        UpdateButtons();
    }
}

void TFormChgBank::FindBankByMfo()
{
    if (!BankTableExists() || eMFO_->text().trimmed().isEmpty() || eMFO_->text() == lookedMfo_)
        return;
    // Remembered before the search, so a BIK that was not found is not looked up again until the
    // text changes.
    lookedMfo_ = eMFO_->text();
    TFirmBank found;
    if (!FindBankByBik(databaseName_, lookedMfo_, found))
        return;
    TFirmBank typed = NewBank();
    OfferBankValues(found, typed);
    eNameBank_->setText(typed.NameBank);
    eKabank_->setText(typed.Kabank);
}

void TFormChgBank::ChooseBank()
{
    TCustomRef* banks = BankRef();
    QVariant code;
    // The order matters: the book is moved to the chosen code before its Rec is read below.
    if (!banks || !banks->SelectCode(code) || !banks->LocateCode(code))
        return;
    eNameBank_->setText(banks->Rec->FieldByName(QStringLiteral("Name"))->GetAsString().trimmed());
    eMFO_->setText(banks->Rec->FieldByName(QStringLiteral("MFO"))->GetAsString().trimmed());
    eKabank_->setText(banks->Rec->FieldByName(QStringLiteral("Kabank"))->GetAsString().trimmed());
    // Marks the chosen BIK as dealt with, so leaving its editor or saving does not search for it
    // again.
    lookedMfo_ = eMFO_->text();
}

bool TFormChgBank::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    // The BIK typed last may not have been looked up yet.
    FindBankByMfo();
    // NewBank is read only after the lookup, which may have changed the name and account.
    const TBankChangeCheck check = CheckBankChange(old_, NewBank());
    if (check != TBankChangeCheck::Ok) {
        ShowMessage(BankChangeMessage(check));
        return false;
    }
    try {
        ChangeFirmsBank(databaseName_, codes_, old_, NewBank());
    } catch (const std::exception& e) {
        // A failed write is shown and refuses the save, leaving the typed values in the editors.
        ShowQueryError(e);
        return false;
    }
    return true;
}
