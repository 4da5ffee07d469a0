/*
 * Runs a summary sheet from a window and keeps its settings while the program runs. OpenSvodSheet
 * reads the sheet's record, finds or creates its item in SvodRep and hands it to the form, which
 * copies the item into its controls and the grouping object. Running takes the values straight
 * from the controls, fills the form's query and shows the grouped report. Closing the window by
 * any result copies the controls back into the item, while the database record changes only
 * through the save command, which first makes sure nobody else has changed it.
 */
#include "payroll/reports/gui/svrepform.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/gui/formhsvod.h"
#include "payroll/reports/gui/gridprintgroups.h"
#include "payroll/reports/gui/qgrpedtform.h"
#include "payroll/reports/gui/svodcolumns.h"
#include "payroll/work/svodsheets.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSvodSection = QStringLiteral("Сводные ведомости");

// Sheet 12, for example, has the key "Своды_12"; AddFromRecord reads it and StoreTypes writes it.
QString TypesKey(int id)
{
    return QStringLiteral("Своды_") + QString::number(id);
}

// The sheet's record; false when it cannot be read.
bool ReadSheet(TLwQuery& q, int id)
{
    q.SetSql({QStringLiteral("SELECT * FROM ZpHSvod WHERE ID=:id")});
    q.SetParam(QStringLiteral("id"), id);
    // A failed query and a missing row give the caller the same false; on true the query stands on
    // the sheet's row.
    try {
        RunQuery(&q, true);
    } catch (const std::exception&) {
        return false;
    }
    return !q.IsEmpty();
}

// A column absent from the result counts as 0, so callers can ask for fields the table may not
// have.
int FieldInt(const TLwQuery& q, const QString& name)
{
    const int column = q.FindField(name);
    return column < 0 ? 0 : q.Field(column).AsInteger();
}

} // namespace

// ShowSums packs two flags: bit 1 shows the sums, bit 2 details them, so 3 sets both and 2 only
// the second. The Stored copies keep the numbers as read, not as flags, because the save compares
// them with the record. Period and result types are left as they are, which lets a refresh keep
// them.
void TSvodRepItem::TakeRecord(const TLwQuery& record)
{
    Name = record.FieldByName(QStringLiteral("Name")).AsString().trimmed();
    Groups = record.FieldByName(QStringLiteral("Groups")).AsString();
    Nulls = FieldInt(record, QStringLiteral("Nulls")) == 1;
    const int showSums = FieldInt(record, QStringLiteral("ShowSums"));
    StoredGroups = Groups;
    StoredNulls = FieldInt(record, QStringLiteral("Nulls"));
    StoredShowSums = showSums;
    ShowSums = showSums & 1;
    SumDetailed = showSums & 2;
}

// The order is fixed by the reader in AddFromRecord: GrpType 1 with MYType 0 is written as "1;0".
void TSvodRepItem::StoreTypes() const
{
    IniWriteStringDef(kSvodSection, TypesKey(ID), QString::number(GrpType) + u';' + QString::number(MYType),
                      QStringLiteral("0;0"));
}

TSvodRepItem* TSvodRep::Find(int id)
{
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
}

