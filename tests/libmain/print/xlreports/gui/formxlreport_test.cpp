/*
 * Operates the report window as a user would, typing parameter values, setting a filter and
 * pressing its buttons, and checks the workbook that comes out. The fixture extends a stored
 * report definition, saves and reloads it, and opens the window over it; callbacks replace the
 * desktop's document opener and the workbook printer and record what they are given. Typed text
 * goes through the grid's cell editor into the parameters of the shared report object, which the
 * run then reads. The window refers to that object, so it is created after the reload and
 * destroyed before the object is torn down.
 */
#include "libmain/print/xlreports/gui/formxlreport.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/gui/officefiles.h"
#include "tests/libmain/print/xlreports/xlfixture.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using xltest::kNasty;

// The report's window over the real server; what it hands to the desktop
// (the workbook to show, or to print with its copies) is caught.
class ReportWindow : public xltest::XLReportDb {
protected:
    void SetUp() override
    {
        XLReportDb::SetUp();
        // Besides the year: a date and a text, and a filter on the names.
        auto* date = static_cast<TXLParamItem*>(object->Params.AddNew());
        date->Name = QStringLiteral("Дата");
        date->ParType = TXLParamItem::ptDate;
        auto* text = static_cast<TXLParamItem*>(object->Params.AddNew());
        text->Name = QStringLiteral("Текст");
        text->DefValue = QStringLiteral("было");
        auto* field = static_cast<TXLFltItem*>(object->Filters.AddNew());
        field->Name = QStringLiteral("Имя");
        field->Title = QStringLiteral("Фамилия");
        field->FieldName = QStringLiteral("Name");
        field->FltType = 0;
        // Creates the filter's Field object from the item, which the next line already uses. The
        // filter then starts switched off, so it restricts nothing until a test turns it on.
        object->Filters.BuildField(*field);
        field->Field->SetIsOn(false);
        static_cast<TXLQueryItem*>(object->Queries.Item(0))->Lines = {
            QStringLiteral("SELECT Code, Name, Sum <#Сумма_прописью Sum SumTxt> FROM emp"),
            QStringLiteral("<#FilterSQL Code < 3>"), QStringLiteral("ORDER BY Code")};
        ASSERT_TRUE(object->SaveDefinition());
        // The window is to work on the definition as it was stored, not on the items built above.
        // After this the tests look parameters and filters up afresh instead of keeping the
        // earlier pointers.
        Reload();
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            // The workbook is read during the call, so the checks do not depend on how long the
            // file stays on disk.
            shownBook = ReadXlsx(path);
            return true;
        });
        previousPrinter = SetWorkbookPrinter([this](const QString& path, int copies, bool dialog) {
            // Recorded as file name, copies and dialog flag, the flag as 0 or 1: three copies
            // through the dialog give "Отчет.xlsx 3 1".
            printed << QStringLiteral("%1 %2 %3").arg(QFileInfo(path).fileName()).arg(copies).arg(dialog);
            printedPath = path;
            // The file has to be there while it is being printed; a test later checks that it is
            // gone once the run is over.
            EXPECT_TRUE(QFileInfo::exists(path));
            return true;
        });
        form = std::make_unique<TFormXLReport>(*object, nullptr);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The window holds a reference to the report object, so it goes before the base class
        // cleans up.
        form.reset();
        SetDocumentOpener(previousOpener);
        SetWorkbookPrinter(previousPrinter);
        XLReportDb::TearDown();
    }
    template <typename T>
    T* Child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Types into the value cell of the parameter as a user does.
    void TypeValue(const QString& param, const QString& text)
    {
        QTableWidget* grid = form->GridParam();
        // The grid is on the second page and must be visible to take a click and the focus.
        Child<QTabWidget>("Pages")->setCurrentIndex(1);
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == param)
                row = r;
        ASSERT_GE(row, 0) << param.toStdString();
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(grid->currentRow(), row);
        QTest::keyClick(grid, Qt::Key_F2);
        // The view may delete the editor after the commit. QPointer turns null then, which the
        // wait at the end relies on.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        // Typing an empty string would leave the selected old text in place, so it is deleted with
        // a key press.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes the editor from its event queue.
        QTRY_VERIFY(editor.isNull() || !editor->isVisible());
    }
    QString CellText(int row) { return form->GridParam()->item(row, 1)->text(); }
    TXLParamItem* Param(const char* name)
    {
        // The name is decoded as UTF-8 because the callers pass Cyrillic literals.
        return static_cast<TXLParamItem*>(object->Params.FindByName(QString::fromUtf8(name)));
    }

    std::unique_ptr<TFormXLReport> form;
    TDocumentOpener previousOpener;
    TWorkbookPrinter previousPrinter;
    QStringList shown;
    QJsonObject shownBook;
    QStringList printed;
    QString printedPath;
};

