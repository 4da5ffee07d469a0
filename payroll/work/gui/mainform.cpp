/*
 * Builds the payroll's main window with its menus, status strip and optional area for child
 * windows, and runs the commands behind the menu items. An item's object name is its key: the same
 * name is used to enable it, to hide it and to find its command, so the menus must be built before
 * anything looks an item up. BuildRefMenu later adds the items that depend on the branch, the
 * messages and the summary sheets, and ties the window to the current values. From then on a
 * change of those values leads to RefreshStatus, which rewrites the strip and applies the user's
 * rights to the menus again.
 */
#include "payroll/work/gui/mainform.h"

#include "libmain/comp/statusitem.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/messages/messection.h"
#include "libmain/records/recsource.h"
#include "libmain/refs/customref.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/refs/gui/userrefwindows.h"
#include "payroll/refs/zpplace.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/gui/formclcflt.h"
#include "payroll/work/gui/monthpicker.h"
#include "payroll/work/monthtransition.h"
#include "payroll/work/svodsheets.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"

#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Items that are there for the organisations that use them and hidden
// everywhere else.
const char* const kHiddenAtStart[] = {
    "nRepNad",     "NZpSvod",  "nCfgProvVd",  "nStaffs",   "nStaffLst", "nDocsStaffLst",     "NHelpProg",
    "prPL2012",    "NListCnt", "nDocPostOff", "nRPlatVed", "NIncByAge", "NVznosNaPensStrah", "NGridLsVedNachDenDov",
    "nCloseCalcMY"};

// The result is null when the arm is of another kind or there is none, so callers test it before
// use.
TWgbkArm* PayrollArm()
{
    return dynamic_cast<TWgbkArm*>(GetCustomArm());
}

} // namespace

// Hands out a reference to one shared function, so that assigning to it replaces the question for
// the whole program. The month goes in as the proposal and comes back as the answer; false means
// the user declined.
std::function<bool(TDateTime&)>& AskCloseMonthHook()
{
    static std::function<bool(TDateTime&)> hook = [](TDateTime& month) {
        return AskMonth(QStringLiteral("Закрыть период"), month);
    };
    return hook;
}

TMainForm::TMainForm(QWidget* parent) : TCustomMainForm(parent)
{
    // The menus come first, since the loop below finds its items by name.
    BuildMenus();
    // Being hidden here is only the starting state: nCloseCalcMY, for one, is shown again by
    // BuildRefMenu for the head branch. A name without an item is passed over.
    for (const char* name : kHiddenAtStart)
        if (QAction* item = Item(QString::fromLatin1(name)))
            item->setVisible(false);

    buttonBar_ = new QToolBar(this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, buttonBar_);
    auto* strip = new TStatusStrip(buttonBar_);
    strip->setObjectName(QStringLiteral("StatusStrip"));
    buttonBar_->addWidget(strip);
    // The five items are kept in members because RefreshStatus rewrites their texts; until it runs
    // they carry no values.
    eCurClc_ = strip->AddItem(QStringLiteral("ECurClc"));
    ePodr_ = strip->AddItem(QStringLiteral("ePodr"));
    eCalcMY_ = strip->AddItem(QStringLiteral("ECalcMY"));
    eShuser_ = strip->AddItem(QStringLiteral("EShuser"));
    ePlace_ = strip->AddItem(QStringLiteral("EPlace"));
    pMess_ = new QLabel(this);
    pMess_->setObjectName(QStringLiteral("PMess"));
    pMess_->setStyleSheet(QStringLiteral("color: navy"));
    statusBar()->addWidget(pMess_, 1);

    mdiBar_ = new QToolBar(QStringLiteral("Главное меню"), this);
    mdiBar_->setObjectName(QStringLiteral("MDIBar"));
    addToolBar(Qt::TopToolBarArea, mdiBar_);
    TWgbkArm* arm = PayrollArm();
    // Only an arm with several windows gets the area. OpenChild tells the two ways of working
    // apart by mdiArea_, and the bar is made in both cases but hidden in this second one.
    if (arm && arm->IsMultiWindow()) {
        mdiArea_ = new QMdiArea(this);
        mdiArea_->setObjectName(QStringLiteral("MDIArea"));
        setCentralWidget(mdiArea_);
        // The bar lists the open child windows.
        mdiBar_->addAction(QStringLiteral("Каскад"), mdiArea_, &QMdiArea::cascadeSubWindows);
        mdiBar_->addAction(QStringLiteral("Мозаика"), mdiArea_, &QMdiArea::tileSubWindows);
    } else {
        mdiBar_->setVisible(false);
    }
}

TMainForm::~TMainForm() = default;

// Makes an item that opens a book by its number. The refNumber property also marks it for
// BindCommands, which would otherwise disable it for having no payroll command. Its click goes to
// OpenRefItem with the item itself, from which the number can be read.
QAction* TMainForm::AddRefItem(QMenu* menu, const QString& name, const QString& caption, int number)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setData(number);
    item->setProperty("refNumber", number);
    RegisterItem(item);
    connect(item, &QAction::triggered, this, [this, item] { OpenRefItem(item); });
    return item;
}

