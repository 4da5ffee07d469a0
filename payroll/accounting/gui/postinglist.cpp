/*
 * Shows the BUHPROV postings as a filtered, coloured list with a total, and changes the comment of
 * several postings at once. FilterJoins supplies the same joins to the list query, the total and
 * the grouped postings, so a condition naming their aliases works in all three. After an opening,
 * DoAfterOpen renews the caption and the total. ChangeMarked takes the new text from
 * TFormProvsChg, writes it for the marked rows whose branch allows it, and reopens the list.
 * ShowPostingList brings up an unrestricted list that is already open before it creates another.
 */
#include "payroll/accounting/gui/postinglist.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridrecedit.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/gui/formprvdoc.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/accounting/gui/operationcard.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/postinglist.h"
#include "payroll/accounting/postingsums.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 0x80, 0);
// 8421440: the colour of differing КБК.
const QColor kOtherCbc(0x40, 0x80, 0x80);

// A yes/no field that writes no condition of its own: the list reads it.
TFltBoolean* AddListSwitch(TDBFlt& filter, const QString& title, const QString& name)
{
    auto* field = new TFltBoolean(&filter);
    PlaceFltField(field, &filter, nullptr, name, QString(), title, name, FltFieldCount(&filter, nullptr));
    field->ToSQL = false;
    return field;
}

} // namespace

