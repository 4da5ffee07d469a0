/*
 * Prints postal transfer forms for payroll rows and edits the settings that steer the printing.
 * PrintPostForms asks for the sender, passes the rows through the work table, has MakePostForm
 * build one form object, then walks the steps of PostPrintPlan, refilling and drawing that form
 * side after side. The settings window edits the same stored list that a print run loads afresh,
 * so saved changes count from the next run. The last chosen sender and a replaceable chooser
 * function are kept between calls.
 */
#include "payroll/sheets/gui/postprint.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/refs/customref.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/periods.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/gui/postforms.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace {

QLineEdit* MarginEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(10);
    return edit;
}

// A function-local static is built at its first use, so the chooser can be set or asked for
// however early. It is returned by reference so that SetPostSenderChooser can replace it; while it
// is empty, ChoosePostSender falls back on the firms' book.
TPostSenderChooser& Chooser()
{
    static TPostSenderChooser chooser;
    return chooser;
}

} // namespace

// Builds the controls, then fills them from list, which is held by reference and must outlive the
// window.
TTransferCfgForm::TTransferCfgForm(TSqlTStrings& list, QWidget* parent) : QDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("TransferCfgForm"));
    setWindowTitle(QStringLiteral("Настройки перечислений"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("TabPrint"));
    pages->addTab(page, QStringLiteral("Печать почтового перевода"));
    layout->addWidget(pages);
    auto* body = new QVBoxLayout(page);

    auto* margins = new QGroupBox(QStringLiteral(" Дополнительные отступы в сотых долях милиметра "), page);
    auto* form = new QFormLayout(margins);
    eLMargin_ = MarginEdit(margins, "eLMargin");
    eTMargin_ = MarginEdit(margins, "eTMargin");
    eCMargin_ = MarginEdit(margins, "eCMargin");
    eCenterLineMargin_ = MarginEdit(margins, "eCenterLineMargin");
    form->addRow(QStringLiteral("Слева"), eLMargin_);
    form->addRow(QStringLiteral("Сверху"), eTMargin_);
    form->addRow(QStringLiteral("Отступ слева от середины  страницы "), eCMargin_);
    form->addRow(QStringLiteral("Отступ для линии по центру страницы"), eCenterLineMargin_);
    body->addWidget(margins);

    chkMsg_ = new QCheckBox(QStringLiteral("Не выводить сообщение между страницами"), page);
    chkMsg_->setObjectName(QStringLiteral("ChkMsg"));
    chkBankAccount_ = new QCheckBox(QStringLiteral("Не печатать собственные банковские реквизиты"), page);
    chkBankAccount_->setObjectName(QStringLiteral("ChkBankAccount"));
    chkDelimiter_ = new QCheckBox(QStringLiteral("Печать разделительной линии по центру страницы"), page);
    chkDelimiter_->setObjectName(QStringLiteral("ChkDelimiter"));
    for (QCheckBox* box : {chkMsg_, chkBankAccount_, chkDelimiter_})
        body->addWidget(box);

    auto* order = new QGroupBox(QStringLiteral(" Порядок печати "), page);
    order->setObjectName(QStringLiteral("GrpPrintOrder"));
    auto* orderLayout = new QVBoxLayout(order);
    // Both buttons share the group box as parent, so Qt keeps them exclusive and Save needs to
    // look at only one of them.
    byPages_ = new QRadioButton(QStringLiteral("По страницам всех документов"), order);
    byPages_->setObjectName(QStringLiteral("RbByPages"));
    byDocuments_ = new QRadioButton(QStringLiteral("По документам"), order);
    byDocuments_->setObjectName(QStringLiteral("RbByDocuments"));
    orderLayout->addWidget(byPages_);
    orderLayout->addWidget(byDocuments_);
    body->addWidget(order);

    QHBoxLayout* buttons = nullptr;
    std::tie(buttons, btnSave_) = MakeDialogButtons(*this, QStringLiteral("Сохранить"), "BtnSave");
    btnSave_->setDefault(true);
    layout->addLayout(buttons);
    // accept() follows only a successful Save, so a failed write leaves the window open with what
    // was typed.
    connect(btnSave_, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });

    // Positions in n carry the meaning: 0 to 3 are the margins, 4 the message, 5 the bank details,
    // 6 the order, 7 the dividing line. Save uses the same positions, so both places must change
    // together.
    const QStringList& n = TransferPrintEntryNames();
    const TTransferPrintSettings s = ReadTransferPrintSettings(list_);
    // Margins are shown as the raw text of the list, not as numbers from s, so the clerk sees what
    // was stored.
    eLMargin_->setText(list_.GetValue(n[0]));
    eTMargin_->setText(list_.GetValue(n[1]));
    eCMargin_->setText(list_.GetValue(n[2]));
    eCenterLineMargin_->setText(list_.GetValue(n[3]));
    chkMsg_->setChecked(s.NoMessage);
    chkBankAccount_->setChecked(s.NoBankAccount);
    chkDelimiter_->setChecked(s.PrintDelimiter);
    (s.PrintOrder == 1 ? byDocuments_ : byPages_)->setChecked(true);
}