// Puts the menus on the bar in their order. The build methods must run before their menus are
// looked up by name, and BindCommands comes last because it goes through the items made until
// then.
void TMainForm::BuildMenus()
{
    // The payroll's menus stand before the books and the windows.
    QAction* before = RefMenu()->menuAction();
    // Each insertion goes right before the same anchor, so the order of the calls is the order on
    // the bar: nZpEmp, then NDocs, NZdn and so on up to the books.
    menuBar()->insertAction(before, AddItem(nullptr, QStringLiteral("nZpEmp"), QStringLiteral("Картотека")));
    BuildOrdersMenus();
    for (const char* name : {"NDocs", "NZdn", "NVed", "NRez", "nBuh", "NReports"})
        menuBar()->insertAction(before, Menu(QString::fromLatin1(name))->menuAction());
    BuildSettingsMenu();
    menuBar()->insertAction(WindowMenu()->menuAction(), Menu(QStringLiteral("NSettings"))->menuAction());
    QAction* help = AddItem(HelpMenu(), QStringLiteral("NHelpProg"), QStringLiteral("Справка по программе"));
    // Inserting an action that is already in the menu moves it, so the help item ends up before
    // the "about" item and is not doubled.
    HelpMenu()->insertAction(AboutItem(), help);
    BindCommands();
}

