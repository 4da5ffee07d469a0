/*
 * Prints the quarterly contribution forms from the reports menu and reads the resulting workbooks
 * back cell by cell. A test stores report lines with Store, puts a template into the database with
 * AddTemplate, finds the form's item with After and runs it with Choose, which answers the quarter
 * filter and catches the path of the workbook. Cells turns that workbook into a map from cell
 * address to text, and RowOf and Boxes find values in it by the captions in column A, so the
 * checks don't depend on fixed row numbers.
 */
#include "davoruz/core/armcfg.h"
#include "davoruz/reports/gui/reprsvform.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/testpaths.h"
#include "tests/support/xlsxread.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

namespace {

// A file that can't be opened gives an empty template and no failure here; the trouble shows up
// later, when the form is printed.
QByteArray RsvFormTemplate(const char* file)
{
    QFile template_(TestSourceDir() + QStringLiteral("/reports/") + QString::fromLatin1(file));
    return template_.open(QIODevice::ReadOnly) ? template_.readAll() : QByteArray();
}

// The income program's main window of a clerk of branch 1 allowed to view
// the monthly reports; the branch's enterprise parameters hold a short
// registration number, amounts print with thousands separators.
class RsvFormWindowsTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
        IncRights().EsnRptLevel = 1;
        TIncSqlTStrings pars;
        ASSERT_TRUE(pars.LoadForBranch(CurCou()));
        // Five digits against the form's fourteen boxes: the 2014 test expects nine leading zeros,
        // 00000000012345.
        pars.SetValue(QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"),
                      QStringLiteral("12345"));
        pars.SetValue(QStringLiteral("Инн"), QStringLiteral("1655000001"));
        ASSERT_TRUE(pars.Save());
        // The options are loaded, changed in one field and saved whole, so the other values stay
        // as they were.
        TArmCfgValues options = LoadArmCfgValues();
        options.Separator = true;
        SaveArmCfgValues(options);
    }
    QMenu* Reports() const { return form_->Menu(QStringLiteral("nRpt")); }
    // The item that follows the named one in "Отчеты".
    TRepMenuItem* After(const char* name) const
    {
        const QList<QAction*> items = Reports()->actions();
        const qsizetype at = items.indexOf(form_->Item(QString::fromLatin1(name)));
        // Null when the named item is absent, when it is the last one, or when its neighbour is
        // not a TRepMenuItem; tests that read the item's text assert on this first.
        return at >= 0 && at + 1 < items.size() ? qobject_cast<TRepMenuItem*>(items.at(at + 1)) : nullptr;
    }
    // The clerk chooses the item's kind; the quarter filter, when it comes,
    // is answered with the first quarter of 2015. The path of the workbook
    // shown, empty when none was.
    QString Choose(TRepMenuItem* item, int kind)
    {
        QString opened;
        // The opener is replaced for the length of the call: the path is noted instead of the
        // workbook being opened on the desktop, and true reports success to the caller.
        const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
            opened = path;
            return true;
        });
        ModalDriver clerk([this](QDialog& dialog) {
            auto* filter = qobject_cast<TFormFltIncQu*>(&dialog);
            if (!filter) {
                dialog.reject();
                return;
            }
            ++filters_;
            // What the filter offers is read before anything is changed in it, so a test can check
            // the branch it starts with.
            presetReg_ = filter->Reg();
            filter->EYear()->setValue(2015);
            filter->EPeriod()->setCurrentIndex(0);
            QTest::keyClick(filter, Qt::Key_F2);
        });
        // A kind that none of the sub-items has triggers nothing, and the result is then the empty
        // path.
        for (TRepMenuItem* sub : item->KindItems())
            if (sub->Kind == kind)
                sub->trigger();
        // Pending events are run while the clerk and the noting opener are still in place, so a
        // window or workbook that comes up late is caught as well.
        QApplication::processEvents();
        SetDocumentOpener(previous);
        return opened;
    }
    void Store(const char* table, int kind, const char* key, int month, const char* sum)
    {
        // The line is inserted through a SELECT on IncTypes: when no type has this kind and shifr,
        // nothing is stored and no error is raised. The kind goes with the table: 14 with
        // IncRsvRptLst, 13 with IncPfrRptLst.
        Exec(QStringLiteral("INSERT INTO %1 (IncCode, LstMY, LstSum, Reg) SELECT IncKey, %2, %3, %4 FROM IncTypes"
                            " WHERE Kind=%5 AND Shifr=%6")
                 .arg(QString::fromLatin1(table), SqlStr(QStringLiteral("2015-%1-01").arg(month)),
                      SqlCurr(Currency::Parse(QString::fromLatin1(sum))), SqlInt(CurCou()), SqlInt(kind),
                      SqlStr(QString::fromLatin1(key))));
    }
    // A person of 2015 paid 1 000 a month, with two disability certificates.
    void DisabledPerson()
    {
        const QString card =
            Scalar(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic)"
                                  " VALUES (2015, '7', 'Иванова', 'Анна', 'Петровна') RETURNING CardKey"));
        const QString income = Scalar(
            QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (10, '01', 'Выплаты') RETURNING IncKey"));
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) SELECT %1, %2, m, 1000"
                            " FROM generate_series(1, 3) m")
                 .arg(income, card));
        // The two certificates meet without a gap or overlap: the first ends on 28 February 2015
        // and the second starts on 1 March, so both touch the first quarter.
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok) VALUES"
                            " (%1, 'МСЭ-1', '2014-06-01', '2015-02-28'), (%1, 'МСЭ-2', '2015-03-01', '2016-02-29')")
                 .arg(card));
    }
    void AddTemplate(const char* name, const char* file)
    {
        // The template's bytes are passed as a bound parameter, so they need no quoting inside the
        // statement.
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, 'Davoruz', $2)"),
            {QString::fromUtf8(name), RsvFormTemplate(file)});
    }
    // The cells of the workbook's first sheet as text ("A1" → text).
    static QMap<QString, QString> Cells(const QString& path)
    {
        const QJsonObject book = ReadXlsx(path);
        // A workbook that can't be read is reported here, but the test goes on with whatever cells
        // there are.
        EXPECT_FALSE(book.contains(QStringLiteral("error")))
            << book.value(QStringLiteral("error")).toString().toStdString();
        QMap<QString, QString> cells;
        const QJsonObject all = book.value(QStringLiteral("cells")).toObject();
        for (auto it = all.begin(); it != all.end(); ++it)
            cells.insert(
                it.key(),
                it.value().toObject().value(QStringLiteral("v")).toVariant().toString().replace(QChar(0xA0), u' '));
        return cells;
    }
    // The row whose column A reads text; 0 when none does.
    static int RowOf(const QMap<QString, QString>& cells, const QString& text)
    {
        // Only column A counts: in A12 the rest after the first letter is 12, while in AE7 it is
        // E7, which converts to 0 and is skipped. The map is ordered by text, A10 before A9, so a
        // caption that stands twice is not bound to give its upper row.
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (it.key().startsWith(u'A') && it.key().mid(1).toInt() > 0 && it.value() == text)
                return it.key().mid(1).toInt();
        return 0;
    }
    static QString Boxes(const QMap<QString, QString>& cells, int row, int count)
    {
        QString text;
        // One character box per column, starting at B: fourteen boxes run from B to O. A cell
        // missing from the map adds nothing, so the result can be shorter than count. The letters
        // end at Z, which limits count to 25.
        for (int i = 0; i < count; ++i)
            text += cells.value(QString(QChar(char16_t(u'B' + i))) + QString::number(row));
        return text;
    }

    int filters_ = 0;
    // Stays -1 until a filter has come up, so an offered branch 0 can be told from no filter at
    // all.
    int presetReg_ = -1;
};

