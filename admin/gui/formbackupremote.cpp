/*
 * Collects folders, a file name and packing options in a modal window, runs the remote backup with
 * them and keeps the choices in the program's settings. ShowRemoteBackup loads the stored values
 * into a TRemoteBackup, SetSettings spreads it over the fields, and Settings gathers it again for
 * the check, the run and the final save. CanSave does the backup itself and returns true only when
 * it is done. Database must be set before SetSettings, because the default file name is built from
 * it.
 */
#include "admin/gui/formbackupremote.h"

#include "admin/gui/backupcommands.h"
#include "admin/gui/backupfolderrow.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// The window that copies a database uses the same section: the server folders, the local folder,
// the file name and DelServer saved in one window reappear in the other.
const QString kSection = QStringLiteral("BaseMove");

} // namespace

TFormBaseBackUp::TFormBaseBackUp(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBaseBackUp"));
    DbBound = false;
    auto* grid = new QGridLayout(Body());
    int row = 0;
    // Captures row by reference, so each call takes the next row and the order of the calls is the
    // order on screen.
    const auto folder = [&](const char* name, const char16_t* caption) {
        return AddBackupFolderRow(grid, row, Body(), name, caption);
    };
    eSqlFolder_ = folder("ESqlFolder", u"Папка резервной копии на сервере");
    eSrcFolder_ = folder("ESrcFolder", u"Папка файла на сервере");
    eDelBackup_ = new QCheckBox(QStringLiteral("Удалять файл"), Body());
    eDelBackup_->setObjectName(QStringLiteral("EDelBackup"));
    grid->addWidget(eDelBackup_, row++, 1);
    eDstFolder_ = folder("EDstFolder", u"Папка локального файла");
    eFileName_ = new QLineEdit(Body());
    eFileName_->setObjectName(QStringLiteral("EFileName"));
    btnAuto_ = new QPushButton(QStringLiteral("Авто"), Body());
    btnAuto_->setObjectName(QStringLiteral("BtnAuto"));
    grid->addWidget(new QLabel(QStringLiteral("Файл"), Body()), row, 0);
    grid->addWidget(eFileName_, row, 1);
    grid->addWidget(btnAuto_, row++, 2);
    ePacking_ = new QCheckBox(Body());
    ePacking_->setObjectName(QStringLiteral("EPacking"));
    grid->addWidget(ePacking_, row++, 1);
    ePassword_ = new QLineEdit(Body());
    ePassword_->setObjectName(QStringLiteral("EPassword"));
    ePassword_->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("Пароль упаковки"), Body()), row, 0);
    grid->addWidget(ePassword_, row++, 1);
    btnParams_ = new QPushButton(QStringLiteral("Параметры"), Body());
    btnParams_->setObjectName(QStringLiteral("BtnParams"));
    grid->addWidget(btnParams_, row++, 2);
    status_ = new QLabel(Body());
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(status_, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // The folder as this computer reaches it follows the backup folder
    // until the user changes it.
    connect(eSqlFolder_, &QLineEdit::textEdited, eSrcFolder_, &QLineEdit::setText);
    // textChanged, unlike textEdited, also fires for setText, so the caption follows "Авто" and
    // SetSettings as well as typing.
    connect(eFileName_, &QLineEdit::textChanged, this, [this] { UpdatePackingCaption(); });
    connect(ePassword_, &QLineEdit::textChanged, this, [this] { UpdatePackingCaption(); });
    connect(btnAuto_, &QPushButton::clicked, this, [this] { eFileName_->setText(DefaultName()); });
    // The line is built from the fields as they stand, checked or not. Edits made in the query
    // stay in the local string and change no field.
    connect(btnParams_, &QPushButton::clicked, this, [this] {
        QString line = BackupParamsLine(Settings(), DefaultName());
        Dialogs().InputQuery(QStringLiteral("Параметры создания резервной копии"), QStringLiteral("Строка"), line);
    });
    // The check box was created without a caption, and the signals have not fired yet.
    UpdatePackingCaption();
    resize(640, 300);
}

QString TFormBaseBackUp::GetBaseCaption() const
{
    return QStringLiteral("Удаленное создание резервной копии");
}

QString TFormBaseBackUp::GetModeCaption() const
{
    return QString();
}

QString TFormBaseBackUp::GetOkCaption() const
{
    return QStringLiteral("Создание");
}

void TFormBaseBackUp::UpdatePackingCaption()
{
    QString caption = QStringLiteral("Паковать в ") + ZipPathOf(eFileName_->text());
    if (!ePassword_->text().trimmed().isEmpty())
        caption += QStringLiteral(" с паролем");
    ePacking_->setText(caption);
}

