#pragma once

#include "tests/e2e/wagebook/wagebookdesk.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/sheets/gui/registries/gridbankexportlst.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QWizard>

// The clerk's steps of a month's play on Wagebook's desk, as he takes them
// from its windows: a code with its formula, a hiring, a task.
class MonthPlay : public WagebookDesk {
protected:
    using WagebookDesk::WagebookDesk;

    // Adds a code from the code list: the type's item of "Добавить", the
    // card's code, name and three task parameters, the formula typed on the
    // card's formulas page, and the card saved with F2.
    void AddCode(QWidget* codes, int type, int code, const QString& name, const QString& formula, bool longTerm = false)
    {
        bool formulaTyped = false;
        clerk_.On(QStringLiteral("FormNU"), [=, this, &formulaTyped](QWidget* card) {
            Clerk::Type(card, "eShifr", QString::number(code));
            Clerk::Type(card, "eName", name);
            Clerk::Pick(card, "cbPar1", QStringLiteral("%"));
            Clerk::Pick(card, "cbPar2", QStringLiteral("дни"));
            Clerk::Pick(card, "cbPar3", QStringLiteral("сумма"));
            // Printed in the pay slip, as its sum: the result lists show such codes.
            Clerk::Pick(card, "cbSlip", QStringLiteral("Сумма"));
            if (longTerm)
                for (QCheckBox* box : card->findChildren<QCheckBox*>())
                    if (box->text() == QStringLiteral("Долговременное") && !box->isChecked())
                        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
            auto* pages = card->findChild<QTabWidget*>(QStringLiteral("Pages"));
            ASSERT_NE(pages, nullptr);
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
            QApplication::processEvents();
            auto* page = card->findChild<TGridFormuls*>();
            ASSERT_NE(page, nullptr);
            clerk_.On(QStringLiteral("FormForml"), [=, &formulaTyped](QWidget* editor) {
                auto* body = editor->findChild<QPlainTextEdit*>(QStringLiteral("mBody"));
                ASSERT_NE(body, nullptr);
                QApplication::setActiveWindow(editor);
                body->setFocus();
                body->selectAll();
                Clerk::Key(body, Qt::Key_Delete);
                TypeText(body, formula);
                EXPECT_EQ(body->toPlainText(), formula);
                Clerk::Key(editor, Qt::Key_F2);
                formulaTyped = true;
            });
            page->Grid()->setFocus();
            Clerk::Key(page->Grid(), Qt::Key_Insert);
            QApplication::setActiveWindow(card);
            Clerk::Key(card, Qt::Key_F2);
        });
        QAction* add = codes->findChild<QAction*>(QStringLiteral("nAdd%1").arg(type));
        ASSERT_NE(add, nullptr);
        add->trigger();
        for (int i = 0; i < 200 && !formulaTyped; ++i)
            QTest::qWait(10);
        EXPECT_TRUE(formulaTyped) << code;
    }
    // "Справочники" > "Список подразделений", Ins, the card's code and
    // name, F2; the names the list then shows.
    QStringList AddSubdivision(const QString& shifr, const QString& name)
    {
        clerk_.On(QStringLiteral("FormSbd"), [shifr, name](QWidget* card) {
            Clerk::Type(card, "eShifr", shifr);
            Clerk::Type(card, "eName", name);
            Clerk::Key(card, Qt::Key_F2);
        });
        Menu("NRef10");
        auto* list = qobject_cast<TGridSpr*>(Clerk::Window(QStringLiteral("GridSbd")));
        EXPECT_NE(list, nullptr);
        if (!list)
            return {};
        QAbstractItemView* grid = list->Grid();
        grid->setFocus();
        Clerk::Key(grid, Qt::Key_Insert);
        const QStringList listed = Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Наименование")));
        list->close();
        return listed;
    }
    // The book's list window the last menu item opened.
    static TGridSpr* BookList()
    {
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<TGridSpr*>(w); list && list->isVisible())
                return list;
        return nullptr;
    }
    // Hires the person of the staff book with the admittance wizard from
    // "Приказы" > "Прием на работу", step by step, on the date (the order's,
    // the beginning's and the service's), with the personal account the
    // bank credits when given, on the budget; "Да" to the last question.
    // What more the clerk types on the step of the tax card is card's to
    // say; person, when given, chooses the source and the person first.
    void Hire(const QString& tabNum, const QString& salary, const QString& snils, const QString& order,
              const QString& date = QStringLiteral("01.03.2024"), const QString& account = QString(),
              const QString& podr = QStringLiteral("01"), const std::function<void(QWidget*)>& card = {},
              const QString& budget = QStringLiteral("М"), const std::function<void(QWidget*)>& person = {})
    {
        bool finished = false;
        clerk_.On(QStringLiteral("FormWizAdmittance"), [=, this, &finished](QWidget* w) {
            auto* wizard = qobject_cast<QWizard*>(w);
            ASSERT_NE(wizard, nullptr);
            QApplication::setActiveWindow(wizard);
            const auto next = [wizard](int expected) {
                ASSERT_EQ(wizard->currentId(), expected);
                QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
                QApplication::processEvents();
                ASSERT_EQ(wizard->currentId(), expected + 1) << "the wizard stayed on its step " << expected;
            };
            Clerk::Type(wizard, "eRegNum", order);
            Clerk::Type(wizard, "eRegDate", date);
            Clerk::Type(wizard, "eBegDate", date);
            next(0);
            // The person chosen first (another card of one hired before);
            // the number typed then is the new card's own.
            if (person)
                person(wizard);
            Clerk::Type(wizard, "eTabNum", tabNum);
            Clerk::Pick(wizard, "eType", QStringLiteral("Вольнонаемные"));
            Clerk::Type(wizard, "eBirthDay", QStringLiteral("12.05.1990"));
            Clerk::Type(wizard, "eYMD", QStringLiteral("030000"));
            Clerk::Type(wizard, "eYMDDate", date);
            Clerk::Type(wizard, "eKat", QStringLiteral("С"));
            Clerk::Type(wizard, "eOklad", salary);
            next(1);
            Clerk::Type(wizard, "eStNom", snils);
            Clerk::Type(wizard, "eDocNum", QStringLiteral("45 02 123456"));
            Clerk::Type(wizard, "eCity", QStringLiteral("Тверь"));
            Clerk::Type(wizard, "eStreet", QStringLiteral("Ленина"));
            Clerk::Type(wizard, "eBldNum", QStringLiteral("5"));
            if (card)
                card(wizard);
            next(2);
            Clerk::Type(wizard, "ePodr", podr);
            Clerk::Type(wizard, "eGrpCode", QStringLiteral("О"));
            Clerk::Type(wizard, "eBud", budget);
            Clerk::Type(wizard, "eClndr", QStringLiteral("П"));
            if (!account.isEmpty())
                Clerk::Type(wizard, "eAccount", account);
            next(3);
            next(4);
            next(5);
            dialogs_.AnswerMessage(mrYes);
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            QApplication::processEvents();
            finished = !wizard->isVisible();
        });
        auto* orders = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridDocs")));
        ASSERT_NE(orders, nullptr);
        QTest::mouseClick(orders->ButtonBar()->widgetForAction(orders->findChild<QAction*>(QStringLiteral("BtnStep"))),
                          Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(finished) << tabNum.toStdString();
    }
    // Dismisses the employee on the date with the wizard of "Приказы" >
    // "Увольнение", step by step, "Да" to the last question; the order
    // list is closed again. True when the wizard finished.
    bool Dismiss(const QString& tabNum, const QString& order, const QString& date)
    {
        bool dismissed = false;
        clerk_.On(QStringLiteral("FormWizDismissal"), [&](QWidget* w) {
            auto* wizard = qobject_cast<QWizard*>(w);
            ASSERT_NE(wizard, nullptr);
            QApplication::setActiveWindow(wizard);
            Clerk::Type(wizard, "eEmp", tabNum);
            Clerk::Type(wizard, "eRegNum", order);
            Clerk::Type(wizard, "eRegDate", date);
            Clerk::Type(wizard, "eBegDate", date);
            for (int step = 0; step < 5 && wizard->currentId() != wizard->pageIds().last(); ++step) {
                const int before = wizard->currentId();
                QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
                QApplication::processEvents();
                ASSERT_NE(wizard->currentId(), before) << "the wizard stayed on its step " << before;
            }
            dialogs_.AnswerMessage(mrYes);
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            QApplication::processEvents();
            dismissed = !wizard->isVisible();
        });
        Menu("nDocDismissal");
        auto* dismissals = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridDocs")));
        EXPECT_NE(dismissals, nullptr);
        if (!dismissals)
            return false;
        PressTool(dismissals, "BtnStep");
        dismissals->close();
        return dismissed;
    }
    // The order of calculation, through "Настройка" > "Порядок вычислений":
    // each code added before the first, so the last added comes first; the
    // editor's codes and conditions as the clerk read them before saving.
    QStringList OrderCodes(std::initializer_list<const char*> codes)
    {
        QStringList order;
        clerk_.On(QStringLiteral("GridRange"), [&](QWidget* editor) {
            auto* grid = editor->findChild<QAbstractItemView*>(QStringLiteral("Grid"));
            ASSERT_NE(grid, nullptr);
            for (const char* code : codes) {
                clerk_.On(QStringLiteral("FormRngIt"), [code](QWidget* step) {
                    QApplication::setActiveWindow(step);
                    Clerk::Type(step, "eRzCode", QString::fromLatin1(code));
                    Clerk::Click(step, "BtnOk");
                });
                QApplication::setActiveWindow(editor);
                grid->setFocus();
                Clerk::Key(grid, Qt::Key_Home, Qt::ControlModifier);
                Clerk::Key(grid, Qt::Key_Insert);
            }
            order = Clerk::Column(grid, 1) + Clerk::Column(grid, 3);
            auto* bar = editor->findChild<QToolBar*>(QStringLiteral("ToolBar"));
            ASSERT_NE(bar, nullptr);
            for (QAction* a : bar->actions())
                if (a->objectName() == QStringLiteral("BtnSave"))
                    QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
        });
        Menu("nRange");
        return order;
    }
    // Adds a task of the code for the employee from the task list's "Добавить".
    void AddTask(TGridCustomDataSet* tasks, const QString& tabNum, int code, const QString& sum = QString())
    {
        clerk_.On(QStringLiteral("FormSel"), [tabNum, code](QWidget* dialog) {
            Clerk::Type(dialog, "EmpCode", tabNum);
            auto* codes = dialog->findChild<QComboBox*>(QStringLiteral("NUCode"));
            ASSERT_NE(codes, nullptr);
            Clerk::Pick(dialog, "NUCode", codes->itemText(codes->findData(code)));
            Clerk::Click(dialog, "BtnOk");
        });
        clerk_.On(QStringLiteral("FormZdn"), [sum, this](QWidget* card) {
            Clerk::Pick(card, "eClc", calcName_);
            if (!sum.isEmpty())
                Clerk::Type(card, "ePSum", sum);
            Clerk::Click(card, "BtnOk");
        });
        PressTool(tasks, "BtnAdd");
    }
    // The personnel numbers the list window shows, each once, in order.
    static QStringList TabNumsShown(QWidget* list)
    {
        QStringList shown;
        for (QAbstractItemView* view : list->findChildren<QAbstractItemView*>())
            if (const int column = Clerk::ColumnOf(view, QStringLiteral("Таб.№")); column >= 0 && view->isVisible())
                shown += Clerk::Column(view, column);
        shown.removeDuplicates();
        shown.sort();
        return shown;
    }

    // "Настройка" > "Настройка ведомостей" > "Расчетные листки": the
    // three totals a pay slip prints, each row of the page "Общие"
    // clicked and its code typed after "Изменить".
    void SetUpPaySlips()
    {
        clerk_.On(QStringLiteral("RLSetForm"), [this](QWidget* form) {
            auto* page = form->findChild<QWidget*>(QStringLiteral("pgMain"));
            ASSERT_NE(page, nullptr);
            auto* grid = page->findChild<QTableWidget*>(QStringLiteral("Grid"));
            ASSERT_NE(grid, nullptr);
            const char* codes[] = {"900", "901", "300"};
            for (int row = 0; row < 3; ++row) {
                Clerk::ClickCell(grid, row, 0);
                dialogs_.AnswerInput(QString::fromLatin1(codes[row]));
                Clerk::Click(page, "BtnChange");
            }
            EXPECT_EQ(Clerk::Column(grid, 2),
                      (QStringList{QStringLiteral("Итого начислено"), QStringLiteral("Итого удержано"),
                                   QStringLiteral("К выдаче")}));
            Clerk::Click(form, "BtnOk");
        });
        Menu("NRlCfg");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || ':' || hCode, ',' ORDER BY NuCode) FROM zpRlSets"
                                        " WHERE Kind=1")),
                  QStringLiteral("0:900,1:901,4:300"));
    }
    // The sheets' defaults ("Настройка ведомостей" > "Платежная
    // ведомость": the code paid out) and an expense item ("Справочники" >
    // "Статья расходов", Ins in its list).
    void SetUpSheets()
    {
        SetSheetDefaults();
        AddExpenseItem();
    }
    // The clerk's defaults of the sheets: the code paid out.
    void SetSheetDefaults()
    {
        clerk_.On(QStringLiteral("LSSetForm"), [](QWidget* form) {
            Clerk::Type(form, "ENuCode", QStringLiteral("300"));
            EXPECT_EQ(Clerk::Find<QLabel>(form, "ENuCodeName")->text().trimmed(), QStringLiteral("К выдаче"));
            Clerk::Click(form, "BtnOk");
        });
        Menu("nPlatSet");
    }
    // "Справочники" > "Статья расходов", Ins: the item "211".
    void AddExpenseItem()
    {
        clerk_.On(QStringLiteral("FormRef"), [](QWidget* card) {
            Clerk::Type(card, "eShifr", QStringLiteral("211"));
            Clerk::Type(card, "eName", QStringLiteral("Заработная плата"));
            Clerk::Key(card, Qt::Key_F2);
        });
        Menu("NRef225");
        TGridSpr* items = BookList();
        ASSERT_NE(items, nullptr);
        items->Grid()->setFocus();
        Clerk::Key(items->Grid(), Qt::Key_Insert);
        items->close();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Shifr || ' ' || Name, ',') FROM ZpShz")),
                  QStringLiteral("211 Заработная плата"));
    }
    // "Ведомости" > "Платежные ведомости", "Генерация": the expense item
    // typed, "Создать проводки" ticked when post, F2; the sheet made is
    // printed at once, which the clerk saves to PDF and closes. The sheet
    // list is left open.
    TGridCustomDataSet* GenerateSheet(bool post = false, const QString& podr = QString(),
                                      const QString& comment = QString())
    {
        Menu("nLSHdr");
        auto* sheets = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridLsHVed")));
        EXPECT_NE(sheets, nullptr);
        if (!sheets)
            return nullptr;
        clerk_.On(QStringLiteral("FormLSMake"), [this, post, podr, comment](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Генерация ведомости"));
            Clerk::Type(dialog, "EShzCode", QStringLiteral("211"));
            if (!podr.isEmpty())
                Clerk::Type(dialog, "EPodr", podr);
            if (!comment.isEmpty())
                Clerk::Type(dialog, "EComm", comment);
            if (post) {
                auto* box = Clerk::Find<QCheckBox>(dialog, "CbProv");
                ASSERT_TRUE(box && box->isVisible());
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
                EXPECT_TRUE(box->isChecked());
            }
            Clerk::Key(dialog, Qt::Key_F2);
            // The number the window proposed when it opened can be taken by
            // another clerk before this one presses F2: told so, the clerk
            // takes the next free number ("...") and generates again.
            const auto numberTaken = [this] {
                const QStringList said = dialogs_.MessageTexts();
                return !said.isEmpty()
                       && (said.last() == QStringLiteral("Есть ведомость с таким же номером!")
                           || said.last().endsWith(QStringLiteral(" уже существует")));
            };
            for (int tries = 0; tries < 5 && dialog->isVisible() && numberTaken(); ++tries) {
                Clerk::Click(dialog, "BtnNextNum");
                Clerk::Key(dialog, Qt::Key_F2);
            }
        });
        // The print asks its options: the full names, "Печать".
        clerk_.On(QStringLiteral("PlatVedSetForm"), [](QWidget* dialog) {
            auto* full = Clerk::Find<QCheckBox>(dialog, "CbFullFio");
            ASSERT_NE(full, nullptr);
            if (!full->isChecked())
                QTest::mouseClick(full, Qt::LeftButton, {}, QPoint(5, full->height() / 2));
            Clerk::Click(dialog, "BtnPrint");
        });
        clerk_.On(QStringLiteral("PreviewForm"), [this](QWidget* preview) {
            sheetPdf_ = dir_.filePath(QStringLiteral("sheet.pdf"));
            dialogs_.AnswerFile(sheetPdf_);
            PressTool(preview, "NToPdf");
            Clerk::Key(preview, Qt::Key_Escape);
        });
        PressTool(sheets, "BtnGen");
        return sheets;
    }
    // "Ведомости" > "Экспорт в банк", "Добавить": on the registry's card
    // "Из ведомости" takes the sheet whose line in the chooser holds
    // mark (its number, or its comment), "OK" saves the card;
    // then "Закрыть реестр" ("Да") and "Сохранить" into file. The list
    // stays open (offers: the sheets the chooser offers; -1: not counted).
    // When the save is to lose its server session, the clerk answers "Да"
    // to connecting again.
    TGridCustomDataSet* SendToBank(const QString& mark, const QString& file, int offers = 1, bool lost = false)
    {
        Menu("nBankExport");
        auto* registries = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridBankExportHdr")));
        EXPECT_NE(registries, nullptr);
        if (!registries)
            return nullptr;
        clerk_.On(QStringLiteral("FormBankExport"), [this, mark, offers](QWidget* card) {
            auto* lines = card->findChild<TGridBankExportLst*>();
            ASSERT_NE(lines, nullptr);
            clerk_.On(QStringLiteral("BankSheetChooser"), [mark, offers](QWidget* chooser) {
                auto* list = chooser->findChild<QListWidget*>(QStringLiteral("lbSheets"));
                ASSERT_NE(list, nullptr);
                QStringList offered;
                for (int i = 0; i < list->count(); ++i) {
                    offered << list->item(i)->text();
                    if (list->item(i)->text().contains(mark)) {
                        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                          list->visualItemRect(list->item(i)).center());
                        QTest::keyClick(list, Qt::Key_Space);
                    }
                }
                if (offers >= 0) {
                    EXPECT_EQ(offered.size(), offers) << offered.join(u'|').toStdString();
                }
                Clerk::Click(chooser, "BtnOk");
            });
            PressTool(lines, "btnFromVed");
            registrySum_ = Clerk::Find<QLabel>(card, "lSum")->text();
            Clerk::Click(card, "BtnOk");
        });
        PressTool(registries, "BtnAdd");
        dialogs_.AnswerMessage(mrYes);
        PressTool(registries, "btnCloseBE");
        dialogs_.AnswerFile(file);
        if (lost)
            dialogs_.AnswerMessage(mrYes);
        PressTool(registries, "btnSave");
        return registries;
    }

    // The calculation the clerk names on his tasks.
    QString calcName_ = QStringLiteral("Основной");
    // The payment sheet printed at its generation, as a PDF.
    QString sheetPdf_;
    // The total the registry's card showed.
    QString registrySum_;
};