// Creates the menus from orders to reports with their items. Those made with a null parent get
// their place on the bar in BuildMenus; a menu name added here must also be added to the list
// there.
void TMainForm::BuildOrdersMenus()
{
    QMenu* docs = AddMenu(nullptr, QStringLiteral("NDocs"), QStringLiteral("Приказы"));
    // The orderKind property lets a command tell which kind its item stands for. The number means
    // something only together with the item: 1 is set here and also on nPlantPrz among the tasks.
    AddItem(docs, QStringLiteral("nDocAdmittance"), QStringLiteral("Прием на работу"))->setProperty("orderKind", 1);
    AddItem(docs, QStringLiteral("nDocPostOff"), QStringLiteral("Снятие с должности"));
    AddItem(docs, QStringLiteral("nDocMove"), QStringLiteral("Перевод"))->setProperty("orderKind", 5);
    AddItem(docs, QStringLiteral("nDocChar"), QStringLiteral("Изменение характеристик"))->setProperty("orderKind", 6);
    AddItem(docs, QStringLiteral("nDocDismissal"), QStringLiteral("Увольнение"))->setProperty("orderKind", 4);
    AddItem(docs, QStringLiteral("nDocsStaffLst"), QStringLiteral("Назначения на должность"));

    QMenu* tasks = AddMenu(nullptr, QStringLiteral("NZdn"), QStringLiteral("Задания"));
    AddItem(tasks, QStringLiteral("nAllZdn"), QStringLiteral("Список заданий"));
    AddItem(tasks, QStringLiteral("nGrpEmpZdn"), QStringLiteral("Ввод по группе работников"));
    AddItem(tasks, QStringLiteral("nOrdInp"), QStringLiteral("Ввод заданий"))->setProperty("orderKind", 21);
    AddItem(tasks, QStringLiteral("nPackZdn"), QStringLiteral("Ввод пачкой"));
    tasks->addSeparator();
    AddItem(tasks, QStringLiteral("nBol"), QStringLiteral("Больничные"));
    AddItem(tasks, QStringLiteral("nOtp"), QStringLiteral("Отпускные"));
    AddItem(tasks, QStringLiteral("nReeFss"), QStringLiteral("Реестры ФСС"));
    tasks->addSeparator();
    AddItem(tasks, QStringLiteral("nEmplPrz"), QStringLiteral("Доп. характеристики работников"))
        ->setProperty("orderKind", 3);
    AddItem(tasks, QStringLiteral("nSbdPrz"), QStringLiteral("Доп. характеристики подразделений"))
        ->setProperty("orderKind", 2);
    AddItem(tasks, QStringLiteral("nPlantPrz"), QStringLiteral("Доп. характеристики предприятия"))
        ->setProperty("orderKind", 1);

    QMenu* sheets = AddMenu(nullptr, QStringLiteral("NVed"), QStringLiteral("Ведомости"));
    // This item opens a book by number and therefore does not pass through RunItem or the table of
    // commands.
    AddRefItem(sheets, QStringLiteral("nLSHdr"), QStringLiteral("Платежные ведомости"), 261);
    AddItem(sheets, QStringLiteral("nLSLst"), QStringLiteral("Суммы платежных ведомостей"));
    AddItem(sheets, QStringLiteral("nRPlatVed"), QStringLiteral("Расчетно-платежная ведомость"));
    AddItem(sheets, QStringLiteral("nDepByDoc"), QStringLiteral("Депонент по документам"));
    AddItem(sheets, QStringLiteral("nDepByEmp"), QStringLiteral("Депонент по сотрудникам"));
    AddItem(sheets, QStringLiteral("nBankExport"), QStringLiteral("Экспорт в банк"));

    QMenu* results = AddMenu(nullptr, QStringLiteral("NRez"), QStringLiteral("Результаты"));
    AddItem(results, QStringLiteral("nCalcPlace"), QStringLiteral("Рассчитать работников"));
    results->addSeparator();
    AddItem(results, QStringLiteral("nAllRez"), QStringLiteral("Список результатов"));
    AddItem(results, QStringLiteral("NPrintRLst"), QStringLiteral("Печать расчетных листков"));
    AddItem(results, QStringLiteral("prPL2012"), QStringLiteral("Печать расчетных листков 2012"));
    AddItem(results, QStringLiteral("NDenAtt"), QStringLiteral("Денежные аттестаты"));

    QMenu* buh = AddMenu(nullptr, QStringLiteral("nBuh"), QStringLiteral("Бухгалтерия"));
    AddItem(buh, QStringLiteral("nProv"), QStringLiteral("Проводки"));
    AddItem(buh, QStringLiteral("nProvOper"), QStringLiteral("Журнал операций"));
    AddItem(buh, QStringLiteral("nKassOrders"), QStringLiteral("Кассовые ордера"));
    // This name and that of the orders menu, NDocs, differ only in the case of the first letter.
    // Names are compared exactly in RunItem, so the case has to be kept.
    AddItem(buh, QStringLiteral("nDocs"), QStringLiteral("Документы"));
    AddItem(buh, QStringLiteral("nBuhOperDocs"), QStringLiteral("Документы типовых операций"));
    AddItem(buh, QStringLiteral("nCfgProv"), QStringLiteral("Настройка проводок"));
    AddItem(buh, QStringLiteral("nCfgProvVd"), QStringLiteral("Настройка проводок на выдачу"));
    // The accounting books and the chart settings, as the accounting window
    // offers them.
    buh->addSeparator();
    // Giving buh as the parent makes this a submenu of the accounting menu, so hiding nBuh hides
    // it as well.
    QMenu* buhBooks = AddMenu(buh, QStringLiteral("nBuhRefs"), QStringLiteral("Справочники"));
    AddItem(buhBooks, QStringLiteral("nBuhPlan"), QStringLiteral("План счетов"));
    AddItem(buhBooks, QStringLiteral("nBuhHbo"), QStringLiteral("Шаблоны операций"));
    AddItem(buhBooks, QStringLiteral("nBuhZho"), QStringLiteral("Журналы операций"));
    AddItem(buhBooks, QStringLiteral("nBuhCosgu"), QStringLiteral("КОСГУ"));
    AddItem(buhBooks, QStringLiteral("nBuhOrvZho"), QStringLiteral("Журналы-ордера"));
    AddItem(buhBooks, QStringLiteral("nBuhOrvVed"), QStringLiteral("Ведомости"));
    AddItem(buhBooks, QStringLiteral("nBuhWrp"), QStringLiteral("Рабочие места"));
    AddItem(buhBooks, QStringLiteral("nBuhPrvRule"), QStringLiteral("Допустимые проводки"));
    AddItem(buhBooks, QStringLiteral("nBuhPrvInvalid"), QStringLiteral("Недопустимые проводки"));
    AddItem(buh, QStringLiteral("nBuhIni"), QStringLiteral("Настройка на план счетов"));
    // The accounting registers, as the accounting window's report menu
    // offers them.
    QMenu* buhReports = AddMenu(buh, QStringLiteral("nBuhReports"), QStringLiteral("Отчеты"));
    AddItem(buhReports, QStringLiteral("nBuhProvAcc"), QStringLiteral("Ведомость операций по счету"));
    AddItem(buhReports, QStringLiteral("nBuhAccObor0"), QStringLiteral("Оборотная ведомость по счету"));
    AddItem(buhReports, QStringLiteral("nBuhAccObor1"), QStringLiteral("Оборотная ведомость по счету с аналитикой"));
    AddItem(buhReports, QStringLiteral("nBuhObor"), QStringLiteral("Сводная сальдо-оборотная ведомость"));
    AddItem(buhReports, QStringLiteral("nBuhMainBook"), QStringLiteral("Главная книга"));
    AddItem(buhReports, QStringLiteral("nBuhOrvRep"), QStringLiteral("Журнал-ордер"));
    AddItem(buhReports, QStringLiteral("nBuhVedRep"), QStringLiteral("Ведомость"));
    AddItem(buhReports, QStringLiteral("nBuhShaRep"), QStringLiteral("Шахматка"));
    AddItem(buhReports, QStringLiteral("nBuhDayOb"), QStringLiteral("Сальдо-оборотная ведомость"));
    AddItem(buhReports, QStringLiteral("nBuhJoPril"), QStringLiteral("Приложение к журналу операций"));
    AddItem(buhReports, QStringLiteral("nBuhMbZhOp"), QStringLiteral("Итоговые суммы по журналам операций"));
    AddItem(buhReports, QStringLiteral("nBuhJo0511802"), QStringLiteral("Журнал операций"));
    AddItem(buhReports, QStringLiteral("nBuhMb0511811"), QStringLiteral("Главная книга (форма 0504072)"));

    QMenu* reports = AddMenu(nullptr, QStringLiteral("NReports"), QStringLiteral("Отчеты"));
    AddItem(reports, QStringLiteral("NBolReestr"), QStringLiteral("Реестр больничных"));
    AddItem(reports, QStringLiteral("NOtpReestr"), QStringLiteral("Реестр отпускных"));
    QMenu* alimony = AddMenu(reports, QStringLiteral("NAlim"), QStringLiteral("Алименты"));
    AddItem(alimony, QStringLiteral("nLstAlimToPost"), QStringLiteral("Список по алиментам, перечисляемых на почту"));
    AddItem(alimony, QStringLiteral("nLstAlimToBank"),
            QStringLiteral("Список по перечислениям и алиментам, перечисляемых в банк"));
    AddItem(alimony, QStringLiteral("NLstAlimToKas"), QStringLiteral("Список по алиментам, получаемым в кассе"));
    AddItem(reports, QStringLiteral("nStaffs"), QStringLiteral("Штатное расписание"));
    AddItem(reports, QStringLiteral("nStaffLst"), QStringLiteral("По штатному расписанию"));
    AddItem(reports, QStringLiteral("NListCnt"), QStringLiteral("Списочная численность за квартал"));
    AddItem(reports, QStringLiteral("nSrSpis"), QStringLiteral("Средне-списочная численность"));
    AddItem(reports, QStringLiteral("NZpSvod"), QStringLiteral("Свод"));
    AddItem(reports, QStringLiteral("nRepNad"), QStringLiteral("Надбавки к заработной плате"));
    AddItem(reports, QStringLiteral("NGridLsVedNachDenDov"),
            QStringLiteral("Ведомость начисления денежного довольствия"));
    AddItem(reports, QStringLiteral("NIncByAge"), QStringLiteral("Доходы по возрастным категориям"));
    AddItem(reports, QStringLiteral("NVznosNaPensStrah"),
            QStringLiteral("Взносы на обязательное пенсионное страхование"));
    AddItem(reports, QStringLiteral("NSvVedByEmp"), QStringLiteral("Сводная ведомость по работникам"));
    AddItem(reports, QStringLiteral("NOborByEmpOneNu"), QStringLiteral("Оборотная ведомость по жилью, вещевке и пр."));
    AddItem(reports, QStringLiteral("NGStatRep1"), QStringLiteral("Статистический отчет №1"));
    AddItem(reports, QStringLiteral("NRepNalog"), QStringLiteral("Отчет по налогу на доходы"));
    AddItem(reports, QStringLiteral("NRepNalogSet"), QStringLiteral("Настройка отчета по налогу на доходы"));
    AddItem(reports, QStringLiteral("nZam"), QStringLiteral("Список заметок"));
    // The submenu is left empty here; FillSvodMenu fills it from the sheets stored.
    AddMenu(reports, QStringLiteral("nSvod"), QStringLiteral("Сводные ведомости"));
    // The sheet of monetary allowance is never offered from this menu.
    connect(reports, &QMenu::aboutToShow, this,
            [this] { Item(QStringLiteral("NGridLsVedNachDenDov"))->setVisible(false); });
}

