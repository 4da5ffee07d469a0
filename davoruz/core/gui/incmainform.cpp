/*
 * Runs the program's main window: its menus, its tool and status bars, and the commands behind
 * them. Commands and extra menu entries are registered by item name in two shared tables. The
 * constructor builds the menus and looks the commands up then, so a command has to be registered
 * before the window is made; the extra entries are read later, when the reference menu is built.
 * AfterStart applies the rights and the place, and the bottom bar follows the payroll's current
 * state.
 */
#include "davoruz/core/gui/incmainform.h"

#include "davoruz/core/gui/armcfgform.h"
#include "davoruz/core/gui/formcfgpar.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/comp/statusitem.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/records/recsource.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/periods.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

namespace davoruz {

namespace {

const QString kRightsGroup = QStringLiteral("Фискарта");

// The level of "Общая настройка" that lets a user change the settings:
// "Изменение"; "Просмотр" only shows them.
constexpr int kConfigViewLevel = 1;

// What a user who may not change the enterprise parameters is told before
// he sees them: the right he lacks and who grants it, and where.
QString ConfigRightMissingText()
{
    return QStringLiteral("Изменять параметры предприятия может пользователь с правом \"")
           + TIncRights::RightName(TIncRights::Config) + QStringLiteral("\" (группа \"") + kRightsGroup
           + QStringLiteral("\") на уровне \"Изменение\"; у вас его нет, и параметры откроются только для"
                            " просмотра.\nЭто право дает администратор: в программе gatehouse \"Доступы\" >"
                            " \"Пользователи\", ваша строка, \"Изменить доступ\".");
}

} // namespace

// A static inside the function is made on the first call, so a registration that runs while
// another file's globals are being initialised still finds the table ready.
QHash<QString, TIncCommand>& IncCommands()
{
    static QHash<QString, TIncCommand> commands;
    return commands;
}

// A second command under the same name replaces the first. A menu item takes its command when it
// is created, so registering later does not change an item that already exists.
void RegisterIncCommand(const QString& itemName, TIncCommand command)
{
    IncCommands().insert(itemName, std::move(command));
}

// An item already built keeps its own copy of the command and goes on working; what changes is the
// lookup for items made later and the test for nCards in UpdateRightsItems.
void UnregisterIncCommand(const QString& itemName)
{
    IncCommands().remove(itemName);
}

QHash<QString, TIncMenuEntry>& IncMenuEntries()
{
    static QHash<QString, TIncMenuEntry> entries;
    return entries;
}

// The key is the item the entry goes after, so an item has one entry at most: another one for the
// same key replaces it.
void RegisterIncMenuEntry(const QString& afterItem, TIncMenuEntry entry)
{
    IncMenuEntries().insert(afterItem, std::move(entry));
}

// Matters only until InsertMenuEntries has run; an action already inserted stays in the menu.
void UnregisterIncMenuEntry(const QString& afterItem)
{
    IncMenuEntries().remove(afterItem);
}

QString TMainForm::NotBuiltTip()
{
    return QStringLiteral("Недоступно: это окно в программу ещё не включено");
}

TMainForm::TMainForm(QWidget* parent) : TCustomMainForm(parent)
{
    BuildMenus();

    buttonBar_ = new QToolBar(this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, buttonBar_);
    auto* strip = new TStatusStrip(buttonBar_);
    strip->setObjectName(QStringLiteral("StatusStrip"));
    buttonBar_->addWidget(strip);
    ePlace_ = strip->AddItem(QStringLiteral("EPlace"));
    eCalcMY_ = strip->AddItem(QStringLiteral("ECalcMY"));
    eShuser_ = strip->AddItem(QStringLiteral("EShuser"));
    // The break puts the message bar on a row of its own instead of beside the button bar.
    addToolBarBreak(Qt::BottomToolBarArea);
    auto* messages = new QToolBar(this);
    messages->setObjectName(QStringLiteral("MessBar"));
    messages->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, messages);
    pMess_ = new QLabel(messages);
    pMess_->setObjectName(QStringLiteral("PMess"));
    pMess_->setStyleSheet(QStringLiteral("color: navy"));
    messages->addWidget(pMess_);

