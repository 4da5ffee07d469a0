/*
 * Keeps money certificates: a filtered list, a card with tabs, the settings and two printed forms.
 * The list opens the card, whose record is filled from the chosen employee, month and rank, and
 * whose tabs hold the code lines, the alimony and the debts, tied to the certificate by its Id.
 * The code lines are shown through a temporary table that adds totals, and they can be taken from
 * the payroll results by the rules kept in the settings. After lines are written, the card
 * computes its total anew. Editors do not follow changes made to the record in code, so each fill
 * is followed by a new binding.
 */
#include "payroll/reports/gui/moneycertwindows.h"

#include "libmain/arm/customarm.h"
#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/formhelpers.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/reports/moneycert.h"
#include "payroll/sheets/zpcorr.h"
#include "payroll/work/gui/listfilterfields.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kFromResultsTag = 1000;

// A temporary table with one fixed name: PrepareOpen() creates it, PrepareQuery() reads it and
// DropView() removes it. Two lists on one connection would meet in the same table, so it should
// live no longer than one opening.
const QString kLinesView = QStringLiteral("DenAttLstView");

// A labelled editor of a field in a grid row; the label's text as given.
template <class T>
T* AddField(QWidget* parent, QGridLayout* grid, int row, int column, const QString& caption, const char* field,
            const char* name)
{
    // Takes two grid columns, the label in the given one and the editor in the next. A second
    // field on the same row therefore starts at column 2 and has its editor in column 3.
    auto* label = new QLabel(caption, parent);
    auto* edit = new T(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

// A look-up into a numbered book with its name beside it.
TLwFldRefLookup* AddLookup(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* field,
                           const char* name, int book, int span = 3)
{
    // The label and the editor take columns 0 and 1, and the name takes the rest of the span. The
    // default span of 3 gives the name columns 2 and 3; a span of 5 gives it columns 2 to 5, level
    // with rows of two fields.
    auto* label = new QLabel(caption, parent);
    auto* edit = new TLwFldRefLookup(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QString::fromLatin1(field));
    edit->SetSysNo(book);
    edit->setMaximumWidth(110);
    auto* display = new QLabel(parent);
    // The label's object name is the editor's with "Name" added, so "EBud" is accompanied by
    // "EBudName".
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    display->setMinimumWidth(180);
    edit->SetDisplayControl(display);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(display, row, 2, 1, span - 1);
    return edit;
}

// A missing record or a record without an Id gives 0.
int KeyOf(TTableRec* rec)
{
    const TFldRec* f = rec ? rec->FindField(QStringLiteral("Id")) : nullptr;
    return f ? f->GetAsInteger() : 0;
}

QString DbName(TTableRec* rec)
{
    return rec ? rec->DatabaseName() : QString();
}

// A missing card counts as a cancelled one; only Accepted is reported as success.
bool RunCardModal(QDialog* card)
{
    return card && RunModal(*card) == QDialog::Accepted;
}

// The same set is given as operations and as rights, so a command listed here is both offered and
// permitted by the list.
void AllOperations(TFormDataSet* list, std::initializer_list<int> codes)
{
    TActionSet ops;
    for (int op : codes)
        ops.set(size_t(op));
    list->SetOperations(ops);
    list->SetRights(ops);
}

} // namespace

// --- the list ---

TGridDenAtt::TGridDenAtt(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDenAtt"));
    setWindowTitle(QStringLiteral("Денежные аттестаты"));
    SetBaseCaption(QStringLiteral("Денежные аттестаты"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpDenAttHdr");
    CardClass = CardClassOf<TFormDenAtt>();
    DefaultOrderBy = QStringLiteral("Att.RegDate,Att.ID");
    AllOperations(
        this, {kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter, kOpSort, kOpPrint, kOpExport, kOpRefresh});
    // The filter is asked before the list first opens.
    Filtered = true;
    GetFilter()->Title = QStringLiteral("Фильтр");
    AddListFilterField<TFltString>(this, "FltRegNum", QStringLiteral("Рег.№"), QStringLiteral("Att.RegNum"));
    fltRegDate_ =
        AddListFilterField<TFltDate>(this, "FltRegDate", QStringLiteral("Дата"), QStringLiteral("Att.RegDate"));
    fltRegDate_->SetZoomed(true);
    // The dates start as the whole current payroll month: for a month of February 2023 they are 1
    // and 28 February. Without a current month they are left as the field made them.
    if (const TDateTime month = ZpCurrent().CurCalcMY; !month.IsZero()) {
        fltRegDate_->SetDateValue(0, FirstDayOfMonth(month));
        fltRegDate_->SetDateValue(1, LastDayOfMonth(month));
    }
    const TPlaceCouFields placeCou =
        AddPlaceCouFields(this, QStringLiteral("Расчетное место"), QStringLiteral("Emp.Place"));
    fltPlace_ = placeCou.Place;
    fltCou_ = placeCou.Cou;

    // The menu may be missing, and then no settings item is added. The dialog lives on the stack
    // of the handler, so each use reads the settings afresh.
    if (QMenu* setup = MenuItem(QStringLiteral("nSetup")) ? MenuItem(QStringLiteral("nSetup"))->menu() : nullptr) {
        cfgItem_ = setup->addAction(QStringLiteral("Результаты"));
        cfgItem_->setObjectName(QStringLiteral("NCfg"));
        connect(cfgItem_, &QAction::triggered, this, [] {
            TFormDenAttCfg dialog;
            RunModal(dialog);
        });
    }
    // The list starts with one false, so the report items are added only if the check really finds
    // the table of report definitions.
    QList<bool> exist{false};
    TablesExist({QStringLiteral("XLReportHdr")}, exist, qSelect()->DatabaseName());
    QMenu* prints = MenuItem(QStringLiteral("nPrints")) ? MenuItem(QStringLiteral("nPrints"))->menu() : nullptr;
    if (prints && !exist.isEmpty() && exist.first()) {
        // The first existing item is remembered before anything is inserted. Both reports go in
        // front of it in their order and a separator follows, giving certificate, budget
        // certificate, separator, earlier items. In an empty menu the pointer is null and
        // insertAction() appends.
        QAction* first = prints->actions().isEmpty() ? nullptr : prints->actions().first();
        const QString names[2] = {QStringLiteral("Денежный аттестат"), QStringLiteral("Денежный аттестат (Бюджет)")};
        for (int i = 0; i < 2; ++i) {
            // The handler captures this value by copy, because it is called long after the loop
            // has ended.
            const bool budget = i == 1;
            reportItems_[i] = RepCfgList().AddReportMenuItem(
                this, names[i], [this, budget](TRepMenuItem& item) { RunReport(budget, item.Kind); }, {1, 2, 6, 7});
            reportItems_[i]->setObjectName(budget ? QStringLiteral("NRepDenAttBud") : QStringLiteral("NRepDenAtt"));
            prints->insertAction(first, reportItems_[i]);
        }
        if (first)
            prints->insertSeparator(first);
    }
}

bool TGridDenAtt::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return RunCardModal(card);
}

std::unique_ptr<TTableRec> TGridDenAtt::CreateDataRecord()
{
    return std::make_unique<TZpDenAttHdrRec>(qSelect()->DatabaseName());
}

void TGridDenAtt::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if (code != kOpAdd || !DataRec())
        return;
    // A new certificate starts with today's date and the first day of the current payroll month.
    // If no month is current, the month stays empty and CheckAll() will ask for it.
    DataRec()->FieldByName(QStringLiteral("RegDate"))->SetAsDateTime(Today());
    if (!ZpCurrent().CurCalcMY.IsZero())
        DataRec()->FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(FirstDayOfMonth(ZpCurrent().CurCalcMY));
}

void TGridDenAtt::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        SetCurrencyDisplayFormat(*query);
}