// Reuses the framework's configuration menu if there is one and makes a new menu otherwise. In
// both cases the result is known as NSettings, the name under which the other methods look it up.
void TMainForm::BuildSettingsMenu()
{
    // The framework's configuration menu is the payroll's "Настройка": its
    // own items (the common style and the like) follow the payroll's.
    QMenu* s = findChild<QMenu*>(QStringLiteral("NMFConfig"));
    QList<QAction*> frameworkItems;
    if (s) {
        s->setTitle(QStringLiteral("Настройка"));
        frameworkItems = s->actions();
        // Removing an action from a menu does not delete it, so the pointers kept in
        // frameworkItems stay valid and can be added again at the end.
        for (QAction* item : std::as_const(frameworkItems))
            s->removeAction(item);
        // Without this registration the lookup of NSettings in BuildMenus, AddBranchImportItems
        // and AddMessageItems would not lead to the framework's menu.
        RegisterMenu(QStringLiteral("NSettings"), s);
    } else {
        s = AddMenu(nullptr, QStringLiteral("NSettings"), QStringLiteral("Настройка"));
    }
    AddItem(s, QStringLiteral("nSelCurClc"), QStringLiteral("Текущие значения"));
    AddItem(s, QStringLiteral("nNewPeriod"), QStringLiteral("Переход к новому периоду"));
    AddItem(s, QStringLiteral("nOldPeriod"), QStringLiteral("Вернуть предыдущий период"));
    AddItem(s, QStringLiteral("nCloseCalcMY"), QStringLiteral("Закрытие периода "));
    s->addSeparator();
    AddItem(s, QStringLiteral("nBolSet"), QStringLiteral("Настройка больничных"));
    AddItem(s, QStringLiteral("nOtpSet"), QStringLiteral("Настройка отпускных"));
    AddRefItem(s, QStringLiteral("nInpTemplate"), QStringLiteral("Шаблоны ввода"), 243);
    AddItem(s, QStringLiteral("nGlbSets"), QStringLiteral("Параметры предприятия"));
    AddItem(s, QStringLiteral("NFirmCode"), QStringLiteral("Текущие реквизиты"));
    QMenu* sheets = AddMenu(s, QStringLiteral("NVedSet"), QStringLiteral("Настройка ведомостей"));
    AddItem(sheets, QStringLiteral("nPlatSet"), QStringLiteral("Платежная ведомость"));
    AddItem(sheets, QStringLiteral("nLSSvodSet"), QStringLiteral("Свод по категориям"));
    AddRefItem(sheets, QStringLiteral("nSvodSet"), QStringLiteral("Сводные ведомости"), 244);
    AddItem(sheets, QStringLiteral("NRlCfg"), QStringLiteral("Расчетные листки"));
    QMenu* calcs = AddMenu(s, QStringLiteral("NCalcs"), QStringLiteral("Расчеты"));
    AddRefItem(calcs, QStringLiteral("nLstNu"), QStringLiteral("Начисления/удержания"), 210);
    AddItem(calcs, QStringLiteral("nRange"), QStringLiteral("Порядок вычислений"));
    AddItem(calcs, QStringLiteral("nSLst"), QStringLiteral("Списки суммирования"));
    AddRefItem(calcs, QStringLiteral("nHTab"), QStringLiteral("Разрядные таблицы"), 238);
    AddItem(calcs, QStringLiteral("nCalcSet"), QStringLiteral("Настройка калькулятора"));
    AddItem(calcs, QStringLiteral("NPrzSet"), QStringLiteral("Соответствия кодов дополнительных признаков"));
    AddItem(calcs, QStringLiteral("NNUSet"), QStringLiteral("Соответствия кодов Н/У"));
    AddItem(calcs, QStringLiteral("NHTabSet"), QStringLiteral("Соответствие разрядных таблиц"));
    AddItem(calcs, QStringLiteral("NZpDef"), QStringLiteral("Значения по умолчанию"));
    QMenu* templates = AddMenu(calcs, QStringLiteral("NTemplDocs"), QStringLiteral("Шаблоны по приказам"));
    // The kinds match those of the orders menu: 1 for admission, 4 for dismissal, 6 for changed
    // characteristics and 5 for a transfer. A change on one side has to be made on the other.
    AddItem(templates, QStringLiteral("nTemplAdmitt"), QStringLiteral("Прием на работу"))->setProperty("orderKind", 1);
    AddItem(templates, QStringLiteral("nTemplDismis"), QStringLiteral("Увольнение"))->setProperty("orderKind", 4);
    AddItem(templates, QStringLiteral("nTemplChar"), QStringLiteral("Изменение характеристик"))
        ->setProperty("orderKind", 6);
    AddItem(templates, QStringLiteral("nTemplMove"), QStringLiteral("Перевод"))->setProperty("orderKind", 5);
    QMenu* utils = AddMenu(s, QStringLiteral("NUtils"), QStringLiteral("Утилиты"));
    AddItem(utils, QStringLiteral("NRecalcOsnDox"), QStringLiteral("Пересчет основного дохода"));
    AddItem(utils, QStringLiteral("NRecalcEsn"), QStringLiteral("Пересчет ЕСН"));
    AddItem(utils, QStringLiteral("nChkClc"), QStringLiteral("Проверка незакрытых расчетов"));
    s->addSeparator();
    AddItem(s, QStringLiteral("nSaveSets"), QStringLiteral("Сохранить настройку"));
    AddItem(s, QStringLiteral("nRestoreSets"), QStringLiteral("Восстановить настройку"));
    AddItem(s, QStringLiteral("NExportDate"), QStringLiteral("Экспорт данных за период"));
    AddItem(s, QStringLiteral("NImport"), QStringLiteral("Импорт данных"));
    AddItem(s, QStringLiteral("TBItem1"), QStringLiteral("Настройка Excel отчетов"));
    AddItem(s, QStringLiteral("BtnChgCOU"), QStringLiteral("Доступы к филиалам"));
    // The list is empty when the framework had no such menu or nothing in it; the separator is
    // then left out too.
    if (!frameworkItems.isEmpty()) {
        s->addSeparator();
        s->addActions(frameworkItems);
    }
}

