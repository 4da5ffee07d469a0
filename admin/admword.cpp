/*
 * Keeps document templates in three tables: AgrReg holds the templates, AgrDefPar their parameters
 * and AgrBody the query texts. The last two may lack a column in some databases, so the caller
 * gets a TWordColumns from ReadWordColumns first and passes it on, and the SQL is put together to
 * match. Statements go through StartWordQuery, then the parameters are set, then the query runs.
 * Writes that touch a parameter and its body share one transaction, and TWordWrite tells whether
 * the write was done, hit a duplicate key or found the row changed.
 */
#include "admin/admword.h"

#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

namespace {

// The same query object serves one statement after another, so parameters of the previous one are
// cleared before the new text is set. Set values after this call, not before.
void StartWordQuery(TLwQuery& query, const QStringList& lines)
{
    query.Close();
    query.Parameters().clear();
    query.SetSql(lines);
}

// The key of a parameter as a condition on the table's columns.
QString WordKeyCond(const QString& kindColumn, const QString& nameColumn)
{
    // The placeholders are those SetWordKey fills. Column names go in as plain text, so pass fixed
    // names, never input.
    return QStringLiteral("AgrID=:agr AND ") + kindColumn + QStringLiteral("=:kind AND ") + nameColumn
           + QStringLiteral("=CAST(:name AS varchar)");
}

// Sets kind even for a statement without :kind, as happens with BodyKeyCond when AgrBody has no
// Kind column.
void SetWordKey(TLwQuery& query, int agrId, int kind, const QString& name)
{
    query.SetParam(QStringLiteral("agr"), agrId);
    query.SetParam(QStringLiteral("kind"), kind);
    query.SetParam(QStringLiteral("name"), name);
}

// The body's key: without a kind column only the template and the name.
QString BodyKeyCond(const TWordColumns& columns)
{
    // Without the column, parameters of different kinds but the same name share one body.
    return columns.BodyKind ? WordKeyCond(QStringLiteral("Kind"), QStringLiteral("ParName"))
                            : QStringLiteral("AgrID=:agr AND ParName=CAST(:name AS varchar)");
}

// The values outside the key, under the placeholder names that the INSERT and the UPDATE have in
// common. The path is set even where the statement leaves it out.
void SetParamValues(TLwQuery& query, const TWordParam& param)
{
    query.SetParam(QStringLiteral("fname"), param.FName);
    query.SetParam(QStringLiteral("comm"), param.Comm);
    query.SetParam(QStringLiteral("fflg"), param.FFlg);
    query.SetParam(QStringLiteral("mainname"), param.MainName);
    query.SetParam(QStringLiteral("ptype"), param.PType);
    query.SetParam(QStringLiteral("path"), param.Path);
}

// Runs the write; false when the key is another row's already.
bool RunUnlessDuplicate(TLwQuery& query)
{
    try {
        RunQuery(&query, false);
    } catch (const EQueryException& e) {
        // 23505 is PostgreSQL's code for a unique violation; other errors pass on to the caller.
        // Inside a transaction the server refuses further statements after such an error, so the
        // caller has to leave without committing.
        if (e.SqlState() == QLatin1String("23505"))
            return false;
        throw;
    }
    return true;
}

// Pads but never cuts: a text longer than the width makes its line longer.
QString PadWord(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

} // namespace

// The position in the list is the type code stored in pType: 0 is "Простой", 1 "Таблица", 3
// "Составной". Reordering the names would relabel existing parameters.
QStringList WordParamTypeNames()
{
    return {QStringLiteral("Простой"),   QStringLiteral("Таблица"),     QStringLiteral("Колонка"),
            QStringLiteral("Составной"), QStringLiteral("Тип"),         QStringLiteral("Поле"),
            QStringLiteral("Область"),   QStringLiteral("Поле области")};
}

// Tables (1) and composites (3) have a query text of their own in AgrBody. UpdateWordParam and
// DeleteWordParam use this to decide whether a body must follow the parameter.
bool WordTypeHasOwnQuery(int type)
{
    return type == 1 || type == 3;
}

// Type 4 offers no function, types 0 and 2 offer the full set, and the others just output as is.
// The number beside a name is the stored code, not the position: "Число прописью" stands third but
// has code 5.
QList<QPair<QString, int>> WordFunctions(int type)
{
    if (type == 4)
        return {};
    QList<QPair<QString, int>> functions{{QStringLiteral("Выводится как есть"), 0}};
    if (type == 0 || type == 2)
        functions << QPair<QString, int>{QStringLiteral("Сумма прописью"), 1}
                  << QPair<QString, int>{QStringLiteral("Число прописью"), 5}
                  << QPair<QString, int>{QStringLiteral("Значение строкового параметра"), 2}
                  << QPair<QString, int>{QStringLiteral("Дата прописью"), 3}
                  << QPair<QString, int>{QStringLiteral("Денежный формат"), 4};
    return functions;
}

// Keeps a code the type offers and falls back to 0 otherwise: code 3 stays 3 for type 2 but
// becomes 0 for type 1.
int WordFunctionFor(int type, int code)
{
    for (const auto& function : WordFunctions(type))
        if (function.second == code)
            return code;
    return 0;
}

QList<QPair<int, QString>> ReadWordTemplates(TLwQuery& query)
{
    QList<QPair<int, QString>> templates;
    // A database without the template tables gives an empty list instead of an SQL error.
    if (!TableExists(QStringLiteral("AgrReg"), query.DatabaseName()))
        return templates;
    // The id as second sort key keeps templates of the same name in a steady order.
    StartWordQuery(query, {QStringLiteral("SELECT Agr_Id,Name FROM AgrReg ORDER BY Name,Agr_Id")});
    RunQuery(&query, true);
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next())
        templates.append({query.Field(0).AsInteger(), query.Field(1).AsString().trimmed()});
    return templates;
}