TEST_F(RsvFormWindowsTest, each_edition_stands_after_its_monthly_list_with_the_four_kinds)
{
    TRepMenuItem* rsv = After("nRsvRptByMonth");
    ASSERT_NE(rsv, nullptr);
    EXPECT_EQ(rsv->text(), QStringLiteral("Расчет платежей по страховым взносам (Форма РСВ-1 ПФР 2014)"));
    TRepMenuItem* pfr = After("nPfrRptByMonth");
    ASSERT_NE(pfr, nullptr);
    EXPECT_EQ(pfr->text(), QStringLiteral("Расчет платежей по страховым взносам (Форма РСВ-1 ПФР 2010)"));
    QStringList kinds;
    for (TRepMenuItem* sub : rsv->KindItems())
        kinds << sub->text();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Печать"), QStringLiteral("Просмотр"), QStringLiteral("Настройка"),
                                  QStringLiteral("Редакция шаблона")}));
}

TEST_F(RsvFormWindowsTest, without_a_template_the_clerk_is_told_and_no_quarter_is_asked)
{
    Choose(After("nRsvRptByMonth"), 2);
    Choose(After("nPfrRptByMonth"), 1);
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Нет шаблона"), QStringLiteral("Нет шаблона")}));
    // The template is looked for before the quarter is asked, so neither form gets as far as the
    // filter.
    EXPECT_EQ(filters_, 0);
}

