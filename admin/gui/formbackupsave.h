#pragma once

#include "libmain/forms/childformavto.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The dialogs "Создание резервной копии" and "Восстановление базы данных" of
// one database: a file (typed, or chosen with the button beside it), OK runs
// the backup or the restore, a status line shows the tool's progress and
// "Прервать" stops it. A refusal or an error keeps the dialog open. The last
// file is remembered per database and overall ([BackupSave], [BackupLoad]).
class TFormBaseFile : public TChildFormAvto {
    Q_OBJECT

public:
    QLineEdit* EFileName() const { return eFileName_; }
    QPushButton* BtnFile() const { return btnFile_; }
    QPushButton* BtnStop() const { return btnStop_; }
    QLabel* Status() const { return status_; }

    // The database the dialog works on; set before it is shown.
    QString Database;

    // A dialog, not a record: no mode in its caption.
    QString GetModeCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

protected:
    TFormBaseFile(bool restore, QWidget* parent);
    void FormShow() override;
    // The run itself; true when done.
    virtual bool Run(const QString& file) = 0;
    // The tool's progress line; false once the user stopped the run.
    bool Progress(const QString& line);

private:
    QString Section() const;

    bool restore_;
    bool stopped_ = false;
    QLineEdit* eFileName_;
    QPushButton* btnFile_;
    QPushButton* btnStop_;
    QLabel* status_;
};

class TFormBaseSave : public TFormBaseFile {
    Q_OBJECT

public:
    explicit TFormBaseSave(QWidget* parent = nullptr);
    QString GetBaseCaption() const override;

protected:
    bool Run(const QString& file) override;
};

class TFormBaseLoad : public TFormBaseFile {
    Q_OBJECT

public:
    explicit TFormBaseLoad(QWidget* parent = nullptr);
    QString GetBaseCaption() const override;

protected:
    bool Run(const QString& file) override;
};

// Opens the dialog for the database, modally; true when it closed with OK.
bool ShowBaseSave(const QString& database);
bool ShowBaseLoad(const QString& database);