// Looks the optional columns up in the database, so one result can serve a series of calls on that
// database.
TWordColumns ReadWordColumns(const QString& databaseName)
{
    TWordColumns columns;
    columns.Path = ColumnExists(databaseName, QStringLiteral("AgrDefPar"), QStringLiteral("Path"));
    columns.BodyKind = ColumnExists(databaseName, QStringLiteral("AgrBody"), QStringLiteral("Kind"));
    return columns;
}

// Returns the text without running it. The where and orderBy arguments are inserted as they are:
// where may use the aliases p and b, and orderBy must bring its own ORDER BY words.
QStringList WordParamsSql(int agrId, const TWordColumns& columns, const QString& where, const QString& path,
                          const QString& orderBy)
{
    QStringList lines{
        QStringLiteral("SELECT p.AgrId,p.Name,p.FName,p.Comm,p.MainName,p.Kind,p.FFlg,p.pType,"),
        QStringLiteral("CASE p.pType WHEN 0 THEN 'Простой' WHEN 1 THEN 'Таблица' WHEN 2 THEN 'Колонка'"),
        QStringLiteral("WHEN 3 THEN 'Составной' WHEN 4 THEN 'Тип' WHEN 5 THEN 'Поле' ELSE 'Неизвестный' END TName")};
    if (columns.Path)
        lines << QStringLiteral(",p.Path");
    // The outer join keeps parameters that have no body. Nothing is selected from b; it is there
    // so that a filter can refer to the body.
    lines << QStringLiteral("FROM AgrDefPar p")
          << QStringLiteral("LEFT OUTER JOIN AgrBody b ON (p.AgrID=b.AgrID AND p.Name=b.ParName")
                 + (columns.BodyKind ? QStringLiteral(" AND p.Kind=b.Kind") : QString()) + u')'
          << QStringLiteral("WHERE p.AgrID=") + SqlInt(agrId);
    // The brackets keep an OR inside the filter from escaping the condition on the template.
    if (!where.isEmpty())
        lines << QStringLiteral("AND (") + where + u')';
    // The path filter is silently dropped when the column does not exist.
    if (columns.Path && !path.isEmpty())
        lines << QStringLiteral("AND p.Path=") + SqlQuoteStr(path);
    if (!orderBy.isEmpty())
        lines << orderBy;
    return lines;
}

