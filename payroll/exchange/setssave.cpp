/*
 * Saves the settings tables, and with them the data of chosen employees, as one rowset file per
 * table plus an XML index in a folder, and loads such a folder back into the database.
 * SetsSaveTables is the common ground of both directions: Save runs its conditions to pick the
 * rows it writes, and Restore builds the list again from the employee codes in the index to decide
 * which rows give way to those of the file. Each direction works in one transaction with a
 * savepoint per table, so OnError can pass over a failed table without losing the others.
 */
#include "payroll/exchange/setssave.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/util/sqltext.h"
#include "payroll/exchange/periodimport.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// The tables whose rows other employees share (people, recipients, sheet
// headers): a restore replaces the copy's rows of them by key and keeps
// the rest, instead of removing what the condition selects.
bool IsSharedSetsTable(const QString& table)
{
    // Each of these is selected in SetsSaveTables through rows of another table, Firm for instance
    // through ZpCorr and ZpZdn. A table added there in the same way, whose rows serve more than
    // the chosen employees, belongs here too.
    static const QStringList shared = {QStringLiteral("Employee"),  QStringLiteral("ZpCorr"),
                                       QStringLiteral("Firm"),      QStringLiteral("Flat"),
                                       QStringLiteral("LSHPVed"),   QStringLiteral("ZpBankExportHdr"),
                                       QStringLiteral("ZpVedomHdr")};
    return shared.contains(table, Qt::CaseInsensitive);
}

// A text for the index: the markup characters and every character that
// code page 1251 cannot hold written as references.
QString SetsXmlText(const QString& text)
{
    const QString losses = Cp1251Losses(text);
    QString out;
    for (QChar c : text) {
        // The ampersand is replaced character by character in the same pass as the rest, so the
        // references produced here are not escaped a second time. Control characters other than
        // the tab become references as well: a plain carriage return would be turned into a line
        // feed by an XML reader, while "&#13;" comes back as it was.
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (losses.contains(c) || (c.unicode() < 0x20 && c != u'\t'))
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

// The name depends on the table alone, so saving again into the same folder writes to the same
// file names. Restore does not call this but takes the names from the index.
QString SetsFileName(const QString& table)
{
    return u'_' + table + u'.' + RecordsetFileExt();
}

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The index's text as the reader sees it: the declared code page decoded.
QString DecodeSetsIndex(const QByteArray& bytes)
{
    // The declaration is cut off in both branches because the result is already decoded text, for
    // which the encoding it names no longer holds. Without a "?>" the whole content is read as
    // UTF-8, which is also the choice for a declaration that names neither spelling of code page
    // 1251.
    const qsizetype end = bytes.indexOf("?>");
    const QByteArray declaration = end > 0 ? bytes.left(end).toLower() : QByteArray();
    if (declaration.contains("windows-1251") || declaration.contains("cp1251"))
        return FromCp1251(bytes.mid(end + 2));
    return QString::fromUtf8(bytes.mid(end > 0 ? end + 2 : 0));
}

// The primary key columns of a table.
QStringList SetsPrimaryKey(PgConnection& c, const QString& table)
{
    // to_regclass yields NULL for a table that does not exist, so such a table gives an empty list
    // here instead of a database error. The columns come in the order of the table, which need not
    // be their order in the key.
    const PgResult r = c.ExecParams(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON"
                                                   " a.attrelid=i.indrelid AND a.attnum=ANY(i.indkey)"
                                                   " WHERE i.indrelid=to_regclass($1::text) AND i.indisprimary"
                                                   " ORDER BY a.attnum"),
                                    {table});
    QStringList key;
    for (int row = 0; row < r.RowCount(); ++row)
        key << r.TextAt(row, 0);
    return key;
}

// The rows of a shared table that the file replaces: those of the file's keys.
QString SetsKeyCondition(PgConnection& c, const QString& table, const QString& path)
{
    // An empty result means that no condition by key can be made, because the key is missing or
    // has several columns or the file lacks the key column; Restore then keeps the table's own
    // condition. That differs from "false", which is a valid condition selecting no rows.
    const QStringList key = SetsPrimaryKey(c, table);
    if (key.size() != 1)
        return QString();
    TMTable rows;
    ReadRowsetFile(path, rows);
    int field = -1;
    // The catalogue and the file may spell the column in different case, so the names are compared
    // without regard to it.
    for (int f = 0; f < rows.FieldCount(); ++f)
        if (rows.FieldName(f).compare(key[0], Qt::CaseInsensitive) == 0)
            field = f;
    if (field < 0)
        return QString();
    QStringList values;
    for (int row = 0; row < rows.RowCount(); ++row)
        values << SqlQuoteStr(rows.RowValue(row, field).toString());
    // A file without rows replaces nothing. "IN ()" would be a syntax error in PostgreSQL.
    if (values.isEmpty())
        return QStringLiteral("false");
    // The column is cast to text so that one list of quoted strings serves whatever type the key
    // has: keys 5 and 7 are matched as the texts '5' and '7'.
    return PgQuoteIdent(key[0]) + QStringLiteral("::text IN (") + values.join(u',') + u')';
}

} // namespace

