/*
 * Drives the certificate list window as a user would and reads back the workbook it produces. The
 * fixture puts one certificate into the database, the test opens the list, picks an edition from
 * the print menu and catches the path of the finished file instead of letting it open. Each
 * edition runs twice: first with no template, which must give only a message, then with one
 * inserted under the name the case gives. The cells are then compared with the values of the case,
 * so one template and one certificate serve all the editions.
 */
#include "davoruz/certs/gui/griddocs.h"
#include "davoruz/certs/ndfl2form.h"
#include "davoruz/core/incrights.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/core/zpcurrent.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/support/xlsxread.h"
#include "tests/support/zipparts.h"

#include <QApplication>
#include <QMenu>

namespace {

// The template of every edition: the header, the parameters that differ,
// and the two ranges.
QByteArray Ndfl2Template()
{
    // The text sits in the cell itself as an inline string, so the workbook needs no shared string
    // table for these cells.
    const auto cell = [](const char* ref, const char* tag) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + tag + "</t></is></c>";
    };
    // QInc names the whole of row 2 and QStd the whole of row 3. Filling repeats a range once per
    // row of data, so whatever stands below QInc moves down.
    return ZipParts(MinimalWorkbookParts(
        "<row r=\"1\">" + cell("A1", "{QTitle.EmpFio}") + cell("B1", "{QTitle.Sex}") + cell("C1", "{OKATO}")
            + cell("D1", "{Family}") + cell("E1", "{QTitle.TaxSend}") + cell("F1", "{QTitle.BasicInc}") + "</row>"
            + "<row r=\"2\">" + cell("A2", "{QInc.LiMonth}") + cell("B2", "{QInc.LLstSum}")
            + cell("C2", "{QInc.RiMonth}") + cell("D2", "{QInc.RLstSum}") + "</row>" + "<row r=\"3\">"
            + cell("A3", "{QStd.DedShifr0}") + cell("B3", "{QStd.DedSum0}") + cell("C3", "{QStd.DedShifr1}") + "</row>",
        "<definedName name=\"QInc\">'Лист1'!$2:$2</definedName><definedName "
        "name=\"QStd\">'Лист1'!$3:$3</definedName>"));
}

// One edition with the texts expected in its cells. An expectation still in braces, such as
// {Family}, means that this edition leaves the tag unfilled.
struct EditionCase {
    const char* name;
    TNdfl2Edition edition;
    const char* storedAs; // the definition the template is kept under
    const char* okato;
    const char* family;
    const char* taxSend;
};

class Ndfl2Windows : public CertDatabaseTest, public ::testing::WithParamInterface<EditionCase> {
protected:
    void SetUp() override
    {
        // The base goes first: the statements below need its database and the codes salary_ and
        // child_.
        CertDatabaseTest::SetUp();
        IncMainParams().Year = 2026;
        IncRights().DocsLevel = 3;
        GrantPlaces({7});
        StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
        ASSERT_TRUE(LoadIncSettings());
        // The returned DocKey ties the detail lines to this certificate through DocCode. The basic
        // income has seven digits before the point, so the thousands separators show in the
        // result.
        doc_ = Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Place, iFamily, iName, iPatronymic, Sex,"
                                  " BasicInc, TaxSend) VALUES (0, 2026, 1, 7, 'Петров', 'Иван', 'Ильич', 1, 1234567.89,"
                                  " 100) RETURNING DocKey"));
        for (int month = 1; month <= 7; ++month)
            Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum) VALUES (%1, 0, %2, %3,"
                                " 1000)")
                     .arg(doc_)
                     .arg(month)
                     .arg(salary_));
        // A single deduction, so the template's second deduction tag, DedShifr1, has to come out
        // empty.
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, DedCode, DedSum) VALUES (%1, 2, %2, 1400)")
                 .arg(doc_)
                 .arg(child_));
    }
    void TearDown() override
    {
        // The window goes before the rights and the database it was opened with.
        list_.reset();
        // The rights are global state and would otherwise carry over to the next test.
        IncRights() = TIncRights();
        CertDatabaseTest::TearDown();
    }
    // Shows the form of the current certificate; the workbook's path, or
    // empty when nothing was shown.
    QString Preview(TNdfl2Edition edition)
    {
        // The item is found by its object name, which ends in the number of the enum value, not by
        // its caption or position.
        QMenu* prints = list_->MenuItem(QStringLiteral("nPrints"))->menu();
        TRepMenuItem* item = nullptr;
        for (QAction* action : prints->actions())
            if (action->objectName() == QStringLiteral("nNdfl2_%1").arg(int(edition)))
                item = qobject_cast<TRepMenuItem*>(action);
        EXPECT_NE(item, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, hence the plain check
        // and early return after EXPECT_NE.
        if (!item)
            return QString();
        QString opened;
        const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
            opened = path;
            return true;
        });
        for (TRepMenuItem* sub : item->KindItems())
            if (sub->Kind == 2)
                sub->trigger();
        QApplication::processEvents();
        // The opener captures a local variable by reference, so it must be put back before this
        // function returns.
        SetDocumentOpener(previous);
        return opened;
    }

    int doc_ = 0;
    std::unique_ptr<davoruz::TGridDocs> list_;
};

