#pragma once

#include "admin/backupremote.h"
#include "libmain/forms/childformavto.h"
#include "libmain/util/dates.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Удаленное создание резервной копии": the backup of the program's
// database brought into a local folder, copied or packed into a zip with an
// optional password (never stored). The settings live in [BaseMove]; the
// file name is kept empty there while it is the day's default name.
// "Параметры" shows the command line of an unattended run with the same
// settings.
class TFormBaseBackUp : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBaseBackUp(QWidget* parent = nullptr);

    QLineEdit* ESqlFolder() const { return eSqlFolder_; }
    QLineEdit* ESrcFolder() const { return eSrcFolder_; }
    QCheckBox* EDelBackup() const { return eDelBackup_; }
    QLineEdit* EDstFolder() const { return eDstFolder_; }
    QLineEdit* EFileName() const { return eFileName_; }
    QCheckBox* EPacking() const { return ePacking_; }
    QLineEdit* EPassword() const { return ePassword_; }
    QPushButton* BtnAuto() const { return btnAuto_; }
    QPushButton* BtnParams() const { return btnParams_; }
    QLabel* StatusBar() const { return status_; }

    // The database backed up and the day of the default name.
    QString Database;
    QDate Today = ::Today().ToQDate();

    TRemoteBackup Settings() const;
    void SetSettings(const TRemoteBackup& backup);
    QString DefaultName() const { return DefaultBackupName(Database, Today); }

    QString GetBaseCaption() const override;
    // A dialog, not a record: no mode in its caption.
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

private:
    void UpdatePackingCaption();
    QLineEdit* FieldOf(TRemoteField field) const;

    QLineEdit* eSqlFolder_;
    QLineEdit* eSrcFolder_;
    QCheckBox* eDelBackup_;
    QLineEdit* eDstFolder_;
    QLineEdit* eFileName_;
    QCheckBox* ePacking_;
    QLineEdit* ePassword_;
    QPushButton* btnAuto_;
    QPushButton* btnParams_;
    QLabel* status_;
};

// The menu's command: the window filled from the settings, shown modally;
// after a successful run the settings are written back.
void ShowRemoteBackup(const QString& database);
