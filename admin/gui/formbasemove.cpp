/*
 * Copies the server's database over a local one: back up on the server, bring the file across,
 * restore locally. ShowDatabaseCopy asks for the local login, opens that connection, and then
 * shows the window on it. TBaseMove carries the settings between the store, the fields and the
 * run. CanSave checks them, asks twice and calls RunBaseMove, closing the local connection when
 * the restore asks for it and reopening it afterwards. LocalAlias and ServerDatabase must be set
 * before the window is filled and shown.
 */
#include "admin/gui/formbasemove.h"

#include "admin/backupremote.h"
#include "admin/backuptransfer.h"
#include "admin/gui/backupcommands.h"
#include "admin/gui/backupfolderrow.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/passworddlg.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Shared with the remote backup window, except for LocalBackup, DelLocal, LoginName and Alias,
// which are used here alone. Renaming a shared key in one place would part the two windows.
const QString kMoveSection = QStringLiteral("BaseMove");

} // namespace

// Keeps a reference to local, which the caller owns. It must outlive the window and be open when
// CanSave reads its parameters and backend.
TFormBaseMove::TFormBaseMove(TLwDatabase& local, QWidget* parent) : TChildFormAvto(parent), local_(local)
{
    setObjectName(QStringLiteral("FormBaseMove"));
    DbBound = false;
    auto* grid = new QGridLayout(Body());
    int row = 0;
    // Makes a read-only row: the returned label stays empty until showEvent. Like the other two
    // helpers it advances the shared row counter, so the calls below must stay in screen order.
    const auto alias = [&](const char* name, const char16_t* caption) {
        auto* label = new QLabel(Body());
        label->setObjectName(QLatin1String(name));
        grid->addWidget(new QLabel(QString::fromUtf16(caption), Body()), row, 0);
        grid->addWidget(label, row++, 1);
        return label;
    };
    const auto folder = [&](const char* name, const char16_t* caption) {
        return AddBackupFolderRow(grid, row, Body(), name, caption);
    };
    const auto check = [&](const char* name) {
        auto* box = new QCheckBox(QStringLiteral("Удалять файл"), Body());
        box->setObjectName(QLatin1String(name));
        grid->addWidget(box, row++, 1);
        return box;
    };
    eServerAlias_ = alias("EServerAlias", u"Алиас базы на сервере");
    eServerBackup_ = folder("EServerBackup", u"Папка резервной копии на сервере");
    eServerFolder_ = folder("EServerFolder", u"Папка файла на сервере");
    eDelServer_ = check("EDelServer");
    eLocalAlias_ = alias("ELocalAlias", u"Алиас локальной базы");
    eLocalBackup_ = folder("ELocalBackup", u"Папка локальной резервной копии");
    eLocalFolder_ = folder("ELocalFolder", u"Папка локального файла");
    eDelLocal_ = check("EDelLocal");
    eFileName_ = new QLineEdit(Body());
    eFileName_->setObjectName(QStringLiteral("EFileName"));
    btnAuto_ = new QPushButton(QStringLiteral("Авто"), Body());
    btnAuto_->setObjectName(QStringLiteral("BtnAuto"));
    grid->addWidget(new QLabel(QStringLiteral("Файл"), Body()), row, 0);
    grid->addWidget(eFileName_, row, 1);
    grid->addWidget(btnAuto_, row++, 2);
    status_ = new QLabel(Body());
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(status_, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // The folders as this computer reaches them follow the servers' folders
    // until the user changes them.
    connect(eServerBackup_, &QLineEdit::textEdited, eServerFolder_, &QLineEdit::setText);
    connect(eLocalBackup_, &QLineEdit::textEdited, eLocalFolder_, &QLineEdit::setText);
    connect(btnAuto_, &QPushButton::clicked, this, [this] { eFileName_->setText(DefaultName()); });
    resize(680, 340);
}

// Built from the server's database, the source of the copy, and not from the local one it
// replaces.
QString TFormBaseMove::DefaultName() const
{
    return DefaultBackupName(ServerDatabase, Today);
}

QString TFormBaseMove::GetBaseCaption() const
{
    return QStringLiteral("Копирование базы данных");
}

QString TFormBaseMove::GetModeCaption() const
{
    return QString();
}

QString TFormBaseMove::GetOkCaption() const
{
    return QStringLiteral("Перенести");
}

// The alias labels are filled here and not in the constructor, since the caller sets LocalAlias
// after constructing the window. Without a current database the server's label stays empty.
void TFormBaseMove::showEvent(QShowEvent* event)
{
    TChildFormAvto::showEvent(event);
    TLwDatabase* program = CurDatabase();
    // A connection made without an alias shows its server instead.
    QString serverAlias = program ? program->AliasName() : QString();
    if (program && serverAlias.isEmpty())
        serverAlias = ServerAddress(program->Connection().Params());
    eServerAlias_->setText(serverAlias);
    eLocalAlias_->setText(LocalAlias);
}

// A snapshot of the fields with outer spaces removed; CanSave checks, stores and runs this same
// copy.
TBaseMove TFormBaseMove::Settings() const
{
    TBaseMove m;
    m.ServerBackup = eServerBackup_->text().trimmed();
    m.ServerFolder = eServerFolder_->text().trimmed();
    m.LocalBackup = eLocalBackup_->text().trimmed();
    m.LocalFolder = eLocalFolder_->text().trimmed();
    m.FileName = eFileName_->text().trimmed();
    m.DelServer = eDelServer_->isChecked();
    m.DelLocal = eDelLocal_->isChecked();
    return m;
}

void TFormBaseMove::SetSettings(const TBaseMove& m)
{
    // Filling the fields by setText does not emit textEdited, so the links between the folder
    // pairs stay quiet and each stored folder is kept.
    eServerBackup_->setText(m.ServerBackup);
    eServerFolder_->setText(m.ServerFolder);
    eLocalBackup_->setText(m.LocalBackup);
    eLocalFolder_->setText(m.LocalFolder);
    eFileName_->setText(m.FileName.isEmpty() ? DefaultName() : m.FileName);
    eDelServer_->setChecked(m.DelServer);
    eDelLocal_->setChecked(m.DelLocal);
}

// None has no editor and returns null, so the caller tests the refusal before using the result.
QLineEdit* TFormBaseMove::FieldOf(TMoveField field) const
{
    switch (field) {
    case TMoveField::ServerBackup:
        return eServerBackup_;
    case TMoveField::ServerFolder:
        return eServerFolder_;
    case TMoveField::LocalBackup:
        return eLocalBackup_;
    case TMoveField::LocalFolder:
        return eLocalFolder_;
    case TMoveField::FileName:
        return eFileName_;
    case TMoveField::None:
        break;
    }
    return nullptr;
}

// Does nothing without a settings store.
void TFormBaseMove::WriteSettings(const TBaseMove& m)
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    ini->WriteString(kMoveSection, QStringLiteral("LocalBackup"), m.LocalBackup);
    ini->WriteString(kMoveSection, QStringLiteral("LocalFolder"), m.LocalFolder);
    ini->WriteString(kMoveSection, QStringLiteral("ServerBackup"), m.ServerBackup);
    ini->WriteString(kMoveSection, QStringLiteral("ServerFolder"), m.ServerFolder);
    // A name equal to the default is stored as empty, and SetSettings turns empty back into the
    // default of the day it runs. A name of the user's own is kept as it is.
    ini->WriteString(kMoveSection, QStringLiteral("FileName"), m.FileName == DefaultName() ? QString() : m.FileName);
    ini->WriteBool(kMoveSection, QStringLiteral("DelServer"), m.DelServer);
    ini->WriteBool(kMoveSection, QStringLiteral("DelLocal"), m.DelLocal);
}