// Decides which items can be clicked by looking for a payroll command under each object name.
// Submenus are left alone, and so are the items that carry a refNumber.
void TMainForm::BindCommands()
{
    // An item without a window of its own yet stays in its place, disabled;
    // the books' items are checked when clicked.
    for (QAction* item : std::as_const(Items()))
        if (!item->menu() && !item->property("refNumber").isValid())
            item->setEnabled(FindPayrollCommand(item->objectName()) != nullptr);
    // RunItem handles these six by itself, so they must be clickable even without an entry in the
    // table of commands. A further branch of that kind in RunItem needs its line here too.
    Item(QStringLiteral("nSelCurClc"))->setEnabled(true);
    Item(QStringLiteral("nCloseCalcMY"))->setEnabled(true);
    Item(QStringLiteral("nCalcPlace"))->setEnabled(true);
    Item(QStringLiteral("nGlbSets"))->setEnabled(true);
    Item(QStringLiteral("nNewPeriod"))->setEnabled(true);
    Item(QStringLiteral("nOldPeriod"))->setEnabled(true);
}

// Runs the command of a clicked item by its object name. The names handled here are tried first,
// so a table entry under one of them would not be reached from this method. A name known in
// neither place does nothing.
void TMainForm::RunItem(QAction* item)
{
    // A menu command: what it throws ends at this edge, not in Qt's dispatch.
    TLwApplication::RunCommand([&] {
        const QString name = item->objectName();
        if (name == QLatin1String("nSelCurClc")) {
            // The strip is rewritten only if the choice of current values reports success; a
            // cancelled one leaves it as it was.
            if (SelectCurrentValues())
                RefreshStatus();
        } else if (name == QLatin1String("nCloseCalcMY")) {
            ClosePeriodCommand();
        } else if (name == QLatin1String("nCalcPlace")) {
            CalcPlaceCommand();
        } else if (name == QLatin1String("nGlbSets")) {
            EditOrganisationSettings();
        } else if (name == QLatin1String("nNewPeriod") || name == QLatin1String("nOldPeriod")) {
            // A refused move may still have taken the month another clerk moved
            // the place to: the status shows the month the program works in.
            if (name == QLatin1String("nNewPeriod"))
                NextPeriod(0);
            else
                PriorPeriod(0);
            RefreshStatus();
        } else if (const TPayrollCommand* command = FindPayrollCommand(name)) {
            (*command)(this);
        }
    });
}

