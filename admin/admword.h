#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TLwQuery;

// The Word templates of agreements: the registered templates (AgrReg),
// their parameters (AgrDefPar) and the queries that fill them (AgrBody; the
// template's common query under an empty parameter name).

// Parameter types: 0 "Простой" … 7 "Поле области"; types 1 and 3 have a
// query of their own.
QStringList WordParamTypeNames();
bool WordTypeHasOwnQuery(int type);
// The output functions a type offers, as (caption, code); type 4 has none
// (its FFlg is an identifier).
QList<QPair<QString, int>> WordFunctions(int type);
// A function code the type does not offer becomes 0.
int WordFunctionFor(int type, int code);

// The templates by name: (Agr_ID, Name). Empty when the table is missing.
QList<QPair<int, QString>> ReadWordTemplates(TLwQuery& query);

// Whether the optional columns are there.
struct TWordColumns {
    bool Path = true;     // AgrDefPar.Path
    bool BodyKind = true; // AgrBody.Kind
};
TWordColumns ReadWordColumns(const QString& databaseName);

// The parameter list of a template; where: the filter's conditions (AND-ed)
// or ""; path: the group chosen in the tree ("" for all).
QStringList WordParamsSql(int agrId, const TWordColumns& columns, const QString& where, const QString& path,
                          const QString& orderBy);
// The group paths of the template's parameters.
QStringList ReadWordPaths(TLwQuery& query, int agrId);

// One parameter as stored.
struct TWordParam {
    int AgrID = 0;
    int Kind = 0;
    QString Name;
    QString FName;
    QString Comm;
    int FFlg = 0;
    QString MainName;
    int PType = 0;
    QString Path;
};
// Reads the parameter; false when it is gone.
bool ReadWordParam(TLwQuery& query, int agrId, int kind, const QString& name, TWordParam& param);
// Another parameter of the template of the same kind, or of kind 0, has the
// name.
bool WordParamExists(TLwQuery& query, int agrId, int kind, const QString& name);

// The outcome of a write that another administrator may have raced.
enum class TWordWrite { Done, Duplicate, Changed };
// Adds the parameter (one transaction).
TWordWrite InsertWordParam(TLwQuery& query, const TWordParam& param, const TWordColumns& columns);
// Replaces the parameter as it was read (old) by param, in one transaction:
// refused (Changed) when the row no longer reads as old; a parameter with a
// query of its own that was renamed or changed its kind takes its query
// along.
TWordWrite UpdateWordParam(TLwQuery& query, const TWordParam& old, const TWordParam& param,
                           const TWordColumns& columns);
// Deletes the parameter and, for a type with its own query, the query, in
// one transaction.
TWordWrite DeleteWordParam(TLwQuery& query, const TWordParam& old, const TWordColumns& columns);

// The query text of the template's parameter ("" for the common query).
QString ReadWordBody(TLwQuery& query, int agrId, int kind, const QString& parName, const TWordColumns& columns);
// Stores the text; a blank text deletes the query.
void SaveWordBody(TLwQuery& query, int agrId, int kind, const QString& parName, const QString& text,
                  const TWordColumns& columns);

// The script that moves the template (its registration, queries and
// parameters) to another database; a failed read throws.
QStringList BuildWordScript(TLwQuery& query, int agrId, const QString& name, const QString& server,
                            const QString& database, const TWordColumns& columns);
