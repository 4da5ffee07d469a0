#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/exchange/periodimport.h"
#include "platform/datetime.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;
class TDateEdit;
class TFldEdit;
class TLwFldRefLookup;

// "Импорт данных": reads a period exchange file into this database
// (payroll/exchange/periodimport.h), directly into the central tables or, in
// branch mode, into the staging tables of a branch. Choosing a file shows its
// header (prefix, comment, date, period in the caption); "Импорт" asks, then
// shows per table how many rows will be deleted, replaced and added, and
// only a second yes changes the database, in one transaction. The dialog
// closes with OK only after a successful import.
class TFormZpImport : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZpImport(QWidget* parent = nullptr);
    ~TFormZpImport() override;

    // Branch import; set before the dialog is shown.
    void SetBranchMode(bool on);
    bool BranchMode() const { return branchMode_; }

    TFldEdit* EFile() const { return eFile_; }
    QToolButton* EFileButton() const { return eFileButton_; }
    QCheckBox* EClear() const { return eClear_; }
    TLwFldRefLookup* EReg() const { return eReg_; }
    TFldEdit* EPrefix() const { return ePrefix_; }
    TFldEdit* EComm() const { return eComm_; }
    TDateEdit* EDate() const { return eDate_; }
    QProgressBar* EProgress() const { return eProgress_; }
    QLabel* LMess() const { return lMess_; }

    // The header's period of the last file read (zero before).
    TDateTime MinMY() const { return minMY_; }
    TDateTime MaxMY() const { return maxMY_; }
    // The branch chosen (0 when none).
    int GetCou() const;

    // Reads the chosen file's header into the dialog; false, with the
    // message in the status line, when it cannot be read.
    bool OpenExchangeFile();
    // The import; true on success.
    bool ImportFile();

    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;
    QString GetCancelCaption() const override;

protected:
    void AfterCloseQuery(bool& canClose) override;

private:
    void BrowseFile();
    void ShowExchangeStep(const QString& text);
    bool ConfirmPlan(const QList<TImportChange>& plan);

    bool branchMode_ = false;
    TDateTime minMY_;
    TDateTime maxMY_;
    TFldEdit* eFile_;
    QToolButton* eFileButton_;
    QCheckBox* eClear_;
    QLabel* lReg_;
    TLwFldRefLookup* eReg_;
    QLabel* eRegName_;
    TFldEdit* ePrefix_;
    TFldEdit* eComm_;
    TDateEdit* eDate_;
    QProgressBar* eProgress_;
    QLabel* lMess_;
};

// The plan as the clerk reads it: one line per table that changes, with
// "удаляется", "заменяется", "добавляется" and the counts grouped by
// thousands.
QString ImportPlanText(const QList<TImportChange>& plan);

// Registers the menu command "Импорт данных" (NImport).
void RegisterImportCommands();