    statusUser_ = new QLabel(this);
    statusUser_->setObjectName(QStringLiteral("StatusUser"));
    statusPlace_ = new QLabel(this);
    statusPlace_->setObjectName(QStringLiteral("StatusPlace"));
    statusPeriod_ = new QLabel(this);
    statusPeriod_->setObjectName(QStringLiteral("StatusPeriod"));
    statusBar()->addWidget(statusUser_, 1);
    statusBar()->addWidget(statusPlace_, 1);
    statusBar()->addWidget(statusPeriod_, 1);

    mdiBar_ = new QToolBar(QStringLiteral("Окна"), this);
    mdiBar_->setObjectName(QStringLiteral("MDIBar"));
    addToolBar(Qt::TopToolBarArea, mdiBar_);
    mdiBar_->setVisible(false);
}

TMainForm::~TMainForm() = default;

// Takes the handler given, else the one registered under name. With neither, the item is still
// made but greyed, with a tip that says why: nPfrCfg brings its own handler and never asks the
// table, while nCards depends on it.
QAction* TMainForm::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                               const std::function<void()>& given)
{
    std::function<void()> action = given;
    if (!action)
        if (const TIncCommand command = IncCommands().value(name))
            action = [this, command] { command(*this); };
    QAction* item = AddItem(menu, name, caption, action);
    if (!action) {
        item->setEnabled(false);
        item->setToolTip(NotBuiltTip());
        item->setStatusTip(NotBuiltTip());
    }
    return item;
}