TGridProv::TGridProv(QWidget* parent) : TGridPostingsBase(parent)
{
    setObjectName(QStringLiteral("GridProv"));
    SetBaseCaption(QStringLiteral("КНИГА УЧЕТА ХОЗЯЙСТВЕННЫХ ОПЕРАЦИЙ"));
    setWindowTitle(BaseCaption());
    TableName = QStringLiteral("BUHPROV");
    // KeyProv comes last so that lines of one document, equal in all the other columns, still keep
    // a definite order.
    DefaultOrderBy = QStringLiteral("Prv.DateDoc,Prv.NumDoc,Prv.Table_Id,Prv.Doc_Id,Prv.KeyProv");
    RepeatAdd = true;
    lTotal_ = AddTotalsLine(this);
    lTotal_->setVisible(BuhValues().BuhShowSum);

    auto* doc = MenuBar()->addMenu(QStringLiteral("Документ"));
    doc->menuAction()->setObjectName(QStringLiteral("nDocMenu"));
    nDoc_ = doc->addAction(QStringLiteral("Документ"));
    nDoc_->setObjectName(QStringLiteral("NDoc"));
    SetActionTag(nDoc_, 2000);
    connect(nDoc_, &QAction::triggered, this, [this] { ShowDoc(); });

    auto* sums = MenuBar()->addMenu(QStringLiteral("Сумма"));
    sums->menuAction()->setObjectName(QStringLiteral("nSums"));
    nAllSum_ = sums->addAction(QStringLiteral("Общая сумма"));
    nAllSum_->setObjectName(QStringLiteral("NAllSum"));
    connect(nAllSum_, &QAction::triggered, this,
            [this] { ShowMessage(QStringLiteral("Сумма проводок по фильтру: ") + SumText()); });
    nAccSum_ = sums->addAction(QStringLiteral("Сумма по счетам"));
    nAccSum_->setObjectName(QStringLiteral("NAccSum"));
    // The menu item's own text becomes the title of the sums window, so renaming the item renames
    // the window as well.
    connect(nAccSum_, &QAction::triggered, this, [this] { ShowSums(false, nAccSum_->text()); });
    nSubSum_ = sums->addAction(QStringLiteral("Сумма по аналитике"));
    nSubSum_->setObjectName(QStringLiteral("NSubSum"));
    connect(nSubSum_, &QAction::triggered, this, [this] { ShowSums(true, nSubSum_->text()); });
    nGroup_ = sums->addAction(QStringLiteral("Группировать проводки"));
    nGroup_->setObjectName(QStringLiteral("GrupProv"));
    connect(nGroup_, &QAction::triggered, this, [this] { ShowGrouped(); });
    nShowSum_ = sums->addAction(QStringLiteral("Всегда показывать сумму"));
    nShowSum_->setObjectName(QStringLiteral("NBuhGridProvShowSum"));
    nShowSum_->setCheckable(true);
    // Checked before the toggled signal is connected; otherwise restoring the saved state would
    // itself call ShowSumChanged and save the setting again.
    nShowSum_->setChecked(BuhValues().BuhShowSum);
    connect(nShowSum_, &QAction::toggled, this, [this](bool on) { ShowSumChanged(on); });

    AddBudgetItem();

    auto* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    nChange_ = utils->addAction(QStringLiteral("Изменение отмеченных..."));
    nChange_->setObjectName(QStringLiteral("nChange"));
    SetActionTag(nChange_, 2000 + kOpChange);
    connect(nChange_, &QAction::triggered, this, [this] { ChangeMarked(); });
    // The maintenance copy: for an administrator in maintenance mode only.
    nCopy_ = utils->addAction(QStringLiteral("Копирование отмеченных"));
    nCopy_->setObjectName(QStringLiteral("nCopy"));
    DMBmp().SetItemImage(nCopy_, 44);
    nCopy_->setVisible(IsMaintenanceMode());
    connect(nCopy_, &QAction::triggered, this, [this] { CopyMarked(); });

    // Just the text colour reaches the grid. The background given to CellStyle is a local that is
    // dropped, so filling it there would change nothing on screen.
    Grid()->OnCellStyle = [this](int row, int column, bool current, bool marked, QFont&, QColor& textColor) {
        QColor background;
        CellStyle(row, column, current, marked, textColor, background);
    };
    debText_ = NewAccGetText(qSelect(), QStringLiteral("Deb"), QStringLiteral("DebCBC"), QStringLiteral("DebCOSGU"));
    creText_ = NewAccGetText(qSelect(), QStringLiteral("Cre"), QStringLiteral("CreCBC"), QStringLiteral("CreCOSGU"));
    tableText_ = std::make_unique<TTableIdGetText>();
    tableText_->SetFieldNames(QStringLiteral("Table_Id"));
    tableText_->SetDataSet(qSelect());

    // These colours repeat the ones CellStyle paints with and must be changed together with them.
    // TColor keeps red in its low byte: 8421440 is 0x808040, that is blue 0x80, green 0x80, red
    // 0x40, the same as kOtherCbc(0x40, 0x80, 0x80).
    Legend = {{QStringLiteral("Нет счета в плане счетов"), clWindow, static_cast<TColor>(0x0000FF)},
              {QStringLiteral("Разные ист.финансирования"), clWindow, static_cast<TColor>(0x008000)},
              {QStringLiteral("Разные КБК"), clWindow, static_cast<TColor>(8421440)},
              {QStringLiteral("План счетов ") + ZhoNumCaption() + QStringLiteral(" отличается от текущего"), clWindow,
               static_cast<TColor>(0x0000FF)}};

    TDBFlt& filter = *GetFilter();
    filter.Title = QStringLiteral("Фильтр проводок");
    AddPostingFilterFields();
    fltColor_ = AddListSwitch(filter, QStringLiteral("Цветные проводки"), QStringLiteral("FltColor"));
    fltDifCosgu_ = AddListSwitch(filter, QStringLiteral("Разные КОСГУ"), QStringLiteral("FltDifCosgu"));
    AddCouFilterField();
    auto* key = new TFltIntSimple(&filter);
    PlaceFltField(key, &filter, nullptr, QStringLiteral("KeyProv"), QStringLiteral("Prv"), QStringLiteral("Код"),
                  QStringLiteral("FltKeyProv"), FltFieldCount(&filter, nullptr));

    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort, kOpPrint, kOpExport}));
    // Printing, export, sorting, filtering and refreshing are granted regardless of the user. The
    // editing operations come from BuhRights, and when there is no such object all four of them
    // are granted.
    TActionSet rights = ActionSetOf({kOpPrint, kOpExport, kOpSort, kOpFilter, kOpRefresh});
    rights |= BuhRights() ? BuhRights()->PostingOps : ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView});
    SetRights(rights);
    resize(1100, 520);
}