void TGridDenAtt::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer joins keep a certificate in the list even when its employee, place or branch is
    // not found; those columns are then empty.
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("Att.ID,Att.RegNum,Att.RegDate,Att.FeeSum,Att.Reason,"),
                      QStringLiteral("Plc.Name PlcName,Plc.Reg,Reg.Name RegName,"),
                      QStringLiteral("Att.EmpCode,Emp.TabNum,Emp.FIO"),
                      QStringLiteral("FROM ZpDenAttHdr Att"),
                      QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Att.EmpCode"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
                      QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridDenAtt::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб.№;Emp.TabNum;8"),      QStringLiteral("ФИО;Emp.Fio;30"),
                        QStringLiteral("№ атт-та;Att.RegNum;10"),  QStringLiteral("Дата;Att.RegDate;10"),
                        QStringLiteral("Начислено;Att.FeeSum;12"), QStringLiteral("Выдан в связи;Att.Reason;30")};
    // The place and branch are selected by the query for every branch, but shown only where the
    // branch code is 20.
    if (CurCou() == 20)
        lines << QStringLiteral("Место;PlcName;20") << QStringLiteral("RUZ;RegName;15");
}

QString TGridDenAtt::GetWhere()
{
    QString where = TGridTools::GetWhere();
    // The branch condition is added apart from the other filter fields because it depends on the
    // current branch as well as on the field.
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Plc.Reg")));
    return where;
}

QString TGridDenAtt::GetOrderBy()
{
    // Numbers sort by value: right-aligned in ten places.
    QString order = TGridTools::GetOrderBy();
    // Compared as text, "10" would come before "9". Padded on the left to ten places, "9" has one
    // more leading space than "10" and comes first. The name is matched in any letter case, since
    // the clause may spell it differently.
    order.replace(QStringLiteral("Att.RegNum"), SqlRightAlign(QStringLiteral("Att.RegNum"), 10), Qt::CaseInsensitive);
    return order;
}

void TGridDenAtt::RunReport(bool budget, int kind)
{
    if (kind == 0)
        return;
    std::unique_ptr<TRepDenAtt> report = budget ? std::make_unique<TRepDenAttBud>() : std::make_unique<TRepDenAtt>();
    report->FindReport();
    // An empty list gives an Id of 0. Kinds 1 and 2 then stop without a message, while the other
    // kinds go on without a certificate.
    report->Id = HasRows() ? ReadKeyFromDataSet().toInt() : 0;
    if ((kind == 1 || kind == 2) && report->Id == 0)
        return;
    RunXLSimpleReport(*report, kind);
}

// --- the card ---