QString CellValue(const QJsonObject& book, const char* ref)
{
    // A cell without a value gives an empty string, which lets the test compare blank halves of a
    // row directly.
    return XlsxCell(book, QString::fromLatin1(ref)).value(QStringLiteral("v")).toVariant().toString();
}

TEST_P(Ndfl2Windows, the_edition_fills_its_template_as_a_spreadsheet_program_reads_it)
{
    const EditionCase& c = GetParam();
    list_ = std::make_unique<davoruz::TGridDocs>();
    list_->IsChild = true;
    list_->SetPlace(7);
    list_->Execute();
    list_->show();
    QApplication::processEvents();
    // The newest edition stands first in the menu.
    EXPECT_EQ(list_->MenuItem(QStringLiteral("nPrints"))->menu()->actions().value(0)->objectName(),
              QStringLiteral("nNdfl2_4"));
    EXPECT_EQ(Preview(c.edition), QString());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, 'Davoruz', $2)"),
        {QString::fromUtf8(c.storedAs), Ndfl2Template()});
    const QString path = Preview(c.edition);
    ASSERT_FALSE(path.isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    const QJsonObject book = ReadXlsx(path);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(CellValue(book, "A1"), QStringLiteral("Петров Иван Ильич"));
    EXPECT_EQ(CellValue(book, "B1"), QStringLiteral("1")) << "a man";
    EXPECT_EQ(CellValue(book, "C1"), QString::fromUtf8(c.okato));
    EXPECT_EQ(CellValue(book, "D1"), QString::fromUtf8(c.family));
    EXPECT_EQ(CellValue(book, "E1"), QString::fromUtf8(c.taxSend));
    EXPECT_EQ(CellValue(book, "F1"), QStringLiteral("1 234 567.89"));
    // Seven lines: four rows, the right half of the last one empty.
    EXPECT_EQ(CellValue(book, "A2") + u' ' + CellValue(book, "C2"), QStringLiteral("1 5"));
    EXPECT_EQ(CellValue(book, "B2"), QStringLiteral("1 000.00"));
    EXPECT_EQ(CellValue(book, "A5") + u'|' + CellValue(book, "C5"), QStringLiteral("4|"));
    // Seven months in two columns take four rows, 2 to 5, with months 1 to 4 on the left and 5 to
    // 7 on the right. The deduction row, third in the template, therefore lands in row 6.
    EXPECT_EQ(CellValue(book, "A6") + u'|' + CellValue(book, "B6") + u'|' + CellValue(book, "C6"),
              QStringLiteral("126|1 400.00|"));
    // Counted by the edition's own definition name, not by storedAs, so exactly one definition
    // must exist under it whichever name the case used.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM XLReportHdr WHERE Name=%1")
                      .arg(SqlQuoteStr(Ndfl2EditionInfo(c.edition).DefinitionName))),
              1);
}

// The name of each case becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Editions, Ndfl2Windows,
    ::testing::Values(
        EditionCase{"oldest", TNdfl2Edition::Ndfl2, "2-НДФЛ", "{OKATO}", "{Family}", "{QTitle.TaxSend}"},
        EditionCase{"of_2006", TNdfl2Edition::Y2006, "2-НДФЛ 2006", "45382000", "{Family}", "{QTitle.TaxSend}"},
        EditionCase{"of_2010", TNdfl2Edition::Y2010, "2-НДФЛ 2010", "45382000", "{Family}", "100"},
        EditionCase{"of_2013_from_2010", TNdfl2Edition::Y2013, "2-НДФЛ 2010", "45382000", "{Family}", "100"},
        EditionCase{"of_2015_from_2013", TNdfl2Edition::Y2015, "2-НДФЛ 2013", "45382000", "Петров", "100"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