// Names the Path column outright, so call it only when TWordColumns says the column is there.
QStringList ReadWordPaths(TLwQuery& query, int agrId)
{
    StartWordQuery(query, {QStringLiteral("SELECT DISTINCT RTRIM(Path) FROM AgrDefPar"),
                           QStringLiteral("WHERE AgrID=:agr AND COALESCE(Path,'')<>'' ORDER BY 1")});
    query.SetParam(QStringLiteral("agr"), agrId);
    RunQuery(&query, true);
    TQueryCloser closer(query);
    QStringList paths;
    for (query.First(); !query.Eof(); query.Next())
        paths << query.Field(0).AsString();
    return paths;
}

// Finds out about the Path column itself, so it needs no TWordColumns. When the row is missing,
// param keeps its former contents.
bool ReadWordParam(TLwQuery& query, int agrId, int kind, const QString& name, TWordParam& param)
{
    const bool path = ColumnExists(query.DatabaseName(), QStringLiteral("AgrDefPar"), QStringLiteral("Path"));
    // An empty string takes the place of a missing Path, so that field 8 exists either way.
    StartWordQuery(
        query, {QStringLiteral("SELECT AgrID,Kind,Name,FName,Comm,FFlg,MainName,pType")
                    + (path ? QStringLiteral(",Path") : QStringLiteral(",''")),
                QStringLiteral("FROM AgrDefPar WHERE ") + WordKeyCond(QStringLiteral("Kind"), QStringLiteral("Name"))});
    SetWordKey(query, agrId, kind, name);
    RunQuery(&query, true);
    TQueryCloser closer(query);
    if (query.IsEmpty())
        return false;
    // The values are matched to the members of TWordParam by position alone, so the SELECT list,
    // this list and the structure must keep the same order.
    param = {
        query.Field(0).AsInteger(),          query.Field(1).AsInteger(),          query.Field(2).AsString().trimmed(),
        query.Field(3).AsString().trimmed(), query.Field(4).AsString().trimmed(), query.Field(5).AsInteger(),
        query.Field(6).AsString().trimmed(), query.Field(7).AsInteger(),          query.Field(8).AsString().trimmed()};
    return true;
}

// A parameter of kind 0 blocks its name for the other kinds as well: for kind 2 and name X, a row
// (0, X) or (2, X) counts. For kind 0 just that kind is searched. A NULL name is treated as an
// empty one.
bool WordParamExists(TLwQuery& query, int agrId, int kind, const QString& name)
{
    StartWordQuery(query, {QStringLiteral("SELECT COUNT(*) FROM AgrDefPar"),
                           QStringLiteral("WHERE AgrID=:agr AND Kind IN (0,:kind) AND"),
                           QStringLiteral("COALESCE(Name,'')=CAST(:name AS varchar)")});
    SetWordKey(query, agrId, kind, name.trimmed());
    RunQuery(&query, true);
    TQueryCloser closer(query);
    return query.Field(0).AsInteger() > 0;
}

// The table's unique key decides about duplicates, not an earlier look with WordParamExists, so
// two administrators adding the same name at once cannot both succeed. The column list and the
// value list depend on the same Path flag and must change together.
TWordWrite InsertWordParam(TLwQuery& query, const TWordParam& param, const TWordColumns& columns)
{
    StartWordQuery(query, {QStringLiteral("INSERT INTO AgrDefPar (AgrID,Kind,Name,FName,Comm,FFlg,MainName,pType")
                               + (columns.Path ? QStringLiteral(",Path)") : QStringLiteral(")")),
                           QStringLiteral("VALUES (:agr,:kind,:name,:fname,:comm,:fflg,:mainname,:ptype")
                               + (columns.Path ? QStringLiteral(",:path)") : QStringLiteral(")"))});
    SetWordKey(query, param.AgrID, param.Kind, param.Name);
    SetParamValues(query, param);
    if (!RunUnlessDuplicate(query))
        return TWordWrite::Duplicate;
    return TWordWrite::Done;
}

