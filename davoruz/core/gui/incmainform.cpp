#include "davoruz/core/gui/incmainform.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/comp/statusitem.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/records/recsource.h"
#include "libmain/refs/customref.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/periods.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"

#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>

namespace davoruz {

namespace {

const QString kRightsGroup = QStringLiteral("Фискарта");

} // namespace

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

TMainForm::~TMainForm()
{
    if (boundToCurrent_)
        ZpCfgRecSource().OnRecordChanged = chainedHandler_;
}

QMenu* TMainForm::AddMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* menu = parent ? parent->addMenu(caption) : new QMenu(caption, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_.insert(name, menu);
    items_.insert(name, menu->menuAction());
    return menu;
}

QAction* TMainForm::AddItem(QMenu* menu, const QString& name, const QString& caption,
                            const std::function<void()>& action)
{
    QAction* item = menu ? menu->addAction(caption) : new QAction(caption, this);
    item->setObjectName(name);
    items_.insert(name, item);
    if (action) {
        connect(item, &QAction::triggered, this, action);
    } else {
        item->setEnabled(false);
        item->setToolTip(NotBuiltTip());
        item->setStatusTip(NotBuiltTip());
    }
    return item;
}

void TMainForm::BuildMenus()
{
    QAction* before = RefMenu()->menuAction();
    menuBar()->insertAction(before, AddItem(nullptr, QStringLiteral("nCards"), QStringLiteral("Налоговые карточки")));
    menuBar()->insertAction(before, AddItem(nullptr, QStringLiteral("nCardsESN"), QStringLiteral("Карточки ЕСН")));

    QMenu* docs = AddMenu(nullptr, QStringLiteral("nDocs"), QStringLiteral("Справки о доходах"));
    AddItem(docs, QStringLiteral("nDocsOut"), QStringLiteral("Исходящие"));
    AddItem(docs, QStringLiteral("nDocsIn"), QStringLiteral("Входящие"));
    AddItem(docs, QStringLiteral("nPackets"), QStringLiteral("Пакеты справок"));
    menuBar()->insertAction(before, docs->menuAction());

    QMenu* reports = AddMenu(nullptr, QStringLiteral("nRpt"), QStringLiteral("Отчеты"));
    AddItem(reports, QStringLiteral("nRsvRptByMonth"), QStringLiteral("Расчет РСВ по месяцам с 2014 г"));
    AddItem(reports, QStringLiteral("nPfrRptByMonth"), QStringLiteral("Расчет с ПФР по месяцам до 2013 г"));
    AddItem(reports, QStringLiteral("nEsnRptByMonth"), QStringLiteral("Расчеты авансовых платежей по ЕСН (по месяцам)"));
    AddItem(reports, QStringLiteral("nEsnRptByQuarter"),
            QStringLiteral("Расчеты авансовых платежей по ЕСН (по кварталам)"));
    AddItem(reports, QStringLiteral("nStrahRptByMonth"),
            QStringLiteral("Расчет по авансовым платежам по страховым взносам за месяц"));
    AddItem(reports, QStringLiteral("nSocPay"), QStringLiteral("Социальные платежи"));
    AddItem(reports, QStringLiteral("nIndSved"), QStringLiteral("Индивидуальные сведения для ПФР"));
    AddItem(reports, QStringLiteral("nIndSvedPacks"), QStringLiteral("Пачки индивидуальных сведений для ПФР"));
    AddItem(reports, QStringLiteral("nPfrCfg"), QStringLiteral("Параметры предприятия для ПФР"));
    AddItem(reports, QStringLiteral("nIndSved3"), QStringLiteral("Индивидуальные сведения СЗВ-6-3"));
    AddItem(reports, QStringLiteral("nIndSv4"), QStringLiteral("Индивидуальные сведения СЗВ-6-4"));
    AddItem(reports, QStringLiteral("nszvm"), QStringLiteral("Индивидуальные сведения СЗВ-М"));
    AddItem(reports, QStringLiteral("nNdfl6"), QStringLiteral("НДФЛ_6"));
    menuBar()->insertAction(before, reports->menuAction());

    QMenu* utils = AddMenu(nullptr, QStringLiteral("nUtils"), QStringLiteral("Сервис"));
    AddItem(utils, QStringLiteral("nShowQR"), QStringLiteral("Просмотр отчетов"));
    AddItem(utils, QStringLiteral("nChangePlace"), QStringLiteral("Сменить расчетное место"), [this] { ChangePlace(); });
    AddItem(utils, QStringLiteral("nChkImp"), QStringLiteral("Сверка данных с \"Вагебуком\""));
    AddItem(utils, QStringLiteral("nWgbkImport"), QStringLiteral("Импорт данных из \"Вагебука\""));
    AddItem(utils, QStringLiteral("nKlImp"), QStringLiteral("Импорт КЛАДРА "));
    menuBar()->insertAction(before, utils->menuAction());

    QMenu* config = AddMenu(nullptr, QStringLiteral("NMFConfig"), QStringLiteral("Настройка"));
    AddItem(config, QStringLiteral("nARMCfg"), QStringLiteral("Конфигурация АРМа"));
    AddItem(config, QStringLiteral("nCurFirmCfg"), QStringLiteral("Параметры предприятия"),
            [this] { EditEnterpriseParameters(); });
    menuBar()->insertAction(WindowMenu()->menuAction(), config->menuAction());
}

QAction* TMainForm::Item(const QString& name) const
{
    return items_.value(name);
}

QMenu* TMainForm::Menu(const QString& name) const
{
    return menus_.value(name);
}

void TMainForm::GetRefNumbers(QMenu* menu, QList<int>& numbers)
{
    TCustomMainForm::GetRefNumbers(menu, numbers);
    numbers << 246 << 247 << 0 << 2 << 3 << 0 << 235 << 236 << 237 << 0 << 24 << 25 << 26 << 27 << 28 << 29;
}

void TMainForm::OpenRef(TCustomRef* book, int style)
{
    if (!book || (book->Number != 2 && book->Number != 3)) {
        TCustomMainForm::OpenRef(book, style);
        return;
    }
    // The persons and the employees are the payroll's: here they are only looked at.
    const int access = book->Access;
    const auto restore = qScopeGuard([book, access] { book->SetAccess(access); });
    book->SetAccess(std::min(access, int(TCustomRef::kAccessView)));
    TCustomMainForm::OpenRef(book, style);
}

void TMainForm::AfterStart()
{
    TCustomMainForm::AfterStart();
    UpdateRightsItems();
    UpdatePlaceStatus();
    if (TLwDatabase* db = CurDatabase(); db && db->Rights && !db->Rights->Groups.contains(kRightsGroup))
        db->Rights->Groups.append(kRightsGroup);
}

void TMainForm::BuildRefMenu()
{
    TCustomMainForm::BuildRefMenu();
    if (!boundToCurrent_) {
        GetUserDefaults();
        TRecSource& source = ZpCfgRecSource();
        chainedHandler_ = source.OnRecordChanged;
        source.OnRecordChanged = [this](TRecSource* sender, TFldRec* field) {
            if (chainedHandler_)
                chainedHandler_(sender, field);
            UpdateBottomBar();
        };
        boundToCurrent_ = true;
    }
    UpdateBottomBar();
}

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
    // The card list is not in the program yet: the item says so whatever the right.
    QAction* cards = Item(QStringLiteral("nCards"));
    const QString cardsTip = rights.CanCards(0) ? NotBuiltTip()
                                                : QStringLiteral("Нет права \"") +
                                                      TIncRights::RightName(TIncRights::Cards) + u'"';
    cards->setToolTip(cardsTip);
    cards->setStatusTip(cardsTip);
    QAction* armCfg = Item(QStringLiteral("nARMCfg"));
    const QString cfgTip = rights.CanConfig(0) ? NotBuiltTip()
                                               : QStringLiteral("Нет права \"") +
                                                     TIncRights::RightName(TIncRights::Config) + u'"';
    armCfg->setEnabled(false);
    armCfg->setToolTip(cfgTip);
    armCfg->setStatusTip(cfgTip);
    const TLwDatabase* db = CurDatabase();
    statusUser_->setText(QStringLiteral("Пользователь: ") + (db ? db->GetUserComm() : QString()));
}

