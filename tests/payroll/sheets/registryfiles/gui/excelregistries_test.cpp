/*
 * Runs the Excel registry items of the bank export list from start to end against a test database.
 * The scripts build small template workbooks with Python and openpyxl, AddTemplate stores them in
 * XLReportHdr, and Run starts an item as the list would. Callbacks installed in SetUp stand in for
 * opening and printing a workbook and read its cells at once into shown_ and printed_. Dialogs are
 * answered by a ModalDriver or by prepared answers in dialogs_, and these must be set before Run,
 * which does not return until the dialogs are closed.
 */
#include "payroll/sheets/gui/registryfiles/excelregistries.h"

#include "libmain/comp/monthyearedit.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/formxlreportsimple.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/sheets/gui/registryfiles/registryexports.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "platform/pg/pgconnection.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"
#include "tests/support/findchild.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Holds characters special to SQL, to ini files and, with the ampersand, to page footers. It is
// typed as a signature and must come through all three uses intact.
const QString kNastyName = QStringLiteral("О'Брайен \\ ; -- & Ко");

// The registry for crediting money as a user draws it: heading values, a
// band of lines (range_lst), the total under it; the signatures in the page
// footer, where the form prints them on every page.
const char* const kCreditScript = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Реестр'
ws['A1'] = 'Реестр № {RegNum} от {RegDate} за {Period}'
ws['A2'] = '{QLst.TabNum}'
ws['B2'] = '{QLst.FIO}'
ws['C2'] = '{QLst.Account}'
ws['D2'] = '{QLst.BankSum}'
ws['A3'] = 'Итого'
ws['D3'] = '{ItogSum}'
ws.oddFooter.left.text = '{Dol1} {Signat1}'
ws.oddFooter.right.text = '{Dol2} {Signat2} &P'
wb.defined_names.append(DefinedName('range_lst', attr_text="'Реестр'!$A$2:$D$2"))
wb.save(sys.argv[1])
)";

// The bank's form and its additional workbook: numbered lines (Lst).
const char* const kBankScript = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = '{Заголовок} {CliName} ИНН {CliINN}, реестр {RegNum} от {RegDate}'
ws['A2'] = '{Lst.Num}'
ws['B2'] = '{Lst.FIO}'
ws['C2'] = '{Lst.Account}'
ws['D2'] = '{Lst.SumAll}'
ws['A3'] = '{LstCount}'
ws['D3'] = '{SumAll}'
ws['A4'] = '{SumAllStr}'
wb.defined_names.append(DefinedName('Lst', attr_text="'Sheet'!$A$2:$D$2"))
wb.save(sys.argv[1])
)";

// The page footer as a reader sees it.
const char* const kFooterScript = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([ws.oddFooter.left.text, ws.oddFooter.right.text], ensure_ascii=False))
)";

// Runs the script to write a workbook at path and returns its bytes, or an empty array if the file
// cannot be opened. The file stays on disk, so a test may also offer it in a file dialog. The
// heading marks which template a result was made from; it has an effect just in scripts that
// contain its placeholder.
QByteArray Workbook(const char* script, const QString& path, const QString& heading = QString())
{
    QString text = QString::fromUtf8(script);
    text.replace(QStringLiteral("{Заголовок}"), heading);
    const QByteArray source = text.toUtf8();
    // With -c, Python puts the next argument into sys.argv[1], where the scripts expect the path.
    RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(source), path});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the program's settings, calculation month, document opener and workbook printer for the
