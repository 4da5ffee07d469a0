/*
 * Exercises the list of social tax cards as a clerk would use it: its columns and year filter, a
 * figure typed into a card, the print menu and the Excel form. OpenList and the database helpers
 * come from the fixture, and the helpers here turn a card key into a grid click or a menu choice.
 * The Excel path runs from a template row in the database through the report item to a document
 * opener replaced for the test, whose captured path is then parsed by a separate xlsx reader. The
 * template therefore has to be stored before the form is asked for.
 */
#include "davoruz/cards/gui/gridcardsesn.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/refs/zpfilters.h"
#include "tests/davoruz/cards/gui/esncardfixture.h"
#include "tests/support/testpaths.h"
#include "tests/support/xlsxread.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

class GridCardsEsnTest : public EsnCardTest {
protected:
    // Finds the column by its header, so a test does not depend on column order. A missing column
    // gives a text naming the title instead of an empty string, which could pass for an empty
    // cell.
    static QString Cell(TGridCardsESN* list, int row, const QString& title)
    {
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString();
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    // Takes the key's position in AllKeys as the grid row, so both must be in the same order. A
    // failed ASSERT here leaves only this helper; the calling test runs on with the selection it
    // had.
    static void GoTo(TGridCardsESN* list, int key)
    {
        const int row = list->AllKeys().indexOf(key);
        ASSERT_GE(row, 0);
        TLwDBGrid* grid = list->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    // Triggers the subitems whose Kind matches and does nothing when none does, so a wrong kind
    // shows up only in the caller's checks. Events are processed afterwards to let queued work
    // finish before results are read.
    static void Trigger(TRepMenuItem* item, int kind)
    {
        for (TRepMenuItem* sub : item->KindItems())
            if (sub->Kind == kind)
                sub->trigger();
        QApplication::processEvents();
    }
    // Stores the workbook as a bound parameter, because the raw bytes of an xlsx file could not be
    // written into the SQL text. The row's name is the same as the caption of the report item in
    // the print menu.
    void LoadTemplate()
    {
        QFile file(TestSourceDir() + QStringLiteral("/reports/esn-card-2011.xlsx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        db_.Connection().ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES"
                                                   " ('Карточка ЕСН-2011', 'Davoruz', $1)"),
                                    {file.readAll()});
    }
    // Shows the form of the card the list stands on; the workbook's path.
    QString ShowForm(TGridCardsESN* list, int key)
    {
        GoTo(list, key);
        // Stays empty when the report stops before opening a document; callers read an empty path
        // as "no form was produced".
        QString opened;
        // The replacement only records the path and reports success, so no outside program is
        // started. It holds a reference to a local variable, which is why the previous opener must
        // be put back before this function returns.
        const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
            opened = path;
            return true;
        });
        Trigger(list->ReportItem(), 2);
        SetDocumentOpener(previous);
        return opened;
    }
    // Goes through QVariant so that numbers and texts both come back as strings; a JSON value's
    // own toString would give an empty string for a number. A cell without a value gives an empty
    // string.
    static QString Value(const QJsonObject& book, const char* coordinate)
    {
        return XlsxCell(book, QString::fromLatin1(coordinate)).value(QStringLiteral("v")).toVariant().toString();
    }
};

TEST_F(GridCardsEsnTest, the_list_shows_the_places_cards_of_the_year_and_offers_no_additions)
{
    TGridCardsESN* list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Карточки единого социального налога")));
    // Order matters here as well as content: the row numbers 0 and 1 used below stand for cards
    // 901 and 902.
    ASSERT_EQ(list->AllKeys(), (QList<int>{901, 902}));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("ФИО")), QStringLiteral("Петров Петр Ильич"));
    EXPECT_EQ(Cell(list, 1, QStringLiteral("ФИО")), QStringLiteral("Сидорова Ольга")) << "no patronymic";
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Пол")), QStringLiteral("М"));
    EXPECT_EQ(Cell(list, 1, QStringLiteral("Пол")), QStringLiteral("Ж"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("ДатаРожд")), QStringLiteral("05.04.1970"));
    EXPECT_TRUE(list->FltYear()->IsOn());
    EXPECT_EQ(list->FltYear()->BoundValue(0).toInt(), 2026);
    // A button may be absent altogether or present but hidden; either passes. The pointer is
    // tested first, so isVisible is not called on a null button.
    for (const char* absent : {"BtnAdd", "BtnCopy", "BtnDelete"})
        EXPECT_FALSE(list->Button(QString::fromLatin1(absent))
                     && list->Button(QString::fromLatin1(absent))->isVisible())
            << absent;
    Shot(*list, "gridcardsesn");

    // The year's filter chooses the cards of another year.
    list->FltYear()->SetBoundValue(0, 2025);
    // The new bound is applied by reopening the list; 904 alone must remain, with 901 and 902 of
    // 2026 gone.
    list->Reopen();
    EXPECT_EQ(list->AllKeys(), QList<int>{904});
}

