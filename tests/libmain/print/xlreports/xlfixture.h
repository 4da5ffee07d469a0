/*
 * Prepares the database and the sample report that the report tests start from. SetUp has a Python
 * script write the Excel template, creates and fills the data tables, and inserts the report's
 * header with the template in it. The data sources and the parameter are then added through a
 * TXLObject and saved, and Reload() replaces that object with one read back from the tables. Tests
 * therefore work with the stored definition and use object, hdr and the admin connection. Python
 * with openpyxl has to be available.
 */
#pragma once

#include "libmain/filter/fltreglist.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/runpython.h"
#include "tests/support/xlsxread.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace xltest {

// Holds characters with a meaning of their own in SQL or XML, so text inserted without proper
// quoting breaks the statement or comes back changed.
inline const QString kNasty = QStringLiteral("О'Брайен \\ ; -- \"кавычки\"");

// A template made by an independent writer: a heading with a parameter,
// a band of employees (rows 2-3) holding a band of their lines (row 3),
// a total under them and a merged heading.
inline const char* const kTemplateScript = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Лист1'
ws['A1'] = 'Отчет за {Год} год'
ws.merge_cells('A1:D1')
ws['A2'] = '{Emp.Name}'
ws['B2'] = '{Emp.Code}'
ws['C2'] = '{Emp.SumTxt}'
ws['A3'] = 'Строка {Lines.Note}'
ws['C3'] = '{Lines.Amount}'
ws['D3'] = '{Нет.Такого}'
ws.merge_cells('A3:B3')
ws['A4'] = 'Итого'
ws['C4'] = '=SUM(C3:C3)'
ws['A5'] = '{Год}'
wb.defined_names.append(DefinedName('Emp_Range', attr_text="'Лист1'!$A$2:$D$3"))
wb.defined_names.append(DefinedName('Lines_Range', attr_text="'Лист1'!$A$3:$D$3"))
wb.save(sys.argv[1])
)";

// Prints the defined names of a workbook with their ranges as one JSON object, Cyrillic letters
// unescaped, so a test can see where the bands ended up.
inline const char* const kNamesScript = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({d.name: d.attr_text for d in wb.defined_names.definedName}, ensure_ascii=False))
)";

// A report "Мой отчет" over two tables: employees (the master band "Emp")
// and their lines (the detail band "Lines"), a required parameter "Год" and
// the scripts before and after writing into runlog.
class XLReportDb : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        RegisterFltFields();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("template.xlsx"));
        RunPython(kTemplateScript, path);
        QFile file(path);
        // Setup stops here if the script has left no file.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        templateBytes = file.readAll();
        admin.Exec(QStringLiteral("CREATE TABLE emp (Code int, Name text, Sum numeric(19,4))"));
        admin.Exec(QStringLiteral("CREATE TABLE lines (EmpCode int, Amount numeric(19,4), Note text)"));
        admin.Exec(QStringLiteral("CREATE TABLE runlog (what text)"));
        // The tables belong to the admin role, so other roles need the grant to read and write
        // them.
        admin.Exec(QStringLiteral("GRANT ALL ON emp, lines, runlog TO PUBLIC"));
        admin.ExecParams(QStringLiteral("INSERT INTO emp VALUES (1, 'Иванов', 1234.56), (2, $1, 0.5)"), {kNasty});
        // The line of employee 3 has no employee and must not show up in a report. The amounts
        // come to 60 for employee 1 and 6 for employee 2.
        admin.Exec(QStringLiteral("INSERT INTO lines VALUES (1, 10, 'а'), (1, 20, 'б'), (1, 30, 'в'), "
                                  "(2, 1, 'г'), (2, 2, 'д'), (2, 3, 'е'), (3, 99, 'чужая')"));
        // The parameter tag is expanded before the statement runs: with the year 2024 the first
        // script logs "before 2024". The quotes are doubled because the scripts are themselves SQL
        // literals here.
        hdr = admin
                  .ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template, QueryBefore, QueryAfter) "
                                             "VALUES ('Мой отчет', 'ZP', $1, "
                                             "'INSERT INTO runlog VALUES (''before '' || <#Год>)', "
                                             "'INSERT INTO runlog VALUES (''after'')') RETURNING ID"),
                              {templateBytes})
                  .ValueAt(0, 0)
                  .toInt();
        object = std::make_unique<TXLObject>();
        object->SetHdrCode(hdr);
        // The tag adds a column SumTxt, computed from Sum, which the template shows as
        // {Emp.SumTxt}.
        AddSource(QStringLiteral("Emp"), QString(),
                  QStringLiteral("SELECT Code, Name, Sum <#Сумма_прописью Sum SumTxt> FROM emp WHERE Code < 3 "
                                 "ORDER BY Code"));
        // :Code takes its value from the current row of the master "Emp".
        AddSource(QStringLiteral("Lines"), QStringLiteral("Emp"),
                  QStringLiteral("SELECT Amount, Note FROM lines WHERE EmpCode=:Code ORDER BY Amount"));
        auto* year = static_cast<TXLParamItem*>(object->Params.AddNew());
        year->Name = QStringLiteral("Год");
        year->ParType = TXLParamItem::ptInteger;
        year->Required = true;
        year->SetAsInteger(2024);
        ASSERT_TRUE(object->SaveDefinition());
        Reload();
    }
    void AddSource(const QString& alias, const QString& master, const QString& sql)
    {
        auto* q = static_cast<TXLQueryItem*>(object->Queries.AddNew());
        q->Name = alias;
        // Has to match the names defined in the template: "Emp" gives "Emp_Range".
        q->RangeName = alias + QStringLiteral("_Range");
        q->MasterAlias = master;
        q->Lines = sql.split(u'\n');
    }
    void Reload()
    {
        object = std::make_unique<TXLObject>();
        ASSERT_TRUE(object->Hdr().ReadByKey(hdr));
        object->SetHdrCode(hdr);
        ASSERT_TRUE(object->LoadDefinition());
        // The parameter is required, so the fresh object is given a value again.
        static_cast<TXLParamItem*>(object->Params.FindByName(QStringLiteral("Год")))->SetAsInteger(2024);
    }
    QString Log()
    {
        // ctid follows the order of insertion as long as rows are just added. A complete run gives
        // "before 2024|after", and an empty table gives an empty string.
        return admin.Exec(QStringLiteral("SELECT coalesce(string_agg(what, '|' ORDER BY ctid), '') FROM runlog"))
            .TextAt(0, 0);
    }
    QString Cell(const QJsonObject& book, const char* coordinate)
    {
        // A cell without a value gives an empty string.
        return XlsxCell(book, QString::fromLatin1(coordinate)).value(QStringLiteral("v")).toVariant().toString();
    }

    QTemporaryDir dir;
    QByteArray templateBytes;
    int hdr = 0;
    std::unique_ptr<TXLObject> object;
};

} // namespace xltest