// length of a test. They are global, so the previous opener, printer and month are kept and put
// back.
class ExcelRegistries : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        SetProgramSettings(ini_.get());
        savedMonth_ = ZpCurrent().CurCalcMY;
        // February 2012 is the month the signature dialog is expected to offer and the heading to
        // print.
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2012, 2, 1);
        previousOpener_ = SetDocumentOpener([this](const QString& path) {
            // Read inside the callback, because a workbook may be deleted once the run is over, as
            // the printed one is.
            shown_ << ReadXlsx(path);
            shownPaths_ << path;
            return true;
        });
        previousPrinter_ = SetWorkbookPrinter([this](const QString& path, int copies, bool dialog) {
            printed_ << ReadXlsx(path);
            // Kept as path, copies and dialog flag, so one copy without a dialog ends in " 1 0". A
            // test gets the path back by dropping the last two words, which also works for a path
            // with spaces.
            printedPaths_ << QStringLiteral("%1 %2 %3").arg(path).arg(copies).arg(dialog);
            return true;
        });
    }
    void TearDown() override
    {
        // The callbacks capture this fixture, so they are taken out before it is destroyed.
        SetDocumentOpener(previousOpener_);
        SetWorkbookPrinter(previousPrinter_);
        ZpCurrent().CurCalcMY = savedMonth_;
        // The program holds a plain pointer to the settings, which are freed with ini_ when the
        // fixture goes, so it is cleared first.
        SetProgramSettings(nullptr);
        RegistryFixture::TearDown();
    }
    int AddTemplate(const QString& name, const QString& arm, const QByteArray& bytes)
    {
        // The values are bound as parameters, so names with quotes and raw workbook bytes need no
        // escaping. The name is used for the comment as well.
        return db_.Connection()
            .ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Comm, Template) VALUES ($1, $2, $1, $3)"
                                       " RETURNING ID"),
                        {name, arm, bytes})
            .ValueAt(0, 0)
            .toInt();
    }
    // Runs the list's item with a kind, as its sub-item does.
    void Run(const char* item, int kind, const QString& report = QString())
    {
        TBankExportRequest request;
        request.RegistryId = kRegistry;
        // In these tests kind 1 prints the registry, 2 opens it as a document and 7 opens the card
        // of a new template, which takes the report name.
        request.Kind = kind;
        request.ReportName = report;
        FindBankExportAction(QString::fromLatin1(item))(request);
    }
    static QString Cell(const QJsonObject& book, const char* coordinate)
    {
        const QJsonValue v = XlsxCell(book, QString::fromLatin1(coordinate)).value(QStringLiteral("v"));
        // Numbers come out with up to six significant digits, so 2050.5 gives "2050.5". A 16-digit
        // account matches in full just if the cell holds text; as a number it would read
        // "4.08178e+15". A cell without a value gives an empty string.
        return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
    }

    // Owns the settings that SetProgramSettings points to, so it must outlive their use by the
    // program.
    std::unique_ptr<TLwSqlIniFile> ini_;
    TDateTime savedMonth_;
    TDocumentOpener previousOpener_;
    TWorkbookPrinter previousPrinter_;
    // shown_ and shownPaths_ grow together, one entry for each opened workbook, and so do printed_
    // and printedPaths_.
    QList<QJsonObject> shown_;
    QStringList shownPaths_;
    QList<QJsonObject> printed_;
    QStringList printedPaths_;
};

