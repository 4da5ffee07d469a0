/*
 * Edits one alias, whose name, connection string and two time-outs live both in the widgets and in
 * plain members. SetAliasName and SetParams fill both sides. While the user types, only the
 * connection string member follows; the name, the time-outs and the entry list change when OkClick
 * has passed CheckAll and calls ApplyRec. In modes 3 and 4 OK skips both steps and just closes the
 * card.
 */
#include "libmain/forms/formalias.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// QSpinBox stops at 99 unless told otherwise, which would cut a time-out of 300 to 99, so the
// range is widened before a value is set.
QSpinBox* TimeoutEditor(const QString& name, QWidget* parent)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, 1000000);
    return edit;
}

} // namespace

TFormAlias::TFormAlias(int mode, QWidget* parent) : QDialog(parent), mode_(mode)
{
    setObjectName(QStringLiteral("FormAlias"));
    setWindowTitle(QStringLiteral("Алиас"));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    eName_ = new QLineEdit(this);
    eName_->setObjectName(QStringLiteral("eName"));
    form->addRow(QStringLiteral("Название"), eName_);
    layout->addLayout(form);

    auto* source = new QGroupBox(QStringLiteral(" Источник "), this);
    source->setObjectName(QStringLiteral("GroupSource"));
    auto* sourceLayout = new QFormLayout(source);
    eConnectionString_ = new QPlainTextEdit(source);
    eConnectionString_->setObjectName(QStringLiteral("EConnectionString"));
    eConnectionString_->setPlaceholderText(QStringLiteral("host=…;port=5432;dbname=…;user=…  или  Server=local"));
    sourceLayout->addRow(eConnectionString_);
    passwordWarning_ =
        new QLabel(QStringLiteral("Пароль хранится в файле алиасов открытым текстом. Лучше задать его в файле "
                                  "паролей PostgreSQL (~/.pgpass) или входить без пароля (peer)."),
                   source);
    passwordWarning_->setObjectName(QStringLiteral("PasswordWarning"));
    passwordWarning_->setWordWrap(true);
    // Stays hidden until a change of the text finds a password among the entries.
    passwordWarning_->setVisible(false);
    sourceLayout->addRow(passwordWarning_);
    eCommandTimeout_ = TimeoutEditor(QStringLiteral("ECommandTimeout"), source);
    sourceLayout->addRow(QStringLiteral("Максимальное время выполнения запроса (сек.)"), eCommandTimeout_);
    eConnectionTimeout_ = TimeoutEditor(QStringLiteral("EConnectionTimeout"), source);
    sourceLayout->addRow(QStringLiteral("Максимальное время присоединения к базе (сек.)"), eConnectionTimeout_);
    layout->addWidget(source);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("Buttons"));
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &TFormAlias::OkClick);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(eConnectionString_, &QPlainTextEdit::textChanged, this, &TFormAlias::EConnectionStringChanged);

    const bool readOnly = mode_ == 3 || mode_ == 4;
    eName_->setReadOnly(readOnly);
    eConnectionString_->setReadOnly(readOnly);
    eCommandTimeout_->setReadOnly(readOnly);
    eConnectionTimeout_->setReadOnly(readOnly);
    eName_->setFocus();
}

void TFormAlias::SetAliasName(const QString& name)
{
    aliasName_ = name;
    eName_->setText(name);
}

void TFormAlias::SetParams(const QStringList& params)
{
    params_ = params;
    connectionString_ = BuildConnectionString(params_);
    commandTimeout_ = GetCommandTimeout(params_);
    connectionTimeout_ = GetConnectionTimeout(params_);
    // Setting the text fires EConnectionStringChanged, so the password warning is right from the
    // start and not only after typing.
    eConnectionString_->setPlainText(connectionString_);
    eCommandTimeout_->setValue(commandTimeout_);
    eConnectionTimeout_->setValue(connectionTimeout_);
}

// Keeps connectionString_ and the warning in step with the text; params_ waits for ApplyRec. The
// entries are trimmed before the password check, so "host=a; user=b" is examined as "host=a" and
// "user=b".
void TFormAlias::EConnectionStringChanged()
{
    connectionString_ = eConnectionString_->toPlainText();
    QStringList entries;
    SplitToStrings(connectionString_, entries, QStringLiteral(";"), true);
    for (QString& entry : entries)
        entry = entry.trimmed();
    passwordWarning_->setVisible(HasPassword(entries));
}

bool TFormAlias::CheckAll()
{
    const QString name = eName_->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Задайте алиас!"));
        eName_->setFocus();
        return false;
    }
    // A name that differs from the opening one at most in case skips the search, since the alias
    // would find itself: "Main" may be respelt "MAIN".
    if (QString::compare(name, aliasName_, Qt::CaseInsensitive) != 0 && AliasExists(name)) {
        ShowMessage(QStringLiteral("Такой алиас уже есть!"));
        eName_->setFocus();
        return false;
    }
    if (eConnectionString_->toPlainText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Определите параметры!"));
        eConnectionString_->setFocus();
        return false;
    }
    return true;
}

// Checks nothing itself, so OkClick runs CheckAll first. The entries are rebuilt from the text
// without blanks: "host=a; ;dbname=b" gives "host=a" and "dbname=b".
void TFormAlias::ApplyRec()
{
    aliasName_ = eName_->text().trimmed();
    connectionString_ = eConnectionString_->toPlainText().trimmed();
    commandTimeout_ = eCommandTimeout_->value();
    connectionTimeout_ = eConnectionTimeout_->value();
    QStringList entries;
    SplitToStrings(connectionString_, entries, QStringLiteral(";"), true);
    params_.clear();
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            params_.append(trimmed);
    }
    // The time-outs come from their own editors and go in last, because the list has just been
    // cleared and refilled from the text.
    SetCommandTimeout(commandTimeout_, params_);
    SetConnectionTimeout(connectionTimeout_, params_);
}

// A failed check returns before accept, so the card stays open with what was typed.
void TFormAlias::OkClick()
{
    if (mode_ != 3 && mode_ != 4) {
        if (!CheckAll())
            return;
        ApplyRec();
    }
    accept();
}

// Read the card's values only after Accepted: once cancelled, ConnectionString may already hold
// typed text while Params still has the old entries.
int RunAliasCard(TFormAlias& card)
{
    return RunModal(card);
}
