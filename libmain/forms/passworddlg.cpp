/*
 * Asks for a user name, a password and, when wanted, an alias. ShowLoginDialog fills a
 * TPasswordDlg from its arguments, runs it modally and writes the answers back only when it was
 * accepted. The OK button, Enter and F2 meet in OkClick, which holds the dialog open while a
 * visible alias field names an unknown alias. The name must be set before the dialog is shown,
 * because showEvent decides by it where the focus goes and whether the name field is locked.
 */
#include "libmain/forms/passworddlg.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/gridalias.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/sqlmon/sqlmonitor.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLoginCaption = QStringLiteral("Вход в систему");

// A lookup editor that can do without its list: without one it looks and
// acts as a plain edit field (no empty arrow button, no list on Alt+Down).
class TLookupBox : public QComboBox {
public:
    TLookupBox(const QString& name, QWidget* parent) : QComboBox(parent)
    {
        setObjectName(name);
        setEditable(true);
        // Typed text stays out of the list; entries come only from SetUserNames and FillAliases.
        setInsertPolicy(QComboBox::NoInsert);
        // Names such as "Бухгалтерия" show whole.
        setMinimumContentsLength(22);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    void SetDropDown(bool on)
    {
        dropDown_ = on;
        FitEdit();
        update();
    }

    void showPopup() override
    {
        if (dropDown_)
            QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (dropDown_) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays the editor out with room for the arrow, so the wider geometry must
        // be set after it.
        QComboBox::resizeEvent(event);
        FitEdit();
    }
    void showEvent(QShowEvent* event) override
    {
        QComboBox::showEvent(event);
        FitEdit();
    }

private:
    // The edit takes the place of the arrow too when there is no list.
    void FitEdit()
    {
        if (dropDown_ || !lineEdit())
            return;
        const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        lineEdit()->setGeometry(rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
    }

    bool dropDown_ = true;
};

TLookupBox* MakeLookup(const QString& name, QWidget* parent)
{
    return new TLookupBox(name, parent);
}

} // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(kLoginCaption);

    pTop_ = new QWidget(this);
    pTop_->setObjectName(QStringLiteral("PTop"));
    auto* grid = new QGridLayout(pTop_);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    eName_ = MakeLookup(QStringLiteral("EName"), pTop_);
    ePassword_ = new QLineEdit(pTop_);
    ePassword_->setObjectName(QStringLiteral("EPassword"));
    ePassword_->setEchoMode(QLineEdit::Password);
    ePassword_->setMaxLength(255);
    eName_->lineEdit()->setMaxLength(255);
    eAlias_ = MakeLookup(QStringLiteral("EAlias"), pTop_);
    eAlias_->lineEdit()->setMaxLength(255);
    btnEdit_ = new QToolButton(pTop_);
    btnEdit_->setObjectName(QStringLiteral("BtnEdit"));
    btnEdit_->setText(QStringLiteral("…"));
    btnEdit_->setToolTip(QStringLiteral("Редактировать список алиасов"));
    lAlias_ = new QLabel(QStringLiteral("Алиас"), pTop_);

    auto* lName = new QLabel(QStringLiteral("Ваше имя"), pTop_);
    lName->setBuddy(eName_);
    auto* lPassword = new QLabel(QStringLiteral("Пароль"), pTop_);
    lPassword->setBuddy(ePassword_);
    lAlias_->setBuddy(eAlias_);
    grid->addWidget(lName, 0, 0);
    grid->addWidget(eName_, 0, 1, 1, 2);
    grid->addWidget(lPassword, 1, 0);
    grid->addWidget(ePassword_, 1, 1, 1, 2);
    grid->addWidget(lAlias_, 2, 0);
    grid->addWidget(eAlias_, 2, 1);
    grid->addWidget(btnEdit_, 2, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("PButtons"));
    auto* row = new QHBoxLayout(buttons);
    btnOk_ = new QPushButton(QStringLiteral("OK"), buttons);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Выход"), buttons);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    row->addStretch();
    row->addWidget(btnOk_);
    row->addWidget(btnCancel_);

    auto* main = new QVBoxLayout(this);
    main->addWidget(pTop_);
    main->addWidget(buttons);
    // The dialog keeps to its size hint, so it shrinks or grows when SetAliasVisible hides or
    // shows the alias row, and the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk_, &QPushButton::clicked, this, &TPasswordDlg::OkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEdit_, &QToolButton::clicked, this, &TPasswordDlg::BtnEditClick);

