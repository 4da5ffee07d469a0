/*
 * Puts together the payment sheet list: SQL fragments, filters, buttons and menus, and commands
 * that hand the sheet keys to functions kept elsewhere. The constructor settles once whether the
 * "Свод" and bank columns exist, and the select list, joins, column definitions and menus all
 * depend on those two flags agreeing. Rights come from the section object, are narrowed per row in
 * ActionStateChanging, and are checked again in the commands that can be reached without a button.
 * Commands take the current or marked keys, do their work and finish through ReopenOn, which
 * rereads the list and then brings captions and button states into line with the row.
 */
#include "payroll/sheets/gui/gridlshved.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/sheets/gui/formchgshzcode.h"
#include "payroll/sheets/gui/formlsmake.h"
#include "payroll/sheets/gui/formlsved.h"
#include "payroll/sheets/gui/gridlslplp.h"
#include "payroll/sheets/gui/platvedprint.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "payroll/sheets/lshvedfilter.h"
#include "payroll/sheets/lssection.h"
#include "payroll/sheets/sheetlist.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// The list is a local static, so it is built on first use and a registration made during start-up
// doesn't depend on the order in which source files are initialised. It is returned by reference
// because RegisterSheetListPrint appends to it.
QList<TSheetListPrint>& SheetListPrints()
{
    static QList<TSheetListPrint> prints;
    return prints;
}

} // namespace

// The first registration of a Name wins and a repeated one is ignored, so registering twice
// doesn't double the menu item. The list's constructor reads the registered prints, so one added
// later appears only in windows made after it.
void RegisterSheetListPrint(const TSheetListPrint& print)
{
    for (const TSheetListPrint& known : SheetListPrints())
        if (known.Name == print.Name)
            return;
    SheetListPrints().append(print);
}