// Paths and the file name lose outer spaces; the password is taken as typed, since spaces may
// belong to it.
TRemoteBackup TFormBaseBackUp::Settings() const
{
    TRemoteBackup b;
    b.SqlFolder = eSqlFolder_->text().trimmed();
    b.SrcFolder = eSrcFolder_->text().trimmed();
    b.DstFolder = eDstFolder_->text().trimmed();
    b.FileName = eFileName_->text().trimmed();
    b.Password = ePassword_->text();
    b.DelBackup = eDelBackup_->isChecked();
    b.Packing = ePacking_->isChecked();
    return b;
}

// An empty file name stands for the default one, so the field gets the name built from Database
// and Today.
void TFormBaseBackUp::SetSettings(const TRemoteBackup& b)
{
    // setText does not emit textEdited, so loading this folder does not overwrite the separately
    // stored source folder.
    eSqlFolder_->setText(b.SqlFolder);
    eSrcFolder_->setText(b.SrcFolder);
    eDstFolder_->setText(b.DstFolder);
    eFileName_->setText(b.FileName.isEmpty() ? DefaultName() : b.FileName);
    ePassword_->setText(b.Password);
    eDelBackup_->setChecked(b.DelBackup);
    ePacking_->setChecked(b.Packing);
}

// Gives the editor a refusal points at. None has no editor and yields null, so callers test for it
// first.
QLineEdit* TFormBaseBackUp::FieldOf(TRemoteField field) const
{
    switch (field) {
    case TRemoteField::SqlFolder:
        return eSqlFolder_;
    case TRemoteField::SrcFolder:
        return eSrcFolder_;
    case TRemoteField::DstFolder:
        return eDstFolder_;
    case TRemoteField::FileName:
        return eFileName_;
    case TRemoteField::None:
        break;
    }
    return nullptr;
}

// Asks, checks the fields, then runs the backup in this call. A "no", a refusal, an error or an
// unfinished run returns false.
bool TFormBaseBackUp::CanSave()
{
    if (Dialogs().MessageDlg(QStringLiteral("Сохранить базу с сервера?"), TMsgDlgType::Confirmation, mbYes | mbNo)
        != mrYes)
        return false;
    const TRemoteBackup backup = Settings();
    const TRemoteRefusal refusal = CheckRemoteBackup(backup);
    if (refusal.Field != TRemoteField::None) {
        FieldOf(refusal.Field)->setFocus();
        ShowMessage(refusal.Text);
        return false;
    }
    bool done = false;
    // The error text is carried out of the block so that the message appears after the wait cursor
    // is gone.
    QString error;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            // The run blocks this thread, and setText alone merely schedules a paint; repaint
            // draws the text at once. Both callbacks of the run write to this one line.
            const auto show = [this](const QString& text) {
                status_->setText(text);
                status_->repaint();
            };
            done = RunRemoteBackup(ProgramServerParams(), Database, backup, true, show, {}, show);
        } catch (const Exception& e) {
            error = e.Message();
        }
    }
    if (!error.isEmpty())
        ShowError(error);
    // The run can also end undone without an exception; then no message is added here.
    if (!done)
        return false;
    ShowMessage(QStringLiteral("Сохранение успешно закончено"));
    return true;
}

void ShowRemoteBackup(const QString& database)
{
    TFormBaseBackUp form;
    // Comes before SetSettings, which may need it for the default name.
    form.Database = database;
    TLwSqlIniFile* ini = ProgramSettings();
    TRemoteBackup b;
    if (ini) {
        b.DstFolder = ini->ReadString(kSection, QStringLiteral("LocalFolder"), QString());
        b.SqlFolder = ini->ReadString(kSection, QStringLiteral("ServerBackup"), QString());
        b.SrcFolder = ini->ReadString(kSection, QStringLiteral("ServerFolder"), QString());
        b.FileName = ini->ReadString(kSection, QStringLiteral("FileName"), QString());
        // With no stored value both options start switched on.
        b.DelBackup = ini->ReadBool(kSection, QStringLiteral("DelServer"), true);
        b.Packing = ini->ReadBool(kSection, QStringLiteral("Packing"), true);
    }
    form.SetSettings(b);
    form.InitCard(kOpChange, nullptr);
    // A cancelled window leaves the stored settings untouched; without a settings store there is
    // nothing to write.
    if (RunModal(form) != QDialog::Accepted || !ini)
        return;
    const TRemoteBackup done = form.Settings();
    ini->WriteString(kSection, QStringLiteral("LocalFolder"), done.DstFolder);
    ini->WriteString(kSection, QStringLiteral("ServerBackup"), done.SqlFolder);
    ini->WriteString(kSection, QStringLiteral("ServerFolder"), done.SrcFolder);
    // The default name is stored as empty, so the next opening builds a name for its own day; a
    // name the user chose is stored and offered again.
    ini->WriteString(kSection, QStringLiteral("FileName"),
                     done.FileName == form.DefaultName() ? QString() : done.FileName);
    ini->WriteBool(kSection, QStringLiteral("DelServer"), done.DelBackup);
    ini->WriteBool(kSection, QStringLiteral("Packing"), done.Packing);
}