void TMainForm::BuildMenus()
{
    // Each item is inserted before this same anchor, so they stand on the bar in the order of the
    // calls: nCards, nCardsESN, nDocs, nRpt, nUtils, then the reference menu.
    QAction* before = RefMenu()->menuAction();
    menuBar()->insertAction(before,
                            AddCommand(nullptr, QStringLiteral("nCards"), QStringLiteral("Налоговые карточки")));
    menuBar()->insertAction(before, AddCommand(nullptr, QStringLiteral("nCardsESN"), QStringLiteral("Карточки ЕСН")));

    QMenu* docs = AddMenu(nullptr, QStringLiteral("nDocs"), QStringLiteral("Справки о доходах"));
    AddCommand(docs, QStringLiteral("nDocsOut"), QStringLiteral("Исходящие"));
    AddCommand(docs, QStringLiteral("nDocsIn"), QStringLiteral("Входящие"));
    AddCommand(docs, QStringLiteral("nPackets"), QStringLiteral("Пакеты справок"));
    menuBar()->insertAction(before, docs->menuAction());

    QMenu* reports = AddMenu(nullptr, QStringLiteral("nRpt"), QStringLiteral("Отчеты"));
    AddCommand(reports, QStringLiteral("nRsvRptByMonth"), QStringLiteral("Расчет РСВ по месяцам с 2014 г"));
    AddCommand(reports, QStringLiteral("nPfrRptByMonth"), QStringLiteral("Расчет с ПФР по месяцам до 2013 г"));
    AddCommand(reports, QStringLiteral("nEsnRptByMonth"),
               QStringLiteral("Расчеты авансовых платежей по ЕСН (по месяцам)"));
    AddCommand(reports, QStringLiteral("nEsnRptByQuarter"),
               QStringLiteral("Расчеты авансовых платежей по ЕСН (по кварталам)"));
    AddCommand(reports, QStringLiteral("nStrahRptByMonth"),
               QStringLiteral("Расчет по авансовым платежам по страховым взносам за месяц"));
    AddCommand(reports, QStringLiteral("nSocPay"), QStringLiteral("Социальные платежи"));
    AddCommand(reports, QStringLiteral("nIndSved"), QStringLiteral("Индивидуальные сведения для ПФР"));
    AddCommand(reports, QStringLiteral("nIndSvedPacks"), QStringLiteral("Пачки индивидуальных сведений для ПФР"));
    AddCommand(reports, QStringLiteral("nPfrCfg"), QStringLiteral("Параметры предприятия для ПФР"),
               [this] { ShowEnterpriseRequisites(this); });
    AddCommand(reports, QStringLiteral("nPfrExpCfg"), QStringLiteral("Настройка экспорта для ПФР"));
    AddCommand(reports, QStringLiteral("nIndSved3"), QStringLiteral("Индивидуальные сведения СЗВ-6-3"));
    AddCommand(reports, QStringLiteral("nIndSv4"), QStringLiteral("Индивидуальные сведения СЗВ-6-4"));
    AddCommand(reports, QStringLiteral("nszvm"), QStringLiteral("Индивидуальные сведения СЗВ-М"));
    AddCommand(reports, QStringLiteral("nNdfl6"), QStringLiteral("НДФЛ_6"));
    menuBar()->insertAction(before, reports->menuAction());

    QMenu* utils = AddMenu(nullptr, QStringLiteral("nUtils"), QStringLiteral("Сервис"));
    AddCommand(utils, QStringLiteral("nShowQR"), QStringLiteral("Просмотр отчетов"),
               [] { ShowQueryReport(nullptr, QStringLiteral("Просмотр отчетов")); });
    AddCommand(utils, QStringLiteral("nChangePlace"), QStringLiteral("Сменить расчетное место"),
               [this] { ChangePlace(); });
    AddCommand(utils, QStringLiteral("nChkImp"), QStringLiteral("Сверка данных с \"Вагебуком\""));
    AddCommand(utils, QStringLiteral("nWgbkImport"), QStringLiteral("Импорт данных из \"Вагебука\""));
    AddCommand(utils, QStringLiteral("nKlImp"), QStringLiteral("Импорт КЛАДРА "));
    menuBar()->insertAction(before, utils->menuAction());

    QMenu* config = AddMenu(nullptr, QStringLiteral("NMFConfig"), QStringLiteral("Настройка"));
    AddCommand(config, QStringLiteral("nARMCfg"), QStringLiteral("Конфигурация АРМа"),
               [this] { ShowWorkstationConfig(this); });
    AddCommand(config, QStringLiteral("nCurFirmCfg"), QStringLiteral("Параметры предприятия"),
               [this] { EditEnterpriseParameters(); });
    // Anchored to the window menu, unlike the menus above.
    menuBar()->insertAction(WindowMenu()->menuAction(), config->menuAction());
}

void TMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    // Added after the base's own numbers. Books 2 and 3 are the ones OpenRef opens for viewing
    // only.
    numbers << 246 << 247 << 0 << 2 << 3 << 0 << 235 << 236 << 237 << 0 << 24 << 25 << 26 << 27 << 28 << 29;
}

// Holds the access of books 2 and 3 down to viewing while their list is open; other books go
// straight to the base. The level found at the start is given back when the list finishes or is
// destroyed, or at once when no open list is found.
void TMainForm::OpenRef(TCustomRef* book, int style)
{
    if (!book || (book->Number != 2 && book->Number != 3)) {
        TCustomMainForm::OpenRef(book, style);
        return;
    }
    // The persons and the employees are the payroll's: here they are only
    // looked at. The list stays open after this returns, and its operations
    // ask the book's access again: the access is given back only when the
    // list goes.
    const int access = book->Access;
    // The minimum can only lower the access, so a book already below viewing stays there. On a
    // repeated opening the level read above is the lowered one, not the original, which is why a
    // marked list is not connected again.
    book->SetAccess(std::min(access, int(TCustomRef::kAccessView)));
    TCustomMainForm::OpenRef(book, style);
    // The base hands back no window, so the list is looked up among the top-level ones by the book
    // it shows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* list = qobject_cast<TGridSpr*>(w);
        if (!list || list->GetRef() != book || !list->isVisible())
            continue;
        // Found again: the first opening gives the access back.
        if (list->property("incViewOnly").toBool())
            return;
        list->setProperty("incViewOnly", true);
        // Both connections below copy giveBack but share this flag. A list that finishes and is
        // destroyed later restores the access once; without the flag the second signal could undo
        // the lowering made by a newer opening.
        auto given = std::make_shared<bool>(false);
        const auto giveBack = [book, access, given] {
            if (!*given)
                book->SetAccess(access);
            *given = true;
        };
        connect(list, &QDialog::finished, this, giveBack);
        // Covers a list deleted without finishing; the connection above covers one that is closed
        // but not yet deleted.
        connect(list, &QObject::destroyed, this, giveBack);
        return;
    }
    // No visible list is left to signal its end, so the access is restored here.
    book->SetAccess(access);
}

