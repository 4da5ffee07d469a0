/*
 * Works through the monthly return's windows with real clicks and keys: the list, the period
 * dialog, the record's card, the saved file and the Excel form. The tests either add months
 * through the list or compute them beforehand with CalcNdfl6Month, then check both what the window
 * shows and what the database holds. Modal dialogs block the click that opens them, so a
 * ModalDriver is set up before the click and answers from inside it. Cards are switched to
 * non-modal instead and looked up among the application's top-level windows.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/util/protocol.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/certs/gui/ndfl6clerkfixture.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/shots.h"
#include "tests/support/xlsxread.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

class Ndfl6WindowsTest : public Ndfl6ClerkTest {
protected:
    void TearDown() override
    {
        // The list must be gone before the base resets the session and the rights and takes down
        // its own part.
        list_.reset();
        Ndfl6ClerkTest::TearDown();
    }
    // Set up the session and the records before calling this, since the list is executed here. The
    // list stays owned by list_, and a second call replaces it, which makes the earlier pointer
    // invalid.
    davoruz::TGridNdfl6* Open()
    {
        list_ = std::make_unique<davoruz::TGridNdfl6>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        return list_.get();
    }
    // Clicks the toolbar widget rather than triggering the action, so the click passes through the
    // button as a user's would. A failed ASSERT leaves only this helper, and the test itself goes
    // on.
    void Click(QAction* action)
    {
        ASSERT_NE(action, nullptr);
        QWidget* button = list_->ButtonBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The column is looked up by its title, so the order of columns does not matter. Non-breaking
    // spaces become plain ones to let "30 000,00" be typed normally in the expectations. An
    // unknown title returns a text naming it, which then shows up in the failed comparison.
    QString CellText(davoruz::TGridNdfl6* list, int row, const QString& title)
    {
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString().replace(QChar(0xA0), u' ');
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    // Gives -1 when there is no data set, to tell that apart from an open list with no rows.
    int Rows() { return list_->GetDataSet() ? list_->GetDataSet()->RowCount() : -1; }

    std::unique_ptr<davoruz::TGridNdfl6> list_;
    QTemporaryDir dir_;
};

TEST_F(Ndfl6WindowsTest, adding_computes_the_chosen_month_and_the_list_shows_it_as_accountants_read_it)
{
    Open();
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("НДФЛ 6 (по месяцам)"));
    EXPECT_EQ(list_->YearSpinEdit()->value(), 2026);
    EXPECT_FALSE(list_->EReg()->isEnabled()) << "only the head RUZ chooses";
    const QList<QAction*> bar = list_->ButtonBar()->actions();
    // The save button stands right after the report item where there is one, and first in the bar
    // otherwise.
    EXPECT_EQ(bar.indexOf(list_->SaveXmlButton()), list_->ReportItem() ? 1 : 0);
    QStringList seen;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* period = qobject_cast<TPeriodForm*>(&dialog);
        ASSERT_NE(period, nullptr) << dialog.objectName().toStdString();
        seen << QString::number(period->EMY()->GetMonth()) + u'.' + QString::number(period->EMY()->GetYear());
        // Enter accepts the month as offered, which is February 2026 from the fixture's main
        // parameters.
        QTest::keyClick(period, Qt::Key_Return);
    });
    Click(list_->Button(QStringLiteral("BtnAdd")));
    EXPECT_EQ(seen, QStringList{QStringLiteral("2.2026")});
    EXPECT_EQ(Records(),
              QStringLiteral("%1 0 1 30000.00 1400.00 3900.00").arg(Int(QStringLiteral("SELECT ID FROM IncNdfl6"))));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg FROM IncNdfl6")), QStringLiteral("5"));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(CellText(list_.get(), 0, QStringLiteral("Месяц")), QStringLiteral("февраль"));
    EXPECT_EQ(CellText(list_.get(), 0, QStringLiteral("Доход")), QStringLiteral("30 000,00"));
    EXPECT_EQ(CellText(list_.get(), 0, QStringLiteral("Налог")), QStringLiteral("3 900,00"));
    EXPECT_EQ(CellText(list_.get(), 0, QStringLiteral("RUZ")),
              Scalar(QStringLiteral("SELECT Name FROM LwReg WHERE Id=5")));
    Shot(*list_, "gridndfl6");

    // From the beginning of the year: January and February, in that order.
    QTest::mouseClick(list_->EBegYear(), Qt::LeftButton);
    Click(list_->Button(QStringLiteral("BtnAdd")));
    // Ordered by ID, the result tells the records' age. February from the first click keeps its
    // smaller ID and January gets the next one, hence "2,1"; a February record inserted anew after
    // January would give "1,2".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EXTRACT(MONTH FROM CalcMY)::text, ',' ORDER BY ID)"
                                    " FROM IncNdfl6")),
              QStringLiteral("2,1"));
    EXPECT_EQ(Rows(), 2);
    // Cancel computes nothing; another year shows its own months.
    clerk.SetDrive([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    Click(list_->Button(QStringLiteral("BtnAdd")));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6")), 2);
    // One key press down takes the year from 2026 to 2025, where nothing was computed, so the list
    // is open but empty.
    list_->YearSpinEdit()->setFocus();
    QTest::keyClick(list_->YearSpinEdit(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(Ndfl6WindowsTest, a_regional_head_without_a_chosen_ruz_gets_no_reaction)
{
    // Set before the list opens, because the fixture has already made RUZ 5 the current one.
    SetCurCou(kRegionHeadCou);
    Open();
    list_->EReg()->setCurrentIndex(list_->EReg()->findData(0));
    ASSERT_EQ(list_->ChosenReg(), 0);
    // No answer is given to this driver: it serves only to count dialogs, and none may appear.
    ModalDriver clerk;
    Click(list_->Button(QStringLiteral("BtnAdd")));
    EXPECT_EQ(clerk.Runs(), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6")), 0);
}

// The record's card shows the month's figures and, on its page, the lines
// with the sheet they came from.
TEST_F(Ndfl6WindowsTest, the_card_shows_the_record_and_its_payment_lines)
{
    CalcNdfl6Month(2026, 2, 5);
    Open();
    // Without this the click would wait for the card to close, and the test could not inspect it.
    list_->CardsNonModal = true;
    Click(list_->Button(QStringLiteral("BtnView")));
    davoruz::TFormNdfl6* card = nullptr;
    // The click hands back no pointer to the card, so it is searched for by type, skipping windows
    // that are not visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<davoruz::TFormNdfl6*>(w); found && found->isVisible())
            card = found;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Edit(QStringLiteral("SumDox"))->text().replace(QChar(0xA0), u' '), QStringLiteral("30 000,00"));
    EXPECT_EQ(card->Edit(QStringLiteral("Cnt"))->text(), QStringLiteral("1"));
    // The record's period is its month, not the day that stands for it.
    auto* period = card->findChild<TMonthYearEdit*>(QStringLiteral("ECalcMY"));
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->MonthEdit()->currentText(), QStringLiteral("Февраль"));
    EXPECT_EQ(period->GetYear(), 2026);
    auto* pages = card->findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Записи о выплатах"));
    auto* lines = qobject_cast<davoruz::TGridNdfl6Lst*>(card->GetPageForm(0));
    ASSERT_NE(lines, nullptr);
    QApplication::processEvents();
    QAbstractItemModel* model = lines->Grid()->model();
    ASSERT_EQ(model->rowCount(), 1);
    QStringList texts;
    // All cells of the line are gathered first, so the checks below ask whether a value is shown
    // and not in which column.
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->data(model->index(0, c)).toString().replace(QChar(0xA0), u' ');
    EXPECT_TRUE(texts.contains(QStringLiteral("10.02.2026"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("11.02.2026"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("30 000,00"))) << texts.join(u'|').toStdString();
    Shot(*card, "formndfl6");

    // The page's list has its own flag, separate from the main list's. Click() cannot be used
    // here, since it looks for the button in the toolbar of list_.
    lines->CardsNonModal = true;
    QTest::mouseClick(lines->ButtonBar()->widgetForAction(lines->Button(QStringLiteral("BtnView"))), Qt::LeftButton);
    QApplication::processEvents();
    davoruz::TFormNdfl6Lst* line = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<davoruz::TFormNdfl6Lst*>(w); found && found->isVisible())
            line = found;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ESheet()->text(), QStringLiteral("7 от 09.02.2026"));
    Shot(*line, "formndfl6lst");
    // The line's card was opened from the record's card, so it is closed first.
    QTest::keyClick(line, Qt::Key_Escape);
    QTest::keyClick(card, Qt::Key_Escape);
    QApplication::processEvents();
}

// "Сохранить XML": the period dialog, the file the clerk names, and the
// records it took marked as sent in the list.
TEST_F(Ndfl6WindowsTest, saving_the_file_asks_the_period_and_marks_the_months_sent)
{
    CalcNdfl6Month(2026, 2, 5);
    Open();
    const QString path = dir_.filePath(QStringLiteral("квартал.xml"));
    // The file name is prepared in advance, because it is asked for while the click below is still
    // running.
    dialogs_.AnswerFile(path);
    QStringList seen;
    ModalDriver clerk([&](QDialog& dialog) {
        if (auto* filter = qobject_cast<davoruz::TFormFltNdfl6*>(&dialog)) {
            // Noted before anything is changed, so that the values are the dialog's own defaults.
            seen << filter->windowTitle() << filter->EPeriod()->currentText()
                 << QString::number(filter->EYear()->value()) << filter->EReg()->currentText();
            EXPECT_FALSE(filter->EReg()->isEnabled());
            // The first quarter, chosen by key.
            filter->EPeriod()->setFocus();
            // One step up leads from the half-year to the quarter, the entry just above it.
            QTest::keyClick(filter->EPeriod(), Qt::Key_Up);
            EXPECT_EQ(filter->EPeriod()->currentText(), QStringLiteral("квартальный"));
            Shot(*filter, "formfltndfl6");
            QTest::mouseClick(filter->BtnOk(), Qt::LeftButton);
        } else {
            // Any other dialog that comes up during the save is accepted with Enter, so that the
            // click can return.
            QTest::keyClick(&dialog, Qt::Key_Return);
        }
    });
    {
        // 20 April falls in the second quarter, which is why the half-year is offered at first.
        // The block keeps the fixed date to this one click.
        FixedToday today(TDateTime::FromDate(2026, 4, 20));
        Click(list_->SaveXmlButton());
    }
    // Stops the test before seen[3] is read if the filter never appeared.
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.mid(0, 3),
              (QStringList{QStringLiteral("Фильтр"), QStringLiteral("за полугодие"), QStringLiteral("2026")}))
        << "today's quarter at first";
    // Only the number is compared: the fixture's insert keeps a name already stored for RUZ 5, so
    // the name itself may differ.
    EXPECT_TRUE(seen[3].startsWith(QStringLiteral("5 - ")));
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("ndfl6-5.01.xsd")), QString());
    EXPECT_FALSE(CellText(list_.get(), 0, QStringLiteral("Дата отправки")).isEmpty());
    // February is the only month computed, so the quarter holds exactly one record to mark.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncNdfl6 WHERE DateSend IS NOT NULL")), 1);
}

QByteArray Ndfl6Template()
{
    QFile file(TestSourceDir() + QStringLiteral("/reports/ndfl6-form.xlsx"));
    // An unreadable file gives an empty array rather than a failure here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(Ndfl6WindowsTest, the_excel_form_is_filled_box_by_box_from_the_shipped_template)
{
    CalcNdfl6Month(2026, 2, 5);
    Open();
    TRepMenuItem* item = list_->ReportItem();
    ASSERT_NE(item, nullptr);
    // Home picks the first period in the list. Enter then accepts this dialog, and any other as
    // well.
    ModalDriver clerk([](QDialog& dialog) {
        if (auto* filter = qobject_cast<davoruz::TFormFltNdfl6*>(&dialog)) {
            filter->EPeriod()->setFocus();
            QTest::keyClick(filter->EPeriod(), Qt::Key_Home);
        }
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    // Triggers the sub-items of the given kind, so the same step can be run before and after the
    // template is stored.
    const auto trigger = [item](int kind) {
        for (TRepMenuItem* sub : item->KindItems())
            if (sub->Kind == kind)
                sub->trigger();
        QApplication::processEvents();
    };
    trigger(2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_EQ(clerk.Runs(), 0) << "no period asked without a template";
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ('Форма 6-НДФЛ', 'Davoruz', $1)"),
        {Ndfl6Template()});
    QString opened;
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened = path;
        return true;
    });
    trigger(2);
    // Put back before the assertion below, which may leave the test while the opener still refers
    // to the local variable.
    SetDocumentOpener(previous);
    ASSERT_FALSE(opened.isEmpty()) << dialogs_.MessageTexts().join(u';').toStdString();
    const QJsonObject cells = ReadXlsx(opened).value(QStringLiteral("cells")).toObject();
    QStringList texts;
    // Each cell becomes an "address=value" text. Searching the list needs a whole match, as with
    // "B2=0", while searching the joined string finds a value at whatever address it landed.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        texts << it.key() + u'=' + it.value().toObject().value(QStringLiteral("v")).toVariant().toString();
    const QString all = texts.join(u';');
    // A brace left anywhere would be a tag that was not filled.
    EXPECT_FALSE(all.contains(u'{')) << all.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("B2=0"))) << all.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("C2=0"))) << all.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("D2=7"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("=10.02.2026"))) << all.toStdString();
    // The whole part is padded with dashes to fifteen places: five digits of 30000 and ten dashes,
    // then the point and the kopecks.
    EXPECT_TRUE(all.contains(QStringLiteral("=30000----------.00"))) << all.toStdString();
}

} // namespace