// Adds the import items that depend on the branch and on the import right. They are made here and
// not in BuildSettingsMenu because that one runs in the constructor, without asking for the
// branch.
void TMainForm::AddBranchImportItems()
{
    QMenu* s = Menu(QStringLiteral("NSettings"));
    const int cou = CurCou();
    const bool mayImport = ZpRights().Value(TZpRights::BranchImport);
    QAction* after = Item(QStringLiteral("NImport"));
    const QList<QAction*> actions = s->actions();
    // The new items go before the one that follows NImport, which is TBItem1 as the menu is first
    // built. For the region's head branch the order becomes NImport, NLoadUvoExcel, NImportRuz,
    // TBItem1. If NImport were last, the lookup past the end would give null.
    QAction* next = actions.value(actions.indexOf(after) + 1);
    if (cou == kRegionHeadCou && mayImport)
        InsertPayrollItem(s, next, QStringLiteral("NLoadUvoExcel"), QStringLiteral("Загрузка УВО из EXCEL"));
    // The region's head branch gets both items and the city's head branch only this one; other
    // branches get neither, whatever the right says.
    if ((cou == kCityHeadCou || cou == kRegionHeadCou) && mayImport)
        InsertPayrollItem(s, next, QStringLiteral("NImportRuz"), QStringLiteral("Импорт данных из RUZ"));
}

// Items added this way come after BindCommands has done its pass, so the check for a command is
// repeated here for the single item.
QAction* TMainForm::InsertPayrollItem(QMenu* menu, QAction* before, const QString& name, const QString& caption)
{
    QAction* item = InsertItem(menu, before, name, caption);
    item->setEnabled(FindPayrollCommand(name) != nullptr);
    return item;
}

void TMainForm::AddMessageItems()
{
    const TMesSection* messages = GetMesSection();
    // Finding either item means that the messages were added before, so building the books menu
    // again does not double them.
    if (!messages || Item(QStringLiteral("NMessages")) || Item(QStringLiteral("NMesSystem")))
        return;
    const bool mail = messages->MailAvailable;
    // System messages need both a working listener and the right to send them; ordinary mail
    // depends only on its own flag.
    const bool system = messages->ListenerAvailable && messages->CanSendSystem;
    if (!messages->ListenerAvailable && !mail)
        return;
    // The messages close the settings menu, after the framework's own items.
    QMenu* s = Menu(QStringLiteral("NSettings"));
    s->addSeparator();
    if (mail)
        InsertPayrollItem(s, nullptr, QStringLiteral("NMessages"), QStringLiteral("Сообщения"));
    if (system)
        InsertPayrollItem(s, nullptr, QStringLiteral("NMesSystem"), QStringLiteral("Системные сообщения"));
}

// Rebuilds the submenu of summary sheets from nothing. These actions are not registered as items,
// so BindCommands and RunItem do not deal with them: each one is enabled and connected here.
void TMainForm::FillSvodMenu()
{
    QMenu* menu = Menu(QStringLiteral("nSvod"));
    // Clearing also deletes the actions the menu owns, and their connections go with them, so a
    // refill leaves no second handler behind.
    menu->clear();
    const TSvSection* section = GetSvSection();
    const QList<QPair<int, QString>> sheets = section ? section->ReadSheets() : QList<QPair<int, QString>>();
    for (const auto& [id, name] : sheets) {
        QAction* sheet = menu->addAction(name);
        sheet->setObjectName(QStringLiteral("nSvod_") + QString::number(id));
        sheet->setData(id);
        // The sheet's run window comes with the summary reports.
        sheet->setEnabled(bool(OpenSvodSheetHook()));
        // The id is captured by value because the loop variable is gone by the time of the click.
        // The hook is tested again then, since the enabled state only tells how things were when
        // the menu was filled.
        connect(sheet, &QAction::triggered, this, [id] {
            if (OpenSvodSheetHook())
                OpenSvodSheetHook()(id);
        });
    }
    // With no section or no sheets the whole submenu disappears, so the user never opens an empty
    // one.
    menu->menuAction()->setVisible(!sheets.isEmpty());
}

// Once the base call returns, the book of summary sheets, and no other, makes the submenu be read
// again. A null book is passed to the base and ignored here.
void TMainForm::OpenRef(TCustomRef* book, int style)
{
    TCustomMainForm::OpenRef(book, style);
    if (book && book->Number == TSvodRef::kNumber)
        FillSvodMenu();
}

// Edits the parameters of the organisation for the branch of the current place. The list is loaded
// if it is not there yet and then read again, so the editing does not start from values kept since
// an earlier moment.
void TMainForm::EditOrganisationSettings()
{
    if (!ZpMainParsList())
        LoadZpMainSettings();
    // The branch's list is that of the current place, read again under the lock.
    ReloadZpMainSettings();
    // The pointer is taken after the reload, so that it refers to the list as it stands now, and
    // its Cou is the branch just read.
    TCouSqlTStrings* list = ZpMainParsList();
    // The lock's name ends in the branch code, for example "ZpMainPars:5" for branch 5, so clerks
    // of different branches do not block each other. The reload passed in refreshes the list
    // inside the editing call, and the one after success makes the program work with what was
    // saved.
    if (EditSqlStringsLocked(
            *list, QStringLiteral("ZpMainPars:") + QString::number(list->Cou), QStringLiteral("Параметры предприятия"),
            ZpRights().Value(TZpRights::GeneralSettings), QStringLiteral("ZpMainPars"), [] { ReloadZpMainSettings(); },
            this))
        ReloadZpMainSettings();
}