// Defaulted in this file, where the types of the text objects held by smart pointers are complete.
TGridProv::~TGridProv() = default;

// The joins that filter conditions may refer to. They are left joins, so a posting whose account
// is missing from its chart stays in the list with an empty DebCode or CreCode, which CellStyle
// then paints red. Accounts are matched by path and chart together, because the same path may
// occur in several charts.
QString TGridProv::FilterJoins() const
{
    QStringList lines{QStringLiteral("LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=Prv.ZhoCode"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Deb ON Deb.Path=Prv.Deb AND Prv.Plan_Id=Deb.Plan_Id"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Cre ON Cre.Path=Prv.Cre AND Prv.Plan_Id=Cre.Plan_Id")};
    // The account groups join only while their fields ask for them.
    for (const char* side : {"Deb", "Cre"}) {
        const QString s = QString::fromLatin1(side);
        // With the debit group filter on, this adds BuhAccGrp as GrpDeb, matched on Prv.Deb being
        // the group's account or one of its subaccounts. The brackets around the OR are needed:
        // AND binds tighter, so without them the chart would be compared for subaccounts alone. A
        // left join returns a posting once per matching group row, so an unneeded join could
        // repeat postings and inflate the sum.
        TFltField* group = GetFilter()->FindFieldByName(QStringLiteral("Flt") + s + QStringLiteral("Grp"),
                                                        QStringLiteral("TFltAccGrpSelect"));
        if (group && group->IsOn())
            lines << QStringLiteral("LEFT OUTER JOIN BuhAccGrp Grp") + s + QStringLiteral(" ON (Prv.") + s
                         + QStringLiteral("=Grp") + s + QStringLiteral(".Acc OR ")
                         + AccSubColCond(QStringLiteral("Prv.") + s, QStringLiteral("Grp") + s + QStringLiteral(".Acc"))
                         + QStringLiteral(") AND Prv.Plan_Id=Grp") + s + QStringLiteral(".Plan_Id");
    }
    return lines.join(u'\n');
}

// Several selected columns are not shown but are read by name elsewhere: the Code, TypeSub and
// SrcFin of both accounts and ZhoPlan_Id by CellStyle, ChgDate by the UsrName text, Reg by
// ChangeMarked. Removing or renaming one breaks those methods, not the grid's columns.
void TGridProv::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{
        QStringLiteral("SELECT Prv.KeyProv,Prv.DateDoc,Prv.NumDoc,Prv.SumPrv,Prv.Comm,Prv.Doc_Id,Prv.Table_Id,"
                       "Prv.DateReg,Prv.Deb,Prv.Cre,Prv.Place,Prv.Shuser,"
                       "Prv.ZhoCode,Zho.Shifr ZhoShifr,Zho.Plan_Id ZhoPlan_Id,Usr.UsrName,Prv.ChgDate,"
                       "Deb.Code DebCode,Deb.TypeSub DebTypeSub,Cre.Code CreCode,Cre.TypeSub CreTypeSub,"
                       "Prv.DebCBC,Prv.DebCOSGU,Deb.SrcFin DebSrcFin,Prv.CreCBC,Prv.CreCOSGU,Cre.SrcFin CreSrcFin,"
                       "Prv.BudCode,Bud.Name BudName,Prv.DebReg,Prv.CreReg,Prv.Reg"),
        QStringLiteral("FROM BUHPROV Prv"), QStringLiteral("LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=Prv.BudCode"),
        QStringLiteral("LEFT OUTER JOIN UsrList Usr ON Usr.UsrCode=Prv.UserID")};
    lines << FilterJoins().split(u'\n');
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Joins the parts with AND, so the base condition has to be non-empty or the text would begin with
// AND. ExtraWhere is bracketed because it may hold an OR: "a OR b" placed bare between ANDs would
// let rows past the other conditions.
QString TGridProv::GetWhere()
{
    QStringList parts{TGridPostingsBase::GetWhere()};
    if (!ExtraWhere.isEmpty())
        parts << QStringLiteral("(") + ExtraWhere + u')';
    // A switch has three outcomes: off adds nothing, while on passes its yes or no to the
    // condition builder, so "no" is a condition too and not the same as off.
    if (fltColor_ && fltColor_->IsOn())
        parts << ColouredPostingsCond(fltColor_->Value(), BuhCurrentPlan());
    if (fltDifCosgu_ && fltDifCosgu_->IsOn())
        parts << DifferentCosguCond(fltDifCosgu_->Value());
    return parts.join(QStringLiteral(" AND "));
}