// Pass the parameter as it was read in old and the edited one in param. The row is written only if
// it still holds the old values, and a returned Duplicate or Changed leaves before Commit, so
// neither table is altered.
TWordWrite UpdateWordParam(TLwQuery& query, const TWordParam& old, const TWordParam& param, const TWordColumns& columns)
{
    PgTransaction transaction(query.Database()->Connection());
    StartWordQuery(query,
                   {QStringLiteral("UPDATE AgrDefPar SET Kind=:newkind,Name=:newname,FName=:fname,Comm=:comm,"
                                   "FFlg=:fflg,MainName=:mainname,pType=:ptype")
                        + (columns.Path ? QStringLiteral(",Path=:path") : QString()),
                    QStringLiteral("WHERE ") + WordKeyCond(QStringLiteral("Kind"), QStringLiteral("Name")),
                    // A row another administrator changed meanwhile is not
                    // overwritten unseen.
                    QStringLiteral("AND (FName,Comm,FFlg,MainName,pType")
                        + (columns.Path ? QStringLiteral(",Path)") : QStringLiteral(")"))
                        + QStringLiteral(" IS NOT DISTINCT FROM (CAST(:oldfname AS varchar),CAST(:oldcomm AS "
                                         "varchar),CAST(:oldfflg AS int),CAST(:oldmain AS varchar),CAST(:oldptype AS "
                                         "int)")
                        + (columns.Path ? QStringLiteral(",CAST(:oldpath AS varchar))") : QStringLiteral(")"))});
    // The key placeholders carry the old key, which finds the row; the new key has placeholders of
    // its own, since both occur in one statement.
    SetWordKey(query, old.AgrID, old.Kind, old.Name);
    query.SetParam(QStringLiteral("newkind"), param.Kind);
    query.SetParam(QStringLiteral("newname"), param.Name);
    SetParamValues(query, param);
    // Empty old text is compared as NULL. IS NOT DISTINCT FROM treats two NULLs as equal, where a
    // plain = would give no match.
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    query.SetParam(QStringLiteral("oldfname"), orNull(old.FName));
    query.SetParam(QStringLiteral("oldcomm"), orNull(old.Comm));
    query.SetParam(QStringLiteral("oldfflg"), old.FFlg);
    query.SetParam(QStringLiteral("oldmain"), orNull(old.MainName));
    query.SetParam(QStringLiteral("oldptype"), old.PType);
    query.SetParam(QStringLiteral("oldpath"), orNull(old.Path));
    if (!RunUnlessDuplicate(query))
        return TWordWrite::Duplicate;
    // No row matched: it was deleted, renamed or edited by someone else since it was read.
    if (query.RowsAffected() != 1)
        return TWordWrite::Changed;
    // The body is found by name, so a renamed parameter would lose it unless the body's key moves
    // too. The old type is asked, because that is the type under which the body was saved. The
    // template id never changes here. A key clash in AgrBody is not reported as Duplicate but
    // comes out as an exception.
    if (WordTypeHasOwnQuery(old.PType) && (old.Kind != param.Kind || old.Name != param.Name)) {
        StartWordQuery(query, {QStringLiteral("UPDATE AgrBody SET ParName=CAST(:newname AS varchar)")
                                   + (columns.BodyKind ? QStringLiteral(",Kind=:newkind") : QString()),
                               QStringLiteral("WHERE ") + BodyKeyCond(columns)});
        SetWordKey(query, old.AgrID, old.Kind, old.Name);
        query.SetParam(QStringLiteral("newkind"), param.Kind);
        query.SetParam(QStringLiteral("newname"), param.Name);
        RunQuery(&query, false);
    }
    transaction.Commit();
    return TWordWrite::Done;
}