void TMainForm::CalcPlaceCommand()
{
    // The place's employees; the calculator leaves out those without tasks
    // and those whose calculation is closed.
    TCalcSelection rows;
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE Place=") + SqlInt(ZpCurrent().CurPlaceCode)
                  + QStringLiteral(" ORDER BY KeyEmp")});
    // If the query fails, the command ends here and no calculation window is opened.
    if (!TryRunQuery(&query, true))
        return;
    for (query.First(); !query.Eof(); query.Next())
        rows.All.push_back(query.Field(0).AsInteger());
    // The query is closed before the calculation starts, so it is not held open for as long as
    // that window works.
    query.Close();
    SelectAndCalc(this, rows);
}

// The list is made at the first call and shared afterwards. Its order matters: GetRefNumbers hands
// the numbers on just as they stand here.
const QList<int>& TMainForm::RefMenuNumbers()
{
    static const QList<int> numbers{10,   257,  254,  236, 212, 211, 224, 0,    242, 230, 256, 260, 234, 0,   31,
                                    225,  0,    24,   25,  26,  27,  28,  29,   0,   248, 0,   1,   2,   3,   3017,
                                    3019, 3018, 3020, 0,   14,  301, 39,  40,   0,   304, 305, 303, 0,   103, 108,
                                    109,  0,    98,   799, 0,   121, 5,   3203, 6,   0,   104, 105, 308};
    return numbers;
}

// Appends the payroll's books to those of the framework, which the base call puts in first. The
// books of places follow at the end, and only with a connected database whose user is an
// administrator.
void TMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    numbers << RefMenuNumbers();
    // The places and who may work in each are the administrator's to set:
    // he adds an organisation's second place there.
    if (const TLwDatabase* db = CurDatabase(); db && db->IsAdmin)
        numbers << 0 << kZpPlaceRefNumber << kCommonPlaceRefNumber;
}

// Completes the start once the framework has done its part. The group is appended only if the
// rights do not have it yet, so a repeated start on one connection does not list it twice.
void TMainForm::AfterStart()
{
    TCustomMainForm::AfterStart();
    // The rights window of the connection lists the payroll's group too.
    if (TLwDatabase* db = CurDatabase(); db && db->Rights && !db->Rights->Groups.contains(QStringLiteral("Вагебук")))
        db->Rights->Groups.append(QStringLiteral("Вагебук"));
    // The folders window waits hidden from the start, so that mail coming
    // later finds it; mail that came before the start is offered at once.
    if (TMesSection* messages = GetMesSection(); messages && messages->MailAvailable) {
        MessageListWindow(messages, this);
        // The question comes after the folders window has been made, so that window already exists
        // when the user answers.
        AskShowNewMessages(messages);
    }
}

// Builds the books menu and everything that hangs on the branch, the messages and the current
// values. RefreshStatus stands at the end because it sets the visibility of items that have to
// exist by then.
void TMainForm::BuildRefMenu()
{
    TCustomMainForm::BuildRefMenu();
    GetUserRefList().BuildMenu(RefMenu(), [this](QAction* item) { OpenRefItem(item); });
    AddBranchImportItems();
    FillSvodMenu();
    AddMessageItems();
    // Closing the period is offered only to the head branch; this line overrides the hiding done
    // in the constructor.
    Item(QStringLiteral("nCloseCalcMY"))->setVisible(CurCou() == GetHeadCouCode());
    // The handler must be attached once only: a second one would reload and refresh twice for each
    // change.
    if (!boundToCurrent_) {
        // The defaults are read before the handler is attached, so reading them does not set it
        // off; the call at the end of the method shows the result.
        GetUserDefaults();
        // The parameters are reloaded only when the branch differs. With those of branch 2 loaded,
        // moving to a place of branch 3 reads them again, while moving within branch 2 just
        // rewrites the strip.
        ChainRecordChanged(ZpCfgRecSource(), [this](TRecSource*, TFldRec*) {
            // The organisation's parameters are those of the place's branch.
            if (const TCouSqlTStrings* pars = ZpMainParsList(); pars && pars->Cou != ZpCurrent().CurPlaceReg)
                ReloadZpMainSettings();
            RefreshStatus();
        });
        boundToCurrent_ = true;
    }
    RefreshStatus();
}