TEST_F(RsvFormWindowsTest, the_2014_form_is_filled_for_the_chosen_quarter_and_read_back_by_another_reader)
{
    DisabledPerson();
    // February gets no line on purpose: January's 1 234 567,50 and March's 2 200 must add up to 1
    // 236 767,50 with an empty month between them.
    Store("IncRsvRptLst", 14, "All_______", 1, "1234567.5");
    Store("IncRsvRptLst", 14, "All_______", 3, "2200");
    // Each month counts everyone paid since January: the quarter's count is
    // March's, not the sum of the three months.
    for (int month = 1; month <= 3; ++month) {
        Store("IncRsvRptLst", 14, "AllCnt____", month, "12");
        Store("IncRsvRptLst", 14, "AllCntPrev", month, "2");
    }
    AddTemplate("Форма РСВ-1 ПФР 2014", "rsv1-2014-form.xlsx");

    const QString path = Choose(After("nRsvRptByMonth"), 2);
    ASSERT_FALSE(path.isEmpty()) << dialogs_.MessageTexts().join(u';').toStdString();
    EXPECT_EQ(filters_, 1);
    EXPECT_EQ(presetReg_, CurCou()) << "the filter starts at the current branch";
    const QMap<QString, QString> cells = Cells(path);
    // The template's placeholders are written in braces; one left in a cell means that a value was
    // not filled in.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        EXPECT_FALSE(it.value().contains(u'{')) << it.key().toStdString() << " " << it.value().toStdString();
    EXPECT_EQ(Boxes(cells, RowOf(cells, QStringLiteral("Регистрационный номер в ПФР")), 14),
              QStringLiteral("00000000012345"));
    // This form shows the first quarter as 3, while the 2010 form below shows 03.
    EXPECT_EQ(Boxes(cells, RowOf(cells, QStringLiteral("Отчетный период")), 2), QStringLiteral("3"));
    EXPECT_EQ(Boxes(cells, RowOf(cells, QStringLiteral("Календарный год")), 4), QStringLiteral("2015"));
    EXPECT_EQ(Boxes(cells, RowOf(cells, QStringLiteral("Количество застрахованных лиц")), 6), QStringLiteral("000012"));
    // A line code that isn't found gives row 0, and S0 is not a cell, so the value is empty and
    // the comparison fails.
    const auto s = [&cells](const char* line) {
        return cells.value(QStringLiteral("S%1").arg(RowOf(cells, QString::fromLatin1(line))));
    };
    EXPECT_EQ(s("0110"), QStringLiteral("1 236 767,50"));
    EXPECT_EQ(s("0111"), QStringLiteral("1 234 567,50"));
    // February without a stored line prints as a dash rather than as zero.
    EXPECT_EQ(s("0112"), QStringLiteral("-"));
    EXPECT_EQ(s("0113"), QStringLiteral("2 200"));
    EXPECT_EQ(s("0150"), QStringLiteral("1 236 767,50"));
    EXPECT_EQ(s("205"), QStringLiteral("1 236 767,50"));
    EXPECT_EQ(s("207"), QStringLiteral("12"));
    EXPECT_EQ(s("208"), QStringLiteral("2"));

    // One row per certificate: the card's two certificates are two rows.
    const int heads = RowOf(cells, QStringLiteral("№"));
    ASSERT_GT(heads, 0);
    QStringList certificates;
    // The rows are read downwards from the table's heading until column V no longer starts with
    // МСЭ, so rows beyond the expected two would be picked up too.
    for (int row = heads + 1; cells.contains(QStringLiteral("A%1").arg(row))
                              && cells.value(QStringLiteral("V%1").arg(row)).startsWith(QStringLiteral("МСЭ"));
         ++row)
        certificates << QStringList{cells.value(QStringLiteral("A%1").arg(row)),
                                    cells.value(QStringLiteral("S%1").arg(row)),
                                    cells.value(QStringLiteral("V%1").arg(row)),
                                    cells.value(QStringLiteral("Y%1").arg(row)),
                                    cells.value(QStringLiteral("AE%1").arg(row))}
                            .join(u'|');
    // Both rows carry the person's whole quarter, 3 x 1 000 = 3000; the amount is not divided
    // between the certificates by their dates.
    EXPECT_EQ(certificates, (QStringList{QStringLiteral("1|Иванова Анна Петровна|МСЭ-1|01.06.14|3000"),
                                         QStringLiteral("2|Иванова Анна Петровна|МСЭ-2|01.03.15|3000")}));
}

TEST_F(RsvFormWindowsTest, the_2010_form_reads_the_pension_fund_lines_of_the_quarter)
{
    Store("IncPfrRptLst", 13, "Strah67___", 2, "2000");
    Store("IncPfrRptLst", 13, "PayStrah__", 3, "500");
    AddTemplate("Форма РСВ-1 ПФР 2010", "rsv1-2010-form.xlsx");
    const QString path = Choose(After("nPfrRptByMonth"), 2);
    ASSERT_FALSE(path.isEmpty()) << dialogs_.MessageTexts().join(u';').toStdString();
    const QMap<QString, QString> cells = Cells(path);
    EXPECT_EQ(Boxes(cells, RowOf(cells, QStringLiteral("Отчетный период")), 2), QStringLiteral("03"));
    const auto s = [&cells](const char* line) {
        return cells.value(QStringLiteral("S%1").arg(RowOf(cells, QString::fromLatin1(line))));
    };
    EXPECT_EQ(s("0110"), QStringLiteral("2 000"));
    EXPECT_EQ(s("0112"), QStringLiteral("2 000"));
    EXPECT_EQ(s("0143"), QStringLiteral("500"));
    // What is left to pay is the charge less the payment: 2 000 - 500 = 1 500.
    EXPECT_EQ(s("0150"), QStringLiteral("1 500"));
}

} // namespace