void TGridProv::GetColumnDefs(QStringList& lines)
{
    // Each line gives the title, the field and the width, separated by semicolons. The field must
    // be a column name or alias from the SELECT in PrepareQuery, for example ZhoShifr and not
    // Shifr.
    lines = QStringList{QStringLiteral("Дата док.;DateDoc;10"),
                        QStringLiteral("№ док-та;NumDoc;10"),
                        QStringLiteral("Дата пров.;DateReg;10"),
                        QStringLiteral("Дебет;Deb;10"),
                        QStringLiteral("Кредит;Cre;10"),
                        QStringLiteral("Сумма;SumPrv;14"),
                        QStringLiteral("Содержание операции;Comm;30"),
                        QStringLiteral("АРМ;Place;8"),
                        QStringLiteral("Польз-ль;Shuser;8"),
                        ZhoNumCaption() + QStringLiteral(";ZhoShifr;8"),
                        QStringLiteral("Источник;Table_Id;10"),
                        QStringLiteral("Бюджет;BudName;15"),
                        QStringLiteral("Дебет RUZ;DebReg;12"),
                        QStringLiteral("Кредит RUZ;CreReg;12"),
                        QStringLiteral("Добавил RUZ;Reg;12"),
                        QStringLiteral("Последнее изменение;UsrName;15"),
                        QStringLiteral("Код;KeyProv;10;v")};
}

void TGridProv::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridPostingsBase::SetFieldFormats(dataSet);
    ShowPostingCouNames(qSelect());
    TLwQuery* query = qSelect();
    // The column joins two fields: the user's name in short form, then a comma and the time of the
    // change when there is one. A posting without a known user shows nothing, even if ChgDate is
    // filled.
    query->SetOnGetText(QStringLiteral("UsrName"), [query](const TLwField& f, QString& text, bool) {
        if (f.IsNull()) {
            text.clear();
            return;
        }
        const QVariant changed = query->FieldValue(QStringLiteral("ChgDate"));
        text = FamilyInitials(f.AsString().trimmed());
        if (changed.isValid() && !changed.isNull())
            text += u',' + changed.value<TDateTime>().ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    });
}

// Runs after each opening, so a changed filter also renews the total, at the price of a second
// query over the same rows while the total is shown.
void TGridProv::DoAfterOpen()
{
    TGridPostingsBase::DoAfterOpen();
    UpdateCaption();
    RefreshTotals();
}