// Shows or hides the items that depend on the user's rights. It runs at each refresh of the status
// and looks the items up without a test for null, so an item named here must not be dropped from
// the menus.
void TMainForm::ApplyRightsVisibility()
{
    const TZpRights& rights = ZpRights();
    const bool save = rights.Value(TZpRights::SettingsSave);
    const bool restore = rights.CanRestoreSettings();
    // Saving the settings and exporting go by one right, restoring them and importing by another,
    // so each pair appears and disappears together.
    Item(QStringLiteral("nSaveSets"))->setVisible(save);
    Item(QStringLiteral("NExportDate"))->setVisible(save);
    Item(QStringLiteral("nRestoreSets"))->setVisible(restore);
    Item(QStringLiteral("NImport"))->setVisible(restore);
    // The card transfers are looked at with the right's view action.
    Item(QStringLiteral("nBankExport"))->setVisible(rights.CardTransferActions.test(4));
    Item(QStringLiteral("BtnChgCOU"))->setVisible(rights.Value(TZpRights::BranchAccessChange));
    Item(QStringLiteral("nCalcPlace"))->setVisible(rights.Value(TZpRights::CalcRun));
    // The accounting is there for a user its right lets in.
    const std::function<bool()>& accounting = AccountingMenuAllowed();
    // If nobody has set the function that answers for the accounting, the menu stays hidden.
    Item(QStringLiteral("nBuh"))->setVisible(accounting && accounting());
    // The defaults of tasks exist where tasks keep their count of months.
    if (hasZdnMonthCnt_ < 0)
        hasZdnMonthCnt_ = ColumnExists(QString(), QStringLiteral("ZpZdn"), QStringLiteral("MonthCnt")) ? 1 : 0;
    // A negative value means that the column has not been looked for yet. The answer is then kept
    // as 0 or 1, so that the frequent refreshes do not ask the database again.
    Item(QStringLiteral("NZpDef"))->setVisible(hasZdnMonthCnt_ == 1);
}

// Writes the current calculation, department, period, user and place into the strip. It reads them
// afresh each time and keeps nothing itself, so it can be called after any change.
void TMainForm::RefreshStatus()
{
    const TZpCurrentState& current = ZpCurrent();
    // The fallback text appears if no calculation is chosen and also if one is chosen but its name
    // is empty; the department below follows the same rule.
    eCurClc_->setText(QStringLiteral("Расчет: ")
                      + (GetCurrentClcID() == 0 || current.CurClcName.isEmpty() ? QStringLiteral("Не определен")
                                                                                : current.CurClcName));
    ePodr_->setText(QStringLiteral("Подр.: ")
                    + (GetCurrentPodr() == 0 || current.CurPodrName.isEmpty() ? QStringLiteral("Не определено")
                                                                              : current.CurPodrName));
    int year = 0, month = 0, day = 0;
    current.CurCalcMY.Decode(year, month, day);
    // A period of 0 means that none is set, and the values decoded from it are not used: only the
    // caption is shown. Otherwise the month's name and the year follow, separated by a space.
    eCalcMY_->setText(QStringLiteral("Период: ")
                      + (current.CurCalcMY.Value() == 0 ? QString() : MonthName(month) + u' ' + QString::number(year)));
    TLwDatabase* db = CurDatabase();
    eShuser_->setText(QStringLiteral("Пользователь: ") + (db ? db->GetShortUserName() : QString()));
    ePlace_->setText(QStringLiteral("Место: ") + current.CurPlaceName);
    pMess_->setText(GetPlaceCouCaption(current.CurPlaceCode));
    // Tying the rights to the status means that each path that refreshes the strip also brings the
    // menus up to date.
    ApplyRightsVisibility();
    // Disabling the bar disables the items on it as well: the strip only shows values and takes no
    // clicks.
    buttonBar_->setEnabled(false);
}

// Proposes a month worked out from today's date and lets the user change it. The hook writes the
// answer into the same variable, so ClosePeriod gets the month confirmed and not the one proposed;
// a refusal closes nothing.
void TMainForm::ClosePeriodCommand()
{
    TDateTime month = PeriodCloseStart(Today());
    if (!AskCloseMonthHook()(month))
        return;
    ClosePeriod(month);
}

// Opens the window of a class and key, or brings back the one already open. Without the area the
// form is simply shown or executed; with it the form's frame has to be found or made, since it is
// the frame that gets activated.
QWidget* TMainForm::OpenChild(const TLwFormClass& formClass, int key)
{
    QWidget* form = nullptr;
    // The result tells a new form from one found. Only a new one may be put into the area: a form
    // found there already has its frame.
    const bool created = FindOrCreateChild(formClass, form, key);
    if (!form)
        return nullptr;
    QMdiSubWindow* frame = nullptr;
    if (created && mdiArea_) {
        // A child window lives in the area and goes when its frame closes.
        if (auto* list = qobject_cast<TFormDataSet*>(form))
            list->CloseAction = 2;
        frame = mdiArea_->addSubWindow(form);
    } else if (mdiArea_) {
        // A form that was open before is matched to its frame by the widget inside. If none holds
        // it, frame stays null and the activation below is left out.
        for (QMdiSubWindow* sub : mdiArea_->subWindowList())
            if (sub->widget() == form)
                frame = sub;
    }
    // A list is started through Execute whether it is new or was found, while other forms are only
    // shown.
    if (auto* list = qobject_cast<TFormDataSet*>(form))
        list->Execute();
    else
        form->show();
    if (frame) {
        frame->show();
        // Activating the frame brings an earlier window to the front; showing the form inside it
        // would not be enough.
        mdiArea_->setActiveSubWindow(frame);
    }
    return form;
}

void TMainForm::FinishArm()
{
    // The session is finished before the base class closes its part, and only if the program got
    // as far as starting.
    if (Started())
        if (TWgbkArm* arm = PayrollArm())
            arm->FinishSession();
    TCustomMainForm::FinishArm();
}