// Builds the item in full before storing it. An item already held under the same ID would be
// destroyed by the assignment, leaving any form that points to it with a dead pointer, so call
// Find first as OpenSvodSheet does.
TSvodRepItem* TSvodRep::AddFromRecord(const TLwQuery& record)
{
    auto item = std::make_unique<TSvodRepItem>();
    item->ID = record.FieldByName(QStringLiteral("ID")).AsInteger();
    item->TakeRecord(record);
    item->IsShortFlt = FieldInt(record, QStringLiteral("IsShortFlt")) != 0;
    // A short-filter sheet has its grouping and result kind fixed in the record; for the others
    // they come from the settings written by StoreTypes.
    if (item->IsShortFlt) {
        item->GrpType = FieldInt(record, QStringLiteral("GrpType"));
        item->MYType = FieldInt(record, QStringLiteral("MYType"));
    } else if (TLwSqlIniFile* settings = ProgramSettings()) {
        // Missing parts read as 0: an absent key gives 0 and 0, and a lone "1" gives GrpType 1 and
        // MYType 0.
        const QStringList types = settings->ReadString(kSvodSection, TypesKey(item->ID), QString()).split(u';');
        item->GrpType = types.value(0).toInt();
        item->MYType = types.value(1).toInt();
    }
    // A sheet opened for the first time covers just the current calculation month.
    const TDateTime month = ZpCurrent().CurCalcMY;
    item->BegPer = month;
    item->EndPer = month;
    item->Filter = std::make_unique<TDBFlt>();
    auto* results = new TZpResFilter(*item->Filter);
    results->SetZoomed(true);
    auto* employees = new TZpEmpFilter(*item->Filter);
    employees->SetZoomed(false);
    // The ID in the ident keeps each sheet's filter configuration apart from the others.
    item->Filter->SetIdent(QStringLiteral("SvodReport_") + QString::number(item->ID));
    if (item->IsShortFlt) {
        // The short filter leaves the user the results' category alone.
        auto hide = [](TFltField* field) {
            field->SetIsOn(false);
            field->SetNotifyFlag(false);
        };
        // Two passes are needed because the fields are nested: the first turns off everything
        // beside the results filter, the second everything inside it but the category.
        for (int i = 0; i < item->Filter->Count(); ++i)
            if (TFltField* field = item->Filter->Fields(i); field != results)
                hide(field);
        for (int i = 0; i < results->SubCount(); ++i)
            if (TFltField* field = results->SubFields(i); field != results->FltKat())
                hide(field);
    }
    // The plain pointer is taken before the move empties the unique_ptr. The item itself stays at
    // its address when the map grows, so the pointer holds until Clear or a replacement.
    TSvodRepItem* added = item.get();
    items_[added->ID] = std::move(item);
    return added;
}