// Sums in the database over the list's filter. Only the joins of FilterJoins are present here, not
// Bud and Usr from the list query, so a new filter field that needs another table must get its
// join in FilterJoins. GetWhereClause already includes the WHERE keyword, unlike GetWhere.
QString TGridProv::SumText()
{
    TLwQuery query(BuhDatabaseName());
    QStringList lines{QStringLiteral("SELECT SUM(Prv.SumPrv) FROM BUHPROV Prv")};
    lines << FilterJoins().split(u'\n');
    const QString where = GetWhereClause();
    if (!where.isEmpty())
        lines << where;
    RunQueryLines(&query, true, lines);
    // SUM over no rows returns one row holding NULL, so an empty list gives 0 and not an empty
    // text.
    const double sum = query.IsEmpty() || query.Field(0).IsNull() ? 0.0 : query.Field(0).AsCurrency().ToDouble();
    query.Close();
    return FormatDisplayNumber(QStringLiteral("#,##0.##"), sum);
}

void TGridProv::RefreshTotals()
{
    // Skips the costly sum when the line is hidden and the setting is off. isVisibleTo asks
    // whether the label would show together with the list, so the answer is right even before the
    // window itself appears.
    if (!lTotal_->isVisibleTo(this) && !BuhValues().BuhShowSum)
        return;
    try {
        lTotal_->setText(QStringLiteral(" Кол-во проводок : ") + QString::number(GetRecordCount())
                         + QStringLiteral(" на сумму : ") + SumText());
    } catch (const std::exception& e) {
        // The old text is cleared on failure, so that a total of the previous filter does not
        // remain under the new rows.
        lTotal_->setText(QString());
        ShowQueryError(e);
    }
}

void TGridProv::ShowSumChanged(bool on)
{
    SaveBuhShowSum(on);
    // The visibility is set before RefreshTotals because that method tests it.
    lTotal_->setVisible(on);
    RefreshTotals();
}

void TGridProv::CellStyle(int row, int column, bool current, bool marked, QColor& textColor, QColor& background) const
{
    Q_UNUSED(background);
    // The current and marked rows keep the grid's own selection colours.
    if (current || marked || !HasRows())
        return;
    const TLwDBGridColumn* col = Grid()->GridModel()->Column(column);
    if (!col)
        return;
    const TLwDataSet* data = GetDataSet();
    // Reads by row number, since the grid paints rows other than the dataset's current one.
    const auto value = [&](const QString& field) { return data->RowValue(row, data->FieldIndex(field)); };
    const QString name = col->fieldName;
    if (name.compare(QStringLiteral("ZhoShifr"), Qt::CaseInsensitive) == 0) {
        // A posting without a ZhoCode match has no chart here and keeps the normal colour; red is
        // for a ZhoCode that belongs to another chart.
        const QVariant plan = value(QStringLiteral("ZhoPlan_Id"));
        if (!plan.isNull() && plan.toString().trimmed() != BuhCurrentPlan())
            textColor = kRed;
        return;
    }
    const bool debit = name.compare(QStringLiteral("Deb"), Qt::CaseInsensitive) == 0;
    if (!debit && name.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) != 0)
        return;
    const QString side = debit ? QStringLiteral("Deb") : QStringLiteral("Cre");
    // The checks run from the gravest down and the first that fits wins. The first looks at the
    // cell's own side, the other two compare both sides. If the debit account is missing and the
    // credit account is in order with SrcFin 1, the debit cell is red, while the credit cell is
    // green, as the missing SrcFin counts as 0. КБК are compared without outer spaces and case, so
    // an empty one equals NULL.
    if (value(side + QStringLiteral("Code")).isNull() || value(side + QStringLiteral("TypeSub")).toInt() != 0)
        textColor = kRed;
    else if (value(QStringLiteral("DebSrcFin")).toInt() != value(QStringLiteral("CreSrcFin")).toInt())
        textColor = kGreen;
    else if (value(QStringLiteral("DebCBC"))
                 .toString()
                 .trimmed()
                 .compare(value(QStringLiteral("CreCBC")).toString().trimmed(), Qt::CaseInsensitive)
             != 0)
        textColor = kOtherCbc;
}

void TGridProv::ActionStateChanging(QAction* action, bool& enabled)
{
    // "Изменение отмеченных..." is no operation on the current row.
    if (action == nChange_)
        TGridTools::ActionStateChanging(action, enabled);
    else
        TGridPostingsBase::ActionStateChanging(action, enabled);
}