namespace {

// Enabled while the list has rows (any group but 0, 1 and 9).
constexpr int kRowsTag = 2000;

// An exception from GetLsSection becomes a null pointer. Callers have to test for it, and they
// treat null as having no right to change, generate or delete in a past month.
TLSSection* Section()
{
    try {
        return GetLsSection();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Runs a database operation of the list; the error is shown.
template <class F>
bool Guarded(F&& work)
{
    // The result says only that no std::exception came out of work. A work function that returns
    // early still gives true, so a caller that needs to know about a refusal has to carry that out
    // itself.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

TGridLsHVed::TGridLsHVed(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridLsHVed"));
    UseStandardOrder = true;
    // A sheet's card holds it: two clerks never change one sheet at once.
    DocLocking = true;
    // Right-aligning the number to 10 characters makes number 9 of a period come before number 10;
    // compared as plain text, "10" would come first.
    DefaultOrderBy = QStringLiteral("Hdr.VedPer,") + SqlRightAlign(QStringLiteral("Hdr.VedNum"), 10);
    GetFilter()->Title = QStringLiteral("Фильтр платежных ведомостей");
    if (auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm()))
        severalBanks_ = arm->HasSeveralBanks();
    filter_ = new TZpLSHVedFilter(*GetFilter());
    filter_->PresetSbd(GetCurrentPodr());
    // hasSvod_ is set only here. GetSelectSql, GetColumnDefs and the "Свод" menu below follow it,
    // so a section without this column never gets SQL that names Hdr.Svod.
    if (TLSSection* section = Section(); section && section->HasSvodColumn()) {
        hasSvod_ = true;
        fltSvod_ = new TFltBoolean(GetFilter());
        PlaceFltField(fltSvod_, GetFilter(), nullptr, QStringLiteral("Hdr.Svod"), QString(), QStringLiteral("Свод"),
                      QStringLiteral("FltSvod"), FltFieldCount(GetFilter(), nullptr));
    }
    // The branch field writes no condition of its own: GetWhere applies it
    // through the branch rules.
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg"));
    if (fltCou_)
        fltCou_->ToSQL = false;

    // Each goes before the standard buttons: the last made stands first.
    btnPlp_ = AddSheetButton(*this, "BtnPlp", QStringLiteral("Плат.поручения"),
                             QStringLiteral("Платежные поручения по уплате подоходного налога"), true, 51);
    connect(btnPlp_, &QAction::triggered, this, [this] { ShowSheetPaymentOrders(CurrentSheet()); });
    btnDep_ = AddSheetButton(*this, "BtnDep", QStringLiteral("На депонент"), QStringLiteral("Ведомость на депонент"),
                             true, 62);
    connect(btnDep_, &QAction::triggered, this, &TGridLsHVed::ToggleDeponent);
    btnGen_ =
        AddSheetButton(*this, "BtnGen", QStringLiteral("Генерация"), QStringLiteral("Генерация ведомостей"), true, 5);
    SetActionTag(btnGen_, 9000);
    connect(btnGen_, &QAction::triggered, this, &TGridLsHVed::Generate);
    btnClosed_ =
        AddSheetButton(*this, "BtnClosed", QStringLiteral("Закрыть"), QStringLiteral("Закрыть ведомость"), true, 73);
    connect(btnClosed_, &QAction::triggered, this, &TGridLsHVed::CloseOrOpen);

    // The print menu may be absent. AddMenuAction accepts a null menu and then attaches the action
    // to the window alone, so the pointers used later are valid either way.
    QMenu* prints = MenuItem(QStringLiteral("nPrints")) ? MenuItem(QStringLiteral("nPrints"))->menu() : nullptr;
    nPlt_ = AddMenuAction(prints, "nPlt", QStringLiteral("Платежной ведомости"));
    connect(nPlt_, &QAction::triggered, this, [this] {
        if (const int key = CurrentSheet())
            PrintSheet(key);
    });
    for (const TSheetListPrint& print : SheetListPrints()) {
        QAction* item = AddMenuAction(prints, print.Name.toLatin1().constData(), print.Caption);
        // The function is copied into the lambda, because the loop variable is gone by the time
        // the item is clicked. Without a current sheet nothing runs, so a registered print isn't
        // started with an empty key list.
        connect(item, &QAction::triggered, this, [this, run = print.Run] {
            if (CurrentSheet() != 0)
                run(this, MarkedSheets());
        });
    }
    nGridStyle_ = AddGridStyleItem(*this);
    // Without the "Свод" column nSvodOn_ and nSvodOff_ stay null, so code using them has to allow
    // for that. Comparing them with an action, as ActionStateChanging does, needs no check.
    if (hasSvod_) {
        QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
        utils->menuAction()->setObjectName(QStringLiteral("NUtils"));
        nSvodOn_ = AddMenuAction(utils, "NSvodOn", QStringLiteral("Проставить 'Свод'"));
        connect(nSvodOn_, &QAction::triggered, this, [this] { SetSvodMarked(true); });
        nSvodOff_ = AddMenuAction(utils, "NSvodOff", QStringLiteral("Снять 'Свод'"));
        connect(nSvodOff_, &QAction::triggered, this, [this] { SetSvodMarked(false); });
    }
    // Made whether or not the "Свод" column exists. When it does, the bar holds two menus with
    // this caption, and only the object names NUtils and nUtil1 tell them apart.
    QMenu* util1 = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    util1->menuAction()->setObjectName(QStringLiteral("nUtil1"));
    nChgShz_ = AddMenuAction(util1, "nChgShz", QStringLiteral("Изменить статью расходов"));
    connect(nChgShz_, &QAction::triggered, this, &TGridLsHVed::ChangeExpenseItem);

    // The buttons follow the state of the current sheet.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

// The action belongs to the window and not to the menu, so it exists even when menu is null. Its
// tag puts it in the group that needs rows; ActionStateChanging may then narrow it further for the
// current sheet.
QAction* TGridLsHVed::AddMenuAction(QMenu* menu, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    SetActionTag(action, kRowsTag);
    if (menu)
        menu->addAction(action);
    // The window's own actions follow the rows and the current row.
    addAction(action);
    return action;
}

// The key name has to match the VedKey column of GetSelectSql: CurrentSheet and MarkedSheets read
// that same column, and ReopenOn positions by its value.
void TGridLsHVed::SetRef(TCustomRef* book)
{
    TGridSpr::SetRef(book);
    SetKeyFieldName(QStringLiteral("VedKey"));
}

void TGridLsHVed::ApplyBookRights()
{
    // The section's rights decide; sheets are never added or copied here.
    TActionSet rights;
    if (TLSSection* section = Section()) {
        rights = section->Rights;
        if (rights.test(2))
            rights.set(kOpView);
    } else {
        rights.set(kOpView);
    }
    // These three are granted whatever the section says, so the list can still be read, filtered
    // and sorted when Section() gives null. The resets have to come after the section's rights are
    // copied, or an add or copy right granted there would survive.
    rights.set(kOpFilter);
    rights.set(kOpSort);
    rights.set(kOpView);
    rights.reset(kOpAdd);
    rights.reset(kOpCopy);
    SetRights(rights);
}

QString TGridLsHVed::GetSelectSql()
{
    // Hdr.SbdCode has two meanings, chosen by SbdSrc. With SbdSrc=1 and SbdCode=7 the row shows
    // the name of ZpRpt record 7 and returns SbdCode 0, so that 7 is not taken for a subdivision.
    // With SbdSrc 0 or null the same 7 is returned as it is and named by SbdFullName(7). The
    // payment order column shows only the order with the lowest ikey, even if the sheet has
    // several.
    QStringList columns{QStringLiteral("Hdr.VedKey"),
                        QStringLiteral("Hdr.VedNum"),
                        QStringLiteral("Hdr.Comm"),
                        QStringLiteral("Hdr.Place, Hdr.VedPer, Hdr.VedDate, Hdr.SalSum, Hdr.PaySum, Hdr.DepSum,"
                                       " Hdr.BegDate, Hdr.EndDate, Hdr.ClsDate, Hdr.Bud, Hdr.ClcID"),
                        QStringLiteral("Plc.Name PlcName, Plc.Reg, Reg.Name RegName, B.name BudName, '' ProgrName"),
                        QStringLiteral("concat_ws(' ', Emp.family, Emp.Name, Emp.Patronymic) KasName"),
                        QStringLiteral("Clc.Name StrClc"),
                        QStringLiteral("CASE WHEN COALESCE(Hdr.SbdSrc,0)=1 THEN 0 ELSE Hdr.SbdCode END SbdCode"),
                        QStringLiteral("CASE WHEN COALESCE(Hdr.SbdSrc,0)=1 THEN Rpt.Name ELSE SbdFullName(Hdr.SbdCode)"
                                       " END StrSbdCode"),
                        QStringLiteral("(SELECT COUNT(*) FROM LSLPVed Lst WHERE Lst.VedCode=Hdr.VedKey) Cnt"),
                        QStringLiteral("(SELECT Plp.Plp || ' от ' || to_char(Plp.DatePlp, 'DD.MM.YYYY') FROM LSLPlp Plp"
                                       " WHERE Plp.VedCode=Hdr.VedKey ORDER BY Plp.ikey LIMIT 1) Plp"),
                        QStringLiteral("COALESCE(Hdr.InKas,0) InKas")};
    if (hasSvod_)
        columns << QStringLiteral("COALESCE(Hdr.Svod,0) Svod");
    // Bnk is joined in GetFromSql under the same flag; naming it here without that join would make
    // the whole query fail.
    if (severalBanks_)
        columns << QStringLiteral("Bnk.Name BankName, Hdr.BankId");
    return columns.join(QStringLiteral(",\n  "));
}

QString TGridLsHVed::GetFromSql()
{
    // The joins are outer so that a sheet with no calculation, budget, cashier or place still
    // appears. The SbdSrc test belongs in the join to ZpRpt: it keeps a subdivision code that
    // happens to equal a ZpRpt id from picking up that record. The branch is the one of the
    // sheet's place, so Reg has to be joined after Plc.
    QString from = QStringLiteral("LSHPVed Hdr\n"
                                  "LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=Hdr.ClcID\n"
                                  "LEFT OUTER JOIN BuhSrcFin B ON B.Id=Hdr.Bud\n"
                                  "LEFT OUTER JOIN ZpRpt Rpt ON (Rpt.ID=Hdr.SbdCode AND COALESCE(Hdr.SbdSrc,0)=1)\n"
                                  "LEFT OUTER JOIN Employee Emp ON (Emp.KeyEmp=Hdr.KasCode)\n"
                                  "LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Hdr.Place\n"
                                  "LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
    if (severalBanks_)
        from += QStringLiteral("\nLEFT OUTER JOIN ZpBank Bnk ON Bnk.ID=Hdr.BankId");
    return from;
}

// Adds two restrictions to the base condition: the filter's subdivision condition and the branch
// rules. The first needs a connection and is left out when there is no current database; the
// branch restriction is added in either case.
QString TGridLsHVed::GetWhere()
{
    QString where = TGridSpr::GetWhere();
    if (TLwDatabase* db = CurDatabase())
        AppendAnd(where, filter_->SbdCondition(db->Connection(), ZpCurrent().CurPlaceCode));
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg")));
    return where;
}

// The optional columns are added under the same flags as in GetSelectSql, so each one shown has a
// field behind it. The RUZ column appears only when the current branch is the head one.
void TGridLsHVed::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (hasSvod_)
        lines << QStringLiteral("Свод;Svod;5");
    lines << QStringLiteral("Номер;Hdr.VedNum;10") << QStringLiteral("От;Hdr.VedDate;10")
          << QStringLiteral("Расчет;StrClc;15") << QStringLiteral("Бюджет;BudName;15");
    if (severalBanks_)
        lines << QStringLiteral("Банк;BankName;15");
    lines << QStringLiteral("Подразделение;StrSbdCode;15") << QStringLiteral("Человек;Cnt;14")
          << QStringLiteral("К выплате;Hdr.SalSum;14") << QStringLiteral("Выплачено;Hdr.PaySum;14")
          << QStringLiteral("Депонент;Hdr.DepSum;14") << QStringLiteral("Период;Hdr.VedPer;7")
          << QStringLiteral("Оплата с;Hdr.BegDate;10") << QStringLiteral("по;Hdr.EndDate;10")
          << QStringLiteral("Закрыта;Hdr.ClsDate;10") << QStringLiteral("Плат.поручение;Plp;12")
          << QStringLiteral("Примечание;Hdr.Comm;10") << QStringLiteral("Место;PlcName;20");
    if (CurCou() == GetHeadCouCode())
        lines << QStringLiteral("RUZ;RegName;15");
}

void TGridLsHVed::GetOrderItems(QStringList& items)
{
    // Once the order list has entries nothing more is offered, so the standard items are not put
    // in a second time.
    if (Order().Count() > 0)
        return;
    AddOrderItem(items, QStringLiteral("Период, номер"), DefaultOrderBy);
    AddOrderItem(items, QStringLiteral("Номер"), SqlRightAlign(QStringLiteral("Hdr.VedNum"), 10));
    AddOrderItem(items, QStringLiteral("Дата"), QStringLiteral("Hdr.VedDate"));
}

void TGridLsHVed::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridSpr::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    ShowMonthColumn(dataSet, QStringLiteral("VedPer"));
    // Only the displayed text is replaced: a nonzero mark shows as "*" and zero as a blank. Code
    // that reads the field still gets the number.
    query->SetOnGetText(QStringLiteral("Svod"), [](const TLwField& field, QString& text, bool displayText) {
        if (displayText)
            text = field.AsInteger() != 0 ? QStringLiteral("*") : QString();
    });
}

// Zero means that there is no current row, and the commands below take it as a reason to do
// nothing.
int TGridLsHVed::CurrentSheet() const
{
    if (!HasRows())
        return 0;
    return GetDataSet()->FieldValue(QStringLiteral("VedKey")).toInt();
}

// Falls back to the current sheet when nothing is marked, so an empty result means that there are
// neither marks nor rows.
QList<int> TGridLsHVed::MarkedSheets() const
{
    QList<int> keys = MarkedValues(*this, QStringLiteral("VedKey"));
    if (keys.isEmpty() && HasRows())
        keys << CurrentSheet();
    return keys;
}

// A sheet counts as closed once ClsDate is filled; no separate state flag is read. Without rows
// the answer is false, so false alone doesn't prove that there is an open sheet.
bool TGridLsHVed::CurrentClosed() const
{
    return HasRows() && !VarIsEmptyOrNull(GetDataSet()->FieldValue(QStringLiteral("ClsDate")));
}

bool TGridLsHVed::CurrentDeletable() const
{
    if (!HasRows() || CurrentClosed())
        return false;
    const QDate period = VarToDateTime(GetDataSet()->FieldValue(QStringLiteral("VedPer"))).ToQDate();
    const QDate month = ZpCurrent().CurCalcMY.ToQDate();
    // The period is compared with the first day of the calculation month. With May 2024 current, a
    // period of 01.05.2024 or later may be deleted, while 01.04.2024 falls through to the
    // section's right below. If either date is invalid the month rule is not applied here.
    if (!period.isValid() || !month.isValid() || period >= QDate(month.year(), month.month(), 1))
        return true;
    const TLSSection* section = Section();
    return section && section->DeleteInClosedPeriod;
}

// The base decides first and this method can only take permission away, never give it back.
// Buttons known by pointer are tested before the operation taken from the tag, so their own rules
// win over the general ones for change and delete.
void TGridLsHVed::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridSpr::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int operation = TagOperation(ActionTag(action));
    if (action == btnClosed_) {
        const TLSSection* section = Section();
        enabled = section && section->CanChange();
    } else if (action == btnDep_) {
        // A deponent is what was not paid: nothing to put on it once the
        // paid sum is the sum to pay.
        const TLSSection* section = Section();
        // With 1000 to pay and 400 paid the button is enabled on an open sheet; with 1000 paid it
        // is not.
        enabled = section && section->CanChange() && !CurrentClosed()
                  && GetDataSet()->FieldValue(QStringLiteral("PaySum")).value<Currency>()
                         != GetDataSet()->FieldValue(QStringLiteral("SalSum")).value<Currency>();
    } else if (action == btnPlp_) {
        // Payment orders belong to a sheet that was paid out.
        enabled = CurrentClosed();
    } else if (action == nSvodOn_ || action == nSvodOff_ || action == nChgShz_) {
        const TLSSection* section = Section();
        enabled = section && section->CanChange();
    } else if (action == btnGen_ || action == nPlt_ || action == nGridStyle_) {
        // These keep the answer of the base, because they don't depend on the sheet being open or
        // closed.
        return;
    } else if (operation == kOpChange) {
        enabled = !CurrentClosed();
    } else if (operation == kOpDelete) {
        enabled = CurrentDeletable();
    }
}

// Captions are worked out from the current row: a filled closing date turns "Закрыть" into
// "Открыть", and a nonzero DepSum turns "На депонент" into "С депонента". The generation button is
// hidden rather than disabled without right 1 of the section, and also when there is no section.
void TGridLsHVed::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    const bool closed = CurrentClosed();
    btnClosed_->setText(closed ? QStringLiteral("Открыть") : QStringLiteral("Закрыть"));
    btnClosed_->setToolTip(closed ? QStringLiteral("Открыть ведомость") : QStringLiteral("Закрыть ведомость"));
    const bool deponent =
        HasRows() && GetDataSet()->FieldValue(QStringLiteral("DepSum")).value<Currency>() != Currency();
    btnDep_->setText(deponent ? QStringLiteral("С депонента") : QStringLiteral("На депонент"));
    const TLSSection* section = Section();
    btnGen_->setVisible(section && section->Rights.test(1));
}

// The same card serves each operation code. The lambda only creates it, for the owner it is given.
TCardClass TGridLsHVed::GetCardClass(int code) const
{
    Q_UNUSED(code);
    return TCardClass(QByteArrayLiteral("TFormLsVed"),
                      [](QWidget* owner) -> QDialog* { return new TFormLsVed(owner); });
}

void TGridLsHVed::AfterCard(bool result, int code)
{
    // The key is taken before the base runs, so the list returns to the sheet the card was opened
    // on even if the base call moves the current row.
    const int key = CurrentSheet();
    TGridSpr::AfterCard(result, code);
    // The card may have changed the header, the lines' totals or the
    // postings even when it was not saved at the end.
    ReopenOn(key);
}

bool TGridLsHVed::DoAction(int code)
{
    // Deletion doesn't reach the base: DeleteCurrent makes its own checks, takes the lock, asks
    // the questions and rereads the list.
    if (code == kOpDelete) {
        DeleteCurrent();
        return false;
    }
    return TGridSpr::DoAction(code);
}

bool TGridLsHVed::CheckCanOpen()
{
    // A closed list is kept hidden for reuse with the filter it was made
    // with: after a month move its period would still show the old month.
    filter_->FollowMonth(ZpCurrent().CurCalcMY);
    return TGridSpr::CheckCanOpen();
}

// Repeats the constructor's preset on each showing, because a window kept for reuse may come back
// when the current subdivision is a different one.
void TGridLsHVed::FormShow()
{
    TGridSpr::FormShow();
    filter_->PresetSbd(GetCurrentPodr());
}

// The key has to be set before Reopen, which then looks for that row; 0 sets no key. The captions
// and button states come last because they are read from the freshly loaded row.
void TGridLsHVed::ReopenOn(int key)
{
    if (key != 0)
        SetKeyValue(key);
    Reopen();
    UpdateMenus();
    UpdateActions(true);
}

void TGridLsHVed::CloseOrOpen()
{
    const int key = CurrentSheet();
    if (key == 0)
        return;
    const bool done = CurrentClosed() ? OpenSheetAsked(key) : CloseSheetAsked(key);
    if (done)
        ReopenOn(key);
}

// Needs no current row, so it also works on an empty list. The key is filled in by the generation,
// and the list then stands on that sheet.
void TGridLsHVed::Generate()
{
    int key = 0;
    if (RunSheetGeneration(key, 0))
        ReopenOn(key);
}

// Only the key is passed on, so the caption of the button has no part in choosing the direction.
void TGridLsHVed::ToggleDeponent()
{
    const int key = CurrentSheet();
    if (key != 0 && ToggleDeponentAsked(key))
        ReopenOn(key);
}

void TGridLsHVed::DeleteCurrent()
{
    const int key = CurrentSheet();
    TLwDatabase* db = CurDatabase();
    // The rule for deleting is tested here as well as in the button state, so it holds however the
    // command is reached. CurrentDeletable covers closed sheets and those of past months.
    if (key == 0 || !db || !CurrentDeletable())
        return;
    const QString number = GetDataSet()->FieldValue(QStringLiteral("VedNum")).toString().trimmed();
    // A sheet another clerk has open in its card is not deleted under him:
    // he is named instead.
    if (!LockDocument())
        return;
    // The guard releases the lock on each way out, including a refused confirmation and an
    // exception. It must stay right after the successful LockDocument, so that a lock which was
    // not obtained is never released.
    const auto unlock = qScopeGuard([this] { UnlockDocument(); });
    // The sheet's postings go with it: postings of the closed period of
    // postings stay, and so does the sheet.
    if (!SheetPostingsOpen(key, GetDataSet()->FieldValue(QStringLiteral("Bud")).toInt()))
        return;
    if (!Confirm(QStringLiteral("Удалить ведомость № ") + number + u'?'))
        return;
    Guarded([&] {
        bool withChildren = false;
        // The question is asked only when child sheets exist. Any answer but Yes leaves
        // withChildren false and the deletion still goes ahead; it does not cancel it.
        if (ChildSheetCount(db->Connection(), key) > 0)
            withChildren = Dialogs().MessageDlg(QStringLiteral("Остались дочерние ведомости. Удалить их?"),
                                                TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление"))
                           == mrYes;
        // All the children's postings are checked before anything is deleted. With three children,
        // of which the last has postings in the closed period, neither the first two nor the
        // parent are touched.
        if (withChildren)
            for (const auto& [child, budget] : ChildSheetBudgets(db->Connection(), key))
                if (!SheetPostingsOpen(child, budget))
                    return;
        TSheetDeleteRules rules;
        // The month and the right are the same ones CurrentDeletable uses, handed over so that the
        // deletion can apply them to what it finds in the database.
        rules.CalcMonth = ZpCurrent().CurCalcMY;
        const TLSSection* section = Section();
        rules.DeleteInClosedPeriod = section && section->DeleteInClosedPeriod;
        const TSheetResult result = DeleteSheetFromList(db->Connection(), key, withChildren, rules);
        // A refusal comes back as a result with a message, while a database error arrives as an
        // exception and is shown by Guarded.
        if (!result.Done)
            ShowMessage(result.Message);
    });
    // The neighbour is looked up before the reread, while the old rows are still loaded. An empty
    // value converts to 0, which makes ReopenOn reread without setting a key.
    const QVariant next = GetNeighbourKey();
    ReopenOn(next.toInt());
}

void TGridLsHVed::SetSvodMarked(bool on)
{
    TLwDatabase* db = CurDatabase();
    const int key = CurrentSheet();
    if (!db || key == 0)
        return;
    const QList<int> keys = MarkedSheets();
    // The outcome is not tested: the list is reread even after an error, so it shows what the
    // database really holds.
    Guarded([&] { SetSheetsSvod(db->Connection(), keys, on); });
    ReopenOn(key);
}

// Called straight from a key press, past the button states, so it tests the section's right and
// the closed state itself. The column name goes on to the database operation; eventFilter passes
// only Svod or InKas.
void TGridLsHVed::ToggleFlag(const QString& column)
{
    TLwDatabase* db = CurDatabase();
    const int key = CurrentSheet();
    const TLSSection* section = Section();
    if (!db || key == 0 || !section || !section->CanChange() || CurrentClosed())
        return;
    if (Guarded([&] { ToggleSheetFlag(db->Connection(), key, column); }))
        ReopenOn(key);
}

bool TGridLsHVed::eventFilter(QObject* watched, QEvent* event)
{
    // Space on a "Свод" or "InKas" cell flips that mark instead of marking
    // the row.
    if (watched == Grid() && event->type() == QEvent::KeyPress && HasRows()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int field = Grid()->SelectedField();
        // Space together with Ctrl, Shift or Alt goes on to the base handler, and so does any key
        // while no field is selected.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && field >= 0) {
            const QString name = GetDataSet()->FieldName(field);
            if (name.compare(QStringLiteral("Svod"), Qt::CaseInsensitive) == 0
                || name.compare(QStringLiteral("InKas"), Qt::CaseInsensitive) == 0) {
                // The key is consumed even when ToggleFlag refuses, for example on a closed sheet,
                // so Space in these two columns never marks the row instead.
                ToggleFlag(name);
                return true;
            }
        }
    }
    return TGridSpr::eventFilter(watched, event);
}

void TGridLsHVed::ChangeExpenseItem()
{
    const int key = CurrentSheet();
    // The record is read again before the dialog, and a failed reread ends the command, so the
    // change is not started from a stale row.
    if (key == 0 || !RereadRecord())
        return;
    if (RunChangeExpenseItem(key)) {
        ShowMessage(QStringLiteral("Статья расходов изменена"));
        ReopenOn(key);
    }
}

// Ties the class name to a factory, so the list can be created by name without the caller
// including this header. It has to run before a window is requested under that name.
void RegisterLsHVedWindows()
{
    RegisterRefListClass(QStringLiteral("TGridLsHVed"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridLsHVed(owner); });
}
