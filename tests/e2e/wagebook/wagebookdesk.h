#pragma once

#include "payroll/work/gui/mainform.h"

#include "libmain/forms/lwformlist.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioninfo.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/exchange/gui/wholewagebook.h"
#include "payroll/reports/gui/formfltrl.h"
#include "payroll/work/wgbkarm.h"
#include "tests/e2e/clerk.h"
#include "tests/payroll/work/gui/closemainform.h"
#include "tests/payroll/work/wgbkforget.h"
#include "tests/support/clerkalias.h"
#include "tests/support/main/wagebookseams.h"
#include "tests/support/programinstall.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"
#include "tests/support/testdatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

// Ends a Wagebook run of a test as the program ends: its main window and
// what it opened, the session, the calculation window and the pay slips'
// filters that live as long as the program, and what the run read at its
// start. (The program's windows, the book choice among them, stay
// installed for the process, as the program installs them once.)
inline void EndWagebook(std::unique_ptr<TMainForm>& form, std::unique_ptr<TWgbkArm>& arm)
{
    CloseMainForm(form);
    if (arm) {
        if (arm->Started) {
            arm->FinishSession();
            arm->Finish();
        }
        arm.reset();
    }
    FreeCalcForm();
    // The pay slips' filters live as long as the program and offer the
    // month that was current when they were first opened: a next start in
    // the process begins without them, as a program started again does.
    for (TFltRL* filter : qApp->findChildren<TFltRL*>(Qt::FindDirectChildrenOnly))
        delete filter;
    ForgetWgbkRun();
}

// Wagebook's main window in front of the clerk "kassir", who has every
// payroll right, over the place "Главная касса" and the calculation
// "Основной" (both in the database before the start). The data the clerk
// finds is written by the test's own SQL before Start().
class WagebookDesk : public ::testing::Test {
protected:
    // database: a database another process's run made, to join it; empty:
    // a fresh one.
    explicit WagebookDesk(const QString& database = QString()) : db_(database) {}

