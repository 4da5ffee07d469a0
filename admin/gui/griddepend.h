#pragma once

#include "admin/admdepend.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/editform.h"
#include "libmain/forms/gridtools.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class TFltField;

// "Зависимости": the rows of LwDepend, which say for each reference book
// which columns of which tables hold its codes. "Утилиты" saves the whole
// table to a file, loads it back (replacing it in one transaction) and
// puts the registration script of the marked rows into the SQL console.
class TGridDepend : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDepend(QWidget* parent = nullptr);

    // "Справочник": a caller may preset it to one book's table.
    TFltField* FltSrcTbl() const { return fltSrcTbl_; }
    // Shows only the dependencies of the table, and the user cannot change
    // that.
    void FixSrcTbl(const QString& table);
    QAction* NImport() const { return nImport_; }
    QAction* NExport() const { return nExport_; }
    QAction* NScript() const { return nScript_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;

    // The rows of the script: the marked ones in marking order, else the
    // current one.
    QList<TDependRow> ChosenRows() const;
    // "Скрипт"; the lines given to the console.
    QStringList MakeScript();
    bool ExportDependencies();
    bool ImportDependencies();

private:
    TFltField* fltSrcTbl_;
    QAction* nImport_;
    QAction* nExport_;
    QAction* nScript_;
};

// "Зависимость": the book's table and code column, the dependent table and
// its column (each chosen from the database's lists, each required) and an
// optional condition on the dependent table's rows.
class TFormDepend : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDepend(QWidget* parent = nullptr);

    QComboBox* ESrcTbl() const { return eSrcTbl_; }
    QComboBox* ESrcCol() const { return eSrcCol_; }
    QComboBox* EDstTbl() const { return eDstTbl_; }
    QComboBox* EDstCol() const { return eDstCol_; }
    QLineEdit* EDstWhere() const { return eDstWhere_; }

    QString GetBaseCaption() const override;
    int BeginEdit(int mode, TTableRec* rec) override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    // Refills the columns' list of the table's list, keeping column chosen.
    void ColChange(QComboBox* tables, QComboBox* columns, const QString& column);

    QComboBox* eSrcTbl_;
    QComboBox* eSrcCol_;
    QComboBox* eDstTbl_;
    QComboBox* eDstCol_;
    QLineEdit* eDstWhere_;
};

// "Проверка использования справочников": the report of the usage check, in
// a fixed-pitch read-only text; "Сохранить" writes it to a text file.
class TFormSprCheck : public TEditForm {
    Q_OBJECT

public:
    explicit TFormSprCheck(QWidget* parent = nullptr);

    QTextEdit* Report() const { return report_; }
    QLabel* LTable() const { return lTable_; }
    QLabel* LBook() const { return lBook_; }
    void SetReport(const QString& book, const QStringList& lines);
    // Asks for the file and writes the report; false when cancelled or not
    // written (the user was told why).
    bool SaveReport();

protected:
    void BtnOkClick() override;

private:
    QTextEdit* report_;
    QLabel* lTable_;
    QLabel* lBook_;
    QStringList lines_;
};

// Checks where the entry of the book's table is used and shows the report;
// nothing is shown when no use was found. True when a use (or a dependency
// that could not be checked) was found.
bool CheckRefUsageWindow(QWidget* parent, const QString& database, const QString& table, const TRefEntry& entry);
