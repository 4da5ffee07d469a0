/*
 * Turns the chosen formulas into an SQL script that merges them into another database. The script
 * creates a temporary table, fills it with one INSERT batch per formula, and ends with a single
 * batch that finds matching rows in ZpFrms, updates them, inserts the rest and logs each one.
 * BuildFormulaExport collects the lines, ExportFormulas writes them only if that succeeded, and
 * ExportFormulasAsk puts the file dialog in front. Since a GO line ends a batch, names and formula
 * bodies are first brought onto one line.
 */
#include "payroll/defs/formulaexport.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/defs/calcorder.h"
#include "payroll/defs/formulasql.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

namespace {

// The working table of the script, private to the session that runs it.
const QString kImport = QStringLiteral("ZpFrmsImp");
// Serves both as target list and as select list, so the values written for each formula must come
// in exactly this order.
const QString kColumns = QStringLiteral("  NuCode,cType,Kat,Podr,GrpCode,VidOpl,ClcID,BegDate,EndDate,Body");

// The text as an expression on one line: each of its lines a literal of
// its own, joined by the line break, so that no line of a formula can read
// as a batch separator.
QString OneLineText(const QString& text)
{
    // For the text a, CR, LF, b the parts are 'a', chr(13), chr(10) and 'b', joined by || into one
    // expression.
    QStringList parts;
    QString line;
    for (QChar c : text) {
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        if (!line.isEmpty())
            parts << SqlQuoteStr(line);
        line.clear();
        parts << (c == u'\r' ? QStringLiteral("chr(13)") : QStringLiteral("chr(10)"));
    }
    // An empty text still needs a literal; without it the VALUES list would lack its last value.
    if (!line.isEmpty() || parts.isEmpty())
        parts << SqlQuoteStr(line);
    return parts.join(QStringLiteral("||"));
}

// A name inside the script's comment block: on one line, never closing it
// and never opening a nested one (the server nests block comments, so a
// stray "/*" would swallow the statement after the block).
QString CommentText(const QString& text)
{
    QString out = text.simplified();
    while (out.contains(QLatin1String("*/")) || out.contains(QLatin1String("/*")))
        out.replace(QStringLiteral("*/"), QStringLiteral("* /")).replace(QStringLiteral("/*"), QStringLiteral("/ *"));
    return out;
}

// A date read as "YYYY-MM-DD", or NULL.
QString DateLiteral(const QVariant& value)
{
    const QString text = VarIsEmptyOrNull(value) ? QString() : value.toString();
    return text.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(text);
}

// The same selectors, an empty one and 0 alike.
QString SameSelectors(const QString& a, const QString& b)
{
    // NuCode is compared plainly, so a row without it matches nothing; in the other columns NULL
    // becomes 0 first, so an imported Kat of 0 finds a formula whose Kat is NULL.
    QStringList parts{QStringLiteral("%1.NuCode=%2.NuCode").arg(a, b)};
    for (const char* column : {"cType", "Kat", "Podr", "GrpCode", "VidOpl", "ClcID"})
        parts << QStringLiteral("COALESCE(%1.%3,0)=COALESCE(%2.%3,0)").arg(a, b, QLatin1String(column));
    return parts.join(QStringLiteral("\nAND "));
}

// The exact match runs before the looser one, so a formula whose dates agree claims its row first.
// Suppose the receiver has only formula 7 for some selectors, and the script brings A with the
// dates of 7 and B with others: A gets Id 7, B finds 7 taken, keeps NULL and is inserted. Had B
// come alone, it would have matched 7 and replaced its dates. IS NOT DISTINCT FROM makes two empty
// dates equal, which "=" would not.
QStringList Tail()
{
    // The log is filled from the working table, so that step must precede DROP TABLE; Ord keeps
    // the order in which the formulas were brought. COALESCE protects the message, since one NULL
    // operand of || makes the whole text NULL.
    QStringList lines;
    // One batch: the receiving table changes all at once or not at all.
    lines << QStringLiteral("--Ищем существующие: те же признаки и даты, затем те же признаки")
          << QStringLiteral("UPDATE %1 Dst SET").arg(kImport)
          << QStringLiteral("  Id=(SELECT MIN(Src.ID) FROM ZpFrms Src WHERE ")
                 + SameSelectors(QStringLiteral("Dst"), QStringLiteral("Src"))
          << QStringLiteral("AND Src.BegDate IS NOT DISTINCT FROM Dst.BegDate")
          << QStringLiteral("AND Src.EndDate IS NOT DISTINCT FROM Dst.EndDate);")
          << QStringLiteral("UPDATE %1 Dst SET").arg(kImport)
          << QStringLiteral("  Id=(SELECT MIN(Src.ID) FROM ZpFrms Src WHERE ")
                 + SameSelectors(QStringLiteral("Dst"), QStringLiteral("Src"))
          << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM %1 Oth WHERE Oth.Id=Src.ID))").arg(kImport)
          << QStringLiteral("WHERE Dst.Id IS NULL;") << QStringLiteral("--Изменяем существующие")
          << QStringLiteral("UPDATE ZpFrms Dst SET")
          << QStringLiteral("  Body=Src.Body,BegDate=Src.BegDate,EndDate=Src.EndDate,ChgDate=now(),")
          << QStringLiteral("  UsrCode=(SELECT Usl.UsrCode FROM UsrList Usl WHERE Usl.UsrName=user_name() LIMIT 1)")
          << QStringLiteral("FROM %1 Src").arg(kImport) << QStringLiteral("WHERE Dst.ID=Src.Id;")
          << QStringLiteral("--Добавляем отсутствующие") << QStringLiteral("INSERT INTO ZpFrms(") << kColumns
          << QStringLiteral(",ChgDate,UsrCode") << QStringLiteral(") SELECT") << kColumns
          << QStringLiteral(",now(),(SELECT Usl.UsrCode FROM UsrList Usl WHERE Usl.UsrName=user_name() LIMIT 1)")
          << QStringLiteral("FROM %1").arg(kImport) << QStringLiteral("WHERE Id IS NULL;")
          << QStringLiteral("--Обновляем лог") << QStringLiteral("INSERT INTO LwEventLog(")
          << QStringLiteral("  LogID,TblName,EventDate,Usr,UsrName,Comm") << QStringLiteral(") SELECT")
          << QStringLiteral("  'ZpUpdFrm','ZpFrms',now(),Usl.UsrCode,user_name(),")
          << QStringLiteral("  'Обновление формулы для кода '||Frm.NuCode||', Тип='||COALESCE(Frm.cType,0)||"
                            "', Категория='||COALESCE(Frm.Kat,0)||', Подразделение='||COALESCE(Frm.Podr,0)||"
                            "', Расчет='||COALESCE(Frm.ClcID,0)||', Группа='||COALESCE(Frm.GrpCode,0)||"
                            "', Система оплаты='||COALESCE(Frm.VidOpl,0)")
          << QStringLiteral("FROM %1 Frm").arg(kImport)
          << QStringLiteral("LEFT OUTER JOIN UsrList Usl ON Usl.UsrName=user_name()")
          << QStringLiteral("ORDER BY Frm.Ord;") << QStringLiteral("DROP TABLE %1;").arg(kImport)
          << QStringLiteral("GO");
    return lines;
}

} // namespace