TFormDenAtt::TFormDenAtt(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDenAtt"));
    SetBaseCaption(QStringLiteral("Денежный аттестат"));
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(0, 0, 0, 0);
    auto* regNum = AddField<TFldEdit>(top, topGrid, 0, 0, QStringLiteral("Рег-ный №"), "RegNum", "ERegNum");
    regNum->setAlignment(Qt::AlignRight);
    AddField<TDateEdit>(top, topGrid, 0, 2, QStringLiteral("от"), "RegDate", "ERegDate");
    auto* myLabel = new QLabel(QStringLiteral("Расч. период"), top);
    eCalcMY_ = new TMonthYearEdit(top);
    eCalcMY_->setObjectName(QStringLiteral("ECalcMY"));
    eCalcMY_->SetFldRecName(QStringLiteral("CalcMY"));
    eCalcMY_->SetDefaultDay(1);
    // The month is required and always stored as the first day, so certificates of one month carry
    // the same value. Each change goes through MonthChanged(), which reads the month's data again.
    eCalcMY_->Required = true;
    eCalcMY_->OnUpdateRecord = [this](QObject*) { MonthChanged(); };
    topGrid->addWidget(myLabel, 0, 4);
    topGrid->addWidget(eCalcMY_, 0, 5);
    auto* empRow = new QWidget(Body());
    auto* empGrid = new QGridLayout(empRow);
    empGrid->setContentsMargins(0, 0, 0, 0);
    eEmpCode_ = AddLookup(empRow, empGrid, 0, QStringLiteral("Работник"), "EmpCode", "EEmpCode", kSimpleEmpRefNumber);
    eEmpCode_->Required = true;
    // Choosing the employee fills the rest of the card from that employee's data, see
    // EmployeeChosen().
    eEmpCode_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { EmployeeChosen(); };
    empGrid->setColumnStretch(2, 1);
    layout->addWidget(top);
    layout->addWidget(empRow);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    // "Характеристики".
    auto* chars = new QWidget(pages_);
    auto* g = new QGridLayout(chars);
    // The counter moves on only with the last field of a grid row: the left field uses row, the
    // right one row++. A field added between the two must keep to this, or the pair splits over
    // two rows.
    int row = 0;
    AddLookup(chars, g, row++, QStringLiteral("Должность"), "PostCode", "EPostCode", kIncPostRefNumber, 5);
    AddLookup(chars, g, row++, QStringLiteral("Бюджет"), "Bud", "EBud", kBudgetRefNumber, 5);
    eRankCode_ = AddLookup(chars, g, row++, QStringLiteral("Звание"), "RankCode", "ERankCode", kRankRefNumber, 5);
    eRankCode_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { RankChosen(); };
    AddLookup(chars, g, row++, QStringLiteral("Служба"), "RankType", "ERankType", kRankTypeRefNumber, 5);
    AddLookup(chars, g, row++, QStringLiteral("Подразделение"), "Podr", "EPodr", kSbdRefNumber, 5);
    auto* rankPanel = new QWidget(chars);
    rankPanel->setObjectName(QStringLiteral("PanelRank"));
    auto* rg = new QGridLayout(rankPanel);
    rg->setContentsMargins(0, 0, 0, 0);
    AddField<TFldEdit>(rankPanel, rg, 0, 0, QStringLiteral("№ приказа о присвоении звания"), "RankNum", "ERankNum");
    AddField<TDateEdit>(rankPanel, rg, 0, 2, QStringLiteral("от"), "RankDate", "ERankDate");
    AddField<TDateEdit>(rankPanel, rg, 1, 0, QStringLiteral("В резерве с "), "Reserv", "EReserv");
    // The label and the editor share one widget, so BindControls() can hide both at once when the
    // database has no such field.
    rankOrgRow_ = new QWidget(rankPanel);
    rankOrgRow_->setObjectName(QStringLiteral("PanelRankOrg"));
    auto* orgRow = new QHBoxLayout(rankOrgRow_);
    orgRow->setContentsMargins(0, 0, 0, 0);
    orgRow->addWidget(new QLabel(QStringLiteral("Кем присвоено"), rankOrgRow_));
    eRankOrg_ = new TFldEdit(rankOrgRow_);
    eRankOrg_->setObjectName(QStringLiteral("ERankOrg"));
    eRankOrg_->SetFieldName(QStringLiteral("RankOrg"));
    orgRow->addWidget(eRankOrg_, 1);
    rg->addWidget(rankOrgRow_, 2, 0, 1, 4);
    g->addWidget(rankPanel, row++, 0, 1, 6);
    AddField<TDateEdit>(chars, g, row, 0, QStringLiteral("Дата рождения"), "BirthDay", "EBirthDay");
    AddField<TFldEdit>(chars, g, row++, 2, QStringLiteral("Личный №"), "PersNum", "EPersNum");
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("Должностной оклад"), "PostSum", "EPostSum");
    AddField<TFldEdit>(chars, g, row++, 2, QStringLiteral("Оклад по званию"), "RankSum", "ERankSum");
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("Процентная надбавка за выслугу лет в размере"), "AgePrc",
                       "EAgePrc");
    AddField<TFldEdit>(chars, g, row++, 2, QStringLiteral("Вилка оклада"), "Vilka", "EVilka");
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("Единовременное пособие"), "EdPosob", "EEdPosob");
    AddField<TDateEdit>(chars, g, row++, 2, QStringLiteral("Выслуга лет по состоянию на"), "AgeOnDate", "EAgeOnDate");
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("приказом"), "AgeNum", "EAgeNum");
    AddField<TDateEdit>(chars, g, row++, 2, QStringLiteral("от"), "AgeDate", "EAgeDate");
    auto* ymd = new QWidget(chars);
    auto* ymdRow = new QHBoxLayout(ymd);
    ymdRow->setContentsMargins(0, 0, 0, 0);
    // Years, months and days stand in one line, each editor followed by its word, so the row reads
    // as a sentence.
    for (const auto& [field, name, caption] :
         {std::tuple{"AgeYear", "EAgeYear", u"лет,"}, std::tuple{"AgeMonth", "EAgeMonth", u"месяцев,"},
          std::tuple{"AgeDay", "EAgeDay", u"дней."}}) {
        auto* edit = new TFldEdit(ymd);
        edit->setObjectName(QLatin1String(name));
        edit->SetFieldName(QLatin1String(field));
        edit->setMaximumWidth(50);
        ymdRow->addWidget(edit);
        ymdRow->addWidget(new QLabel(QString::fromUtf16(caption), ymd));
    }
    ymdRow->addStretch(1);
    g->addWidget(ymd, row++, 1, 1, 3);
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("Процент надбавки за сложность"), "NadbZaSlozhPrc",
                       "ENadbZaSlozhPrc");
    AddField<TFldEdit>(chars, g, row++, 2, QStringLiteral("Процент надбавки юристам"), "NadbJurPrc", "ENadbJurPrc");
    AddField<TFldEdit>(chars, g, row, 0, QStringLiteral("Процент надбавки за гостайну"), "NadbZaGosTainuPrc",
                       "ENadbZaGosTainuPrc");
    AddField<TFldEdit>(chars, g, row++, 2, QStringLiteral("Доплата за классность"), "DoplZaClassPrc",
                       "EDoplZaClassPrc");
    g->setRowStretch(row, 1);
    pages_->addTab(chars, QStringLiteral("Характеристики"));
    // "Начислено/удержано": the total above the lines.
    auto* linesPage = new QWidget(pages_);
    auto* lp = new QVBoxLayout(linesPage);
    auto* feeRow = new QWidget(linesPage);
    auto* fr = new QGridLayout(feeRow);
    fr->setContentsMargins(0, 0, 0, 0);
    auto* fee = AddField<TFldEdit>(feeRow, fr, 0, 0, QStringLiteral("Всего начислено"), "FeeSum", "EFeeSum");
    // The total is not typed in: SetPosted() computes it from the accrual lines.
    fee->setReadOnly(true);
    fr->setColumnStretch(2, 1);
    lp->addWidget(feeRow);
    pages_->addTab(linesPage, QStringLiteral("Начислено/удержано"));
    // "Комментарий".
    auto* comment = new QWidget(pages_);
    auto* cg = new QGridLayout(comment);
    AddField<TFldEdit>(comment, cg, 0, 0, QStringLiteral("Отпуск использован за год"), "OtpYear", "EOtpYear");
    AddField<TDateEdit>(comment, cg, 1, 0, QStringLiteral("Удовлетворен по всем видам денежного довольствия по"),
                        "OkDate", "EOkDate");
    auto* priv = new TFldCheckBox(comment);
    priv->setObjectName(QStringLiteral("EPrivUsed"));
    priv->setText(QStringLiteral("Льготу на проезд семьи использовал"));
    priv->SetFieldName(QStringLiteral("PrivUsed"));
    cg->addWidget(priv, 2, 0, 1, 2);
    AddField<TFldEdit>(comment, cg, 3, 0, QStringLiteral("Выдан в связи"), "Reason", "EReason");
    AddField<TFldEdit>(comment, cg, 4, 0, QStringLiteral("Комментарий"), "Comm", "EComm");
    cg->setRowStretch(5, 1);
    pages_->addTab(comment, QStringLiteral("Комментарий"));
    // The last two tabs are empty holders; their lists are made from PageFormClass(). The tabs are
    // known by position everywhere else (1 for the lines, 3 for alimony, 4 for debts), so a tab
    // inserted or moved here means changing each of those places.
    pages_->addTab(new QWidget(pages_), QStringLiteral("Алименты"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Задолженность"));
    layout->addWidget(pages_, 1);
    lUser_ = new QLabel(PanelBtn());
    lUser_->setObjectName(QStringLiteral("LUser"));
    // The name of the last editor goes to the left of the buttons if their panel has a box layout,
    // otherwise below the tabs.
    if (auto* buttons = qobject_cast<QBoxLayout*>(PanelBtn()->layout()))
        buttons->insertWidget(0, lUser_, 1);
    else
        layout->addWidget(lUser_);
    SetPageControl(pages_);
    pages_->setCurrentIndex(0);
    resize(820, 600);
}

TPageFormClass TFormDenAtt::PageFormClass(int index) const
{
    // Tabs 0 and 2 hold editors of the certificate's own fields and need no list, so they give
    // null. Alimony and debts share one class, and SetupPageCard() tells them which they are.
    switch (index) {
    case 1:
        return [](QWidget* owner) -> QWidget* { return new TGridDenAttLst(owner); };
    case 3:
    case 4:
        return [](QWidget* owner) -> QWidget* { return new TGridDenAttAlim(owner); };
    default:
        return nullptr;
    }
}

QString TFormDenAtt::PageKeyField(int index) const
{
    // The list tabs are tied to the certificate by its Id, which they read back through
    // GetMasterValue(). Tabs without a list have no key.
    return PageFormClass(index) ? QStringLiteral("Id") : QString();
}

void TFormDenAtt::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    // Tab 3 gets kind 2, alimony, and tab 4 gets kind 1, debts. AlimPage() makes the same match in
    // the other direction.
    if (auto* alim = qobject_cast<TGridDenAttAlim*>(form))
        alim->SetKind(index == 3 ? 2 : 1);
}

