#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/exchange/staffload.h"

class TFldEdit;
class TMessageForm;

// "Импорт карточек работников из Excel": the staff workbook of branch 100,
// chosen before the window opens, shown in the disabled field "Файл";
// "Импорт" loads it (payroll/exchange/staffload.h) under a wait window whose
// "Отмена" stops before anything is written, says how it went ("Файл
// записан в базу данных" or "Импорт не удался") and closes the window.
class TFormZpImpExcel : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormZpImpExcel(QWidget* parent = nullptr);
    ~TFormZpImpExcel() override;

    // Reads the workbook into the window; false, after saying why, when it
    // is no staff list or cannot be read.
    bool OpenWorkbook(const QString& path);

    TFldEdit* EFile() const { return eFile_; }
    // The wait window while a load runs.
    TMessageForm* WaitWindow() const { return wait_; }

    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;

protected:
    void AfterCloseQuery(bool& canClose) override;

private:
    bool LoadCards();

    TFldEdit* eFile_;
    TMessageForm* wait_ = nullptr;
    TUvoLoad load_;
};

// The whole load as the menu starts it: the file chosen (remembered in the
// user's settings), the window shown; true when it closed after a load.
bool ImportUvoFromExcel(QWidget* parent);

// Registers the menu command "Загрузка УВО из EXCEL" (NLoadUvoExcel).
void RegisterStaffLoadCommands();