QString CleanSetsFolder(const QString& text)
{
    QString folder = text.trimmed();
    // "/data/copy//" becomes "/data/copy", while the size check keeps a lone "/" from being cut
    // down to an empty name.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

QList<TExpTab> SetsSaveTables(const QList<int>& empKeys)
{
    // The codes go into the conditions as plain text, which their type int allows: 12 and 15
    // become "12,15". An empty list must not reach an IN, hence the check at ZpValPrz and the
    // early return further down.
    QStringList keyTexts;
    for (int k : empKeys)
        keyTexts << QString::number(k);
    const QString keys = keyTexts.join(u',');
    QList<TExpTab> tables;
    for (const char* name : {"reference", "RefWithC", "subdivision", "BuhSrcFin", "ZpNu", "ZpFrms", "ZpNuPars",
                             "ZpSLst", "ZPHTab", "ZPLTab", "ZpDefPrz"})
        tables << TExpTab{QLatin1String(name), QString()};
    // Rows with Spr below 3 are taken in any case, those with Spr=3 just for the chosen employees.
    // For 12 and 15 the condition reads "(Spr<3) OR (Spr=3 AND RecCode IN (12,15))"; having an OR
    // at its top level, it needs brackets before it is joined with anything else.
    tables << TExpTab{QStringLiteral("ZpValPrz"), QStringLiteral("(Spr<3)")
                                                      + (keys.isEmpty() ? QString()
                                                                        : QStringLiteral(" OR (Spr=3 AND RecCode IN (")
                                                                              + keys + QStringLiteral("))"))};
    for (const char* name : {"ZpRange",  "ZpHClnd",    "ZpLClnd",  "ZpHoliday",  "ZpCalcs",   "ZpRpt",    "ZpBolSet",
                             "ZpOtpSet", "ZpInpTempl", "ZpITLst",  "ZpIniFile",  "ZpPlace",   "zpRlSets", "ZpHSvod",
                             "ZpLSvod",  "ZpDocs",     "IncTypes", "IncTypeLst", "IncDocSet", "IncPay"})
        tables << TExpTab{QLatin1String(name), QString()};
    // Without employees the list ends here. On restore this also means that an index with an empty
    // EmpCodes cannot bring in the tables added below: they are then unknown and are refused one
    // by one.
    if (keys.isEmpty())
        return tables;
    const QString in = u'(' + keys + u')';
    const QString byEmp = QStringLiteral("EmpCode IN ") + in;
    const QString byCard =
        QStringLiteral("CardCode IN (SELECT Hdr.CardKey FROM IncCards Hdr WHERE Hdr.EmpCode IN ") + in + u')';
    // Certificates hang on the tax cards here, not on the employee.
    const QString byDoc = QStringLiteral("DocCode IN (SELECT Hdr.DocKey FROM IncDocs Hdr JOIN IncCards Crd ON "
                                         "Crd.CardKey=Hdr.CardCode WHERE Crd.EmpCode IN ")
                          + in + u')';
    // A fragment left open on purpose: the caller puts the column before it and the MainSpr value,
    // the employee list and the closing bracket after it. Firm thus gets "Code IN (SELECT ...
    // WHERE Cor.MainSpr=1 AND Zdn.EmpCode IN (12,15))", and Flat the same with KeyCnt and 2.
    const QString corrOf = QStringLiteral(" IN (SELECT DISTINCT Cor.MainCode FROM ZpCorr Cor JOIN ZpZdn Zdn ON "
                                          "Zdn.PayRec=Cor.KeyCorr WHERE Cor.MainSpr=");
    // The order here becomes the order of the index and so the order in which Restore replaces the
    // tables. Sheet headers such as LSHPVed and ZpVedomHdr are reached by two routes joined with
    // OR, since either kind of line may refer to them.
    tables
        << TExpTab{QStringLiteral("Employee"),
                   QStringLiteral("KeyEmp IN (SELECT MainCode FROM ZpEmp WHERE MainSpr=3 AND KeyEmp IN ") + in + u')'}
        << TExpTab{QStringLiteral("ZpCorr"),
                   QStringLiteral("KeyCorr IN (SELECT PayRec FROM ZpZdn WHERE EmpCode IN ") + in + u')'}
        << TExpTab{QStringLiteral("Firm"),
                   QStringLiteral("Code") + corrOf + QStringLiteral("1 AND Zdn.EmpCode IN ") + in + u')'}
        << TExpTab{QStringLiteral("Flat"),
                   QStringLiteral("KeyCnt") + corrOf + QStringLiteral("2 AND Zdn.EmpCode IN ") + in + u')'}
        << TExpTab{QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp IN ") + in}
        << TExpTab{QStringLiteral("ZpEmpMove"), QStringLiteral("KeyEmp IN ") + in}
        << TExpTab{QStringLiteral("ZpEmpAdd"), byEmp} << TExpTab{QStringLiteral("ZpClcEmp"), byEmp}
        << TExpTab{QStringLiteral("ZpClcVals"),
                   QStringLiteral("ZdCode IN (SELECT DISTINCT Zdn.KeyZdn FROM ZpZdn Zdn WHERE Zdn.EmpCode IN ") + in
                       + u')'}
        << TExpTab{QStringLiteral("ZpRez"), byEmp} << TExpTab{QStringLiteral("ZpZdn"), byEmp}
        << TExpTab{QStringLiteral("LSLPVed"), byEmp}
        << TExpTab{QStringLiteral("LSHPVed"),
                   QStringLiteral("(VedKey IN (SELECT DISTINCT Lst.VedCode FROM LSLPVed Lst WHERE Lst.EmpCode IN ") + in
                       + QStringLiteral(")) OR (VedKey IN (SELECT DISTINCT Clc.VedCode FROM ZpClcEmp Clc WHERE "
                                        "Clc.EmpCode IN ")
                       + in + QStringLiteral("))")}
        << TExpTab{QStringLiteral("ZpBankExportLst"), byEmp}
        << TExpTab{QStringLiteral("ZpBankExportHdr"),
                   QStringLiteral("ID IN (SELECT DISTINCT Lst.HdrCode FROM ZpBankExportLst Lst WHERE Lst.EmpCode IN ")
                       + in + u')'}
        << TExpTab{QStringLiteral("ZpDenAttHdr"), byEmp}
        << TExpTab{QStringLiteral("ZpDenAttLst"),
                   QStringLiteral("HdrCode IN (SELECT Hdr.ID FROM ZpDenAttHdr Hdr WHERE Hdr.EmpCode IN ") + in + u')'}
        << TExpTab{QStringLiteral("ZpAlimToBank"), byEmp} << TExpTab{QStringLiteral("ZpAlimToPost"), byEmp}
        << TExpTab{QStringLiteral("ZpVedomHdr"),
                   QStringLiteral("(ID IN (SELECT DISTINCT Bnk.HdrCode FROM ZpAlimToBank Bnk WHERE Bnk.EmpCode IN ")
                       + in
                       + QStringLiteral(")) OR (ID IN (SELECT DISTINCT Pst.HdrCode FROM ZpAlimToPost Pst WHERE "
                                        "Pst.EmpCode IN ")
                       + in + QStringLiteral("))")}
        << TExpTab{QStringLiteral("IncCards"), byEmp} << TExpTab{QStringLiteral("IncLst"), byCard}
        << TExpTab{QStringLiteral("IncReTax"), byCard} << TExpTab{QStringLiteral("IncIndSved"), byCard}
        << TExpTab{QStringLiteral("IncISStag"),
                   QStringLiteral("HdrCode IN (SELECT Lst.ID FROM IncCards Hdr JOIN IncIndSved Lst ON "
                                  "Lst.CardCode=Hdr.CardKey WHERE Hdr.EmpCode IN ")
                       + in + u')'}
        << TExpTab{QStringLiteral("IncInvSprav"), byCard} << TExpTab{QStringLiteral("IncDocs"), byCard}
        << TExpTab{QStringLiteral("IncDocLst"), byDoc} << TExpTab{QStringLiteral("IncDocLst1"), byDoc};
    return tables;
}

void TSetsSave::Save(const QString& folderGiven, const QList<int>& empKeys, const TSetsSaveInfo& info)
{
    const QString folder = CleanSetsFolder(folderGiven);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Exception(QStringLiteral("Невозможно создать папку \"") + ShownPath(folder) + u'"');
    const QDir dir(folder);
    const QList<TExpTab> tables = SetsSaveTables(empKeys);

    TLwQuery query;
    if (!query.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // Every file of the copy shows the database at one moment.
    PgTransaction snapshot(query.Database()->Connection());
    // PostgreSQL accepts a change of isolation level only before the first query of a transaction,
    // so this has to precede the savepoints and selects. At the default level each SELECT would
    // see its own state, and lines could be saved whose header was not there a moment earlier.
    query.Database()->Connection().Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));

    QString elements;
    for (int i = 0; i < tables.size(); ++i) {
        const TExpTab& t = tables[i];
        if (OnProgress)
            OnProgress(i + 1, int(tables.size()), t.Table);
        const QString file = SetsFileName(t.Table);
        try {
            // A failed statement makes PostgreSQL refuse further ones until a rollback. Going back
            // to the savepoint ends that state and keeps the transaction, with its snapshot, for
            // the tables that follow.
            query.Database()->Connection().Exec(QStringLiteral("SAVEPOINT lw_sets_save"));
            query.SetSqlText(QStringLiteral("SELECT * FROM ") + t.Table
                             + (t.Where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + t.Where));
            RunQuery(&query, true);
            WriteRowsetFile(dir.filePath(file), query);
            // The entry is added after the file has been written, so a table whose query or file
            // failed is missing from the index and a restore will not look for it. The row count
            // has to be taken before the query is closed.
            elements +=
                QStringLiteral("    <%1>\r\n      <FileName>%2</FileName>\r\n      <RecordCount>%3</RecordCount>"
                               "\r\n    </%1>\r\n")
                    .arg(t.Table, SetsXmlText(file))
                    .arg(query.RowCount());
            query.Close();
            query.Database()->Connection().Exec(QStringLiteral("RELEASE SAVEPOINT lw_sets_save"));
        } catch (const Exception& e) {
            query.Close();
            query.Database()->Connection().Exec(QStringLiteral("ROLLBACK TO SAVEPOINT lw_sets_save"));
            // The handler decides: true leaves this table out and goes on, false ends the whole
            // save with the same exception. Without a handler the first failure ends it.
            if (!OnError || !OnError(t.Table, e.Message()))
                throw;
        }
    }
    // The transaction has changed nothing; it ends here because the index needs no more data from
    // the database.
    snapshot.Commit();

    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<ZpSetsSave>\r\n  <Info>\r\n");
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("UserName"), info.UserName},
        {QStringLiteral("FullName"), info.FullName},
        {QStringLiteral("Date"), info.Date},
        {QStringLiteral("ProgramName"), info.ProgramName},
        {QStringLiteral("ProgramParam"), info.ProgramParam},
        {QStringLiteral("ServerName"), info.ServerName},
        {QStringLiteral("ServerVersion"), info.ServerVersion},
        {QStringLiteral("DatabaseName"), info.DatabaseName},
        {QStringLiteral("EmpCodes"), info.EmpCodes},
    };
    // The two-argument arg() fills both places in one pass, so a value that itself contains "%1"
    // or "%2" is written as it stands.
    for (const auto& [name, value] : fields)
        xml += QStringLiteral("    <%1>%2</%1>\r\n").arg(name, SetsXmlText(value));
    xml +=
        QStringLiteral("  </Info>\r\n  <Tables>\r\n") + elements + QStringLiteral("  </Tables>\r\n</ZpSetsSave>\r\n");
    const QString indexPath = dir.filePath(QString::fromUtf16(kSetsIndexFile));
    // The index comes last, so a save that stops at a table writes no new one. QSaveFile puts the
    // new content in place at commit(), and a failed write leaves an index from an earlier save
    // untouched.
    QSaveFile index(indexPath);
    if (!index.open(QIODevice::WriteOnly) || index.write(ToCp1251(xml)) < 0 || !index.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + ShownPath(indexPath));
}