bool TFormDenAtt::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    // Alimony and debts are neither copied nor sorted.
    if (index == 3 || index == 4) {
        ops.reset(kOpCopy);
        ops.reset(kOpSort);
    }
    return edit;
}

TGridDenAttLst* TFormDenAtt::Lines()
{
    return qobject_cast<TGridDenAttLst*>(GetPageForm(1));
}

TGridDenAttAlim* TFormDenAtt::AlimPage(int kind)
{
    // Any kind other than 2 leads to the debts tab. The result is null if that tab holds no such
    // list.
    return qobject_cast<TGridDenAttAlim*>(GetPageForm(kind == 2 ? 3 : 4));
}

int TFormDenAtt::BeginEdit(int mode, TTableRec* rec)
{
    // A certificate being changed is held against other clerks.
    LockEnabled = InModeSet(mode, TModeSet::Edit) || mode == kOpDelete;
    return TChildFormAvto::BeginEdit(mode, rec);
}

void TFormDenAtt::BindControls()
{
    TTableRec* rec = GetRec();
    TLwQuery query(DbName(rec));
    // The answer is kept in rankOrg_ so that RefreshEditors() can skip the same editor without
    // asking the database again. Without the field the editor stays unbound and its row is hidden.
    rankOrg_ = rec && DenAttHasRankOrg(query);
    ::BindControls(Body(), rec, [this](QWidget* control, bool& bind) {
        if (control == eRankOrg_)
            bind = rankOrg_;
    });
    rankOrgRow_->setVisible(rankOrg_);
    if (!rec)
        return;
    const TFldRec* user = rec->FindField(QStringLiteral("UsrCode"));
    const TFldRec* date = rec->FindField(QStringLiteral("ChgDate"));
    // An empty user code is passed as 0 and an empty change date as a zero date, so a new
    // certificate needs no case of its own here.
    lUser_->setText(GetUserEmpName(query, Mode(), user && !user->IsNull() ? user->GetAsInteger() : 0,
                                   date && !date->IsNull() ? date->GetAsDateTime() : TDateTime()));
}

// Brings the editors up to date after code has changed the record. It binds by the same rule as
// BindControls() but leaves the visible rows and the user's name alone.
void TFormDenAtt::RefreshEditors()
{
    ::BindControls(Body(), GetRec(), [this](QWidget* control, bool& bind) {
        if (control == eRankOrg_)
            bind = rankOrg_;
    });
}

bool TFormDenAtt::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    // The employee and the month are demanded only when the card is being edited; viewing and
    // deleting pass without them.
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    if (rec->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger() == 0) {
        ShowMessage(QStringLiteral("Не указан работник"));
        eEmpCode_->setFocus();
        return false;
    }
    if (rec->FieldByName(QStringLiteral("CalcMY"))->IsNull()) {
        ShowMessage(QStringLiteral("Не указан расчетный период"));
        return false;
    }
    return true;
}

