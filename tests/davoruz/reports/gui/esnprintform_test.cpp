/*
 * Prints the form from end to end: figures and certificates go from the lists and the database
 * into TFormEsnList, its OK button opens the preview, the preview is saved as a PDF, and the text
 * of that file is searched for what a reader should see. SetUp has to store the requisites before
 * it loads the settings, and the driver that works the preview has to be in place before the
 * click.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/reports/gui/esnprintform.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/previewpages.h"
#include "tests/libmain/forms/programwindows.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The report keys, the enterprise's requisites and a card with a
// disability certificate; the clerk saves the program's preview as PDF with
// its "В PDF" and closes it.
class EsnPrintFormTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        const int relief = SeededType(10, "06");
        ASSERT_TRUE(LoadIncCatalogue());
        // The values travel as parameters apart from the statement, so the quotes, dashes and
        // apostrophe in the school's name need no escaping.
        for (const auto& [name, value] :
             {std::pair{"Инн", "7701234567"}, std::pair{"Название полное", "Школа № 5 \"Радуга\" -- О'Нил"},
              std::pair{"Руководитель", "Петров П.П."}})
            db_.Connection().ExecParams(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value)"
                                                       " VALUES ('Параметры предприятия', $1, $2)"),
                                        {QString::fromUtf8(name), QString::fromUtf8(value)});
        ASSERT_TRUE(LoadIncSettings());
        const int card = Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic)"
                                            " VALUES (2009, '1', 'Иванов', 'Иван', 'Петрович') RETURNING CardKey"));
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, GrInv) VALUES (%1, 'А-17', '2009-10-05', 1)")
                 .arg(SqlInt(card)));
        // November belongs to the fourth quarter; its 1234.5 is looked for in the print as 1
        // 234,50.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, 11, 1234.5)")
                 .arg(SqlInt(relief), SqlInt(card)));
        savedTemplates_ = ReportTemplatesDir();
        // ReportTemplatesDir gives a reference to a shared setting, so the old value is kept and
        // put back in TearDown. The path is relative and thus depends on the working directory.
        ReportTemplatesDir() = QStringLiteral("Reports");
    }
    void TearDown() override
    {
        ReportTemplatesDir() = savedTemplates_;
        FreeTakenPrinterPreview();
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // The text of the PDF file, read by pdftotext.
    static QString PdfText(const QString& file)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_TRUE(process.waitForFinished(60000));
        // Amounts print with no-break spaces, turned into plain ones here so that 1 234 567,89 can
        // be searched for as typed.
        return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00a0), u' ');
    }

    QTemporaryDir dir_;
    QString savedTemplates_;
};

TEST_F(EsnPrintFormTest, the_fourth_quarter_prints_its_period_amounts_dashes_and_certificates)
{
    TEsnRptLst year;
    year.AutoReload = false;
    year.Cumulative = true;
    // December closes the fourth quarter, so the print shows code 04 and 0 months in the period.
    year.SetPeriod(QDate(2009, 12, 1));
    year.SetValue(QStringLiteral("000BaseFB_"), Currency::Parse(QStringLiteral("1234567.89")));
    year.SetValue(QStringLiteral("000CountFB"), Currency::FromInt(4));
    TEsnRptLst october;
    october.AutoReload = false;
    october.SetPeriod(QDate(2009, 10, 1));
    october.SetValue(QStringLiteral("TaxFB_____"), Currency::FromInt(2600));

    TFormEsnList form;
    ASSERT_NE(qobject_cast<TFormEsnList*>(&form), nullptr);
    form.SetEsnPrintData(year, &october, nullptr, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Печать"));
    form.show();
    const QString pdf = dir_.filePath(QStringLiteral("есн.pdf"));
    int previews = 0;
    const ModalDriver clerk([&](QDialog& dialog) {
        auto* preview = qobject_cast<TPreviewForm*>(&dialog);
        ASSERT_NE(preview, nullptr) << dialog.objectName().toStdString();
        ++previews;
        // The file name is handed over before the click, because the click is what asks for it.
        dialogs_.AnswerFile(pdf);
        ClickPreviewButton(*preview, "NToPdf");
        ClickPreviewButton(*preview, "BtnClose");
    });
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    ASSERT_EQ(previews, 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    const QString text = PdfText(pdf);
    for (const char* expected : {"РАСЧЕТ ПО АВАНСОВЫМ ПЛАТЕЖАМ ПО ЕДИНОМУ СОЦИАЛЬНОМУ НАЛОГУ", "ИНН 7701234567",
                                 "Школа № 5 \"Радуга\" -- О'Нил", "Отчетный период (код) 04", "Календарный год 2009",
                                 "Месяцев в периоде 0", "1 234 567,89", "2 600,00", "Иванов Иван Петрович", "А-17",
                                 "05.10.2009", "II группа", "1 234,50", "Руководитель Петров П.П."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Line 0300 of the year has nothing: every fund prints a dash.
    const QStringList lines = text.split(u'\n');
    const auto line300 = std::find_if(lines.begin(), lines.end(),
                                      [](const QString& line) { return line.trimmed().startsWith(u"0300"); });
    ASSERT_NE(line300, lines.end()) << text.toStdString();
    EXPECT_EQ(line300->count(u'-'), 4) << line300->toStdString();
}

} // namespace