bool TGridProv::MayChangeRow(int reg) const
{
    // Judges one posting by its Reg. ChangeMarked does not call this but PostingInChangeScope, so
    // a new rule about rows has to be added in both places.
    return HasCouRight(reg);
}

void TGridProv::UpdateActions(bool enabled)
{
    TGridPostingsBase::UpdateActions(enabled);
    const QAction* change = FindActionByOperation(kOpChange);
    // Follows the visibility of the ordinary change action and not its enabled state, which may
    // depend on the current row, while this item works on the marked ones.
    nChange_->setEnabled(enabled && HasRows() && change && change->isVisible());
    nDoc_->setEnabled(enabled && HasRows());
}

void TGridProv::ShowDoc()
{
    if (!HasRows())
        return;
    const TLwDataSet* data = GetDataSet();
    ShowPostingDoc(data->FieldValue(QStringLiteral("KeyProv")).toInt(),
                   data->FieldValue(QStringLiteral("Table_Id")).toString().trimmed());
}

void TGridProv::ShowSums(bool byAnalytics, const QString& caption)
{
    QString title = caption;
    // The sums cover the filtered period, so the title names it when the registration date filter
    // is on.
    if (FltDateReg() && FltDateReg()->IsOn())
        title += u' ' + FltDateReg()->GetPeriodCaption();
    TPrvAll_ sums(this, byAnalytics, title, this);
    try {
        sums.Execute();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

void TGridProv::ShowGrouped()
{
    // Takes the bare condition from GetWhere, without the WHERE keyword, as the text stands at
    // this moment.
    TGridChange grouped(GroupedPostingsSql(FilterJoins(), GetWhere()), this);
    try {
        grouped.Execute();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

// Asks for the comment first, then sorts the marked rows into allowed and refused, writes the
// allowed ones in one call and reopens the list. Cancelling the dialog leaves data and marks
// untouched.
void TGridProv::ChangeMarked()
{
    if (!HasRows())
        return;
    // Remembered before anything moves, so that Reopen can return to the same posting.
    const QVariant key = ReadKeyFromDataSet();
    QString comm;
    if (!AskMarkedComm(comm))
        return;
    // Without marks the current row is marked, so the loop below also serves a single posting.
    if (Grid()->Marks().isEmpty())
        Grid()->SetCurrentRowMarked(true);
    const bool all = IsMaintenanceMode() && GetCouRightsKind() == 2;
    TLwDataSet* data = GetDataSet();
    const int keyIndex = data->FieldIndex(QStringLiteral("KeyProv"));
    const int regIndex = data->FieldIndex(QStringLiteral("Reg"));
    QList<int> keys;
    QList<int> refused;
    // Marks are bookmarks, not row numbers. One that no longer leads to a row gives a negative
    // number and is passed over.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0) {
            const int rowKey = data->RowValue(row, keyIndex).toInt();
            // Example: of the marked postings 11, 12 and 15, the second lies outside the user's
            // scope. Then keys holds 11 and 15, refused holds 12, and after the reopening only 12
            // is marked again.
            if (PostingInChangeScope(CurCou(), data->RowValue(row, regIndex).toInt(), all))
                keys << rowKey;
            else
                refused << rowKey;
        }
    if (keys.isEmpty())
        return;
    try {
        auto query = NewBuhQuery();
        const TLwDatabase* db = CurDatabase();
        ChangePostingsComm(*query, comm, db ? db->UserCode() : 0, keys);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        // Leaves before the reopening and the unmarking, so the same marks can be used for another
        // try.
        return;
    }
    SetKeyValue(key);
    Reopen();
    // What was changed is unmarked; the rows outside the user's branches
    // stay marked, so that he sees them.
    Grid()->ClearMarks();
    // Rows are found again by key, because the reopened list may have another order or may have
    // lost rows that no longer fit the filter. Toggling sets a mark here only because ClearMarks
    // has just removed them all.
    data = GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row)
        if (refused.contains(data->RowValue(row, data->FieldIndex(QStringLiteral("KeyProv"))).toInt()))
            Grid()->ToggleRowMark(row);
}

// Offers the current row's comment as the starting text, even when other rows are marked. The
// caller's comm is changed only when the dialog is accepted.
bool TGridProv::AskMarkedComm(QString& comm)
{
    // Declared before the dialog, which is given its address, so that the record is destroyed
    // after it.
    TProvRec rec;
    if (!rec.ReadByKey(ReadKeyFromDataSet().toInt()))
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
    TFormProvsChg dialog;
    dialog.SetMode(kOpChange);
    dialog.DbBound = false;
    dialog.SetRec(&rec);
    dialog.Start(rec.FieldByName(QStringLiteral("Comm"))->GetAsString().trimmed());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    comm = dialog.Comm();
    return true;
}

void TGridProv::CopyMarked()
{
    QString comm;
    if (!HasRows() || !AskMarkedComm(comm))
        return;
    // Nothing is copied: the postings of a document come from the document.
    SetKeyValue(0);
    Reopen();
    ShowMessage(QStringLiteral("Нечего добавлять"));
}

// --- the new comment of marked postings ---

TFormProvsChg::TFormProvsChg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormProvsChg"));
    SetBaseCaption(QStringLiteral("Проводка"));
    auto* form = new QFormLayout(Body());
    cComm_ = new QCheckBox(QStringLiteral("Содержание"), Body());
    cComm_->setObjectName(QStringLiteral("CComm"));
    eComm_ = new QLineEdit(Body());
    eComm_->setObjectName(QStringLiteral("Comm"));
    // The limit also cuts text set by Start, so a longer stored comment would appear shortened to
    // 70 characters.
    eComm_->setMaxLength(70);
    eComm_->setMinimumWidth(420);
    form->addRow(cComm_, eComm_);
    // textEdited is sent for the user's typing but not for setText. The text put in by Start
    // therefore leaves the box unticked, and the first keystroke ticks it.
    connect(eComm_, &QLineEdit::textEdited, cComm_, [this] { cComm_->setChecked(true); });
}

void TFormProvsChg::Start(const QString& comm)
{
    eComm_->setText(comm);
}

QString TFormProvsChg::Comm() const
{
    // Trimmed here for both CheckAll and the caller, so a comment of spaces alone counts as empty.
    return eComm_->text().trimmed();
}

// Demands both the tick and a text. Accepting the offered comment untouched is refused, since
// nothing has ticked the box; clearing the text ticks it but is refused as empty. ChangeMarked
// thus receives a non-empty comment.
bool TFormProvsChg::CheckAll()
{
    if (!cComm_->isChecked()) {
        ShowMessage(QStringLiteral("Нет отмеченных"));
        return false;
    }
    if (Comm().isEmpty()) {
        ShowMessage(QStringLiteral("Обязательный ввод!"));
        eComm_->setFocus();
        return false;
    }
    return true;
}

void ShowPostingList(QWidget* mainForm)
{
    // A list with ExtraWhere shows a narrowed set of postings, so it is not reused for the general
    // command. Without a main form there is nothing to search and a new list is made.
    for (TGridProv* open : mainForm ? mainForm->findChildren<TGridProv*>() : QList<TGridProv*>())
        if (open->IsChild && open->ExtraWhere.isEmpty()) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridProv(mainForm);
    list->IsChild = true;
    // The list outlives this function and frees itself when closed, even if it has no parent.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}

void RegisterPostingListWindows()
{
    // The main form arrives with each call of the command, so the search for an open list is made
    // anew every time.
    RegisterPayrollCommand(QStringLiteral("nBuhProvList"), [](QWidget* mainForm) { ShowPostingList(mainForm); });
}