bool TFormDenAtt::ApplyRec(int state, TTableRec* rec)
{
    // Not every record type can be stamped, so the cast may give null and the write then goes on
    // without a stamp.
    auto* stamped = dynamic_cast<TLogRecCustom*>(rec);
    const bool edit = InModeSet(state, TModeSet::Edit);
    if (rec && edit) {
        // Without a running workplace the user is written as 0.
        if (TFldRec* user = rec->FindField(QStringLiteral("UsrCode")))
            user->SetAsInteger(GetCustomArm() ? GetCustomArm()->GetUsrCode() : 0);
        if (stamped)
            stamped->Stamping = true;
    }
    // Stamping is switched on just before the base writes the record and switched off once it
    // returns, so it covers this write and not later uses of the record.
    const bool written = TChildFormAvto::ApplyRec(state, rec);
    if (stamped)
        stamped->Stamping = false;
    return written;
}

void TFormDenAtt::SetPosted(bool on)
{
    TChildFormAvto::SetPosted(on);
    TTableRec* rec = GetRec();
    // Only a change to the posted state recomputes the total; clearing the state leaves the record
    // untouched.
    if (!on || !rec)
        return;
    // The total follows the accrual lines.
    TLwQuery query(DbName(rec));
    // The sum comes from the lines stored under this certificate and goes into the open record,
    // not straight into the table, so the editors have to be refreshed after it.
    rec->FieldByName(QStringLiteral("FeeSum"))->SetAsCurrency(DenAttFeeSum(query, KeyOf(rec)));
    RefreshEditors();
}

void TFormDenAtt::EmployeeChosen()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // A missing certificate date is reported as a message, and so is an error while reading. The
    // editors are refreshed in every case, because the fill may already have changed some fields
    // of the record.
    try {
        if (FillDenAttFromEmployee(*rec) == TDenAttFill::NoValuesDate)
            ShowMessage(QStringLiteral("Не задана дата аттестата: характеристики работника не прочитаны"));
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
    RefreshEditors();
}

void TFormDenAtt::MonthChanged()
{
    // The month reaches the record first: the fill reads it from there.
    if (!eCalcMY_->ValidateAndStore())
        return;
    if (TTableRec* rec = GetRec()) {
        // The month's own data come first and the salary for the rank second, by the same call
        // RankChosen() makes when the rank changes.
        FillDenAttMonth(*rec);
        FillDenAttRankSum(*rec);
        RefreshEditors();
    }
}

void TFormDenAtt::RankChosen()
{
    if (TTableRec* rec = GetRec()) {
        FillDenAttRankSum(*rec);
        RefreshEditors();
    }
}

// --- the code lines ---

TGridDenAttLst::TGridDenAttLst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDenAttLst"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormDenAttLst>();
    btnFromResults_ = new QAction(QStringLiteral("Из результатов"), this);
    btnFromResults_->setObjectName(QStringLiteral("BtnFromResults"));
    btnFromResults_->setToolTip(QStringLiteral("Взять из результатов"));
    btnFromResults_->setData(kFromResultsTag);
    // The button goes in before the second action of the bar, that is, right after the first. With
    // fewer than two actions the null pointer makes insertAction() append it.
    const QList<QAction*> bar = ButtonBar()->actions();
    ButtonBar()->insertAction(bar.size() > 1 ? bar.at(1) : nullptr, btnFromResults_);
    if (auto* tool = qobject_cast<QToolButton*>(ButtonBar()->widgetForAction(btnFromResults_)))
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btnFromResults_, &QAction::triggered, this, [this] { FillFromResults(); });
    // Totals and real lines stand in one list, so the commands are weighed again each time the
    // current row changes.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

bool TGridDenAttLst::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return RunCardModal(card);
}

std::unique_ptr<TTableRec> TGridDenAttLst::CreateDataRecord()
{
    return std::make_unique<TZpDenAttLstRec>(qSelect()->DatabaseName());
}

void TGridDenAttLst::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // The new line gets the Id of the open certificate. PrepareOpen() selects by this field, so a
    // line without it would not appear.
    if (code == kOpAdd && DataRec())
        DataRec()->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
}

void TGridDenAttLst::PrepareOpen()
{
    TLwQuery query(qSelect()->DatabaseName());
    const QString hdr = SqlInt(GetMasterValue().toInt());
    // Clears a table left over from an earlier opening, since creating it a second time would
    // fail.
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS ") + kLinesView});
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE ") + kLinesView + QStringLiteral("("),
                   QStringLiteral("ID INT NULL,"), QStringLiteral("NuCode INT NULL,"),
                   QStringLiteral("AllSum numeric(19,4) NULL,"), QStringLiteral("Name VARCHAR(80) NULL,"),
                   QStringLiteral("IsNach SMALLINT NULL,"), QStringLiteral("IsAll SMALLINT NULL)")});
    try {
        // Type 1 of a code makes the line an accrual, with IsNach 1. Every other type counts as a
        // deduction, and so does a code not found in ZpNu, whose missing type is read as 0 and
        // whose name stays empty.
        RunQueryLines(
            &query, false,
            {QStringLiteral("INSERT INTO ") + kLinesView + QStringLiteral("(IsAll,ID,NuCode,AllSum,IsNach,Name)"),
             QStringLiteral("SELECT 0,Lst.ID,Lst.NuCode,Lst.AllSum,"),
             QStringLiteral("CASE COALESCE(NU.NuType,0) WHEN 1 THEN 1 ELSE 0 END,LEFT(NU.Name,80)"),
             QStringLiteral("FROM ZpDenAttLst Lst"), QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Lst.NuCode"),
             QStringLiteral("WHERE Lst.HdrCode=") + hdr});
        // The totals are summed from the same table and must be added after the lines, while it
        // holds nothing else. Accruals of 1000 and 500 and a deduction of 200 give two more rows,
        // 1500 and 200. A group without lines gets no total, so an empty certificate shows no
        // rows. The ID of a total stays NULL.
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO ") + kLinesView + QStringLiteral("(IsAll,AllSum,IsNach,Name)"),
                       QStringLiteral("SELECT 1,SUM(AllSum),IsNach,"),
                       QStringLiteral("CASE IsNach WHEN 1 THEN 'ИТОГО НАЧИСЛЕНО' ELSE 'ИТОГО УДЕРЖАНО' END"),
                       QStringLiteral("FROM ") + kLinesView + QStringLiteral(" Lst"),
                       QStringLiteral("GROUP BY IsNach")});
        TGridTools::PrepareOpen();
    } catch (...) {
        // DoAfterOpen() is not reached after an error, so the table is removed here before the
        // error goes on.
        DropView();
        throw;
    }
}