void TMainForm::AfterStart()
{
    TCustomMainForm::AfterStart();
    UpdateRightsItems();
    UpdatePlaceStatus();
    // The test keeps the group from being added twice to the same rights object.
    if (TLwDatabase* db = CurDatabase(); db && db->Rights && !db->Rights->Groups.contains(kRightsGroup))
        db->Rights->Groups.append(kRightsGroup);
}

void TMainForm::BuildRefMenu()
{
    TCustomMainForm::BuildRefMenu();
    // The menu may be built again; the flag keeps each rebuild from chaining one more callback
    // that refreshes the bottom bar.
    if (!boundToCurrent_) {
        GetUserDefaults();
        ChainRecordChanged(ZpCfgRecSource(), [this](TRecSource*, TFldRec*) { UpdateBottomBar(); });
        boundToCurrent_ = true;
    }
    InsertMenuEntries();
    UpdateBottomBar();
}

void TMainForm::InsertMenuEntries()
{
    // The entries ask the database whether it keeps report templates: they
    // go in once, after the connection.
    if (entriesInserted_)
        return;
    // Set before the menu is looked up, so a missing nRpt is not tried again either.
    entriesInserted_ = true;
    QMenu* reports = Menu(QStringLiteral("nRpt"));
    if (!reports)
        return;
    // QHash gives no fixed order, but each entry is placed by its own anchor and the anchors
    // differ, so the places beside the built-in items do not depend on it.
    for (auto it = IncMenuEntries().cbegin(); it != IncMenuEntries().cend(); ++it) {
        QAction* after = Item(it.key());
        QAction* entry = after ? it.value()(*this) : nullptr;
        if (!entry)
            continue;
        // Read anew for each entry, because the one inserted before may have shifted the
        // positions.
        const QList<QAction*> items = reports->actions();
        const qsizetype at = items.indexOf(after);
        // insertAction puts the entry before the action given, so the anchor's follower is passed:
        // with the anchor at 2 of 5 items that is item 3. For an anchor that is last or not in
        // this menu the null makes the entry go to the end.
        reports->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr, entry);
    }
}

// The name must be that of an item BuildMenus has made. The item is enabled by the right alone,
// whether or not it has a handler, so nCards is checked for a command before it comes here.
void TMainForm::SetRightItem(const QString& name, bool allowed, const QString& rightName)
{
    QAction* item = Item(name);
    item->setEnabled(allowed);
    const QString tip = allowed ? QString() : QStringLiteral("Нет права \"") + rightName + u'"';
    item->setToolTip(tip);
    item->setStatusTip(tip);
}