    // The program as its main installs it, once for the process.
    static void SetUpTestSuite() { InstallAsMain(&WholeWagebookProgram, &WagebookSeams); }
    void SetUp() override
    {
        ExpectInstalledAsMain(&WholeWagebookProgram);
        Seed();
        // The clerk's own settings file: what one start writes there (the
        // last login, say) is not the next test's.
        UseProgramSettingsFile(dir_.filePath(QStringLiteral("wagebook.ini")));
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("wagebook.usr")));
        SetProgramSettings(ini_.get());
        SetUserSettings(usr_.get());
        if (!firstStart_) {
            const QString s = QStringLiteral("ПараметрыПользователя");
            ini_->WriteInteger(s, QStringLiteral("РасчетноеМесто"), 1);
            ini_->WriteInteger(s, QStringLiteral("ТекущийРасчет"), 1);
        }
        // The clerk's computer names the database by the alias the program
        // looks for first.
        UseClerkAlias(dir_.path(), ClerkAlias());
        previousId_ = ProgramId();
        ProgramId() = QString();
    }
    // What the clerk finds at his first start: himself with every payroll
    // right (a list right at its last value, a set right with every action of
    // it), the place and the calculation.
    virtual void Seed()
    {
        Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (1, user_name(), 'kassir');"
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Главная касса', 1, '2024-03-01');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, 'kassir');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
            "INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
            " SELECT RKey, 1, 1, CASE WHEN Kind=2 THEN split_part(VarLst, ';',"
            "  array_length(string_to_array(VarLst, ';'), 1)) WHEN Kind=3 THEN VarLst ELSE 'Да' END"
            " FROM DefRights WHERE Path='Вагебук' AND COALESCE(IsGrp, 0)=0"));
    }
    // The parameters of the alias the clerk's computer names the database
    // by; its user is the login the administrator made a clerk.
    virtual PgParams ClerkAlias() { return db_.Params(); }
    // Starts the program: the first start asks the current values.
    void Start()
    {
        arm_ = std::make_unique<TWgbkArm>(QStringList{QStringLiteral("wagebook")});
        arm_->SetCurrent();
        clerk_.On(QStringLiteral("FormSelDefault"), [this](QWidget* dialog) { AnswerCurrentValues(dialog); });
        form_ = std::make_unique<TMainForm>();
        ASSERT_TRUE(form_->StartArm());
        form_->show();
        QApplication::processEvents();
    }
    // What the clerk answers to "Текущие значения" at the start.
    virtual void AnswerCurrentValues(QWidget* dialog)
    {
        Clerk::Pick(dialog, "eCalc", QStringLiteral("Основной"));
        Clerk::Pick(dialog, "ePlace", QStringLiteral("Главная касса"));
        Clerk::Click(dialog, "BtnOk");
    }
    void TearDown() override
    {
        // What the program said tells why a window stayed open.
        EXPECT_TRUE(clerk_.Surprises().isEmpty()) << clerk_.Surprises().join(u',').toStdString()
                                                  << "; messages: " << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(dialogs_.PendingAnswers(), 0);
        EXPECT_TRUE(clerk_.AllDone()) << clerk_.Pending().join(u',').toStdString();
        EndWagebook(form_, arm_);
        UseAliasFile(QString());
        UseProgramSettingsFile(QString());
        // The next start logs in anew, as a program started again does.
        FreeProgramSettings();
        ProgramId() = previousId_;
    }

    QString Label(const char* name)
    {
        auto* label = form_->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Clicks the item of the main menu bar's menu as the user does.
    void Menu(const char* item)
    {
        QAction* action = form_->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // "Задания" > "Список заданий": the list asks its filter first, which
    // the clerk takes as it stands.
    void OpenTaskList()
    {
        clerk_.On(QStringLiteral("FltForm"), [](QWidget* dialog) { Clerk::Click(dialog, "ButOk"); });
        Menu("nAllZdn");
    }
    // "Результаты" > "Рассчитать работников" for all the place's employees;
    // what the run's window had to say is kept in calcMessages_. The clerk
    // answers the run's window once the run has ended.
    void CalculateAll()
    {
        clerk_.On(QStringLiteral("FormClcFlt"), [](QWidget* dialog) {
            auto* all = dialog->findChild<QRadioButton*>(QStringLiteral("rbRange3"));
            ASSERT_NE(all, nullptr);
            QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, 4));
            Clerk::Click(dialog, "BtnOk");
        });
        calcMessages_.clear();
        clerk_.Whenever(
            QStringLiteral("FormCalc"),
            [this](QWidget* progress) {
                auto* messages = progress->findChild<QPlainTextEdit*>(QStringLiteral("RList"));
                ASSERT_NE(messages, nullptr);
                calcMessages_ = messages->toPlainText().trimmed();
                Clerk::Click(progress, "BtnCancel");
            },
            RunEnded);
        Menu("nCalcPlace");
    }
    // The end of a run, as the clerk sees it in the run's window: its button
    // no longer interrupts the run but closes the window.
    static bool RunEnded(QWidget* progress)
    {
        auto* button = progress->findChild<QAbstractButton*>(QStringLiteral("BtnCancel"));
        return button && button->text() == QStringLiteral("Закрыть");
    }
    // The sums of the month's results, employee by employee, as
    // "tabnum:code=sum" in the order of the numbers and codes.
    QString Results(const char* month)
    {
        return Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || r.NuCode || '=' || r.Rez::numeric(12,2), ','"
                                     " ORDER BY e.TabNum, r.NuCode) FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode"
                                     " WHERE r.CalcMY='%1'")
                          .arg(QString::fromLatin1(month)));
    }
    // "Результаты" > "Печать расчетных листков", "Просмотр": the preview's
    // "В PDF" saves the slips into file, the preview is closed and the
    // dialog that comes back is left with "Отказ". The text of the PDF as
    // pdftotext reads it.
    QString PrintPaySlipsToPdf(const QString& file)
    {
        clerk_.On(QStringLiteral("FormFltRL"), [](QWidget* dialog) { Clerk::Click(dialog, "ButOk"); });
        clerk_.On(QStringLiteral("PreviewForm"), [this, file](QWidget* preview) {
            preview->resize(1000, 760);
            QApplication::processEvents();
            Shot(*preview, "payslip-preview");
            dialogs_.AnswerFile(file);
            PressTool(preview, "NToPdf");
            Clerk::Key(preview, Qt::Key_Escape);
        });
        clerk_.On(QStringLiteral("FormFltRL"), [](QWidget* dialog) { Clerk::Click(dialog, "ButCancel"); });
        Menu("NPrintRLst");
        return PdfText(file);
    }
    // The text of the PDF as an independent reader gives it, laid out.
    static QString PdfText(const QString& file) { return Clerk::PdfText(file, true); }
    // Clicks the tool of the window's button bars that stands for the action.
    static void PressTool(QWidget* window, const char* name) { Clerk::PressTool(window, name); }
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    void Exec(const QString& sql) { db_.Connection().Exec(sql); }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    Clerk clerk_;
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    std::unique_ptr<TLwIniFile> usr_;
    std::unique_ptr<TWgbkArm> arm_;
    std::unique_ptr<TMainForm> form_;
    QString previousId_;
    QString calcMessages_;
    // The clerk's first start: he remembers no current values yet.
    bool firstStart_ = false;
};