bool TSetsSave::Restore(const QString& folderGiven)
{
    // What an earlier call left is cleared first. An unusable index is reported by false with the
    // reason in message_, before the database is touched; a missing connection, or a table failure
    // that OnError does not accept, comes as an exception.
    message_.clear();
    info_ = TSetsSaveInfo();
    const QString folder = CleanSetsFolder(folderGiven);
    const QDir dir(folder);
    const QString indexPath = dir.filePath(QString::fromUtf16(kSetsIndexFile));
    QFile file(indexPath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        message_ = QStringLiteral("Не найден файл импорта \"") + ShownPath(indexPath) + u'"';
        return false;
    }
    const QString notIndex =
        QStringLiteral("Файл \"") + ShownPath(indexPath) + QStringLiteral("\" не является файлом импорта");
    QXmlStreamReader xml(DecodeSetsIndex(file.readAll()));
    if (!xml.readNextStartElement() || xml.name().compare(QLatin1String("ZpSetsSave"), Qt::CaseInsensitive) != 0) {
        message_ = notIndex;
        return false;
    }
    // Table elements with their file names, in the order of the index.
    QList<QPair<QString, QString>> listed;
    bool hasTables = false;
    // readNextStartElement returns false at the end of the current element, so each level of these
    // loops must consume its child elements completely, by reading their text, looping over them
    // or skipping them. Otherwise the outer loop would take up its work in the wrong place.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Info")) {
            while (xml.readNextStartElement()) {
                const QString name = xml.name().toString();
                // The text is read before the name is looked at, so elements that are not kept,
                // such as ProgramName, are consumed too. A nested element in here raises a reader
                // error, which is dealt with after the loops.
                const QString text = xml.readElementText();
                if (name == QLatin1String("UserName"))
                    info_.UserName = text;
                else if (name == QLatin1String("FullName"))
                    info_.FullName = text;
                else if (name == QLatin1String("Date"))
                    info_.Date = text;
                else if (name == QLatin1String("DatabaseName"))
                    info_.DatabaseName = text;
                else if (name == QLatin1String("EmpCodes"))
                    info_.EmpCodes = text.trimmed();
            }
        } else if (xml.name() == QLatin1String("Tables")) {
            hasTables = true;
            while (xml.readNextStartElement()) {
                const QString table = xml.name().toString();
                QString fileName;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("FileName"))
                        fileName = xml.readElementText().trimmed();
                    else
                        xml.skipCurrentElement();
                }
                // An entry without a FileName is kept with an empty name. It is refused later as a
                // failure of that one table, which OnError may pass over, not as a damaged index.
                listed << qMakePair(table, fileName);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loops also end on a malformed or cut-off document, so this check comes before the one
    // for the missing section, which would otherwise give a misleading reason.
    if (xml.hasError()) {
        message_ =
            notIndex + QStringLiteral(": ") + xml.errorString() + QStringLiteral(" (строка %1)").arg(xml.lineNumber());
        return false;
    }
    if (!hasTables) {
        message_ = QStringLiteral("Отсутсвует секция файлов");
        return false;
    }
    QList<int> keys;
    // At most nine digits, so the largest code, 999999999, fits into an int and toInt cannot
    // overflow. "12, 15" gives 12 and 15, while a sign or a letter rejects the whole index.
    static const QRegularExpression number(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    for (const QString& k : info_.EmpCodes.split(u',', Qt::SkipEmptyParts)) {
        if (!number.match(k).hasMatch()) {
            message_ = notIndex + QStringLiteral(": список работников \"") + info_.EmpCodes + u'"';
            return false;
        }
        keys << k.trimmed().toInt();
    }
    // The conditions are built anew by the program; the index contributes just the codes, the
    // table names and the file names.
    const QList<TExpTab> known = SetsSaveTables(keys);

    TLwQuery probe;
    if (!probe.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgConnection& c = probe.Database()->Connection();
    PgTransaction transaction(c);
    // Taken before the first table is changed, so that a restore does not run alongside an import
    // or a branch load.
    TakeExchangeLock(c);
    for (int i = 0; i < listed.size(); ++i) {
        const auto& [table, fileName] = listed[i];
        if (OnProgress)
            OnProgress(i + 1, int(listed.size()), table);
        c.Exec(QStringLiteral("SAVEPOINT lw_sets_restore"));
        try {
            const TExpTab* t = nullptr;
            // The entry found supplies the table name used from here on, so the spelling in the
            // index never gets into a statement.
            for (const TExpTab& k : known)
                if (k.Table.compare(table, Qt::CaseInsensitive) == 0)
                    t = &k;
            if (!t)
                throw Exception(QStringLiteral("Таблица ") + table + QStringLiteral(" не входит в настройку"));
            // Only a file of the folder itself, never a path elsewhere.
            if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName.startsWith(u'.'))
                throw Exception(QStringLiteral("Недопустимое имя файла \"") + fileName + u'"');
            const QString path = dir.filePath(fileName);
            // The brackets keep a condition with an OR, such as that of ZpValPrz, together as one
            // term. A table without a condition is replaced whole.
            QString where = t->Where.isEmpty() ? QStringLiteral("true") : u'(' + t->Where + u')';
            // The table's own condition looks at what this database holds now, which may differ
            // from the time of the save. A Firm row of the file may exist here without being
            // selected, and its key would then collide on insertion; going by the file's keys
            // avoids that and leaves other people's rows alone.
            if (IsSharedSetsTable(t->Table))
                if (const QString byKey = SetsKeyCondition(c, t->Table, path); !byKey.isEmpty())
                    where = byKey;
            ReplaceTableRowsFromFile(path, t->Table, where);
            c.Exec(QStringLiteral("RELEASE SAVEPOINT lw_sets_restore"));
        } catch (const Exception& e) {
            // Undoes what was done to this table and keeps the tables restored before it. The
            // handler is given the file name here, whereas Save gives it the table name.
            c.Exec(QStringLiteral("ROLLBACK TO SAVEPOINT lw_sets_restore"));
            if (!OnError || !OnError(fileName, e.Message()))
                throw;
        }
    }
    // Reached when each listed table was either restored or passed over by OnError, so a true
    // result can also stand for a partial restore.
    transaction.Commit();
    return true;
}
