/*
 * Runs a backup or a restore of one database from a small dialog with a file name, a status line
 * and a stop button. The base class holds the shared flow: FormShow offers the last file, CanSave
 * remembers the file and calls the virtual Run, and Run hands Progress to the tool as its
 * callback. The stop button and Progress meet in stopped_, which turns the callback's answer to
 * false. The two derived classes supply the caption and the actual run, and ShowFileDialog opens
 * either of them.
 */
#include "admin/gui/formbackupsave.h"

#include "admin/backup.h"
#include "admin/gui/backupcommands.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QString kFilter = QStringLiteral("Файлы резервных копий (*.bak);;Все файлы (*)");

} // namespace

// restore_ picks the captions, the settings section, the kind of file dialog and the closing
// message; the work itself differs through Run.
TFormBaseFile::TFormBaseFile(bool restore, QWidget* parent) : TChildFormAvto(parent), restore_(restore)
{
    DbBound = false;
    auto* grid = new QGridLayout(Body());
    auto* label = new QLabel(restore ? QStringLiteral("Из файла") : QStringLiteral("В файл"), Body());
    eFileName_ = new QLineEdit(Body());
    eFileName_->setObjectName(QStringLiteral("EFileName"));
    label->setBuddy(eFileName_);
    btnFile_ = new QPushButton(QStringLiteral("..."), Body());
    btnFile_->setObjectName(QStringLiteral("BtnFile"));
    btnFile_->setToolTip(QStringLiteral("Выбор файла"));
    status_ = new QLabel(Body());
    status_->setObjectName(QStringLiteral("Status"));
    status_->setMinimumWidth(420);
    btnStop_ = new QPushButton(QStringLiteral("Прервать"), Body());
    btnStop_->setObjectName(QStringLiteral("BtnStop"));
    // Enabled by CanSave for the length of a run.
    btnStop_->setEnabled(false);
    grid->addWidget(label, 0, 0);
    grid->addWidget(eFileName_, 0, 1);
    grid->addWidget(btnFile_, 0, 2);
    grid->addWidget(status_, 1, 0, 1, 2);
    grid->addWidget(btnStop_, 1, 2);
    connect(btnFile_, &QPushButton::clicked, this, [this] {
        // A restore asks for a file to open, a backup for a name to save under. An empty answer
        // means nothing was chosen and keeps the field.
        const QString chosen = restore_
                                   ? Dialogs().OpenFileName(QStringLiteral("Выбор файла"), eFileName_->text(), kFilter)
                                   : Dialogs().SaveFileName(QStringLiteral("Выбор файла"), eFileName_->text(), kFilter);
        if (!chosen.isEmpty())
            eFileName_->setText(chosen);
    });
    // Merely sets the flag. The tool learns of it from its next Progress call, so the click has to
    // be processed while Run is still working.
    connect(btnStop_, &QPushButton::clicked, this, [this] { stopped_ = true; });
    resize(560, 140);
}

// Separate sections keep the last restored file from being offered as the target of a backup.
QString TFormBaseFile::Section() const
{
    return restore_ ? QStringLiteral("BackupLoad") : QStringLiteral("BackupSave");
}

QString TFormBaseFile::GetModeCaption() const
{
    return QString();
}

QString TFormBaseFile::GetOkCaption() const
{
    return restore_ ? QStringLiteral("Восстановить") : QStringLiteral("Сохранить");
}

void TFormBaseFile::FormShow()
{
    TChildFormAvto::FormShow();
    if (TLwSqlIniFile* ini = ProgramSettings(); ini && eFileName_->text().isEmpty()) {
        // The database's name is the key, so each database has its own last file. For one not used
        // here before, the last file of whichever database is offered. Text already in the field
        // is left alone.
        QString file = ini->ReadString(Section(), Database, QString());
        if (file.isEmpty())
            file = ini->ReadString(Section(), QStringLiteral("FileName"), QString());
        eFileName_->setText(file);
    }
    // Set here because Database is still empty in the constructor.
    setWindowTitle(GetBaseCaption() + QStringLiteral(": ") + Database);
}

bool TFormBaseFile::Progress(const QString& line)
{
    status_->setText(line);
    return !stopped_;
}

bool TFormBaseFile::CanSave()
{
    const QString file = eFileName_->text().trimmed();
    if (file.isEmpty()) {
        eFileName_->setFocus();
        ShowMessage(QStringLiteral("Определите имя файла"));
        return false;
    }
    // Stored before the run, so the file is offered again even after a failed or stopped attempt.
    if (TLwSqlIniFile* ini = ProgramSettings()) {
        ini->WriteString(Section(), QStringLiteral("FileName"), file);
        ini->WriteString(Section(), Database, file);
    }
    // Clears a stop left from an earlier attempt in the same dialog, which would otherwise end
    // this run at its first progress line.
    stopped_ = false;
    btnStop_->setEnabled(true);
    BtnOk()->setEnabled(false);
    BtnCancel()->setEnabled(false);
    // Puts the buttons back on each way out, by return or exception. OK and Cancel are off
    // meanwhile, so neither can start a second run or close the dialog under the first.
    const auto enable = qScopeGuard([this] {
        btnStop_->setEnabled(false);
        BtnOk()->setEnabled(true);
        BtnCancel()->setEnabled(true);
    });
    try {
        // False without an exception is either the user's stop or a run that did not take place;
        // stopped_ tells them apart for the status line.
        if (!Run(file)) {
            status_->setText(stopped_ ? QStringLiteral("Прервано") : QString());
            return false;
        }
    } catch (const Exception& e) {
        status_->clear();
        ShowError(e.Message());
        return false;
    }
    ShowMessage(restore_ ? QStringLiteral("Восстановление завершено") : QStringLiteral("Резервирование завершено"));
    return true;
}

TFormBaseSave::TFormBaseSave(QWidget* parent) : TFormBaseFile(false, parent)
{
    setObjectName(QStringLiteral("FormBaseSave"));
}

QString TFormBaseSave::GetBaseCaption() const
{
    return QStringLiteral("Создание резервной копии");
}

bool TFormBaseSave::Run(const QString& file)
{
    return BackupDatabase(ProgramServerParams(), Database, file, true,
                          [this](const QString& line) { return Progress(line); });
}

TFormBaseLoad::TFormBaseLoad(QWidget* parent) : TFormBaseFile(true, parent)
{
    setObjectName(QStringLiteral("FormBaseLoad"));
}

QString TFormBaseLoad::GetBaseCaption() const
{
    return QStringLiteral("Восстановление базы данных");
}

// Goes through RestoreFromProgram because the program's own listener and session must step aside
// for the restore.
bool TFormBaseLoad::Run(const QString& file)
{
    return RestoreFromProgram(Database, file, true, [this](const QString& line) { return Progress(line); });
}

namespace {

template <class T>
bool ShowFileDialog(const QString& database)
{
    T dialog;
    // Must be set before the dialog is shown, as FormShow uses it for the settings key and the
    // title.
    dialog.Database = database;
    dialog.InitCard(kOpChange, nullptr);
    return RunModal(dialog) == QDialog::Accepted;
}

} // namespace

bool ShowBaseSave(const QString& database)
{
    return ShowFileDialog<TFormBaseSave>(database);
}

bool ShowBaseLoad(const QString& database)
{
    return ShowFileDialog<TFormBaseLoad>(database);
}