TEST_F(GridCardsEsnTest, enter_opens_the_card_and_the_figure_typed_reaches_the_database)
{
    TGridCardsESN* list = OpenList();
    ASSERT_TRUE(list);
    GoTo(list, 902);
    QString name;
    // Has to exist before Return is pressed, since the card is a dialog and this callback is what
    // works in it and closes it.
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<TEsnCardForm*>(&dialog);
        ASSERT_TRUE(card);
        // Copied out while the dialog is alive and compared after it has closed.
        name = card->LFio()->text();
        // March, the place's month: the months after it take no figures yet.
        TypeInto(card->TaxGrid(), 4, 1, QStringLiteral("3000"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(clerk.Runs(), 1);
    EXPECT_EQ(name, QStringLiteral("Сидорова Ольга"));
    // Read from the database rather than from the grid, so it proves that OK saved the figure:
    // month 3 with 3000.00.
    EXPECT_EQ(Sums(902, "01"), QStringLiteral("3:3000.00:1"));
}

TEST_F(GridCardsEsnTest, the_print_menu_offers_the_individual_card_and_the_excel_form)
{
    TGridCardsESN* list = OpenList();
    ASSERT_TRUE(list);
    QMenu* print = list->MenuItem(QStringLiteral("nPrints"))->menu();
    ASSERT_TRUE(print);
    const QList<QAction*> items = print->actions();
    ASSERT_GE(items.size(), 3);
    ASSERT_TRUE(list->ReportItem());
    EXPECT_EQ(items.at(0), list->ReportItem());
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Карточка ЕСН-2011"));
    EXPECT_EQ(items.at(3)->objectName(), QStringLiteral("nPrintEsnCard"))
        << "second among the menu's own items, after the form";
    EXPECT_EQ(items.at(3)->text(), QStringLiteral("Печать карточки"));

    // This test does not call LoadTemplate, so the report ends with a message and the opener is
    // not reached, leaving the path empty.
    EXPECT_EQ(ShowForm(list, 901), QString());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
}

TEST_F(GridCardsEsnTest, the_excel_form_is_filled_from_the_shipped_template_and_read_back_by_another_reader)
{
    // The amount has half a kopeck on purpose: 1234567.885 must come out as 1234567.89 in M13,
    // which checks rounding on a large sum.
    Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) SELECT IncKey, 901, 2,"
                        " 1234567.885, 1, 1 FROM IncTypes WHERE Kind=10 AND Shifr='14'"));
    LoadTemplate();
    TGridCardsESN* list = OpenList();
    ASSERT_TRUE(list);
    const QString path = ShowForm(list, 901);
    ASSERT_FALSE(path.isEmpty()) << dialogs_.MessageTexts().join(u';').toStdString();
    const QJsonObject book = ReadXlsx(path);
    // The reader reports a failure through an "error" key, so this is checked before any cell is
    // trusted to be meaningful.
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    // Collects the coordinates of cells that still contain a brace, that is, template tags the
    // report left unfilled. Listing them in the failure text shows which ones.
    QStringList tags;
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (it.value().toObject().value(QStringLiteral("v")).toString().contains(u'{'))
            tags << it.key();
    EXPECT_TRUE(tags.isEmpty()) << tags.join(u',').toStdString();
    // January's own payments ("Sum1") and from the start of the year ("YSum1").
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B11")).value(QStringLiteral("v")).toDouble(), 10000.0);
    // The type is checked apart from the value: a sum written as text could still convert to 10000
    // but would not add up in Excel.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B11")).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    // For January the running total equals the month's own sum. By February it is 22000, so that
    // month adds 12000.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B12")).value(QStringLiteral("v")).toDouble(), 10000.0);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B14")).value(QStringLiteral("v")).toDouble(), 22000.0) << "YSum2";
    EXPECT_EQ(XlsxCell(book, QStringLiteral("C13")).value(QStringLiteral("v")).toDouble(), 300.0) << "NoTax2";
    EXPECT_EQ(XlsxCell(book, QStringLiteral("M13")).value(QStringLiteral("v")).toDouble(), 1234567.89)
        << "Posob2 in kopecks";
    EXPECT_EQ(Value(book, "B15"), QString()) << "March without payments is blank";
    // The certificate runs from March 2025 to May 2026, so it is in force for part of the card's
    // year and gets printed.
    EXPECT_EQ(Value(book, "D8"), QStringLiteral("МСЭ-1"));
    EXPECT_EQ(Value(book, "F8"), QStringLiteral("01.03.2025"));
    EXPECT_EQ(Value(book, "H8"), QStringLiteral("31.05.2026"));
    EXPECT_TRUE(Value(book, "A2").contains(QStringLiteral("МБОУ Школа № 5"))) << Value(book, "A2").toStdString();
    EXPECT_TRUE(Value(book, "A4").contains(QStringLiteral("Петров Петр Ильич"))) << Value(book, "A4").toStdString();
    // Only the start is compared, so a time after the date would not matter.
    EXPECT_TRUE(Value(book, "E6").startsWith(QStringLiteral("1970-04-05"))) << Value(book, "E6").toStdString();

    // A card without a certificate in force in its year.
    const QJsonObject other = ReadXlsx(ShowForm(list, 902));
    // Blank cells here also show that nothing of card 901, printed just before, carries over into
    // the next form.
    EXPECT_EQ(Value(other, "D8"), QString());
    EXPECT_EQ(Value(other, "F8"), QString());
    EXPECT_EQ(Value(other, "H8"), QString());
    EXPECT_EQ(Value(other, "B11"), QString());
}

} // namespace
