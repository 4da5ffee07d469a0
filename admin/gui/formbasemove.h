#pragma once

#include "admin/backupmove.h"
#include "libmain/forms/childformavto.h"
#include "libmain/util/dates.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLwDatabase;

// "Копирование базы данных": the program's database copied onto the
// database of the local connection (another alias, logged in for this
// window), through a backup file. Before anything runs the user confirms
// both the backup and the replacement of the local database. The settings
// live in [BaseMove] and are written at every run that passes the checks.
class TFormBaseMove : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBaseMove(TLwDatabase& local, QWidget* parent = nullptr);

    QLabel* EServerAlias() const { return eServerAlias_; }
    QLineEdit* EServerBackup() const { return eServerBackup_; }
    QLineEdit* EServerFolder() const { return eServerFolder_; }
    QCheckBox* EDelServer() const { return eDelServer_; }
    QLabel* ELocalAlias() const { return eLocalAlias_; }
    QLineEdit* ELocalBackup() const { return eLocalBackup_; }
    QLineEdit* ELocalFolder() const { return eLocalFolder_; }
    QCheckBox* EDelLocal() const { return eDelLocal_; }
    QLineEdit* EFileName() const { return eFileName_; }
    QPushButton* BtnAuto() const { return btnAuto_; }
    QLabel* StatusBar() const { return status_; }

    // The program's database, the local connection's alias and the day of
    // the default name.
    QString ServerDatabase;
    QString LocalAlias;
    QDate Today = ::Today().ToQDate();
    QString DefaultName() const;

    TBaseMove Settings() const;
    void SetSettings(const TBaseMove& move);

    QString GetBaseCaption() const override;
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* FieldOf(TMoveField field) const;
    void WriteSettings(const TBaseMove& move);

    TLwDatabase& local_;
    QLabel* eServerAlias_;
    QLineEdit* eServerBackup_;
    QLineEdit* eServerFolder_;
    QCheckBox* eDelServer_;
    QLabel* eLocalAlias_;
    QLineEdit* eLocalBackup_;
    QLineEdit* eLocalFolder_;
    QCheckBox* eDelLocal_;
    QLineEdit* eFileName_;
    QPushButton* btnAuto_;
    QLabel* status_;
};

// The menu's command: the login to the local database ("Соединение с
// локальной базой", the recent users' choice switched off for it and put
// back whatever happens), then the window over that connection.
void ShowDatabaseCopy(const QString& serverDatabase);
