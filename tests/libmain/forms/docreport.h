#pragma once

#include "libmain/comp/lwdbgridview.h"
#include "libmain/forms/gridprint.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/forms/doctools.h"

#include <QLabel>

#include <memory>

// The report window over table doc (id, name, summa) of session A: a title
// label and a row count on the title panel, the signature on the footer
// panel. It keeps the print structure it made while it prints.
class TDocReport : public TGridPrint {
    Q_OBJECT
public:
    TDocReport()
    {
        setObjectName(QStringLiteral("DocReport"));
        setWindowTitle(QStringLiteral("Реестр документов"));
        resize(700, 400);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        TableName = QStringLiteral("doc");
        SetKeyFieldName(QStringLiteral("id"));
        IsChild = true;
        TitlePP()->Add<TprLabel>(4, 4, 300, 20)->Caption = QStringLiteral("Отчёт о документах");
        count = TitlePP()->Add<TprLabel>(320, 4, 200, 20);
        FooterPP()->Add<TprLabel>(4, 4, 300, 20)->Caption = QStringLiteral("Исполнитель: Петров");
    }
    void PrepareQuery() override
    {
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM doc ORDER BY id"));
        TGridPrint::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override
    {
        lines = {QStringLiteral("Код;id;6"), QStringLiteral("Название;name;20"), QStringLiteral("Сумма;summa;10")};
    }
    void BeforePrint() override { count->Caption = QStringLiteral("Строк: %1").arg(GetRecordCount()); }
    std::unique_ptr<TPrnGridStruct> CreatePrintStruct() override
    {
        std::unique_ptr<TPrnGridStruct> print = TGridPrint::CreatePrintStruct();
        made = print.get();
        return print;
    }

    TprLabel* count;
    // The structure of the running print; dangling afterwards.
    TPrnGridStruct* made = nullptr;
};

// The documents of DocToolsTest in the report window, with program settings
// of their own for the print parameters.
class DocReportTest : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(program.get());
    }
    void TearDown() override
    {
        report.reset();
        SetProgramSettings(nullptr);
        DocToolsTest::TearDown();
    }
    TDocReport* OpenReport()
    {
        report = std::make_unique<TDocReport>();
        report->Execute();
        QApplication::processEvents();
        report->Grid()->setFocus();
        return report.get();
    }

    std::unique_ptr<TLwSqlIniFile> program;
    std::unique_ptr<TDocReport> report;
};