void TMainForm::UpdateRightsItems()
{
    const TIncRights& rights = IncRights();
    SetRightItem(QStringLiteral("nDocs"), rights.CanDocs(0), TIncRights::RightName(TIncRights::Docs));
    if (IncCommands().contains(QStringLiteral("nCards"))) {
        SetRightItem(QStringLiteral("nCards"), rights.CanCards(0), TIncRights::RightName(TIncRights::Cards));
    } else {
        // Without the card windows the item says so whatever the right.
        QAction* cards = Item(QStringLiteral("nCards"));
        // Only the tips are set in this branch; AddCommand greyed the item when it found no
        // command. A missing right is named ahead of the missing window.
        const QString cardsTip = rights.CanCards(0)
                                     ? NotBuiltTip()
                                     : QStringLiteral("Нет права \"") + TIncRights::RightName(TIncRights::Cards) + u'"';
        cards->setToolTip(cardsTip);
        cards->setStatusTip(cardsTip);
    }
    SetRightItem(QStringLiteral("nARMCfg"), rights.CanConfig(0), TIncRights::RightName(TIncRights::Config));
    const TLwDatabase* db = CurDatabase();
    statusUser_->setText(QStringLiteral("Пользователь: ") + (db ? db->GetUserComm() : QString()));
}

void TMainForm::UpdatePlaceStatus()
{
    const TIncMainPars& pars = IncMainParams();
    statusPlace_->setText(QStringLiteral("Расчетное место: ") + pars.Name);
    // With a month below 1 there is no period to name, and only the label is shown.
    statusPeriod_->setText(QStringLiteral("Расчетный период: ")
                           + (pars.Month >= 1 ? MonthName(pars.Month) + u' ' + QString::number(pars.Year) : QString()));
    // Depends on the place, so it is set again after each change of place as well as at the start.
    Item(QStringLiteral("nWgbkImport"))->setVisible(pars.IsZpPlace);
}

// Reads the payroll's current state, whereas the status bar's place and period come from
// IncMainParams, so the two are refreshed separately.
void TMainForm::UpdateBottomBar()
{
    const TZpCurrentState& current = ZpCurrent();
    int year = 0, month = 0, day = 0;
    current.CurCalcMY.Decode(year, month, day);
    // A zero date means no period: the decoded parts are then not used. Otherwise month 3 of 2015
    // gives the name of month 3 and "2015".
    eCalcMY_->setText(QStringLiteral("Период: ")
                      + (current.CurCalcMY.Value() == 0 ? QString() : MonthName(month) + u' ' + QString::number(year)));
    const TLwDatabase* db = CurDatabase();
    eShuser_->setText(QStringLiteral("Пользователь: ") + (db ? db->GetShortUserName() : QString()));
    ePlace_->setText(QStringLiteral("Место: ") + current.CurPlaceName);
    pMess_->setText(GetPlaceCouCaption(current.CurPlaceCode));
    // Disabling the bar disables the strip inside it too, so its items show their texts but take
    // no clicks.
    buttonBar_->setEnabled(false);
}

void TMainForm::ChangePlace()
{
    if (SelectIncPlace())
        UpdatePlaceStatus();
}

void TMainForm::EditEnterpriseParameters()
{
    TIncSqlTStrings* list = CurrentEnterprisePars();
    if (!list)
        return;
    // Lacking the right does not stop the command: the user is told so first, and the same list
    // then opens for viewing.
    const bool editable = IncRights().CanConfig(kConfigViewLevel);
    if (!editable)
        ShowMessage(ConfigRightMissingText());
    // The lock name carries the branch's code, so Cou 12 gives "IncFirmPars:12" and other branches
    // have other names. The callback reloads this same list for its own branch; it holds the bare
    // pointer, so the list has to outlive the call.
    EditSqlStringsLocked(
        *list, QStringLiteral("IncFirmPars:") + QString::number(list->Cou), QStringLiteral("Параметры предприятия"),
        editable, QStringLiteral("IncFirmPars"), [list] { list->LoadForBranch(list->Cou); }, this);
}

// The income session is finished ahead of the base's closing, and only if the program had started
// and its object exists; the base's part runs in either case.
void TMainForm::FinishArm()
{
    if (Started())
        if (TIncArm* arm = GetIncArm())
            arm->FinishSession();
    TCustomMainForm::FinishArm();
}

} // namespace davoruz