TEST_F(ExcelRegistries, the_registry_for_crediting_takes_the_newest_template_asks_month_and_signatures_and_fills_them)
{
    const QString name = QStringLiteral("Реестр для зачисления денежных средств");
    // Two templates share the name and workstation, and the later one must win. The third is newer
    // still but belongs to another workstation, and its bytes are not a workbook, so taking it
    // would show at once.
    AddTemplate(name, QStringLiteral("Wgbk"),
                Workbook(kBankScript, FilePath(QStringLiteral("old.xlsx")), QStringLiteral("Старый")));
    AddTemplate(name, QStringLiteral("Wgbk"), Workbook(kCreditScript, FilePath(QStringLiteral("credit.xlsx"))));
    AddTemplate(name, QStringLiteral("Davoruz"), QByteArray("другая программа"));
    // Stored beforehand so that the dialog has a post to offer; the other signature fields are
    // typed in by the driver.
    ini_->WriteString(QStringLiteral("FormReestrExcel"), QStringLiteral("Dol1"), QStringLiteral("Директор"));

    // The clerk sees the kept post and the calculation month, types the
    // rest and prints.
    bool asked = false;
    // The function runs while the dialog is open inside Run. It must press a button, or Run would
    // not return.
    ModalDriver driver([&](QDialog& dialog) {
        asked = true;
        EXPECT_NE(qobject_cast<TFormReestrExcel*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать реестра (Excel)"));
        auto* period = Find<TMonthYearEdit>(dialog, "ePeriod");
        EXPECT_EQ(period->GetMonth(), 2);
        EXPECT_EQ(period->GetYear(), 2012);
        EXPECT_EQ(Find<QLineEdit>(dialog, "eDol1")->text(), QStringLiteral("Директор"));
        TypeText(Find<QLineEdit>(dialog, "eSignat1"), kNastyName);
        TypeText(Find<QLineEdit>(dialog, "eDol2"), QStringLiteral("Главный бухгалтер"));
        TypeText(Find<QLineEdit>(dialog, "eSignat2"), QStringLiteral("Сидорова А.А."));
        Shot(dialog, "formreestrexcel");
        QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    });
    Run("nPrintReestrExcel", 2);
    // Without this check the expectations inside the driver would pass unnoticed if no dialog had
    // appeared.
    EXPECT_TRUE(asked);
    ASSERT_EQ(shown_.size(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(printed_.isEmpty());
    const QJsonObject& book = shown_.first();
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(Cell(book, "A1"), QStringLiteral("Реестр № 7 от 05 марта 2012г. за Февраль 2012"));
    // The template's single band row 2 grows to three rows, 2 to 4, one for each line of the
    // registry. The total written in row 3 therefore moves down to row 5.
    EXPECT_EQ(Cell(book, "B2"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(Cell(book, "C2"), QStringLiteral("4081781000000001"));
    EXPECT_EQ(Cell(book, "D2"), QStringLiteral("1500"));
    EXPECT_EQ(Cell(book, "B3"), QStringLiteral("Петров Петр Петрович"));
    EXPECT_EQ(Cell(book, "D4"), QStringLiteral("250.5"));
    EXPECT_EQ(Cell(book, "A5"), QStringLiteral("Итого"));
    EXPECT_EQ(Cell(book, "D5"), QStringLiteral("2050.5"));
    // The footer signs every page; an "&" of a name stays an "&".
    const QString footer =
        QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), QString::fromUtf8(kFooterScript), shownPaths_.first()})
                              .toUtf8())
            .trimmed();
    // In an Excel footer an ampersand starts a code, so the one in the name has to be doubled to
    // print as itself. The &P of the template is such a code, the page number, and must stay
    // single.
    EXPECT_EQ(QJsonDocument::fromJson(footer.toUtf8()).array(),
              (QJsonArray{QStringLiteral("Директор ") + QString(kNastyName).replace(u'&', QStringLiteral("&&")),
                          QStringLiteral("Главный бухгалтер Сидорова А.А. &P")}))
        << footer.toStdString();
    // What was typed is kept in the settings, which is where the next dialog takes its values
    // from.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("FormReestrExcel"), QStringLiteral("Signat1"), QString()), kNastyName);
    EXPECT_EQ(ini_->ReadString(QStringLiteral("FormReestrExcel"), QStringLiteral("Dol2"), QString()),
              QStringLiteral("Главный бухгалтер"));

    // Printing asks again, offering what was typed; cancelling prints
    // nothing.
    driver.SetDrive([&](QDialog& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "eSignat1")->text(), kNastyName);
        QTest::mouseClick(Find<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    });
    // Kind 1 this time. The driver cancels, so printed_ has to stay empty before the next run
    // confirms.
    Run("nPrintReestrExcel", 1);
    EXPECT_TRUE(printed_.isEmpty());
    driver.SetDrive([&](QDialog& dialog) { QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton); });
    Run("nPrintReestrExcel", 1);
    ASSERT_EQ(printed_.size(), 1);
    // Row 4 holds the third line, so the band was filled for printing as it was for showing.
    EXPECT_EQ(Cell(printed_.first(), "B4"), QStringLiteral("Сидоров Сидор Сидорович"));
    // Three dialogs: the one for showing, the cancelled one and the confirmed print.
    EXPECT_EQ(driver.Runs(), 3);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
}