TSvodRep& SvodRep()
{
    static TSvodRep rep;
    // The items' filters keep their configurations while the settings
    // still exist: they go when the program ends, not with the statics.
    static const bool clearedAtQuit = [] {
        // The static flag makes this connection happen once, on the first call of SvodRep. If no
        // application object exists by then, no later call makes the connection, so the first use
        // must come after the application is created.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { SvodRep().Clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtQuit);
    return rep;
}

TSvRepForm::TSvRepForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SvRepForm"));
    // These options belong to the grouping object for the window's whole life; the sheet's own
    // name, layout and flags arrive later in ShowSettings.
    groups_.IsGo = true;
    groups_.BaseTable = TSvodRun::kBaseTable;
    groups_.SpreadAllowed = true;
    auto* layout = new QVBoxLayout(this);

    auto* params = new QWidget(this);
    params->setObjectName(QStringLiteral("PanelParams"));
    auto* grid = new QGridLayout(params);
    eBegPer_ = new TMonthYearEdit(params);
    eBegPer_->setObjectName(QStringLiteral("eBegPer"));
    eBegPer_->Required = true;
    // Both lists start with an empty entry, so a month's index equals its number: 1 is January and
    // 12 is December.
    QStringList genitive{QString()};
    QStringList plain{QString()};
    for (int m = 1; m <= 12; ++m) {
        genitive << SvodMonthName(m, true);
        plain << SvodMonthName(m, false);
    }
    eBegPer_->SetMonthList(genitive);
    eEndPer_ = new TMonthYearEdit(params);
    eEndPer_->setObjectName(QStringLiteral("eEndPer"));
    eEndPer_->Required = true;
    eEndPer_->SetMonthList(plain);
    eMYType_ = new QComboBox(params);
    eMYType_->setObjectName(QStringLiteral("eMYType"));
    // The position in the list is the stored value, here and for the grouping below: ShowSettings,
    // StoreSettings and Params use the index as the number itself, so the entries must not be
    // reordered.
    eMYType_->addItems({SvodMYTypeText(0), SvodMYTypeText(1)});
    eGrpType_ = new QComboBox(params);
    eGrpType_->setObjectName(QStringLiteral("eGrpType"));
    eGrpType_->addItems({SvodGrpTypeText(0), SvodGrpTypeText(1)});
    grid->addWidget(new QLabel(QStringLiteral("Период c"), params), 0, 0);
    grid->addWidget(eBegPer_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("По"), params), 0, 2);
    grid->addWidget(eEndPer_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Результаты"), params), 1, 0);
    grid->addWidget(eMYType_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Группировка по"), params), 1, 2);
    grid->addWidget(eGrpType_, 1, 3);
    grid->setColumnStretch(4, 1);
    layout->addWidget(params);
    // Either end of the period can make it invalid, so both editors share one handler.
    eBegPer_->OnChange = [this](QObject*) { eBegPerChange(); };
    eEndPer_->OnChange = [this](QObject*) { eBegPerChange(); };

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto* filterPage = new QWidget(pages_);
    auto* groupPage = new QWidget(pages_);
    auto* columnsPage = new QWidget(pages_);
    pages_->addTab(filterPage, QStringLiteral("Фильтр"));
    pages_->addTab(groupPage, QStringLiteral("Группировка"));
    pages_->addTab(columnsPage, QStringLiteral("Колонки сумм"));
    fltForm_ = new TFltForm(filterPage);
    fltForm_->Embed(filterPage);
    editor_ = new TQGrpEdtForm(groupPage);
    editor_->setWindowFlags(Qt::Widget);
    auto* groupBox = new QVBoxLayout(groupPage);
    groupBox->setContentsMargins(0, 0, 0, 0);
    groupBox->addWidget(editor_);
    columns_ = new TGridLSvod(columnsPage);
    columns_->SetSubType(QStringLiteral("Report"));
    // Viewing is the only operation allowed, so the sheet's columns cannot be changed from the run
    // window.
    TActionSet view;
    view.set(kOpView);
    columns_->SetOperations(view);
    columns_->Dock(columnsPage);
    auto* columnsBox = new QVBoxLayout(columnsPage);
    columnsBox->setContentsMargins(0, 0, 0, 0);
    columnsBox->addWidget(columns_);
    layout->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    btnSet_ = new QPushButton(QStringLiteral("Настройка"), this);
    btnSet_->setObjectName(QStringLiteral("BtnSet"));
    setMenu_ = new QMenu(btnSet_);
    nRefreshSet_ = setMenu_->addAction(QStringLiteral("Обновить"));
    nRefreshSet_->setObjectName(QStringLiteral("nRefreshSet"));
    nSaveSet_ = setMenu_->addAction(QStringLiteral("Сохранить"));
    nSaveSet_->setObjectName(QStringLiteral("nSaveSet"));
    // Without the right to the sheet settings a user can still change and run the sheet, but not
    // write its settings to the record.
    nSaveSet_->setEnabled(ZpRights().Value(TZpRights::SheetSettings));
    btnSet_->setMenu(setMenu_);
    btnOk_ = new QPushButton(QStringLiteral("Выполнить"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnCancel_ = new QPushButton(QStringLiteral("Выход"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(btnSet_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Leaving by this button still goes through done, so the settings are kept for the next
    // opening.
    connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(nRefreshSet_, &QAction::triggered, this, [this] { nRefreshSetClick(); });
    connect(nSaveSet_, &QAction::triggered, this, [this] { nSaveSetClick(); });
    resize(820, 560);
}

// The member groups_ is destroyed before the child widgets, which only the QDialog base deletes,
// so the editor must let go of it here. The filter belongs to the item, which outlives the window,
// and is detached from the filter form too.
TSvRepForm::~TSvRepForm()
{
    query_.Close();
    editor_->SetGroups(nullptr);
    fltForm_->SetFilter(nullptr);
}

// The item must not be null and stays owned by SvodRep. The field specifications are loaded before
// the settings are shown, because the stored layout is applied to those fields.
void TSvRepForm::SetItem(TSvodRepItem* item)
{
    item_ = item;
    setWindowTitle(item->Name);
    fltForm_->SetFilter(item->Filter.get());
    FillSpecs();
    ShowSettings();
    columns_->SetMasterValue(item->ID);
    columns_->Execute();
    pages_->setCurrentIndex(0);
}

// The sheet's columns are loaded first, since the sum fields are made from them; the same column
// list later goes to the run, so the two agree.
void TSvRepForm::FillSpecs()
{
    groups_.GrpFields.LoadSpecs(SvodGroupSpecs());
    columnsLst_.SetSheet(item_->ID);
    groups_.SumFields.LoadSpecs(SvodSumSpecs(columnsLst_.Items()));
}

// Any stored type other than 1 selects the first entry. An empty layout is not applied, which
// leaves the fields as FillSpecs loaded them. The editor gets the groups only after layout and
// flags are in place, and the last call sets the run button for the new dates.
void TSvRepForm::ShowSettings()
{
    eMYType_->setCurrentIndex(item_->MYType == 1 ? 1 : 0);
    eGrpType_->setCurrentIndex(item_->GrpType == 1 ? 1 : 0);
    eBegPer_->SetDate(item_->BegPer);
    eEndPer_->SetDate(item_->EndPer);
    groups_.SetReportId(item_->Name);
    groups_.DisplayNulls = item_->Nulls;
    groups_.ShowSums = item_->ShowSums;
    groups_.SumDetailed = item_->SumDetailed;
    if (!item_->Groups.isEmpty())
        groups_.ApplyLayout(item_->Groups);
    editor_->SetGroups(&groups_);
    eBegPerChange();
}

// Pending edits in the grouping editor are accepted first, or the layout text would miss them. The
// Stored values are left alone, so a later save still compares with what was read from the record.
void TSvRepForm::StoreSettings()
{
    if (!item_)
        return;
    editor_->AcceptAll();
    item_->MYType = eMYType_->currentIndex();
    item_->GrpType = eGrpType_->currentIndex();
    item_->BegPer = eBegPer_->GetDate();
    item_->EndPer = eEndPer_->GetDate();
    item_->Name = groups_.ReportId();
    item_->Nulls = groups_.DisplayNulls;
    item_->ShowSums = groups_.ShowSums;
    item_->SumDetailed = groups_.SumDetailed;
    item_->Groups = groups_.GetLayoutText();
    item_->StoreTypes();
}

// An end with a zero date counts as not filled in. Equal months are valid and give a one-month
// report.
bool TSvRepForm::PeriodValid() const
{
    const TDateTime from = eBegPer_->GetDate();
    const TDateTime to = eEndPer_->GetDate();
    return from.Value() != 0 && to.Value() != 0 && to.Value() >= from.Value();
}

void TSvRepForm::eBegPerChange()
{
    btnOk_->setEnabled(PeriodValid());
}

// Reads the controls rather than the item, so a run uses what is on the screen even before
// StoreSettings has copied it.
TSvodRunParams TSvRepForm::Params() const
{
    TSvodRunParams p;
    p.GrpType = eGrpType_->currentIndex();
    p.MYType = eMYType_->currentIndex();
    p.BegPer = eBegPer_->GetDate();
    p.EndPer = eEndPer_->GetDate();
    if (item_ && item_->Filter)
        p.FilterSql = item_->Filter->GetSql();
    return p;
}

// The period is tested again because the method is public and can be called without the button.
// Editor changes are accepted before the run, since it takes its grouping from groups_.
void TSvRepForm::BtnOkClick()
{
    if (!PeriodValid() || !item_)
        return;
    editor_->AcceptAll();
    const TSvodRunParams params = Params();
    try {
        TSvodRun::Run(query_, groups_, columnsLst_.Items(), params);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    const QString filterText = item_->Filter && item_->Filter->IsActive()
                                   ? item_->Filter->GetCaptionWithSeparator(QStringLiteral("\r"))
                                   : QString();
    const QString caption = SvodReportCaption(groups_.ReportId(), params, filterText, QString());
    TGridPrintGroups view;
    // With a handler set, the view is built and shown as a child and lent to the handler. It is a
    // local object, so the handler must not keep the reference after returning.
    if (OnReport) {
        view.IsChild = true;
        view.SetGroups(&groups_);
        view.SetReportCaption(caption);
        view.SetDataSet(&query_);
        view.RebuildColumns();
        view.Execute();
        OnReport(view);
        // The view lets go of the query before the query is closed below.
        view.SetDataSet(nullptr);
    } else {
        PrintGroupsReport(query_, caption, groups_, &view);
    }
    query_.Close();
}

// Takes the name, layout and flags from the record again, dropping unsaved changes to them, and
// reloads the fields in case the sheet's columns have changed. If the record cannot be read,
// everything stays as it was.
void TSvRepForm::nRefreshSetClick()
{
    TLwQuery q;
    if (!item_ || !ReadSheet(q, item_->ID))
        return;
    item_->TakeRecord(q);
    FillSpecs();
    ShowSettings();
    // Comes after ShowSettings because the layout applied there may have changed which sums are
    // shown; the editor's lists are then refreshed to match groups_.
    groups_.SumFields.ShowAll();
    editor_->RefreshLists();
    pages_->setCurrentIndex(0);
}

void TSvRepForm::nSaveSetClick()
{
    if (!item_)
        return;
    StoreSettings();
    const int nulls = item_->Nulls ? 1 : 0;
    const int sums = SvodShowSumsValue(item_->ShowSums, item_->SumDetailed);
    TLwQuery q;
    // The old values in the WHERE make the check and the write one step. If the record was read
    // with ShowSums 1 and someone has since stored 3, no row matches and nothing is overwritten.
    // COALESCE lets a NULL in the record match the empty text or 0 kept in the item.
    q.SetSql({QStringLiteral("UPDATE ZpHSvod SET Groups=:groups, Nulls=:nulls, ShowSums=:sums WHERE ID=:id"),
              QStringLiteral("AND COALESCE(Groups,'')=:oldGroups AND COALESCE(Nulls,0)=:oldNulls"
                             " AND COALESCE(ShowSums,0)=:oldSums")});
    q.SetParam(QStringLiteral("groups"), item_->Groups);
    q.SetParam(QStringLiteral("nulls"), nulls);
    q.SetParam(QStringLiteral("sums"), sums);
    q.SetParam(QStringLiteral("id"), item_->ID);
    q.SetParam(QStringLiteral("oldGroups"), item_->StoredGroups);
    q.SetParam(QStringLiteral("oldNulls"), item_->StoredNulls);
    q.SetParam(QStringLiteral("oldSums"), item_->StoredShowSums);
    try {
        RunQuery(&q, false);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    // The values just written become the ones to compare with, otherwise the next save from this
    // window would fail against its own change.
    if (q.RowsAffected() > 0) {
        item_->StoredGroups = item_->Groups;
        item_->StoredNulls = nulls;
        item_->StoredShowSums = sums;
        return;
    }
    // No row was updated, so the record is read once more only to tell a sheet that cannot be read
    // from one that was changed meanwhile.
    TLwQuery record;
    if (!ReadSheet(record, item_->ID))
        ShowMessage(QStringLiteral("Невозможно прочитать настройку свода!"));
    else
        ShowMessage(QStringLiteral("Настройку свода уже изменил другой пользователь.\r\n"
                                   "Прочитайте её заново (\"Настройка\" - \"Обновить\") и сохраните снова."));
}

// Accepting and rejecting both end here, so there is no way of closing the window that discards
// the settings in the item.
void TSvRepForm::done(int result)
{
    StoreSettings();
    QDialog::done(result);
}

// The record is read on each opening, but an existing item does not take it over: it keeps the
// settings of the last run window until a refresh. The read then only proves that the sheet can
// still be read.
void OpenSvodSheet(QWidget* parent, int id)
{
    TLwQuery record;
    if (!ReadSheet(record, id)) {
        ShowMessage(QStringLiteral("Невозможно прочитать настройку свода!"));
        return;
    }
    TSvodRepItem* item = SvodRep().Find(id);
    if (!item)
        item = SvodRep().AddFromRecord(record);
    TSvRepForm form(parent);
    form.SetItem(item);
    RunModal(form);
}

void RegisterSvodSheets()
{
    RegisterSvodWindows();
    // The hook gets only a sheet number, so the window opens without a parent.
    OpenSvodSheetHook() = [](int id) { OpenSvodSheet(nullptr, id); };
}
