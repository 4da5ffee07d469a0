/*
 * Edits and lists the settings in ZpCfgProv that choose accounts and an operation template for
 * payroll postings, and refuses a second setting with the same key. The card collects the key from
 * the record, then locks, looks for a match and writes in one transaction. The list shows the
 * names behind the codes and opens the card through CardClass. Whether the place takes part is
 * asked of ConfigHasPlace by the card, the key check, the query and the columns, and these have to
 * agree.
 */
#include "payroll/accounting/gui/cfgprovwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/actionset.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/gui/buhdocwindows.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/gui/booklookup.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/cfgprovmatch.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include <exception>

namespace {

// With no arm object the answer is no, and the place is then left out everywhere.
bool ConfigHasPlace()
{
    TWgbkArm* arm = GetWgbkArm();
    return arm && arm->HasCfgProvPlace();
}

// A missing record or field counts as 0, so the key can be filled without a test for each field.
int CfgInt(TTableRec* rec, const char* name)
{
    const TFldRec* f = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return f ? f->GetAsInteger() : 0;
}

} // namespace

TFormCfgProv::TFormCfgProv(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCfgProv"));
    SetBaseCaption(QStringLiteral("Настройка проводок"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    // Handed to each AddBookLookup call, which moves it on; the rows therefore stand in the order
    // of the calls.
    int row = 0;
    eNuCode_ = AddBookLookup(*head, *grid, row, "ENuCode", QStringLiteral("Код Н/У"), "NuCode", TNURef::kNumber, false);
    eOper_ = AddBookLookup(*head, *grid, row, "EOper", QStringLiteral("Шаблон операций"), "Oper", kHboRefNumber, true);
    AddBookLookup(*head, *grid, row, "EGrpCode", QStringLiteral("Группа"), "GrpCode", kZpGroupsRefNumber, false);
    AddBookLookup(*head, *grid, row, "EBud", QStringLiteral("Бюджет"), "Bud", kBudgetRefNumber, false);
    ePodr_ = AddBookLookup(*head, *grid, row, "EPodr", QStringLiteral("Подразделение"), "Podr", kSbdRefNumber, false);
    eKat_ =
        AddBookLookup(*head, *grid, row, "EKat", QStringLiteral("Группа категорий"), "Kat", kKatGrpRefNumber, false);
    eDeb_ = AddBookLookup(*head, *grid, row, "EDeb", QStringLiteral("Дебет"), "Deb", kPlanRefNumber, false);
    eCre_ = AddBookLookup(*head, *grid, row, "ECre", QStringLiteral("Кредит"), "Cre", kPlanRefNumber, false);
    AddBookLookup(*head, *grid, row, "EClcID", QStringLiteral("Расчет"), "ClcID", kZpCalcsRefNumber, false);
    grid->setColumnStretch(2, 1);
    body->addWidget(head);
    // The place has a panel and a grid of its own so that it can be hidden whole, leaving no gap
    // among the other rows. The header's margins and the same stretched column keep the two grids
    // in line.
    pPlace_ = new QWidget(Body());
    pPlace_->setObjectName(QStringLiteral("PPlace"));
    auto* placeGrid = new QGridLayout(pPlace_);
    placeGrid->setContentsMargins(grid->contentsMargins());
    int placeRow = 0;
    ePlace_ = AddBookLookup(*pPlace_, *placeGrid, placeRow, "EPlace", QStringLiteral("Расчетное место"), "Place",
                            kZpPlaceRefNumber, false);
    placeGrid->setColumnStretch(2, 1);
    body->addWidget(pPlace_);
    pPlace_->setVisible(ConfigHasPlace());
    lChanged_ = new QLabel(Body());
    lChanged_->setObjectName(QStringLiteral("LChanged"));
    body->addWidget(lChanged_);
    // Takes the spare height, so the rows stay together at the top when the window grows.
    body->addStretch(1);
    resize(620, 420);
}

// The panel was first shown or hidden in the constructor; the question is asked again for each
// record assigned, so a change in between is followed.
void TFormCfgProv::AfterRecAssigned()
{
    TChildFormAvto::AfterRecAssigned();
    pPlace_->setVisible(ConfigHasPlace());
}

// Does the work of both InsertRec and UpdateRec. False means that nothing was committed, whether
// for a duplicate, a refused write or an exception.
bool TFormCfgProv::WriteUnique(TTableRec* rec, bool insert)
{
    TCfgProvKey key;
    // Only these seven fields make the key. The template and both accounts are outside it: two
    // settings with NuCode 10 and Podr 3 that differ only in the debit account count as the same,
    // and the second is refused.
    key.NuCode = CfgInt(rec, "NuCode");
    key.GrpCode = CfgInt(rec, "GrpCode");
    key.Bud = CfgInt(rec, "Bud");
    key.Podr = CfgInt(rec, "Podr");
    key.Place = CfgInt(rec, "Place");
    key.Kat = CfgInt(rec, "Kat");
    key.ClcID = CfgInt(rec, "ClcID");
    // The flag belongs to this record type alone, hence the cast; it is set before the write so
    // that the write sees it.
    if (auto* stamped = dynamic_cast<TZpCfgProvRec*>(rec))
        stamped->Stamping = true;
    // The record's own connection, so that the lock, the check and the write all fall within the
    // one transaction.
    PgConnection& connection = rec->GetDatabase()->Connection();
    try {
        PgTransaction transaction(connection);
        // The lock comes before the check. Taken after it, two clerks could both find the key free
        // and both write it.
        LockCfgProv(connection);
        // The record's Id goes with the key so that a setting saved again is not taken for its own
        // duplicate. The place is always in the key; the last argument tells the check whether the
        // configuration has places.
        if (CfgProvTaken(connection, key, CfgInt(rec, "Id"), ConfigHasPlace())) {
            ShowMessage(QStringLiteral("Уже существует аналогичная настройка проводок"));
            return false;
        }
        // The base methods are named outright: a plain virtual call would come back here without
        // end.
        const bool done = insert ? TChildFormAvto::InsertRec(rec) : TChildFormAvto::UpdateRec(rec);
        if (!done)
            return false;
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFormCfgProv::InsertRec(TTableRec* rec)
{
    return WriteUnique(rec, true);
}

bool TFormCfgProv::UpdateRec(TTableRec* rec)
{
    return WriteUnique(rec, false);
}

TGridCfgProv::TGridCfgProv(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCfgProv"));
    SetBaseCaption(QStringLiteral("Настройки проводок"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("ZpCfgProv");
    // Id breaks the ties, so settings with the same NuCode keep a steady order. The CP here and in
    // the filters below is the alias PrepareQuery gives ZpCfgProv.
    DefaultOrderBy = QStringLiteral("CP.NuCode,CP.Id");
    CardClass = CardClassOf<TFormCfgProv>();
    DocLocking = true;

    TDBFlt& filter = *GetFilter();
    AddNuCodeFilter(filter, nullptr, QStringLiteral("FltNu"), 0, QString(), QStringLiteral("CP.NuCode"),
                    QStringLiteral("Коды НУ"));
    new TCfgProvCommonFilter(filter);
    PlaceSelectFromBook(filter, kHboRefNumber, QStringLiteral("CP.Oper"), QStringLiteral("Шаблон проводок"),
                        QStringLiteral("FltOper"));
    // The position is counted anew in each call, so the debit filter goes after those already
    // added and the credit filter after the debit.
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("CP.Deb"), QString(),
                    QStringLiteral("Дебет"), QStringLiteral("FltDeb"));
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("CP.Cre"), QString(),
                    QStringLiteral("Кредит"), QStringLiteral("FltCre"));
    AddCalcFilter(filter, nullptr, QStringLiteral("CP.ClcID"), QStringLiteral("FltClcID"));
}

// The card relies on this type: WriteUnique sets Stamping only on a TZpCfgProvRec.
std::unique_ptr<TTableRec> TGridCfgProv::CreateDataRecord()
{
    return std::make_unique<TZpCfgProvRec>(qSelect()->DatabaseName());
}

void TGridCfgProv::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const bool place = ConfigHasPlace();
    // Outer joins keep a setting whose code has no row in a book, and COALESCE then shows "ВСЕ": a
    // setting with no department found applies to all of them. The template has no such fallback
    // and stays empty. RefWithC is joined twice, as Rwc for the category group and as Rwc1 for the
    // group.
    QStringList lines{QStringLiteral("SELECT CP.Id, CP.NuCode, COALESCE(nu.Name,'ВСЕ') NuName,"
                                     " COALESCE(Sbd.Name,'ВСЕ') SbdName,")
                          + (place ? QStringLiteral(" COALESCE(Plc.Name,'ВСЕ') PlcName,") : QString())
                          + QStringLiteral(" COALESCE(Rwc.Name,'ВСЕ') KatName, COALESCE(BSF.Name,'ВСЕ') BudName,"
                                           " COALESCE(Rwc1.Name,'ВСЕ') GrName, BHO.Name OperName, CP.ChgDate,"
                                           " CP.UsrCode, CP.Deb, CP.Cre, COALESCE(Clc.Name,'ВСЕ') ClcName"),
                      QStringLiteral("FROM ZpCfgProv CP"),
                      QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=CP.NuCode"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Rwc ON Rwc.Code=CP.Kat"),
                      QStringLiteral("LEFT OUTER JOIN BuhSrcFin BSF ON BSF.Id=CP.Bud"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Rwc1 ON Rwc1.Code=CP.GrpCode"),
                      QStringLiteral("LEFT OUTER JOIN BuhHOper BHO ON BHO.Code=CP.Oper"),
                      QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=CP.Podr"),
                      QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=CP.ClcID")};
    // Goes with the PlcName item selected above; one without the other would break the query or
    // join a table for nothing. The answer is taken once into place so that both follow it.
    if (place)
        lines << QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=CP.Place");
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridCfgProv::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Код Н/У;NuCode;8"), QStringLiteral("Наименование;NuName;14")};
    // PlcName is in the query only under the same condition, so the column is offered only then.
    // Each line holds the caption, the field and the width.
    if (ConfigHasPlace())
        lines << QStringLiteral("Расчетное место;PlcName;15");
    lines << QStringLiteral("Подразделение;SbdName;15") << QStringLiteral("Группа категорий;KatName;15")
          << QStringLiteral("Бюджет;BudName;15") << QStringLiteral("Группа;GrName;15")
          << QStringLiteral("Шаблон проводок;OperName;15") << QStringLiteral("Дебет;Deb;15")
          << QStringLiteral("Кредит;Cre;15") << QStringLiteral("Расчет;ClcName;15");
}

// The common fields are added first, because ReplaceKatByGroups works on the category field among
// them. The prefix must stay the alias of ZpCfgProv in the list's query, or the conditions would
// name an unknown table.
TCfgProvCommonFilter::TCfgProvCommonFilter(TDBFlt& filter) : TZpCommonFilter(filter)
{
    SetTitle(QStringLiteral("Реквизиты"));
    AddCommonFields();
    ReplaceKatByGroups();
    SetVisible(true);
    SetZoomed(true);
    Rename(QStringLiteral("FltCommon"));
    SetPrefix(QStringLiteral("CP"));
}

// The command builds a new list each time it is run, owned by the main window, and passes the
// operations the list may offer.
void RegisterCfgProvCommands()
{
    RegisterPayrollCommand(QStringLiteral("nCfgProv"), [](QWidget* main) {
        RunAccountingList(new TGridCfgProv(main), ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy,
                                                               kOpFilter, kOpSort, kOpRefresh}));
    });
}