TEST_F(ExcelRegistries, without_a_template_either_registry_says_so_and_asks_nothing)
{
    // No answer is given because no dialog is expected; the driver is here to count them, and the
    // count is checked to be 0 at the end.
    ModalDriver driver;
    AddTemplate(QStringLiteral("Реестр для зачисления денежных средств"), QStringLiteral("Davoruz"), QByteArray("x"));
    for (const int kind : {1, 2}) {
        // Cleared on each round so that the message of one kind is not taken for that of the
        // other.
        dialogs_.Clear();
        Run("nPrintReestrExcel", kind);
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")}) << kind;
    }
    dialogs_.Clear();
    // The additional workbook alone does not make the bank's form.
    AddTemplate(TRepReestr::AdditionalName(), TRepReestr().Arm,
                Workbook(kBankScript, FilePath(QStringLiteral("b.xlsx"))));
    Run("nPrintReestrAlfa", 1);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_EQ(driver.Runs(), 0);
    EXPECT_TRUE(printed_.isEmpty());
    EXPECT_TRUE(shown_.isEmpty());
    // Counted since the last clear, so the single call is the message itself and no folder was
    // asked for.
    EXPECT_EQ(dialogs_.Calls().size(), 1);
}

TEST_F(ExcelRegistries, the_bank_form_alone_is_printed_once_without_a_folder_or_files_said_to_be_made)
{
    AddTemplate(TRepReestr::MainName(), TRepReestr().Arm,
                Workbook(kBankScript, FilePath(QStringLiteral("bank.xlsx")), QStringLiteral("Основной")));
    // An additional definition without a workbook is no template.
    AddTemplate(TRepReestr::AdditionalName(), TRepReestr().Arm, QByteArray());
    Run("nPrintReestrAlfa", 1);
    ASSERT_EQ(printed_.size(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    // One copy, sent without the print dialog.
    EXPECT_TRUE(printedPaths_.first().endsWith(QStringLiteral(" 1 0")));
    const QJsonObject& book = printed_.first();
    // Lst.Num counts the lines from 1. The three lines fill rows 2 to 4, which moves the count and
    // sum from row 3 to 5 and the sum in words from row 4 to 6.
    EXPECT_EQ(Cell(book, "A2"), QStringLiteral("1"));
    EXPECT_EQ(Cell(book, "B2"), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(Cell(book, "A4"), QStringLiteral("3"));
    EXPECT_EQ(Cell(book, "B4"), QStringLiteral("Сидоров Сидор Сидорович"));
    EXPECT_EQ(Cell(book, "A5"), QStringLiteral("3"));
    EXPECT_EQ(Cell(book, "D5"), QStringLiteral("2050.5"));
    EXPECT_EQ(Cell(book, "A6"), QStringLiteral("Две тысячи пятьдесят рублей 50 копеек"));
    // The printed workbook was the run's own and is gone.
    EXPECT_FALSE(QFileInfo::exists(printedPaths_.first().section(u' ', 0, -3)));
    // Neither a folder dialog nor a message about created files may appear when there is no
    // additional workbook to save.
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(ini_->ReadString(QStringLiteral("GridBankExportHdr_print"), QStringLiteral("ALFABankDir"), QString()),
              QString());
}

TEST_F(ExcelRegistries, with_the_additional_template_the_file_goes_into_the_chosen_folder_and_the_files_are_said_made)
{
    // The two templates differ in their heading, so cell A1 tells which of them the printout and
    // the saved file came from.
    AddTemplate(TRepReestr::MainName(), TRepReestr().Arm,
                Workbook(kBankScript, FilePath(QStringLiteral("bank.xlsx")), QStringLiteral("Основной")));
    AddTemplate(TRepReestr::AdditionalName(), TRepReestr().Arm,
                Workbook(kBankScript, FilePath(QStringLiteral("extra.xlsx")), QStringLiteral("Файл")));
    // The folder name has spaces, a quote and SQL characters, because it is used as a path and
    // also stored in the settings.
    const QString folder = FilePath(QStringLiteral("Банк ' ; --"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An old file of the name gives way to the new one.
    const QString target = QDir(folder).filePath(QStringLiteral("050312-7.xlsx"));
    // The name is made of the registry's date and number: 05 March 2012 gives 050312, followed by
    // a dash and 7.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("старый файл");
    old.close();

    // The answer ends in a slash and a space, yet the folder remembered below is expected without
    // them.
    dialogs_.AnswerFile(folder + QStringLiteral("/ "));
    Run("nPrintReestrAlfa", 1);
    ASSERT_EQ(printed_.size(), 1);
    EXPECT_TRUE(Cell(printed_.first(), "A1").startsWith(QStringLiteral("Основной")));
    ASSERT_TRUE(QFileInfo::exists(target)) << QDir(folder).entryList().join(u',').toStdString();
    const QJsonObject file = ReadXlsx(target);
    ASSERT_FALSE(file.contains(QStringLiteral("error")))
        << file.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(Cell(file, "A1").startsWith(QStringLiteral("Файл"))) << Cell(file, "A1").toStdString();
    EXPECT_EQ(Cell(file, "A3"), QStringLiteral("2"));
    EXPECT_EQ(Cell(file, "C3"), QString());
    EXPECT_EQ(Cell(file, "D3"), QStringLiteral("300"));
    // The additional workbook is saved to the folder and not opened for the user.
    EXPECT_TRUE(shown_.isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Файлы созданы")});
    EXPECT_EQ(dialogs_.Calls().first().kind, DialogCall::Kind::Folder);
    EXPECT_EQ(ini_->ReadString(QStringLiteral("GridBankExportHdr_print"), QStringLiteral("ALFABankDir"), QString()),
              folder);

    // The next time the folder dialog starts there; cancelling it prints
    // nothing.
    dialogs_.Clear();
    // An empty answer stands for a cancelled folder dialog.
    dialogs_.AnswerFile(QString());
    Run("nPrintReestrAlfa", 1);
    EXPECT_EQ(dialogs_.Calls().first().value, folder);
    // Still the one printout of the first run, so cancelling the folder stops the printing too and
    // not just the file.
    EXPECT_EQ(printed_.size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

TEST_F(ExcelRegistries, the_additional_templates_own_item_makes_a_template_of_its_name_for_this_workstation)
{
    const QString path = FilePath(QStringLiteral("extra.xlsx"));
    const QByteArray bytes = Workbook(kBankScript, path, QStringLiteral("Файл"));
    // Prepared ahead for the file dialog that the template button opens while the card is up.
    dialogs_.AnswerFile(path);
    QString name;
    ModalDriver driver([&](QDialog& d) {
        auto* form = qobject_cast<TFormXLReportSimple*>(&d);
        ASSERT_NE(form, nullptr);
        // Read before anything is typed, so it is the name the card itself proposes; it is
        // compared after the run.
        name = Find<QLineEdit>(d, "EName")->text();
        QTest::mouseClick(form->BtnSelectTemplate(), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(d, "BtnOk"), Qt::LeftButton);
    });
    Run("nPrintReestrAlfa", 7, TRepReestr::AdditionalName());
    EXPECT_EQ(name, TRepReestr::AdditionalName());
    // One row text covers the name, the workstation and the template's length, which has to equal
    // the size of the chosen file.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Name || '|' || COALESCE(Arm,'') || '|' || length(Template) FROM XLReportHdr")),
        TRepReestr::AdditionalName() + u'|' + TRepReestr().Arm + u'|' + QString::number(bytes.size()));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
}

TEST_F(ExcelRegistries, a_failed_print_of_the_bank_form_makes_no_file)
{
    AddTemplate(TRepReestr::MainName(), TRepReestr().Arm, Workbook(kBankScript, FilePath(QStringLiteral("bank.xlsx"))));
    AddTemplate(TRepReestr::AdditionalName(), TRepReestr().Arm,
                Workbook(kBankScript, FilePath(QStringLiteral("x.xlsx"))));
    // Replaces the recording printer with one that reports failure. The result is not kept,
    // because TearDown restores the printer saved in SetUp.
    SetWorkbookPrinter([](const QString&, int, bool) { return false; });
    const QString folder = FilePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs_.AnswerFile(folder);
    Run("nPrintReestrAlfa", 1);
    // The folder was chosen and both templates exist, so the empty folder shows that the file
    // depends on the print having succeeded.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(dialogs_.MessageTexts().contains(QStringLiteral("Файлы созданы")));
}

} // namespace
