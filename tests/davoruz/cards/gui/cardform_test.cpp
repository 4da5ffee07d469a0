#include "davoruz/cards/gui/cardform.h"

#include "tests/davoruz/cards/gui/cardfixture.h"

namespace {

TEST_F(CardFormTest, the_clerk_corrects_deductions_month_by_month_and_the_running_total_follows)
{
    TCardForm& card = OpenCard(901);
    ASSERT_TRUE(qobject_cast<TCardForm*>(&card));
    EXPECT_EQ(card.windowTitle().section(u' ', 0, 1), QStringLiteral("Налоговая карточка"));
    card.Pages()->setCurrentIndex(1);
    EXPECT_TRUE(card.StanDdcButton(0)->isChecked()) << "never set shows \"Да\"";
    EXPECT_TRUE(card.DdcRightBox(0)->isChecked());
    EXPECT_FALSE(card.DdcRightBox(1)->isChecked());
    EXPECT_TRUE(card.DdcRightBox(2)->isChecked());
    TNumericGrid* grid = DeductionGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("103"));
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("Сумма с н.г"));
    EnterAmount(grid, 3, 1, QStringLiteral("1000"));
    EnterAmount(grid, 5, 1, QStringLiteral("500"));
    QStringList running;
    for (int month = 1; month <= 6; ++month)
        running << grid->Value(month, 2).ToString();
    EXPECT_EQ(running,
              (QStringList{QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("1000.0000"),
                           QStringLiteral("1000.0000"), QStringLiteral("1500.0000"), QStringLiteral("1500.0000")}));
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)).replace(QChar(0xA0), u' '), QStringLiteral("1 500,00"));
    Shot(card, "cardform-deductions");
    card.Pages()->setCurrentIndex(0);
    Shot(card, "cardform");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT StanDdc || '/' || DdcRights FROM IncCards WHERE CardKey=901")),
              QStringLiteral("1/5"));
    EXPECT_EQ(Lines(901), QStringLiteral("103:3:1000.00:1 103:5:500.00:1"));
}

TEST_F(CardFormTest, the_save_checks_the_insurance_number_and_the_document_format)
{
    struct Case {
        QString stNom;
        QString docNum;
        QStringList messages;
    };
    const QString snilsQuestion =
        QStringLiteral("Контрольное число Страхового номера не совпадает с расчитанным. Желаете исправить?");
    const Case cases[] = {
        {QStringLiteral("112-233-445 95"), QStringLiteral("АБ123456"), {}},
        {QStringLiteral("112-233-445 96"), QStringLiteral("АБ123456"), {snilsQuestion}},
        {QStringLiteral("11223344595"), QStringLiteral("АБ123456"), {snilsQuestion}},
        {QStringLiteral("112-233-445 95"), QStringLiteral("AB123456"), {QStringLiteral("Неверный формат")}},
    };
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE IncCards SET RefCode=9001, DocNum=NULL, StNom=NULL WHERE CardKey=901"));
        OpenCard(901);
        dialogs_.Clear();
        dialogs_.SetDefaultMessageAnswer(mrYes);
        card_->GetRec()->FieldByName(QStringLiteral("StNom"))->SetAsString(c.stNom);
        card_->GetRec()->FieldByName(QStringLiteral("DocNum"))->SetAsString(c.docNum);
        card_->BindControls();
        const bool closed = Save();
        EXPECT_EQ(closed, c.messages.isEmpty()) << c.stNom.toStdString() << " " << c.docNum.toStdString();
        EXPECT_EQ(dialogs_.MessageTexts(), c.messages) << c.stNom.toStdString();
        if (c.messages.startsWith(snilsQuestion)) {
            EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Ошибка в Страховом номере"));
        }
        if (!closed) {
            EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(StNom,'-') FROM IncCards WHERE CardKey=901")),
                      QStringLiteral("-"));
            dialogs_.SetDefaultMessageAnswer(mrNo);
            card_->close();
            QApplication::processEvents();
        }
        card_.reset();
    }
}