void TGridDenAttLst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Accruals come first because IsNach is sorted downwards. Within each group IsAll puts the
    // lines, which have 0, above their total, which has 1, and the lines follow by code.
    qSelect()->SetSql({QStringLiteral("SELECT Lst.ID,Lst.NuCode,Lst.Name,Lst.AllSum"),
                       QStringLiteral("FROM ") + kLinesView + QStringLiteral(" Lst"),
                       QStringLiteral("ORDER BY Lst.IsNach DESC,Lst.IsAll,Lst.NuCode")});
}

void TGridDenAttLst::DoAfterOpen()
{
    // The rows are read: the table is not needed any more.
    DropView();
    TGridTools::DoAfterOpen();
    SetCurrencyDisplayFormat(*qSelect());
}

// Runs after a good opening and also while an error is being handled, when the table may not have
// been made; IF EXISTS makes a missing table no error.
void TGridDenAttLst::DropView()
{
    TLwQuery query(qSelect()->DatabaseName());
    TryRunQuery(&query, false);
    query.SetSql({QStringLiteral("DROP TABLE IF EXISTS ") + kLinesView});
    TryRunQuery(&query, false);
}

void TGridDenAttLst::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Н/У;Lst.NuCode;8"), QStringLiteral("Наименование;Lst.Name;30"),
                        QStringLiteral("Сумма;Lst.AllSum;10")};
}

void TGridDenAttLst::ApplyRights()
{
    TGridTools::ApplyRights();
    const QAction* add = FindActionByOperation(kOpAdd);
    // Taking lines from the results adds lines, so the button is shown only where the add command
    // is, and not in a read-only list.
    btnFromResults_->setVisible(add && add->isVisible() && !ReadOnly);
}

void TGridDenAttLst::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    // A total has no ID and reads as 0, so it cannot be changed, viewed, copied or deleted. Adding
    // is not affected by the row.
    if (enabled && (op == kOpChange || op == kOpView || op == kOpCopy || op == kOpDelete))
        enabled = HasRows() && ReadKeyFromDataSet().toInt() != 0;
}

bool TGridDenAttLst::FillFromResults()
{
    // The list works only inside the certificate's card, from which it takes the employee and the
    // month. Placed in another window it does nothing and returns false.
    auto* card = qobject_cast<TFormDenAtt*>(HostForm());
    TTableRec* rec = card ? card->GetRec() : nullptr;
    if (!card || !rec)
        return false;
    // The card is checked as for saving first.
    if (!card->CheckAll())
        return false;
    bool keep = false;
    TLwDataSet* rows = GetDataSet();
    // One line always brings a total with it, so a list with any lines has at least two rows, and
    // an empty one has none.
    if (rows && rows->Active() && rows->RowCount() > 1) {
        const int answer = ConfirmCancel(QStringLiteral("Удалить существующие Н\\У?"));
        if (answer == mrCancel)
            return false;
        // "No" keeps the present lines and adds to them, "Yes" replaces them, and "Cancel" leaves
        // everything as it is.
        keep = answer == mrNo;
    } else if (!Confirm(QStringLiteral("Взять суммы из результатов?"))) {
        return false;
    }
    const int hdr = KeyOf(rec);
    Currency edPosob;
    try {
        TLwQuery query(rec->DatabaseName());
        const TDenAttSettings settings = TDenAttSettings::Read();
        // The lump sum goes into the certificate only if the fill reports one; otherwise the value
        // already in the record stays.
        if (FillDenAttLinesFromResults(query, hdr, rec->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger(),
                                       rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime(), keep, settings,
                                       edPosob))
            rec->FieldByName(QStringLiteral("EdPosob"))->SetAsCurrency(edPosob);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        // The list is read again after an error as well, so that it shows what is really stored.
        Reopen();
        return false;
    }
    Reopen();
    // The lines were written past their own cards, so the certificate's card has to be told that
    // its page has changed.
    card->PagePosted();
    return true;
}

TFormDenAttLst::TFormDenAttLst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDenAttLst"));
    SetBaseCaption(QStringLiteral("Н/У по денежному аттестату"));
    NoBeginEdit = true;
    auto* grid = new QGridLayout(Body());
    // Codes of accruals, deductions and transfers that take input; the
    // book is given back as it was when the card goes.
    if (TNURef* codes = GetNURef()) {
        // The limits are set on the shared book itself, not on this editor, and they have to be
        // there before the look-up is used. GetNURef() may give null, and then the choice is not
        // limited.
        codes->PresetTypes = NuTypeBit(NuType::Accrual) | NuTypeBit(NuType::Deduction) | NuTypeBit(NuType::Transfer);
        codes->ExcludeNoTaskInput = true;
    }
    eNuCode_ = AddLookup(Body(), grid, 0, QStringLiteral("Н/У"), "NuCode", "ENuCode", TNURef::kNumber);
    eNuCode_->Required = true;
    eAllSum_ = AddField<TFldEdit>(Body(), grid, 1, 0, QStringLiteral("Сумма"), "AllSum", "EAllSum");
    grid->setRowStretch(2, 1);
    resize(460, 140);
}

TFormDenAttLst::~TFormDenAttLst()
{
    if (TNURef* codes = GetNURef())
        codes->ClearSelection();
}

// --- alimony and debts ---

TGridDenAttAlim::TGridDenAttAlim(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDenAttAlim"));
    SetKeyFieldName(QStringLiteral("Id"));
    DefaultOrderBy = QStringLiteral("Al.Id");
}