// The order matters: question, field check, storing, the warning about replacement, then the run.
// Nothing touches either database before the second "yes".
bool TFormBaseMove::CanSave()
{
    if (Dialogs().MessageDlg(QStringLiteral("Сохранить базу с сервера?"), TMsgDlgType::Confirmation, mbYes | mbNo)
        != mrYes)
        return false;
    const TBaseMove move = Settings();
    const TMoveRefusal refusal = CheckBaseMove(move);
    // Also guards the next line, as FieldOf gives null for None.
    if (refusal.Field != TMoveField::None) {
        FieldOf(refusal.Field)->setFocus();
        ShowMessage(refusal.Text);
        return false;
    }
    // Stored before the warning and the run, so the entries survive a "no" or a failure and the
    // user need not type them again.
    WriteSettings(move);
    // Taken from the connection because an alias need not be named like its database. The warning
    // shows both, so the user sees what will be replaced.
    const QString localDatabase = local_.Connection().Database();
    // Its own question: the local database is replaced as a whole.
    if (Dialogs().MessageDlg(QStringLiteral("База данных %1 (алиас %2) будет заменена копией базы %3. Продолжить?")
                                 .arg(localDatabase, LocalAlias, ServerDatabase),
                             TMsgDlgType::Warning, mbYes | mbNo)
        != mrYes)
        return false;
    TMoveSides sides;
    sides.Server = ProgramServerParams();
    sides.ServerDatabase = ServerDatabase;
    sides.Local = local_.Connection().Params();
    sides.LocalDatabase = localDatabase;
    // The local connection is the program's own session on the database
    // restored: it steps aside for the swap and comes back after it.
    bool released = false;
    TRestoreSteps steps;
    // The backend's number is read while the connection is still open; it marks this session as
    // the program's own among the sessions on the database.
    steps.OwnPids = {local_.Connection().BackendPid()};
    // Called by the run when the session has to go. The lambda holds released by reference, which
    // is valid because RunBaseMove returns before this scope ends.
    steps.ReleaseOwn = [this, &released] {
        local_.Connection().Close();
        released = true;
    };
    bool done = false;
    QString error;
    {
        // The guard restores the cursor at the end of this block, before the error or success
        // message is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            // Repaints directly, because the run keeps the event loop from drawing the new text.
            done = RunBaseMove(sides, move, steps, [this](const QString& text) {
                status_->setText(text);
                status_->repaint();
            });
        } catch (const Exception& e) {
            error = e.Message();
        }
        // Reached after success and after a caught Exception alike. If the run failed before
        // asking for the release, the connection was not closed here and is left as it is.
        if (released)
            local_.Reconnect();
    }
    if (!error.isEmpty())
        ShowError(error);
    if (!done)
        return false;
    ShowMessage(QStringLiteral("Сохранение успешно закончено"));
    return true;
}