// Matches by key alone, unlike UpdateWordParam: a row whose other values were edited meanwhile is
// deleted all the same.
TWordWrite DeleteWordParam(TLwQuery& query, const TWordParam& old, const TWordColumns& columns)
{
    PgTransaction transaction(query.Database()->Connection());
    StartWordQuery(query, {QStringLiteral("DELETE FROM AgrDefPar WHERE ")
                           + WordKeyCond(QStringLiteral("Kind"), QStringLiteral("Name"))});
    SetWordKey(query, old.AgrID, old.Kind, old.Name);
    RunQuery(&query, false);
    // Nothing was deleted, as the key no longer exists. Returning here leaves the body alone.
    if (query.RowsAffected() != 1)
        return TWordWrite::Changed;
    // Goes by the type in old, so the caller must pass the parameter as stored, not a half-edited
    // copy.
    if (WordTypeHasOwnQuery(old.PType)) {
        StartWordQuery(query, {QStringLiteral("DELETE FROM AgrBody WHERE ") + BodyKeyCond(columns)});
        SetWordKey(query, old.AgrID, old.Kind, old.Name);
        RunQuery(&query, false);
    }
    transaction.Commit();
    return TWordWrite::Done;
}

// An empty parName asks for the template's main query. A missing row and an empty body look the
// same to the caller.
QString ReadWordBody(TLwQuery& query, int agrId, int kind, const QString& parName, const TWordColumns& columns)
{
    StartWordQuery(query, {QStringLiteral("SELECT Body FROM AgrBody WHERE ") + BodyKeyCond(columns)});
    SetWordKey(query, agrId, kind, parName);
    RunQuery(&query, true);
    TQueryCloser closer(query);
    return query.IsEmpty() ? QString() : query.Field(0).AsString();
}

// Replaces by deleting and inserting, so it does not matter whether a body existed before. The
// transaction brings the old text back if the insert fails.
void SaveWordBody(TLwQuery& query, int agrId, int kind, const QString& parName, const QString& text,
                  const TWordColumns& columns)
{
    PgTransaction transaction(query.Database()->Connection());
    StartWordQuery(query, {QStringLiteral("DELETE FROM AgrBody WHERE ") + BodyKeyCond(columns)});
    SetWordKey(query, agrId, kind, parName);
    RunQuery(&query, false);
    // Blank text leaves no row at all; other text is stored untrimmed, with its line breaks and
    // indents.
    if (!text.trimmed().isEmpty()) {
        StartWordQuery(query,
                       {QStringLiteral("INSERT INTO AgrBody (AgrID,")
                        + (columns.BodyKind ? QStringLiteral("Kind,") : QString())
                        + QStringLiteral("ParName,Body) VALUES (:agr,")
                        + (columns.BodyKind ? QStringLiteral(":kind,") : QString()) + QStringLiteral(":name,:body)")});
        SetWordKey(query, agrId, kind, parName);
        query.SetParam(QStringLiteral("body"), text);
        RunQuery(&query, false);
    }
    transaction.Commit();
}

