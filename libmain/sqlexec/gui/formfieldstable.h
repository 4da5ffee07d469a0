#pragma once

#include "libmain/forms/childformavto.h"

#include <QList>

class QLineEdit;
class QListWidget;
class TGridMTable;
class TLwDataSet;
class TScriptTable;

// "Копируемые поля": the target table of a data script and the fields to
// copy, ticked in a list of three columns. "Сохранить" takes the table name
// (it must not be empty) and the ticks.
class TFormFieldsTable : public TChildFormAvto {
    Q_OBJECT

public:
    TFormFieldsTable(TScriptTable& script, const QList<bool>& ticks, QWidget* parent = nullptr);

    QLineEdit* ETable() const { return eTable_; }
    QListWidget* FieldList() const { return fields_; }
    QList<bool> Ticks() const;

    QString GetBaseCaption() const override;
    bool CanSave() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TScriptTable& script_;
    QLineEdit* eTable_;
    QListWidget* fields_;
};

// Makes the dialog the field choice of every data script of the program.
void InstallScriptFieldsDialog();

// The rows' data script (the rows the grid marked, in marking order, else
// all) into the table (quoted; "Table1" without a name) in a new SQL
// console on the database: 4 decimals, BLOB fields and
// the identity not ticked at first, the truncate commented, the session
// options first. The identity column is the target table's when the
// database has that table. The console shows modally when a script was
// written. The grid's columns follow the ticks.
void ShowTableDataScript(TGridMTable* grid, TLwDataSet& rows, const QString& databaseName, int quoteStyle,
                         const QString& tableName);