TEST_F(CardFormTest, a_used_tab_number_is_refused_and_the_old_one_comes_back)
{
    OpenCard(901);
    Type("ETabNum", QStringLiteral("18"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Такой табельный номер уже используется.")});
    EXPECT_EQ(card_->findChild<QLineEdit*>(QStringLiteral("ETabNum"))->text(), QStringLiteral("17"));
    Type("ETabNum", QStringLiteral("Т'\\;--1"));
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    ASSERT_TRUE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TabNum FROM IncCards WHERE CardKey=901")), QStringLiteral("Т'\\;--1"));
}

TEST_F(CardFormTest, every_cell_is_closed_for_imported_data_or_without_the_right_to_change_it)
{
    struct Case {
        const char* what;
        int source;
        int right;
        bool open;
    };
    const Case cases[] = {
        {"hand corrections with the right", 1, 1, true},
        {"imported data only", 0, 1, false},
        {"a payroll place without the right", 2, 0, false},
    };
    for (const Case& c : cases) {
        TCardForm::RememberedSource() = c.source;
        IncRights().ZpChangeLevel = c.right;
        OpenCard(901);
        TNumericGrid* grid = DeductionGrid();
        ASSERT_TRUE(grid) << c.what;
        EXPECT_EQ(!grid->IsClosedCell(3, 1), c.open) << c.what;
        EnterAmount(grid, 3, 1, QStringLiteral("7"));
        EXPECT_EQ(grid->Value(3, 1) != Currency(), c.open) << c.what;
        card_->close();
        QApplication::processEvents();
        card_.reset();
    }
}

TEST_F(CardFormTest, a_new_card_of_a_payroll_place_without_a_person_makes_him_an_employee_at_the_books_root)
{
    rec_ = std::make_unique<TIncCardsRec>();
    rec_->FieldByName(QStringLiteral("iYear"))->SetAsInteger(2025);
    rec_->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
    rec_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(3);
    Show(kOpAdd);
    Type("ETabNum", QStringLiteral("33"));
    Type("EFamily", QStringLiteral("Орлова"));
    Type("EName", QStringLiteral("Анна"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT e.path || '|' || e.tabnum || '|' || e.family || '|' || c.MainSpr"
                                    " FROM IncCards c JOIN Employee e ON e.keyemp=c.MainCode WHERE c.CardNum=3"
                                    " AND c.iYear=2025")),
              QStringLiteral("\\|33|Орлова|3"));
}

TEST_F(CardFormTest, a_failed_month_list_keeps_the_card_as_it_was_and_open)
{
    OpenCard(901);
    Type("EFamily", QStringLiteral("Петрова"));
    EnterAmount(DeductionGrid(), 2, 1, QStringLiteral("300"));
    Exec(QStringLiteral("CREATE FUNCTION RefuseCardLine() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'строки не записаны'; END $$;"
                        " CREATE TRIGGER RefuseCardLine BEFORE INSERT ON IncLst FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseCardLine()"));
    EXPECT_FALSE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey=901")), QStringLiteral("Петров"));
    EXPECT_EQ(Lines(901), QString());
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("строки не записаны")));
    Exec(QStringLiteral("DROP TRIGGER RefuseCardLine ON IncLst"));
    EXPECT_TRUE(Save()) << "the card is still open and saves once the lines can be written";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncCards WHERE CardKey=901")), QStringLiteral("Петрова"));
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:300.00:1"));
}

TEST_F(CardFormTest, a_card_another_user_edits_opens_for_viewing_with_his_name)
{
    PgConnection other;
    other.Open(db_.Params());
    other.Exec(QStringLiteral("SELECT * FROM LwLockDoc('IncCards', '901', 'Налоговая карточка', 1, 'Петрова',"
                              " 'Вагебук')"));
    dialogs_.AnswerMessage(mrYes);
    OpenCard(901);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_EQ(card_->Mode(), kOpView);
    other.Close();
}

} // namespace

namespace {

TEST_F(CardFormTest, the_clerk_brings_the_payroll_results_into_the_open_card_keeping_his_corrections)
{
    Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place) VALUES (601, 3, 10, 1);"
                        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place) VALUES"
                        " (601, 101, '2025-02-01', '2025-02-01', 1234567.89, 1);"
                        "UPDATE IncTypes SET Code=101 WHERE Kind=2 AND Shifr='103'"));
    RegisterCardCommands();
    OpenCard(901);
    ASSERT_TRUE(card_->BtnImport()->isVisible());
    EnterAmount(DeductionGrid(), 4, 1, QStringLiteral("400"));
    int periods = 0;
    ModalDriver clerk([&](QDialog& dialog) {
        ++periods;
        EXPECT_TRUE(dialog.objectName() == QStringLiteral("PeriodForm"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QTest::mouseClick(card_->BtnImport(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(periods, 1);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Операция выполнена успешно."));
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:1234567.89:0 103:4:400.00:1"));
    TNumericGrid* grid = DeductionGrid();
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)), QStringLiteral("400,00")) << "corrections only";
    card_->CbSrcId()->setFocus();
    QTest::keyClick(card_->CbSrcId(), Qt::Key_Down);
    EXPECT_EQ(card_->CbSrcId()->currentText(), QStringLiteral("Суммарные данные"));
    EXPECT_EQ(TNumericGrid::DisplayAmount(grid->Cell(13, 1)).replace(QChar(0xA0), u' '),
              QStringLiteral("1 234 967,89"));
    EXPECT_EQ(TCardForm::RememberedSource(), 2) << "offered to the next card";
    EXPECT_TRUE(card_->isVisible());
}

} // namespace

namespace {

TEST_F(CardFormTest, each_dividend_figure_stands_under_its_own_caption_and_only_the_withheld_tax_is_stored_as_such)
{
    LoadIncCatalogue();
    OpenCard(901);
    card_->Pages()->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_TRUE(card_->DividendPage());
    TNumericGrid* grid = card_->DividendPage()->Grid();
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("Налог исчисленный"));
    EXPECT_TRUE(grid->IsClosedCell(1, 2)) << "the calculated tax is computed";
    EnterAmount(grid, 1, 1, QStringLiteral("1000"));
    EXPECT_EQ(grid->Value(1, 2).ToString(), QStringLiteral("60.0000")) << "6 % under \"Налог исчисленный\"";
    EnterAmount(grid, 1, 3, QStringLiteral("50"));
    EXPECT_EQ(grid->Value(1, 4).ToString(), QStringLiteral("10.0000")) << "the person's debt";
    ASSERT_TRUE(Save());
    EXPECT_EQ(Lines(901), QStringLiteral("1DvSum____:1:1000.00:1 1DvTax____:1:50.00:1"));
}

} // namespace