void TMainForm::UpdatePlaceStatus()
{
    const TIncMainPars& pars = IncMainParams();
    statusPlace_->setText(QStringLiteral("Расчетное место: ") + pars.Name);
    statusPeriod_->setText(QStringLiteral("Расчетный период: ") +
                           (pars.Month >= 1 ? MonthName(pars.Month) + u' ' + QString::number(pars.Year) : QString()));
    Item(QStringLiteral("nWgbkImport"))->setVisible(pars.IsZpPlace);
}

void TMainForm::UpdateBottomBar()
{
    const TZpCurrentState& current = ZpCurrent();
    int year = 0, month = 0, day = 0;
    current.CurCalcMY.Decode(year, month, day);
    eCalcMY_->setText(QStringLiteral("Период: ") +
                      (current.CurCalcMY.Value() == 0 ? QString() : MonthName(month) + u' ' + QString::number(year)));
    const TLwDatabase* db = CurDatabase();
    eShuser_->setText(QStringLiteral("Пользователь: ") + (db ? db->GetShortUserName() : QString()));
    ePlace_->setText(QStringLiteral("Место: ") + current.CurPlaceName);
    pMess_->setText(GetPlaceCouCaption(current.CurPlaceCode));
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
    bool editable = IncRights().CanConfig(0);
    // The list is saved whole: while one user edits a branch's parameters,
    // another only reads them, so that neither overwrites the other unseen.
    const QString lockTable = QStringLiteral("ZpIniFile");
    const QString lockId = QStringLiteral("IncFirmPars:") + QString::number(list->Cou);
    const QString caption = QStringLiteral("Параметры предприятия");
    bool locked = false;
    TLwQuery lockQuery;
    if (editable) {
        QString user, workstation;
        CurrentLockIdentity(nullptr, user, workstation);
        TDateTime date;
        const TLockDocResult lock = LockDoc(&lockQuery, lockTable, lockId, caption, true, user, workstation, date);
        locked = lock == ldNotLocked;
        if (lock == ldLockedByOther) {
            const QString text =
                LockedByText(caption, date, user, workstation) + QStringLiteral("\r\nОткрыть на просмотр?");
            if (Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Блокировка")) !=
                mrYes)
                return;
        }
        editable = locked;
    }
    const auto unlock = qScopeGuard([&] {
        if (locked)
            UnlockDoc(&lockQuery, lockTable, lockId);
    });
    // Read again under the lock: the values another user saved meanwhile.
    list->LoadForBranch(list->Cou);
    EditSqlStrings(*list, caption, editable, QStringLiteral("IncFirmPars"), this);
}

void TMainForm::FinishArm()
{
    if (Started())
        if (TIncArm* arm = GetIncArm())
            arm->FinishSession();
    TCustomMainForm::FinishArm();
}

} // namespace davoruz
