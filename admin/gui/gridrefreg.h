#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <functional>

class QComboBox;
class QSpinBox;

// "Регистрация справочников": the list of the registered books with their
// tables, identifiers and names; "Утилиты" saves the whole registry to a
// file and loads it back (the load replaces it in one transaction).
class TGridRefReg : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridRefReg(QWidget* parent = nullptr);

    QAction* NImport() const { return nImport_; }
    QAction* NExport() const { return nExport_; }

    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;

    // "Экспорт" and "Импорт"; false when cancelled or refused (the user
    // was told why).
    bool ExportRegistry();
    bool ImportRegistry();

private:
    QAction* nImport_;
    QAction* nExport_;
};

// The card of a registration: the number and caption of the base card, the
// book's table (one of the database's tables, required), the identifier of
// its rows in the table and its name. A new registration is proposed the
// next free number.
class TFormRefReg : public TFormRef {
    Q_OBJECT

public:
    explicit TFormRefReg(QWidget* parent = nullptr);

    QComboBox* ETblName() const { return eTblName_; }
    QSpinBox* ERefKind() const { return eRefKind_; }
    TRefFieldEdit* ERefName() const { return eRefName_; }

    void SetupControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    QComboBox* eTblName_;
    QSpinBox* eRefKind_;
    TRefFieldEdit* eRefName_;
};

// Runs a step of the reference books' windows: its error is shown (false
// then); with sayDone "Операция завершена успешно" follows a success.
bool RunRefWindowStep(const std::function<void()>& step, bool sayDone = false);

// Saves the table's columns into a rowset file the user chooses (title and
// proposed name of the dialog), or replaces the table by the rows of one;
// false when cancelled or refused (the user was told why).
bool ExportAdmTableFile(const QString& database, const QString& title, const QString& fileName, const QString& table,
                        const QStringList& columns, const QString& orderBy);
bool ImportAdmTableFile(const QString& database, const QString& title, const QString& fileName, const QString& table,
                        const QStringList& columns);

// Makes the registry's list and card known by name.
void RegisterRefRegWindows();