// Writes a script that recreates one template in another database: the registration, then the
// query bodies, then the parameters. Each part first deletes what the target has under the same
// id, so the script can be run again. The target must have the function AgrWriteBody.
QStringList BuildWordScript(TLwQuery& query, int agrId, const QString& name, const QString& server,
                            const QString& database, const TWordColumns& columns)
{
    const QString id = SqlInt(agrId);
    const QString title = QStringLiteral("/* Скрипт \"") + name + QStringLiteral("\" создан программой Gatehouse ");
    // The widths make the header lines end in one column: 78 + 3 here, 10 + 68 + 3 for the server,
    // 15 + 63 + 3 for the database and 12 + 66 + 3 for the id, each 81 characters.
    QStringList lines{PadWord(title, 78) + QStringLiteral(" */"),
                      QStringLiteral("/* Дата создания ")
                          + Now().ToQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QString(43, u' ')
                          + QStringLiteral("*/"),
                      QStringLiteral("/* Сервер ") + PadWord(server, 68) + QStringLiteral(" */"),
                      QStringLiteral("/* База данных ") + PadWord(database, 63) + QStringLiteral(" */"),
                      QStringLiteral("/* AGR_ID = ") + PadWord(id, 66) + QStringLiteral(" */"),
                      QString(),
                      SqlSessionPrologue() + u';',
                      QStringLiteral("GO"),
                      QString(),
                      QStringLiteral("/* Регистрация типа */"),
                      QStringLiteral("DELETE FROM AgrReg WHERE Agr_ID=") + id + u';',
                      QStringLiteral("INSERT INTO AgrReg(Agr_ID,Name) VALUES(") + id + u',' + SqlQuoteStr(name)
                          + QStringLiteral(");"),
                      QStringLiteral("GO"),
                      QString()};
    // Where there is no Kind column a constant 0 is selected, so the fields keep their positions
    // and the script passes kind 0.
    StartWordQuery(query,
                   {QStringLiteral("SELECT ParName,")
                        + (columns.BodyKind ? QStringLiteral("Kind") : QStringLiteral("0")) + QStringLiteral(",Body"),
                    QStringLiteral("FROM AgrBody"), QStringLiteral("WHERE AgrID=") + id,
                    columns.BodyKind ? QStringLiteral("ORDER BY Kind, ParName") : QStringLiteral("ORDER BY ParName")});
    RunQuery(&query, true);
    {
        // The inner block closes this result before the same query object is used for the
        // parameters below.
        TQueryCloser closer(query);
        lines << QStringLiteral("/* Обновление запросов параметров шаблонов */")
              << QStringLiteral("DELETE FROM AgrBody WHERE AgrId=") + id + u';' << QStringLiteral("GO") << QString();
        for (query.First(); !query.Eof(); query.Next()) {
            // A NULL body gets no call, and after the DELETE above the target has no row for it.
            if (query.Field(2).IsNull())
                continue;
            const QString parName = query.Field(0).AsString().trimmed();
            lines << (parName.isEmpty() ? QStringLiteral("/* Основной запрос */")
                                        : QStringLiteral("/* Запрос для параметра ") + parName + QStringLiteral(" */"));
            // The text stands as one literal over as many lines as it has.
            QString call = QStringLiteral("SELECT AgrWriteBody(") + id + u',' + SqlInt(query.Field(1).AsInteger())
                           + u',' + SqlQuoteStr(query.Field(2).AsString());
            // The main query has no parameter name, so its call has three arguments; others get
            // the name as a fourth.
            if (!parName.isEmpty())
                call += QStringLiteral(", ") + SqlQuoteStr(parName);
            // A body of several lines is spread over as many entries, the quoted literal running
            // on from one to the next. Joining the lines with another separator would change the
            // stored text.
            lines << (call + QStringLiteral(");")).split(u'\n') << QStringLiteral("GO") << QString();
        }
    }
    StartWordQuery(query, {QStringLiteral("SELECT AgrID,Kind,Name,FName,Comm,FFlg,MainName,pType")
                               + (columns.Path ? QStringLiteral(",Path") : QString()),
                           QStringLiteral("FROM AgrDefPar"), QStringLiteral("WHERE AgrID=") + id,
                           QStringLiteral("ORDER BY Kind, Name, MainName")});
    RunQuery(&query, true);
    TQueryCloser closer(query);
    lines << QStringLiteral("/* Обновление параметров шаблонов */")
          << QStringLiteral("DELETE FROM AgrDefPar WHERE AgrId=") + id + u';' << QStringLiteral("GO") << QString();
    // Quotes a column of whichever row the query stands on, so it is valid only inside the loop
    // while the result is open.
    const auto text = [&query](int column) { return SqlQuoteStr(query.Field(column).AsString()); };
    for (query.First(); !query.Eof(); query.Next()) {
        // Path comes third in this column list but last in the SELECT, which is why field 8 is
        // written before field 2 below. The two lines must stay in the same order.
        lines << QStringLiteral("INSERT INTO AgrDefPar(AgrID,Kind,")
                     + (columns.Path ? QStringLiteral("Path,") : QString())
                     + QStringLiteral("Name,FName,Comm,FFlg,MainName,pType) VALUES(");
        lines << QStringLiteral("  ") + id + u',' + SqlInt(query.Field(1).AsInteger()) + u','
                     + (columns.Path ? text(8) + u',' : QString()) + text(2) + u',' + text(3) + u',' + text(4) + u','
                     + SqlInt(query.Field(5).AsInteger()) + u',' + text(6) + u',' + SqlInt(query.Field(7).AsInteger())
                     + QStringLiteral(");");
    }
    // One GO closes the inserts, which therefore run as a single batch.
    lines << QStringLiteral("GO");
    return lines;
}
