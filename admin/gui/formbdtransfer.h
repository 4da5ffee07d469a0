#pragma once

#include "admin/backuptransfer.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TLwDatabase;

// "Перенос таблиц и индексов": chosen tables of a database of another
// server (an alias of the alias file, with the program's login unless the
// alias names its own) carried with their rows and indexes into a database
// of the server the program works on, or written as a script into the SQL
// console. Each side is a connection of the window's own.
class TFormBDTransfer : public QDialog {
    Q_OBJECT

public:
    explicit TFormBDTransfer(QWidget* parent = nullptr);
    ~TFormBDTransfer() override;

    QLineEdit* ECommandTimeout() const { return eCommandTimeout_; }
    QComboBox* ESrcServer() const { return eSrcServer_; }
    QPushButton* BtnSrcConnect() const { return btnSrcConnect_; }
    QComboBox* ESrcDatabase() const { return eSrcDatabase_; }
    QLineEdit* ESrcFilter() const { return eSrcFilter_; }
    QPushButton* BtnSrcFilter() const { return btnSrcFilter_; }
    QListWidget* ESrcTable() const { return eSrcTable_; }
    QPushButton* BtnAll() const { return btnAll_; }
    QPushButton* BtnNone() const { return btnNone_; }
    QPushButton* BtnInvert() const { return btnInvert_; }
    QPushButton* BtnNew() const { return btnNew_; }
    QComboBox* EDstServer() const { return eDstServer_; }
    QComboBox* EDstDatabase() const { return eDstDatabase_; }
    QLineEdit* EDstFilter() const { return eDstFilter_; }
    QPushButton* BtnDstFilter() const { return btnDstFilter_; }
    QListWidget* EDstTable() const { return eDstTable_; }
    QRadioButton* Operation(TTransferOp op) const;
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnView() const { return btnView_; }
    QPushButton* BtnExit() const { return btnExit_; }
    QLabel* StatusBar() const { return status_; }

    // The destination: the program's server, its name and parameters.
    void SetDestination(const QString& server, const PgParams& params);
    void ToggleSource();
    void ConnectSource();
    void DisconnectSource();
    // Lists the tables of a side's chosen database.
    void ListSource();
    void ListDestination();
    // The run; script: the statements into the SQL console instead.
    void Run(bool script);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Say(const QString& text);
    void ApplyTimeout();
    TTransferSide Side(bool source) const;
    std::unique_ptr<TLwDatabase> OpenSide(const PgParams& server, const QString& database, const QString& name);
    void FillTables(TLwDatabase* side, QListWidget* list, const QString& mask, bool checkable);

    QLineEdit* eCommandTimeout_;
    QComboBox* eSrcServer_;
    QPushButton* btnSrcConnect_;
    QComboBox* eSrcDatabase_;
    QLineEdit* eSrcFilter_;
    QPushButton* btnSrcFilter_;
    QListWidget* eSrcTable_;
    QPushButton* btnAll_;
    QPushButton* btnNone_;
    QPushButton* btnInvert_;
    QPushButton* btnNew_;
    QComboBox* eDstServer_;
    QComboBox* eDstDatabase_;
    QLineEdit* eDstFilter_;
    QPushButton* btnDstFilter_;
    QListWidget* eDstTable_;
    QButtonGroup* eTables_;
    QPushButton* btnOk_;
    QPushButton* btnView_;
    QPushButton* btnExit_;
    QLabel* status_;

    int timeout_ = 600;
    PgParams srcParams_;
    PgParams dstParams_;
    bool srcConnected_ = false;
    bool dstConnected_ = false;
    std::unique_ptr<TLwDatabase> srcDb_;
    std::unique_ptr<TLwDatabase> dstDb_;
};

// The menu's command: the window over the program's server, shown modally;
// "Не определен сервер-приемник(перенастройте алиас)" when the program's
// server is not known.
void ShowTableTransfer();