// Has to be called before the list opens: the kind decides the rows, the columns, the card and the
// value written into new rows. The object name differs too, which tells the two lists of one card
// apart.
void TGridDenAttAlim::SetKind(int kind)
{
    kind_ = kind;
    setObjectName(kind == 2 ? QStringLiteral("GridDenAttAlim") : QStringLiteral("GridDenAttDolg"));
}

bool TGridDenAttAlim::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return RunCardModal(card);
}

// The card depends on the kind of the list, so it is made here instead of through a fixed
// CardClass. Alimony has its own card and every other kind gets the one for debts.
QDialog* TGridDenAttAlim::CreateCardForm(int code)
{
    Q_UNUSED(code);
    if (kind_ == 2)
        return new TFormDenAttAlim();
    return new TFormDenAttDolg();
}

std::unique_ptr<TTableRec> TGridDenAttAlim::CreateDataRecord()
{
    return std::make_unique<TZpDenAttAlimRec>(qSelect()->DatabaseName());
}

void TGridDenAttAlim::BeforeOperation(int& code, QVariant& key)
{
    // The code is changed before the base sees it, so a copy is stopped here even if the command
    // arrives some other way than by its button.
    if (code == kOpCopy)
        code = kOpNone;
    TGridTools::BeforeOperation(code, key);
    if (code == kOpAdd && DataRec()) {
        // Both values are part of the condition in PrepareQuery(); a row lacking either of them
        // would be saved but not shown.
        DataRec()->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
        DataRec()->FieldByName(QStringLiteral("Kind"))->SetAsInteger(kind_);
    }
}

void TGridDenAttAlim::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Alimony and debts lie in one table, and only Kind separates them.
    qSelect()->SetSql({QStringLiteral("SELECT Al.*"), QStringLiteral("FROM ZpDenAttDolg Al"),
                       QStringLiteral("WHERE Al.HdrCode=") + SqlInt(GetMasterValue().toInt()),
                       QStringLiteral("AND Al.Kind=") + SqlInt(kind_), GetOrderByClause()});
}

void TGridDenAttAlim::GetColumnDefs(QStringList& lines)
{
    // The same fields carry different meanings by kind. Name is the court for alimony and the debt
    // itself otherwise; Comm is the recipient or the address. Percent and document number are
    // shown for alimony only.
    if (kind_ == 2)
        lines = QStringList{QStringLiteral("суд;Al.Name;15"),     QStringLiteral("№;Al.DocNum;15"),
                            QStringLiteral("Дата;Al.DocDate;12"), QStringLiteral("Процент;Al.Prc;10"),
                            QStringLiteral("Сумма;Al.DocSum;10"), QStringLiteral("В пользу;Al.Comm;30")};
    else
        lines = QStringList{QStringLiteral("Задолженност;Al.Name;15"), QStringLiteral("Сумма;Al.DocSum;10"),
                            QStringLiteral("Дата;Al.DocDate;12"), QStringLiteral("В адрес;Al.Comm;30")};
}

TFormDenAttAlim::TFormDenAttAlim(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDenAttAlim"));
    SetBaseCaption(QStringLiteral("Алименты"));
    NoBeginEdit = true;
    auto* grid = new QGridLayout(Body());
    AddField<TFldEdit>(Body(), grid, 0, 0, QStringLiteral("Алименты по решению суда"), "Name", "EName");
    AddField<TFldEdit>(Body(), grid, 1, 0, QStringLiteral("№"), "DocNum", "EDocNum");
    AddField<TDateEdit>(Body(), grid, 1, 2, QStringLiteral("от"), "DocDate", "EDocDate");
    AddField<TFldEdit>(Body(), grid, 2, 0, QStringLiteral("в размере "), "Prc", "EPrc");
    grid->addWidget(new QLabel(QStringLiteral("проц"), Body()), 2, 2);
    AddField<TFldEdit>(Body(), grid, 3, 0, QStringLiteral("денежного содержания в сумме"), "DocSum", "EDocSum");
    ePayRec_ = AddLookup(Body(), grid, 4, QStringLiteral("в пользу "), "PayRec", "EPayRec", kZpCorrRefNumber);
    // The choice of a recipient writes the Comm field, whose editor stands without a caption right
    // below the look-up. The text can still be changed by hand afterwards.
    ePayRec_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { RecipientChosen(); };
    AddField<TFldEdit>(Body(), grid, 5, 0, QString(), "Comm", "EComm");
    AddField<TFldEdit>(Body(), grid, 6, 0, QStringLiteral("удержаны за "), "Mes", "EMes");
    grid->addWidget(new QLabel(QStringLiteral("месяцев"), Body()), 6, 2);
    AddField<TFldEdit>(Body(), grid, 7, 0, QString(), "God", "EGod");
    grid->addWidget(new QLabel(QStringLiteral("года"), Body()), 7, 2);
    grid->setRowStretch(8, 1);
    resize(620, 320);
}

void TFormDenAttAlim::RecipientChosen()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    TLwQuery query(rec->DatabaseName());
    query.SetSql({QStringLiteral("SELECT * FROM ZpCorr WHERE KeyCorr=")
                  + SqlInt(rec->FieldByName(QStringLiteral("PayRec"))->GetAsInteger())});
    RunQuery(&query, true);
    // If the recipient is not found, for example after the field was cleared, the text in Comm
    // stays as it was.
    if (query.Eof())
        return;
    // The recipient's name and where to send the money.
    const QString place = query.FieldIndex(QStringLiteral("Address")) >= 0
                              ? query.FieldByName(QStringLiteral("Address")).AsString()
                              : query.FieldByName(QStringLiteral("City")).AsString();
    // The place is the address if the table has that field, otherwise the city. A name "Fund" and
    // a place "Omsk" give "Fund Omsk"; the outer trim removes the joining space when either part
    // is empty.
    rec->FieldByName(QStringLiteral("Comm"))
        ->SetAsString(
            (query.FieldByName(QStringLiteral("Name")).AsString().trimmed() + u' ' + place.trimmed()).trimmed());
    ::BindControls(Body(), rec);
}

