#pragma once

#include "libmain/forms/childformavto.h"
#include "platform/datetime.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDateEdit;
class TFldEdit;
class TMonthYearEdit;

// "Экспорт данных за период": writes the payroll and income data of a range
// of months, with the reference books they name, into a period exchange file
// (payroll/exchange/periodexport.h), and hands the file to the desktop's mail
// program. A card without a record, opened in change mode; "Экспорт" checks
// the period before anything is touched, asks before replacing a file, and
// leaves the dialog open so that the file can be sent or written again. The
// user's choices are kept in section "ZpExchange" of the user's settings
// after a successful export.
class TFormZpExchange : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZpExchange(QWidget* parent = nullptr);
    ~TFormZpExchange() override;

    TFldEdit* EFile() const { return eFile_; }
    QToolButton* EFileButton() const { return eFileButton_; }
    TFldEdit* EPrefix() const { return ePrefix_; }
    TDateEdit* EDate() const { return eDate_; }
    TFldEdit* EComm() const { return eComm_; }
    TMonthYearEdit* EMinMY() const { return eMinMY_; }
    TMonthYearEdit* EMaxMY() const { return eMaxMY_; }
    QCheckBox* ESprFull() const { return eSprFull_; }
    TFldEdit* EMail() const { return eMail_; }
    QProgressBar* EProgress() const { return eProgress_; }
    QLabel* LMess() const { return lMess_; }
    QPushButton* BtSend() const { return btSend_; }

    // The export; true when the file was written.
    bool ExportPeriod();
    // Hands the file to the mail program, or says where it is.
    void SendFileByMail();

    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;
    QString GetCancelCaption() const override;

protected:
    void AfterCloseQuery(bool& canClose) override;

private:
    void ReadSettings();
    void WriteSettings();
    void PrefixChanged();
    void BrowseFile();
    void ShowExchangeStep(const QString& text);

    TFldEdit* eFile_;
    QToolButton* eFileButton_;
    TFldEdit* ePrefix_;
    TDateEdit* eDate_;
    TFldEdit* eComm_;
    TMonthYearEdit* eMinMY_;
    TMonthYearEdit* eMaxMY_;
    QCheckBox* eSprFull_;
    TFldEdit* eMail_;
    QProgressBar* eProgress_;
    QLabel* lMess_;
    QPushButton* btSend_;
};

// The file name of an export: the prefix, "_" and the date dd.mm.yyyy, with
// every ".", ":", blank and path separator of that text made "_", then
// ".dat" ("A.B" on 01.02.2023: A_B_01_02_2023.dat).
QString MakeExportFileName(const QString& prefix, TDateTime date);

// How the mail program is started: the program and its arguments; false when
// it could not be started. Tests put a recorder in its place.
using TMailLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
TMailLauncher SetMailLauncher(TMailLauncher launcher);

// Registers the menu commands "Экспорт данных за период" (NExportDate),
// "Импорт данных" (NImport), "Импорт данных из RUZ" (NImportRuz),
// "Загрузка УВО из EXCEL" (NLoadUvoExcel), "Сохранить настройку"
// (nSaveSets) and "Восстановить настройку" (nRestoreSets).
void RegisterExchangeCommands();