TEST_F(ReportWindow, shows_the_filter_and_the_parameters_the_user_fills_in)
{
    auto* pages = Child<QTabWidget>("Pages");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Фильтр"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Параметры"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Мой отчет"));
    QTableWidget* grid = form->GridParam();
    // The fixture's year comes first, then the date and the text in the order SetUp added them.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Год"));
    EXPECT_EQ(CellText(0), QStringLiteral("2024"));
    EXPECT_EQ(CellText(1), QString()) << "no date";
    EXPECT_EQ(CellText(2), QStringLiteral("было"));
    pages->setCurrentIndex(1);
    Shot(*form, "formxlreport");
}

TEST_F(ReportWindow, typed_values_are_read_day_first_and_an_emptied_text_is_empty)
{
    TypeValue(QStringLiteral("Дата"), QStringLiteral("05.12.2020"));
    // 05.12.2020 is 5 December; read month first it would be 12 May.
    EXPECT_EQ(Param("Дата")->AsDate(), TDateTime::FromDate(2020, 12, 5));
    EXPECT_EQ(CellText(1), QStringLiteral("05.12.2020"));
    // February has no 31st, so the value becomes the zero date and the cell is emptied; the valid
    // date typed before does not survive.
    TypeValue(QStringLiteral("Дата"), QStringLiteral("31.02.2020"));
    EXPECT_TRUE(Param("Дата")->AsDate().IsZero());
    EXPECT_EQ(CellText(1), QString());
    TypeValue(QStringLiteral("Текст"), QString());
    EXPECT_EQ(Param("Текст")->Value, QVariant(QString())) << "not the integer 0";
    EXPECT_EQ(CellText(2), QString());
    TypeValue(QStringLiteral("Текст"), kNasty);
    EXPECT_EQ(Param("Текст")->AsString(), kNasty);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << "Enter in the grid does not run the report";
    EXPECT_EQ(Log(), QString());
}

TEST_F(ReportWindow, an_empty_required_year_stops_the_run_with_its_name)
{
    // A year of 0 counts as empty for this required parameter.
    TypeValue(QStringLiteral("Год"), QStringLiteral("0"));
    QTest::mouseClick(Child<QPushButton>("BtnOk"), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Параметр \"Год\" не должен быть пустым")});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Log(), QString()) << "nothing ran";
}

TEST_F(ReportWindow, show_builds_the_workbook_with_the_typed_year_and_the_filter)
{
    TypeValue(QStringLiteral("Год"), QStringLiteral("2025"));
    // The filter: names typed with a quote and a comment dash.
    auto* name = static_cast<TFltString*>(object->Filters.Item(0)->Field);
    // The cast relies on the type of field that SetUp's FltType of 0 builds, a text filter.
    name->SetRowText(0, kNasty);
    name->SetIsOn(true);
    QTest::mouseClick(Child<QPushButton>("BtnOk"), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1) << dialogs.MessageTexts().join(u'\n').toStdString();
    ASSERT_FALSE(shownBook.contains(QStringLiteral("error")));
    EXPECT_EQ(XlsxCell(shownBook, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Отчет за 2025 год"));
    EXPECT_EQ(XlsxCell(shownBook, QStringLiteral("A2")).value(QStringLiteral("v")).toString(), kNasty)
        << "only the employee the filter names";
    EXPECT_EQ(XlsxCell(shownBook, QStringLiteral("A6")).value(QStringLiteral("v")).toString(), QStringLiteral("Итого"));
    // The log shows the order: the step before the report already sees the typed year, and the
    // step after it comes last.
    EXPECT_EQ(Log(), QStringLiteral("before 2025|after"));
}

TEST_F(ReportWindow, print_takes_at_least_one_copy_and_leaves_no_file_behind)
{
    auto* copies = Child<QLineEdit>("eCopyCount");
    copies->clear();
    // Zero copies are raised to 1, both in what is printed and in the field itself.
    QTest::keyClicks(copies, QStringLiteral("0"));
    QTest::mouseClick(Child<QPushButton>("BtnPrint"), Qt::LeftButton);
    EXPECT_EQ(printed, QStringList{QStringLiteral("Отчет.xlsx 1 0")})
        << dialogs.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(copies->text(), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(printedPath)) << "the run's file goes with the run";
    copies->clear();
    QTest::keyClicks(copies, QStringLiteral("3"));
    QTest::mouseClick(Child<QPushButton>("BtnDialog"), Qt::LeftButton);
    // The second print is read with value(), which yields an empty string when there was none, so
    // a failure is reported instead of an index going out of range.
    EXPECT_EQ(printed.value(1), QStringLiteral("Отчет.xlsx 3 1"));
}

} // namespace