    FillAliases();
    // Without the recent users the name is typed, and no list opens.
    static_cast<TLookupBox*>(eName_)->SetDropDown(GlbOptions().GlbPasswordSelectUsers);
}

QString TPasswordDlg::Name() const
{
    return eName_->currentText();
}

void TPasswordDlg::SetName(const QString& name)
{
    eName_->setEditText(name);
}

QString TPasswordDlg::Password() const
{
    return ePassword_->text();
}

QString TPasswordDlg::Alias() const
{
    // Trimmed, so a stray space does not fail the check in OkClick; Name and Password return the
    // text as typed.
    return eAlias_->currentText().trimmed();
}

void TPasswordDlg::SetAlias(const QString& alias)
{
    eAlias_->setEditText(alias);
}

void TPasswordDlg::SetUserNames(const QStringList& names)
{
    // Clearing and filling a combo box changes its edit text, so what stood there is saved first
    // and put back.
    const QString text = eName_->currentText();
    eName_->clear();
    eName_->addItems(names);
    eName_->setEditText(text);
}

void TPasswordDlg::SetAliasVisible(bool visible)
{
    // The setting is kept in a flag, because isVisible is false for a child until the dialog is
    // shown, while OkClick and Alt+A need the setting itself.
    aliasVisible_ = visible;
    lAlias_->setVisible(visible);
    eAlias_->setVisible(visible);
    btnEdit_->setVisible(visible);
    pTop_->adjustSize();
    adjustSize();
}

void TPasswordDlg::FillAliases()
{
    QStringList names;
    ReadAliasNames(names);
    names.sort(Qt::CaseInsensitive);
    const QString text = eAlias_->currentText();
    eAlias_->clear();
    eAlias_->addItems(names);
    eAlias_->setEditText(text);
}

void TPasswordDlg::OkClick()
{
    // A hidden alias field is not checked: the preset alias then passes to the caller as it is.
    // When the check fails, the dialog stays open with the focus on the field.
    if (aliasVisible_ && !AliasExists(Alias())) {
        ShowError(QStringLiteral("Нет алиаса: ") + eAlias_->currentText());
        eAlias_->setFocus();
        return;
    }
    accept();
}

void TPasswordDlg::BtnEditClick()
{
    QString alias = Alias();
    const bool chosen = EditAliases(alias);
    // Read again even when nothing was chosen, so the list follows edits to the aliases;
    // FillAliases keeps the typed text, and only a choice replaces it.
    FillAliases();
    if (chosen)
        SetAlias(alias);
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const bool named = !Name().trimmed().isEmpty();
    // With LockName set, a preset name can be changed only if the workstation has the Pemral
    // switch; without a workstation the field is disabled. An empty name leaves the field as it
    // is, since the user has to type one.
    if (named && LockName) {
        TVirtualArm* arm = Arm();
        eName_->setEnabled(arm && arm->HasSwitch(QStringLiteral("Pemral")));
    }
    if (named)
        ePassword_->setFocus();
    else
        eName_->setFocus();
}

void TPasswordDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the focused child left them unhandled. Each key dealt with returns
    // early, so that QDialog's own treatment of Enter and Escape does not run as well.
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (alt && event->key() == Qt::Key_A) {
        SetAliasVisible(!aliasVisible_);
        return;
    }
    if (alt && event->key() == Qt::Key_M) {
        AutoOpenSqlMonitor();
        ToggleSqlMonitor();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2) {
        OkClick();
        return;
    }
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F10) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowLoginDialog(bool withAlias, QString& alias, const QString& caption, QString& password, QString& userNames)
{
    TPasswordDlg dialog;
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.SetAliasVisible(withAlias);
    // Take "anna,,boris": the empty part is skipped, leaving two names for the list, and anna goes
    // into the name field. An empty string gives no names, and value(0) then yields an empty name
    // instead of reading past the end.
    const QStringList names = userNames.split(u',', Qt::SkipEmptyParts);
    if (GlbOptions().GlbPasswordSelectUsers)
        dialog.SetUserNames(names);
    dialog.SetName(names.value(0));
    dialog.SetAlias(alias);
    const int result = RunModal(dialog);
    if (result != QDialog::Accepted)
        return false;
    // The list that came in is replaced by the single name entered; after a cancel the early
    // return has left the arguments untouched.
    userNames = dialog.Name();
    password = dialog.Password();
    alias = dialog.Alias();
    return true;
}