TFormDenAttDolg::TFormDenAttDolg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDenAttDolg"));
    SetBaseCaption(QStringLiteral("Задолженность"));
    NoBeginEdit = true;
    auto* grid = new QGridLayout(Body());
    // The card writes the same table as the alimony card and uses only its name, sum, date and
    // comment fields, under captions that read as one sentence.
    AddField<TFldEdit>(Body(), grid, 0, 0, QStringLiteral("Имеет задолженность"), "Name", "EName");
    AddField<TFldEdit>(Body(), grid, 1, 0, QStringLiteral(" в сумме"), "DocSum", "EDocSum");
    AddField<TDateEdit>(Body(), grid, 2, 0, QStringLiteral("которая должна быть взыскана до"), "DocDate", "EDocDate");
    AddField<TFldEdit>(Body(), grid, 3, 0, QStringLiteral("и выслана в адрес"), "Comm", "EComm");
    grid->setRowStretch(4, 1);
    resize(560, 200);
}

// --- the settings ---

TFormDenAttCfg::TFormDenAttCfg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDenAttCfg"));
    SetBaseCaption(QStringLiteral("Настройка денежных аттестатов"));
    FixedCaptions = true;
    DbBound = false;
    // The layout belongs to the body from the moment it is made. AddEditor() fetches it from there
    // and casts it without a check, so this line must come before the first editor.
    new QFormLayout(Body());
    // The last argument limits the chooser to fitting codes: accruals here and for the lump sum,
    // deductions and transfers for the second list. Text typed straight into the editor is not
    // limited by it.
    eNachDel_ = AddEditor("ENachDel", QStringLiteral("Начисления, которые не включать"), NuTypeBit(NuType::Accrual));
    eUdAdd_ = AddEditor("EUdAdd", QStringLiteral("Удержания, которые включать"),
                        NuTypeBit(NuType::Deduction) | NuTypeBit(NuType::Transfer));
    eEdPosob_ = AddEditor("EEdPosob", QStringLiteral("Единовременное пособие"), NuTypeBit(NuType::Accrual));
    const TDenAttSettings s = TDenAttSettings::Read();
    eNachDel_->setText(s.NachDel);
    eUdAdd_->setText(s.UdAdd);
    eEdPosob_->setText(s.EdPosob);
    resize(560, sizeHint().height());
    // The dialog edits settings, not a row: a record of its own to be in
    // change mode.
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("Dummy INT")});
    // Comes last, when the editors already hold the stored settings. The record is passed as a
    // bare pointer and remains owned by the dialog.
    OpenWith(kOpChange, rec_.get());
}

TFormDenAttCfg::~TFormDenAttCfg() = default;

QLineEdit* TFormDenAttCfg::AddEditor(const char* name, const QString& caption, unsigned types)
{
    auto* row = new QWidget(Body());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(name));
    auto* button = new QToolButton(row);
    button->setObjectName(QStringLiteral("Btn") + QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    // The values are captured by copy because the handler outlives this call. The chooser starts
    // from the codes now in the editor, and the text is replaced only when the choice is accepted.
    connect(button, &QToolButton::clicked, this, [edit, caption, types] {
        QString codes = edit->text().trimmed();
        if (SelectNuCodes(caption, true, codes, QString(), types))
            edit->setText(codes);
    });
    static_cast<QFormLayout*>(Body()->layout())->addRow(caption, row);
    return edit;
}

bool TFormDenAttCfg::CanSave()
{
    // The values are given by position, so their order has to match the order of the fields in
    // TDenAttSettings.
    TDenAttSettings s{eNachDel_->text().trimmed(), eUdAdd_->text().trimmed(), eEdPosob_->text().trimmed()};
    try {
        // The settings are written here, because the dialog's record is only a dummy. If writing
        // fails, the message is shown and false says that the dialog was not saved.
        s.Write();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// --- the printed forms ---

TRepDenAtt::TRepDenAtt() : TRepDenAtt(false)
{}

// The flag chooses both the report definition, by its name, and the data BuildDenAttReport()
// collects, so the two always go together.
TRepDenAtt::TRepDenAtt(bool budget) : budget_(budget)
{
    Arm = QStringLiteral("Wgbk");
    SetReportName(budget ? QStringLiteral("DenAttBud") : QStringLiteral("DenAtt"));
    Comm = budget ? QStringLiteral("Денежный аттестат (Бюджет)") : QStringLiteral("Денежный аттестат");
}

TRepDenAttBud::TRepDenAttBud() : TRepDenAtt(true)
{}

bool TRepDenAtt::Fill()
{
    // The engine keeps what it was given, so a second run starts by clearing the parameters and
    // rows of the one before.
    Engine.Clear();
    TLwQuery query(CurDatabase() ? CurDatabase()->DatabaseName() : QString());
    TDenAttReport report;
    // With nothing to report the engine is left empty and the caller learns of it by false.
    if (!BuildDenAttReport(query, Id, budget_, report))
        return false;
    for (const auto& [name, value] : report.Params)
        Engine.AddParam(name, value);
    for (const TDenAttSource& s : report.Sources)
        Engine.AddRows(s.Alias, s.RangeName, s.Fields, s.Rows);
    return true;
}

bool TRepDenAtt::Print(bool toPrinter, bool showDialog)
{
    try {
        // The data are collected before the base prints. An error is shown as a message, while a
        // report without data ends silently; in both cases nothing is printed.
        if (!Fill())
            return false;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return TXLObjectSimple::Print(toPrinter, showDialog);
}

TGridDenAtt* ShowDenAtt(QWidget* mainForm)
{
    // Closing the window deletes it and empties the QPointer, so the next call makes a new one.
    // While it is open, the same window is executed again.
    static QPointer<TGridDenAtt> kept;
    if (!kept) {
        kept = new TGridDenAtt(mainForm);
        kept->IsChild = true;
        kept->setAttribute(Qt::WA_DeleteOnClose);
    }
    kept->Execute();
    return kept;
}

void RegisterDenAttCommands()
{
    RegisterPayrollCommand(QStringLiteral("NDenAtt"), [](QWidget* main) { ShowDenAtt(main); });
}
