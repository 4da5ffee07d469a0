#pragma once

#include <QString>
#include <QStringList>

class TLwDataSet;
class TLwQuery;

// The script that makes a table like the one an open query reads
// ("SELECT * FROM <table> WHERE 1=0"): CREATE TABLE with the columns' types
// as the server declares them (width, precision, collation, NOT NULL,
// identity), the table's primary key, then a "GO" line. Columns that come
// from no table get the type of their values. Names are quoted with the
// identifier style (SqlQuoteIdent). False, with nothing appended, when the
// query is closed or has no columns.
bool AppendCreateTableScript(QStringList& lines, TLwQuery& query, int style, const QString& tableName);

// One INSERT (ending in ";") per row of the dataset into the table, with the named columns
// (all columns when none are named), then a "GO" line. Values are written by
// the framework's literal builders; Booleans as TRUE/FALSE, floats exactly,
// text on its one line (SqlScriptStr: a line break in a value is an escape,
// never a line of the script). Empty when there is no column to fill.
QStringList BuildFillScript(const TLwDataSet& rows, const QStringList& fieldNames, int style, const QString& tableName);
