#pragma once

#include "libmain/util/fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLwDataSet;
class TLwQuery;
class TScriptTable;

// The SQL type of a field for a table made from a dataset's fields: text
// as VARCHAR(size) (TEXT without a size), fixed text as CHAR(size), whole
// numbers as INT, BIGINT for large ones, BOOLEAN, FLOAT, NUMERIC(19,4) for
// money, NUMERIC(precision,4) for decimals (NUMERIC(18,4) up to precision
// 4), DATE, TIMESTAMP, TIME, BYTEA for bytes of any kind, an identity INT
// for an auto-increment field, UUID; memo as TEXT or VARCHAR(4000). Empty
// for a type that has none (the field is left out).
QString FieldSqlType(TFieldType type, int size, int precision = 0, bool memoAsVarchar = false);

// The dialog in which the user confirms the target table and ticks the
// fields: ticks holds one flag per field of the dataset, in field order;
// false when the user cancelled. Installed by the windows of the console.
using TChooseScriptFields = std::function<bool(TScriptTable& script, QList<bool>& ticks)>;
void SetChooseScriptFields(TChooseScriptFields chooser);
TChooseScriptFields ChooseScriptFieldsHook();

// Writes the rows of a dataset as a script that inserts them into a table,
// or executes those statements; and the table that holds the fields.
class TScriptTable {
public:
    // Where script lines go (not owned).
    QStringList* Lines = nullptr;
    TLwDataSet* DataSet = nullptr;
    // The rows a grid over the dataset has selected, in selection order;
    // empty: every row.
    QList<int> SelectedRows;
    // The target table as written in the statements.
    QString TableName;
    bool WithSetOptions = false;
    bool WithTruncate = false;
    bool WithIdentity = true;
    bool WithBlobs = true;
    int QuoteStyle = 3;
    int Decimals = 3;
    bool MemoAsVarchar = false;
    int WrittenChars = 0;
    // Executes each statement on ExecQuery, all of them in one transaction,
    // instead of writing it.
    bool ExecuteMode = false;
    TLwQuery* ExecQuery = nullptr;
    // The identity column of the target; empty: the dataset's first
    // auto-increment field.
    QString IdentityField;

    // The ticked fields after SelectFields, in field order.
    QList<int> Fields;

    // Ticks the fields (all of them with tickAll; else all but an
    // unwanted identity and BLOB fields) and lets the user change the ticks
    // and the table name. False on cancel.
    bool SelectFields(bool tickAll);
    // The data script; false on cancel or when no field is ticked
    // ("Нет отмеченных полей").
    bool Run();
    // The data script of the fields SelectFields left ticked, into the
    // table named then, without asking again: for a caller that must act
    // on the user's answer (lock the chosen table) before the rows go.
    bool RunSelected();
    // CREATE TABLE of the ticked fields; false on cancel or without fields.
    bool CreateTableScript();
    // The values of one row for the ticked fields, joined by ",".
    QString WriteRowInsert(int row) const;
    // The literal of one value of a field; text stays on its one line
    // (SqlScriptStr), so no value can form a "GO" line or a statement.
    QString ValueLiteral(int field, const QVariant& value) const;
    // The identity field's position in the dataset, -1 without one.
    int IdentityIndex() const;

private:
    void EmitStatement(const QString& line);
    void EmitLines(const QStringList& lines);
    void Execute(const QStringList& lines);
    void CountWritten();
    bool RunRows();
};

// The data script of the dataset's rows (the grid's selection when given)
// with the settings of the arguments, after the field dialog; true when a
// script was written.
bool ScriptTableData(QStringList& lines, const QList<int>& selectedRows, TLwDataSet& dataSet, int decimals,
                     int quoteStyle, bool withBlobs, bool withIdentity, bool withTruncate, bool withSetOptions,
                     const QString& tableName, const QString& identityField = QString());
// CREATE TABLE from the fields of the query (usually opened as SELECT *
// FROM the table WHERE 1=0), after the field dialog with every field ticked.
bool ScriptCreateTableFromDataSet(QStringList& lines, TLwDataSet& query, int quoteStyle, const QString& tableName);