// Changes the list in memory first and writes it to the database last. After a failed write the
// list keeps the new values, and saving again sets every entry anew.
bool TTransferCfgForm::Save()
{
    const QStringList& n = TransferPrintEntryNames();
    const auto flag = [](QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    // An empty entry would vanish from the list; it reads as 0 all the same.
    const auto typed = [](QLineEdit* edit) {
        // Trimming comes before the test, so blanks alone also become 0: " 150 " is stored as
        // "150" and "   " as "0".
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? QStringLiteral("0") : text;
    };
    list_.SetValue(n[0], typed(eLMargin_));
    list_.SetValue(n[1], typed(eTMargin_));
    list_.SetValue(n[2], typed(eCMargin_));
    list_.SetValue(n[3], typed(eCenterLineMargin_));
    list_.SetValue(n[4], flag(chkMsg_));
    list_.SetValue(n[5], flag(chkBankAccount_));
    // 1 stands for printing by documents; on reading, any other value selects printing by pages.
    list_.SetValue(n[6], byDocuments_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    list_.SetValue(n[7], flag(chkDelimiter_));
    // The error is shown here and not passed on, because Save runs from a button's slot and a key
    // handler, and exceptions must not travel through Qt's event loop.
    try {
        return SaveTransferPrintList(list_);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TTransferCfgForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKeys(*this, *event, [this] { return Save(); }))
        QDialog::keyPressEvent(event);
}

bool ShowTransferSettings(QWidget* parent)
{
    // Declared before the form, so the list is destroyed after it and the form's reference stays
    // valid.
    std::unique_ptr<TSqlTStrings> list = LoadTransferPrintList();
    TTransferCfgForm form(*list, parent);
    return RunModal(form) == QDialog::Accepted;
}

// Hands back the former chooser so that the caller can restore it later; passing an empty function
// brings back the book's window.
TPostSenderChooser SetPostSenderChooser(TPostSenderChooser chooser)
{
    TPostSenderChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

// code is both the starting position and the answer. On the way through the book it changes only
// once a non-zero code was selected; a replaced chooser handles it by its own rules.
bool ChoosePostSender(int& code)
{
    if (Chooser())
        return Chooser()(code);
    TCustomRef* firms = FirmRef();
    if (!firms)
        return false;
    QVariant chosen = code;
    if (!firms->SelectCode(chosen) || chosen.toInt() == 0)
        return false;
    code = chosen.toInt();
    return true;
}

std::unique_ptr<TPostFormBase> MakePostForm(bool twoUp, const TPostSender& firm, const TTransferPrintSettings& settings,
                                            TDateTime month)
{
    // This form takes the sender's name and bank details as one composed line, so the bank details
    // flag goes into PostSenderLine; the address is passed on as it is.
    if (twoUp) {
        auto form = std::make_unique<TprPostForm>();
        form->SetSenderName(PostSenderLine(firm, settings.NoBankAccount));
        form->SetSenderAddress(firm.Address);
        int y = 0, m = 0, d = 0;
        month.Decode(y, m, d);
        form->SetMonth(month.IsZero() ? 0 : m);
        return form;
    }
    auto form = std::make_unique<TPrPostFormNew>();
    // NewFormSender takes the bank details flag and returns a whole sender, so the setters below
    // copy its fields without testing the flag again. The month is not used for this form.
    const TPostSender s = NewFormSender(firm, settings.NoBankAccount);
    form->SetSenderName(s.Name);
    form->SetSenderAddress(s.Address);
    form->SetSenderBank(s.Bank);
    form->SetSenderAccount(s.Account);
    form->SetSenderInn(s.Inn);
    form->SetSenderCorrAccount(s.CorrAccount);
    form->SetSenderBik(s.Bik);
    return form;
}

int PrintPostForms(bool twoUp, const QList<TPerLstSource>& rows, TDateTime month, bool preview)
{
    // The choice works on a copy, so cancelling leaves the remembered sender as it was.
    int sender = RememberedPostSender();
    if (!ChoosePostSender(sender))
        return 0;
    RememberedPostSender() = sender;

    PgConnection& connection = CurDatabase()->Connection();
    TPrinterPreview* recorder = GetPrinterPreview();
    const bool previousMode = recorder->ShowPreviewMode;
    const int previousOrientation = recorder->GetOrientation();
    // Armed before the loading, filling and drawing that may throw, so it runs on every way out
    // from here. A job still open means the plan broke off between BeginJob and EndJob. The drop
    // has its own catch because an exception leaving a destructor ends the program.
    const auto restore = qScopeGuard([&] {
        if (recorder->GetPrinting())
            recorder->Abort();
        recorder->ShowPreviewMode = previousMode;
        recorder->SetOrientation(previousOrientation);
        try {
            DropPerLst(connection);
        } catch (const std::exception&) {
            // The session's table goes with the session at the latest.
        }
    });

    std::unique_ptr<TSqlTStrings> list = LoadTransferPrintList();
    const TTransferPrintSettings settings = ReadTransferPrintSettings(*list);
    // The rows go into the work table and come back as records; the plan, the step indexes and the
    // returned count follow the records, not rows.
    FillPerLst(connection, rows);
    const QList<TPerLstRow> records = ReadPerLst(connection, false);
    if (records.isEmpty())
        return 0;
    const TPostSender firm = LoadPostSender(connection, sender);

    std::unique_ptr<TPostFormBase> form = MakePostForm(twoUp, firm, settings, month);

    recorder->ShowPreviewMode = preview;
    // Orientation comes before GetPageWidth, since the places are worked out from the width of the
    // page as it will be printed.
    recorder->SetOrientation(twoUp ? 1 : 0);
    recorder->SetTitle(form->Caption());
    const TPostFormPlaces places = PostFormPlaces(settings, recorder->GetPageWidth());
    for (const TPostPrintStep& step : PostPrintPlan(twoUp, settings, int(records.size()))) {
        switch (step.What) {
        case TPostPrintStep::BeginJob:
            recorder->BeginDoc();
            break;
        case TPostPrintStep::Front:
        case TPostPrintStep::Back:
            // One form object serves all records, and the sides of different records may alternate
            // in the plan, so the fields are refilled before each side is drawn.
            form->SetRecord(records.at(step.Record));
            form->DrawSide(*recorder->GetCanvas(), step.What == TPostPrintStep::Back,
                           step.Right ? places.RightX : places.LeftX, places.Y);
            break;
        case TPostPrintStep::Line:
            // The line runs down the page at LineX and stops as far above the bottom edge as it
            // starts below the top: with a page height of 5000 and Y of 100, from 100 to 4900.
            recorder->MoveTo(places.LineX, places.Y);
            DrawDashedLine(places.LineX, recorder->GetPageHeight() - places.Y, 3);
            break;
        case TPostPrintStep::NewPage:
            recorder->NewPage();
            break;
        case TPostPrintStep::Message:
            ShowMessage(step.Text);
            break;
        case TPostPrintStep::EndJob:
            recorder->EndDoc();
            break;
        }
    }
    return int(records.size());
}