bool BuildFormulaExport(const std::vector<int>& codes, QStringList& lines, const QString& databaseName)
{
    lines.clear();
    // The drop clears a working table left by an earlier run in the same session that stopped
    // before the last batch. Naming pg_temp keeps a permanent table of that name out of its reach.
    lines << SqlSessionPrologue() << QStringLiteral("GO")
          << QStringLiteral("DROP TABLE IF EXISTS pg_temp.%1").arg(kImport) << QStringLiteral("GO")
          << QStringLiteral("CREATE TEMP TABLE %1(").arg(kImport) << QStringLiteral("  Ord           SERIAL,")
          << QStringLiteral("  ID            INT             NULL,")
          << QStringLiteral("  NuCode        INT             NULL,")
          << QStringLiteral("  cType         SMALLINT        NULL,")
          << QStringLiteral("  Kat           INT             NULL,")
          << QStringLiteral("  Podr          INT             NULL,")
          << QStringLiteral("  GrpCode       INT             NULL,")
          << QStringLiteral("  VidOpl        INT             NULL,")
          << QStringLiteral("  ClcID         INT             NULL,")
          << QStringLiteral("  BegDate       DATE            NULL,")
          << QStringLiteral("  EndDate       DATE            NULL,")
          << QStringLiteral("  Body          TEXT            NULL") << QStringLiteral(")") << QStringLiteral("GO");
    // With no codes the query is skipped, because PostgreSQL cannot determine the type of an empty
    // ARRAY[]; the script then holds just its frame and brings no formula.
    if (!codes.empty()) {
        QStringList list;
        for (int code : codes)
            list << QString::number(code);
        TLwQuery query(databaseName.isEmpty() ? GetCurDatabaseName() : databaseName);
        // The codes in the order chosen, each with its place in it.
        QStringList sql{QStringLiteral("SELECT f.NuCode,n.Name,f.Body,f.cType,f.Kat,k.Name,f.Podr,p.Name,f.ClcID,"
                                       "c.Name,f.VidOpl,VO.Name,f.GrpCode,g.Name,"
                                       "to_char(f.BegDate,'YYYY-MM-DD'),to_char(f.EndDate,'YYYY-MM-DD')"),
                        QStringLiteral("FROM ZpFrms f"),
                        QStringLiteral("JOIN unnest(ARRAY[%1]) WITH ORDINALITY AS Tmp(Code,Id) ON Tmp.Code=f.NuCode")
                            .arg(list.join(u',')),
                        QStringLiteral("LEFT OUTER JOIN ZpNu n ON n.Code=f.NuCode")};
        // Codes {30, 10} get the places 1 and 2, so the formulas of 30 come first; a code given
        // twice brings its formulas twice.
        sql << FormulaSelectorJoins(QStringLiteral("f")) << QStringLiteral("WHERE f.cType=0")
            << QStringLiteral("ORDER BY Tmp.Id, f.ID");
        query.SetSql(sql);
        if (!TryRunQuery(&query, true))
            return false;
        for (; !query.Eof(); query.Next()) {
            lines << QStringLiteral("/*")
                  << QStringLiteral("  Н/У: %1, %2")
                         .arg(VarToIntOrZero(query.ValueAt(0)))
                         .arg(CommentText(query.ValueAt(1).toString()));
            const struct {
                int column;
                const char16_t* title;
            } named[] = {{4, u"  Категория: "},
                         {6, u"  Подразделение: "},
                         {8, u"  Расчет: "},
                         {12, u"  Группа: "},
                         {10, u"  Система оплаты: "}};
            // In the SELECT each name stands right after its selector, hence column + 1; a
            // selector that is empty or 0 gets no line.
            for (const auto& n : named)
                if (VarToIntOrZero(query.ValueAt(n.column)) != 0)
                    lines << QString::fromUtf16(n.title) + CommentText(query.ValueAt(n.column + 1).toString());
            QStringList values;
            // Reorders the result columns to suit kColumns: NuCode, cType, Kat, Podr, GrpCode,
            // VidOpl, ClcID. Empty selectors are written as 0, which the merge treats like NULL.
            for (int column : {0, 3, 4, 6, 12, 10, 8})
                values << QString::number(VarToIntOrZero(query.ValueAt(column)));
            lines << QStringLiteral("*/") << QStringLiteral("INSERT INTO %1(").arg(kImport) << kColumns
                  << QStringLiteral(") VALUES (") << QStringLiteral("  ") + values.join(u',') + u','
                  << QStringLiteral("  ") + DateLiteral(query.ValueAt(14)) + u',' + DateLiteral(query.ValueAt(15))
                         + u','
                  << QStringLiteral("  ") + OneLineText(query.ValueAt(2).toString()) << QStringLiteral(")")
                  << QStringLiteral("GO");
        }
    }
    lines << Tail();
    return true;
}

bool ExportFormulas(const std::vector<int>& codes, const QString& fileName, const QString& databaseName)
{
    QStringList lines;
    if (!BuildFormulaExport(codes, lines, databaseName))
        return false;
    return WriteTextLines(fileName, lines);
}

bool ExportFormulasAsk(const std::vector<int>& codes)
{
    const QString section = QStringLiteral("FormuleExport");
    const QString key = QStringLiteral("FileName");
    TLwSqlIniFile* ini = ProgramSettings();
    // Without a settings store the dialog opens with no earlier name, and the choice is not kept.
    const QString last = ini ? ini->ReadString(section, key, QString()) : QString();
    QString fileName =
        Dialogs().SaveFileName(QStringLiteral("Сохранить формулы"), last, QStringLiteral("SQL файлы (*.sql)"));
    if (fileName.isEmpty())
        return false;
    if (!fileName.contains(u'.'))
        fileName += QStringLiteral(".sql");
    // Stored before the export runs, so the name is offered again even when the export fails.
    if (ini)
        ini->WriteString(section, key, fileName);
    return ExportFormulas(codes, fileName);
}
