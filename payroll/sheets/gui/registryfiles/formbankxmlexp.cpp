/*
 * Asks for the parameters of an XML export and keeps them between runs. The constructor builds the
 * fields and fills them from the program settings. accept() checks the entries, has the folder
 * prepared and writes the values back, taking them from Params(), which trims each text.
 */
#include "payroll/sheets/gui/registryfiles/formbankxmlexp.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

const QString kSection = QStringLiteral("FormBankXmlExp");

// Gives an empty string when there is no settings store or no stored value, so the field simply
// starts empty.
QString XmlSetting(const char* key)
{
    TLwSqlIniFile* settings = ProgramSettings();
    return settings ? settings->ReadString(kSection, QString::fromLatin1(key), QString()) : QString();
}

} // namespace

QLineEdit* TFormBankXmlExp::Edit(const char* name, const QString& label, int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    // accept() quotes this name when the field is empty, so it has to match the label shown beside
    // the edit.
    edit->setAccessibleName(label);
    return edit;
}

TFormBankXmlExp::TFormBankXmlExp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBankXmlExp"));
    setWindowTitle(QStringLiteral("Экспорт в XML"));
    auto* form = new QFormLayout(this);
    dogNum_ = Edit("eDogNum", QStringLiteral("Номер договора"), 100);
    bankName_ = Edit("eBankName", QStringLiteral("Отделение банка"), 100);
    filialName_ = Edit("eFilialName", QStringLiteral("Филиал отделения банка"), 100);
    path_ = Edit("ePath", QStringLiteral("Каталог"), 1024);
    // The pattern also matches empty text, so a field can be cleared while typing; accept() is
    // what refuses an empty one.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    bankName_->setValidator(digits);
    filialName_->setValidator(digits);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnPath"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browse);
    form->addRow(QStringLiteral("Номер договора"), dogNum_);
    form->addRow(QStringLiteral("Отделение банка"), bankName_);
    form->addRow(QStringLiteral("Филиал отделения банка"), filialName_);
    form->addRow(QStringLiteral("Каталог"), pathRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormBankXmlExp::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = Dialogs().ChooseFolder(QStringLiteral("Каталог"), path_->text());
        // A cancelled choice returns an empty string and must not wipe the path already entered.
        if (!dir.isEmpty())
            path_->setText(dir);
    });

    dogNum_->setText(XmlSetting("DogNum"));
    bankName_->setText(XmlSetting("BankName"));
    filialName_->setText(XmlSetting("FilialName"));
    path_->setText(XmlSetting("Path"));
    browse->setFixedWidth(32);
    resize(460, sizeHint().height());
}

TXmlExportParams TFormBankXmlExp::Params() const
{
    return {dogNum_->text().trimmed(), bankName_->text().trimmed(), filialName_->text().trimmed(),
            path_->text().trimmed()};
}

// Stops at the first problem, with a message, the focus on the field concerned and the dialog
// still open. The settings are written only after every check has passed, so refused entries are
// not remembered.
void TFormBankXmlExp::accept()
{
    for (QLineEdit* edit : {dogNum_, bankName_, filialName_}) {
        if (edit->text().trimmed().isEmpty()) {
            ShowError(QStringLiteral("Не заполнено поле \"") + edit->accessibleName() + u'"');
            edit->setFocus();
            return;
        }
    }
    // An empty result means the folder can be used; otherwise it is the text to show. The loop
    // above leaves the path out, so an empty path is passed on here as well.
    const QString problem = PrepareXmlFolder(path_->text().trimmed());
    if (!problem.isEmpty()) {
        ShowError(problem);
        path_->setFocus();
        return;
    }
    // Without a settings store the dialog is still accepted; the values are just not kept for the
    // next time.
    if (TLwSqlIniFile* settings = ProgramSettings()) {
        const TXmlExportParams p = Params();
        settings->WriteString(kSection, QStringLiteral("DogNum"), p.DogNum);
        settings->WriteString(kSection, QStringLiteral("BankName"), p.BankName);
        settings->WriteString(kSection, QStringLiteral("FilialName"), p.FilialName);
        settings->WriteString(kSection, QStringLiteral("Path"), p.Path);
    }
    QDialog::accept();
}