// Prepares the local side and shows the window. A cancelled login or a failed connection ends the
// command before the window appears.
void ShowDatabaseCopy(const QString& serverDatabase)
{
    TLwSqlIniFile* ini = ProgramSettings();
    // Without a settings store the login dialog starts with empty fields.
    QString login = ini ? ini->ReadString(kMoveSection, QStringLiteral("LoginName"), QString()) : QString();
    QString alias = ini ? ini->ReadString(kMoveSection, QStringLiteral("Alias"), QString()) : QString();
    QString password;
    bool accepted = false;
    {
        // The earlier users of this computer are not offered for the other
        // database, whatever the dialog's end.
        const bool selectUsers = GlbOptions().GlbPasswordSelectUsers;
        GlbOptions().GlbPasswordSelectUsers = false;
        // The old value is captured by copy, so it returns even if the dialog throws.
        const auto restore = qScopeGuard([selectUsers] { GlbOptions().GlbPasswordSelectUsers = selectUsers; });
        accepted = ShowLoginDialog(true, alias, QStringLiteral("Соединение с локальной базой"), password, login);
    }
    if (!accepted)
        return;
    // Written before connecting, so the alias and login are offered again after a failed attempt.
    // The password is not stored.
    if (ini) {
        ini->WriteString(kMoveSection, QStringLiteral("LoginName"), login);
        ini->WriteString(kMoveSection, QStringLiteral("Alias"), alias);
    }
    // Declared before the form, so it is destroyed after it and the form's reference stays valid.
    TLwDatabase local;
    local.SetDatabaseName(QStringLiteral("BaseMoveDatabase"));
    local.ErrOnNoUsr = false;
    try {
        int commandTimeout = 0;
        int connectionTimeout = 0;
        PgParams params = ResolveAlias(alias, commandTimeout, connectionTimeout);
        // The typed login replaces the alias's user. The password is set only when one was typed,
        // so an empty entry does not overwrite what the alias may supply.
        params[QStringLiteral("user")] = login;
        if (!password.isEmpty())
            params[QStringLiteral("password")] = password;
        local.SetConnectParams(params);
        local.Open();
    } catch (const Exception& e) {
        ShowError(e.Message());
        return;
    }
    TFormBaseMove form(local);
    // Both names come before SetSettings and RunModal: the default file name needs ServerDatabase,
    // the labels need LocalAlias.
    form.LocalAlias = alias;
    form.ServerDatabase = serverDatabase;
    TBaseMove settings;
    if (ini) {
        settings.LocalBackup = ini->ReadString(kMoveSection, QStringLiteral("LocalBackup"), QString());
        settings.LocalFolder = ini->ReadString(kMoveSection, QStringLiteral("LocalFolder"), QString());
        settings.ServerBackup = ini->ReadString(kMoveSection, QStringLiteral("ServerBackup"), QString());
        settings.ServerFolder = ini->ReadString(kMoveSection, QStringLiteral("ServerFolder"), QString());
        settings.FileName = ini->ReadString(kMoveSection, QStringLiteral("FileName"), QString());
        // With nothing stored, the server's file is marked for deletion and the local one is kept.
        settings.DelServer = ini->ReadBool(kMoveSection, QStringLiteral("DelServer"), true);
        settings.DelLocal = ini->ReadBool(kMoveSection, QStringLiteral("DelLocal"), false);
    }
    form.SetSettings(settings);
    form.InitCard(kOpChange, nullptr);
    // The result is not needed, since CanSave has already stored the settings and reported the
    // outcome.
    RunModal(form);
}
