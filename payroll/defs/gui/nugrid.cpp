/*
 * Runs a list of codes whose rows are narrowed by type toggles and by filter fields that are
 * turned into SQL here. The constructor builds the bars, menus, row styles and filter fields, and
 * CheckCanOpen settles at opening which types are shown and which buttons work. A toggle changes
 * shownTypes_ and reopens an active list, and GetWhere joins the base condition with those of
 * OwnConditions. When a code is added by type, the type travels through pendingType_ and addType_
 * into the new record in InitCardForm.
 */
#include "payroll/defs/gui/nugrid.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwtoolbar.h"
#include "libmain/data/dataset.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/formulaexport.h"
#include "payroll/defs/gui/formnuinslst.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/defs/gui/nustyles.h"
#include "payroll/defs/nulistfilter.h"
#include "payroll/refs/nuref.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Adding a code of type n runs as operation 60 + n.
constexpr int kOpAddFirstType = 61;

} // namespace

TNUGrid::TNUGrid(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("NUGrid"));
    SetBaseCaption(QStringLiteral("Список кодов Н/У"));
    GetFilter()->Title = QStringLiteral("Фильтр списка кодов Н/У");
    // The type toggles are letters, no pictures: a bar of their own above
    // the buttons, which show an image beside each caption.
    typeBar_ = new TLwToolBar(QStringLiteral("Типы кодов"), this);
    typeBar_->setObjectName(QStringLiteral("TypeBar"));
    typeBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Inserting at the index of the button bar pushes that bar down, so the toggles end up
    // directly above it.
    if (auto* column = qobject_cast<QBoxLayout*>(layout()))
        column->insertWidget(column->indexOf(ButtonBar()), typeBar_);
    // The toggle of type n is stored at index n - 1, which TypeToggle and CheckCanOpen rely on.
    // addItems_ below keeps the same order for AddItem.
    for (int type = 1; type <= NuType::kCount; ++type) {
        auto* toggle = new QAction(NuTypeToggleCaption(type), this);
        toggle->setObjectName(QStringLiteral("btnType%1").arg(type));
        toggle->setToolTip(NuTypeToggleHint(type));
        toggle->setCheckable(true);
        // Checked before the signal is connected, so building the window does not call
        // TypeToggled.
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, this, [this, type](bool on) { TypeToggled(type, on); });
        typeBar_->addAction(toggle);
        toggles_ << toggle;
    }
    // A code is added as one of the types; the plain add stays hidden.
    btnAdd_ = new QToolButton(this);
    btnAdd_->setObjectName(QStringLiteral("btnAddType"));
    btnAdd_->setText(QStringLiteral("Добавить"));
    btnAdd_->setIcon(DMBmp().Icon(43));
    btnAdd_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnAdd_->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(btnAdd_);
    for (int type = 1; type <= NuType::kCount; ++type) {
        QAction* item = addMenu->addAction(NuTypeName(type));
        item->setObjectName(QStringLiteral("nAdd%1").arg(type));
        connect(item, &QAction::triggered, this, [this, type] { AddOfType(type); });
        addItems_ << item;
    }
    btnAdd_->setMenu(addMenu);
    // On an empty bar value(0) is null, and the button is then appended instead of put in front.
    ButtonBar()->insertWidget(ButtonBar()->actions().value(0), btnAdd_);
    RightCalcSettings = ZpRights().GetCalcSettings();
    RightLists = ZpRights().Value(TZpRights::ListsAndGradeTables);
    btnInSLst_ = new QAction(QStringLiteral("Тв"), this);
    btnInSLst_->setObjectName(QStringLiteral("btnInSLst"));
    btnInSLst_->setToolTip(QStringLiteral("Таблица входимости"));
    DMBmp().SetItemImage(btnInSLst_, 39);
    connect(btnInSLst_, &QAction::triggered, this, &TNUGrid::ShowInclusion);
    ButtonBar()->addAction(btnInSLst_);
    btnRange_ = new QAction(QStringLiteral("№"), this);
    btnRange_->setObjectName(QStringLiteral("btnRange"));
    btnRange_->setToolTip(QStringLiteral("Порядок вычисления"));
    DMBmp().SetItemImage(btnRange_, 3);
    connect(btnRange_, &QAction::triggered, this, &TNUGrid::ShowRange);
    // Created after the inclusion button but placed before it.
    ButtonBar()->insertAction(btnInSLst_, btnRange_);
    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->setObjectName(QStringLiteral("nUtils"));
    saveFormulas_ = utils->addAction(QStringLiteral("Сохранить формулы по выделенным..."));
    saveFormulas_->setObjectName(QStringLiteral("nSaveFormulas"));
    connect(saveFormulas_, &QAction::triggered, this, &TNUGrid::SaveFormulas);
    // styles_ keeps a reference to defaultStyles_, so the defaults have to be created first and
    // outlive it. The declaration order in the class sees to the second part, as members are
    // destroyed in reverse.
    defaultStyles_ = std::make_unique<TDefNUStyleData>();
    styles_ = std::make_unique<TNUStyleData>(*defaultStyles_);
    styles_->Attach(Grid());
    defaultStyle_ = MenuBar()->addAction(QStringLiteral("Внешний вид по умолчанию"));
    defaultStyle_->setObjectName(QStringLiteral("nDefStyle"));
    connect(defaultStyle_, &QAction::triggered, this, &TNUGrid::EditDefaultStyle);
    codeStyle_ = new QAction(QStringLiteral("Изменить внешний вид кода"), this);
    codeStyle_->setObjectName(QStringLiteral("nCodeStyle"));
    connect(codeStyle_, &QAction::triggered, this, &TNUGrid::EditCodeStyle);
    if (PopupMenu())
        PopupMenu()->addAction(codeStyle_);
    // The fields from here on have ToSQL off, because OwnConditions writes their conditions. A new
    // field of this kind needs its own branch there, or it will not narrow the list.
    fltFlags_ = new TFltBits(this);
    fltFlags_->SetName(QStringLiteral("FltPrz"));
    fltFlags_->SetTitle(QStringLiteral("Признаки"));
    QStringList choices;
    GetNuFlagChoices(choices);
    fltFlags_->SetChoiceList(choices);
    fltFlags_->ToSQL = false;
    fltFlags_->SetFilter(GetFilter());
    fltFormat_ = new TFltLook(this);
    fltFormat_->SetName(QStringLiteral("FltZdFmt"));
    fltFormat_->SetTitle(QStringLiteral("Формат задания"));
    fltFormat_->ToSQL = false;
    fltFormat_->SetFilter(GetFilter());
    // parNum counts from 0 here and in ParamField, while names and titles count from 1: parNum 0
    // is FltPar1.
    for (int parNum = 0; parNum < 3; ++parNum) {
        auto* param = new TFltSelectValue(this);
        param->SetName(QStringLiteral("FltPar%1").arg(parNum + 1));
        param->SetTitle(QStringLiteral("Параметр №%1").arg(parNum + 1));
        param->ToSQL = false;
        param->SetFilter(GetFilter());
        // The format field is the parent of the parameters, and OwnConditions likewise ignores a
        // parameter while the format field is off.
        param->SetParentField(fltFormat_);
        fltParams_[parNum] = param;
    }
    fltTrigger_ = new TFltString(this);
    fltTrigger_->SetName(QStringLiteral("FltZdCodes"));
    fltTrigger_->SetTitle(QStringLiteral("Считаются от кода"));
    fltTrigger_->ToSQL = false;
    fltTrigger_->SetFilter(GetFilter());
    fltFragment_ = new TFltString(this);
    fltFragment_->SetName(QStringLiteral("FltBody"));
    fltFragment_->SetTitle(QStringLiteral("Фрагмент формулы"));
    fltFragment_->SetOptions(fsoSubMStr);
    fltFragment_->ToSQL = false;
    fltFragment_->SetFilter(GetFilter());
    // Tests the trigger list with the same function that OwnConditions uses, so a bad list is
    // reported while the filter is being checked. Other fields, and the trigger field when it is
    // off, leave checked and message as they came.
    GetFilter()->OnCheckField = [this](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        if (field != fltTrigger_ || !fltTrigger_->IsOn())
            return;
        QString cond;
        if (!NuTriggerCodesCond(fltTrigger_->Value(), cond)) {
            checked = false;
            message = BadTriggerCodesMessage();
        }
    };
}

// styles_ and defaultStyles_ are destroyed after this body but before the base destructor runs, so
// this is the last place where the callback can be cleared in time.
TNUGrid::~TNUGrid()
{
    // The grid stops drawing with the styles before they go.
    Grid()->OnCellStyle = nullptr;
}

// Adds the book's own filter fields once: an existing FltDel means they are already there. Without
// a book there are no column names to build them from, so nothing is added.
void TNUGrid::CheckEmptyFilter()
{
    TCustomRef* book = Book();
    if (!book || findChild<TFltField*>(QStringLiteral("FltDel")))
        return;
    const struct {
        const char* role;
        const char* name;
        const char16_t* title;
    } fields[] = {{"name", "FltName", u"Название"}, {"shifr", "FltCode", u"Код"}, {"del", "FltDel", u"Удаленные"}};
    int position = 0;
    for (const auto& f : fields) {
        const QString column = book->ColumnName(QLatin1String(f.role));
        // A role without a column is skipped and does not use up a position. If the book has no
        // "shifr" column, "name" gets index 0 and "del" gets index 1.
        if (column.isEmpty())
            continue;
        if (TFltField* field = CreateFilterField(column)) {
            field->SetName(QLatin1String(f.name));
            field->SetTitle(QString::fromUtf16(f.title));
            field->SetIndex(position++);
            if (QLatin1String(f.role) == QLatin1String("del"))
                field->SetIsOn(true);
        }
    }
}

bool TNUGrid::CheckCanOpen()
{
    if (!TGridSpr::CheckCanOpen())
        return false;
    TNuTypeSet enabled = AllNuTypes;
    // When opened for a choice, the operations shrink to select alone, which also disables the add
    // and style actions below. The book's PresetTypes limit the types; an empty preset leaves them
    // all on.
    if (GetOperations().test(kOpSelect)) {
        TActionSet ops;
        ops.set(kOpSelect);
        SetOperations(ops);
        if (auto* book = dynamic_cast<TNURef*>(Book()); book && book->PresetTypes)
            enabled = book->PresetTypes;
    }
    // Replaces whatever was toggled before, so the set agrees with the toggles, which are reset
    // from the same value below.
    shownTypes_ = enabled;
    FillParamChoices();
    // Codes added since the last opening get their look.
    styles_->Reload();
    codeStyle_->setEnabled(GetOperations().test(kOpView));
    btnAdd_->setEnabled(GetOperations().test(kOpAdd));
    btnInSLst_->setEnabled(RightCalcSettings);
    btnRange_->setEnabled(RightCalcSettings);
    for (int type = 1; type <= NuType::kCount; ++type) {
        QAction* toggle = toggles_.at(type - 1);
        // Without the blocker setChecked would call TypeToggled, which changes shownTypes_ and may
        // reopen the list in the middle of this check. With types 1 and 2 enabled, for instance,
        // the other toggles become unchecked and disabled without a signal.
        const QSignalBlocker block(toggle);
        const bool on = enabled & NuTypeBit(type);
        toggle->setEnabled(on);
        toggle->setChecked(on);
    }
    return true;
}

void TNUGrid::AddOfType(int type)
{
    // The plain add stays hidden, so the type's item runs it as the list's
    // own action: the list is read again afterwards and stands on the code
    // saved, as after any other add.
    if (!GetOperations().test(kOpAdd))
        return;
    // Set only around RunAction, during which DoBeforeOperation copies it into addType_. Back at
    // 0, it lets an add started in another way fall back to Accrual.
    pendingType_ = type;
    RunAction(kOpAdd, true);
    pendingType_ = 0;
}

void TNUGrid::DoBeforeOperation(int& code)
{
    // A code in this range carries the type itself: 63 gives addType_ 63 - 61 + 1 = 3. The code is
    // passed by reference and rewritten to kOpAdd, so the base and the caller see an ordinary add.
    if (code >= kOpAddFirstType && code < kOpAddFirstType + NuType::kCount) {
        addType_ = code - kOpAddFirstType + 1;
        code = kOpAdd;
    } else if (code == kOpAdd) {
        addType_ = pendingType_ != 0 ? pendingType_ : NuType::Accrual;
    }
    TGridSpr::DoBeforeOperation(code);
}

void TNUGrid::InitCardForm(int code, QDialog* card)
{
    // Both values go into the record before the base call, so the base sets up the card with a
    // record that already has its type and rounding. Other operations leave the record as it is.
    if (code == kOpAdd && DataRec()) {
        DataRec()->FieldByName(QStringLiteral("NuType"))->SetAsInteger(addType_);
        DataRec()->FieldByName(QStringLiteral("cRound"))->SetAsInteger(kNewCodeRound);
    }
    TGridSpr::InitCardForm(code, card);
}

void TNUGrid::UpdateMenus()
{
    TGridSpr::UpdateMenus();
    // Follows the base call, so that whatever visibility the base sets for the add actions is
    // overridden here.
    for (QAction* action : GetActions())
        if (TagOperation(ActionTag(action)) == kOpAdd)
            action->setVisible(false);
}

void TNUGrid::ShowInclusion()
{
    TLwDataSet* rows = GetDataSet();
    // The enabled state is tested here too, because the method is public and can be called without
    // the button.
    if (!btnInSLst_->isEnabled() || !rows || !HasRows())
        return;
    const int code = rows->FieldValue(QStringLiteral("Code")).toInt();
    // Changing the table takes both the list's change operation and RightLists; with either
    // missing it opens for viewing.
    const bool change = GetOperations().test(kOpChange) && RightLists;
    ShowCodeInclusion(change ? kOpChange : kOpView, code, rows->FieldValue(QStringLiteral("Name")).toString());
}

void TNUGrid::FillParamChoices()
{
    TNuParamList& params = NuParamList();
    // A failed refresh is shown to the user but does not stop the opening: the choices are then
    // filled from whatever the catalogue object holds.
    try {
        params.Refresh();
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    for (int parNum = 0; parNum < 3; ++parNum) {
        QStringList lines;
        // Each choice is written as title=index, so a parameter titled "A" with ParIndex 3 becomes
        // "A=3". OwnConditions later reads the field's value as an integer.
        for (int i = 0; i < params.Count(); ++i)
            if (params.Items(i).ParNum == parNum)
                lines << params.Items(i).Title + u'=' + QString::number(params.Items(i).ParIndex);
        // An unchanged list is not set again, so the field is left alone on most openings where
        // the catalogue is the same.
        if (lines != fltParams_[parNum]->Strings())
            fltParams_[parNum]->SetStrings(lines);
    }
}

void TNUGrid::EditDefaultStyle()
{
    // Only the look has changed, so a repaint is enough and the rows are not read again.
    if (styles_->EditDefaults())
        Grid()->viewport()->update();
}

void TNUGrid::EditCodeStyle()
{
    TLwDataSet* rows = GetDataSet();
    if (!codeStyle_->isEnabled() || !rows || !HasRows())
        return;
    if (styles_->EditCodeStyle(rows->FieldValue(QStringLiteral("Code")).toInt(),
                               rows->FieldValue(QStringLiteral("NuType")).toInt(),
                               rows->FieldValue(QStringLiteral("Name")).toString().trimmed()))
        Grid()->viewport()->update();
}

void TNUGrid::ShowRange()
{
    TLwDataSet* rows = GetDataSet();
    // Besides the enabled button this needs the change operation, so in a window opened for a
    // choice nothing happens.
    if (!btnRange_->isEnabled() || !rows || !HasRows() || !GetOperations().test(kOpChange))
        return;
    const int code = rows->FieldValue(QStringLiteral("Code")).toInt();
    if (code != 0)
        ShowCalcOrder(code, this);
}

// Returns the marked codes in ascending order, or the current code alone when none is marked. The
// result is empty only when there are no rows, and SaveFormulas then does nothing.
std::vector<int> TNUGrid::SelectedCodes()
{
    std::vector<int> codes;
    TLwDataSet* rows = GetDataSet();
    if (!rows || !HasRows())
        return codes;
    ILwDBGrid* grid = GetGrid();
    const int count = grid ? grid->GetSelectedCount() : 0;
    if (count == 0) {
        codes.push_back(rows->FieldValue(QStringLiteral("Code")).toInt());
        return codes;
    }
    // Reading the marked rows moves the data set's current row, so the place is remembered here
    // and restored after the loop.
    const TBookmark position = rows->GetBookmark();
    for (int i = 0; i < count; ++i) {
        rows->GotoBookmark(grid->GetSelectedBookmark(i));
        codes.push_back(rows->FieldValue(QStringLiteral("Code")).toInt());
    }
    rows->GotoBookmark(position);
    std::sort(codes.begin(), codes.end());
    return codes;
}

void TNUGrid::SaveFormulas()
{
    const std::vector<int> codes = SelectedCodes();
    if (!codes.empty())
        ExportFormulasAsk(codes);
}

void TNUGrid::TypeToggled(int nuType, bool on)
{
    // Adds or removes the bit of this one type and keeps the others. Before the list is active
    // only the set changes, as there is nothing to reopen yet.
    shownTypes_ = on ? (shownTypes_ | NuTypeBit(nuType)) : (shownTypes_ & ~NuTypeBit(nuType));
    if (IsDataSetActive())
        Reopen();
}

QString TNUGrid::GetSelectSql()
{
    QString sql = QStringLiteral("nu.Code, nu.Name, nu.NuType, nu.Del, CASE nu.NuType");
    // Builds one WHEN branch per type, so the type's name comes from the query as a column of its
    // own. There is no ELSE, so a type outside 1..kCount gets a NULL name.
    for (int type = 1; type <= NuType::kCount; ++type)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(type).arg(SqlQuoteStr(NuTypeName(type)));
    return sql + QStringLiteral(" END NuTypeName");
}

// Appends to where step by step. When it returns false the earlier conditions are already in it,
// so the caller must not use that text but start again from the base condition.
bool TNUGrid::OwnConditions(QString& where, QString& message) const
{
    // With every toggle off the query stays valid but returns no rows. With all types on no
    // condition is added.
    if (!shownTypes_) {
        AppendAnd(where, QStringLiteral("1=0"));
    } else if (shownTypes_ != AllNuTypes) {
        AppendAnd(where, QStringLiteral("nu.NuType ") + MakeNuTypeCond(shownTypes_));
    }
    // The codes of the checked items are combined bit by bit: 1 and 4 give 5. A field that is on
    // with nothing checked adds no condition.
    if (fltFlags_->IsOn()) {
        int flags = 0;
        for (int i = 0; i < fltFlags_->ItemCount(); ++i)
            if (fltFlags_->GetItem(i).checked)
                flags |= fltFlags_->GetItem(i).code;
        if (flags)
            AppendAnd(where, NuFlagsCond(flags, fltFlags_->GetInverted()));
    }
    // -1 stands for a parameter without a choice, which keeps 0 usable as a real index. With the
    // format field off all three stay -1.
    int params[3] = {-1, -1, -1};
    for (int parNum = 0; parNum < 3; ++parNum)
        if (fltFormat_->IsOn() && fltParams_[parNum]->IsOn() && fltParams_[parNum]->Value().isValid())
            params[parNum] = fltParams_[parNum]->Value().toInt();
    const QString format = NuZdFmtCond(params[0], params[1], params[2]);
    if (!format.isEmpty())
        AppendAnd(where, format);
    if (fltTrigger_->IsOn()) {
        QString cond;
        if (!NuTriggerCodesCond(fltTrigger_->Value(), cond)) {
            message = BadTriggerCodesMessage();
            return false;
        }
        // EXISTS keeps a code to one row however many ZpRange rows match it, which a plain join
        // would not.
        if (!cond.isEmpty())
            AppendAnd(where,
                      QStringLiteral("EXISTS (SELECT 1 FROM ZpRange rg WHERE rg.RzCode = nu.Code AND ") + cond + u')');
    }
    if (fltFragment_->IsOn() && !fltFragment_->Value().isEmpty()) {
        // The options are tested in order, beginning before end, and anything else means a match
        // anywhere, which is also how the constructor sets the field. Inversion is applied inside
        // EXISTS, so even an inverted filter needs some formula row with cType 0 or NULL, and a
        // code without one is left out.
        const TFltStrOptions options = fltFragment_->Options();
        const TFragmentMatch match = options.testFlag(fsoSubLStr)   ? TFragmentMatch::BeginsWith
                                     : options.testFlag(fsoSubRStr) ? TFragmentMatch::EndsWith
                                                                    : TFragmentMatch::Anywhere;
        // A code qualifies through any one of its formulas, as a join of
        // the formulas grouped by code would have it.
        AppendAnd(where, QStringLiteral("EXISTS (SELECT 1 FROM ZpFrms fr WHERE fr.NuCode=nu.Code"
                                        " AND COALESCE(fr.cType,0)=0 AND ")
                             + NuFormulaFragmentCond(fltFragment_->Value(), match, fltFragment_->GetInverted()) + u')');
    }
    return true;
}

QString TNUGrid::GetWhere()
{
    QString where = TGridSpr::GetWhere();
    QString message;
    if (!OwnConditions(where, message)) {
        // A bad list that got past the filter window is dropped, not sent.
        fltTrigger_->SetIsOn(false);
        ShowMessage(message);
        where = TGridSpr::GetWhere();
        // The condition was rebuilt from the base first, because the failed pass had already added
        // to it. This pass cannot fail, as the one false return is reached only with the trigger
        // field on.
        OwnConditions(where, message);
    }
    return where;
}

void TNUGrid::GetColumnDefs(QStringList& lines)
{
    // NuTypeName is no table column but the alias of the CASE in GetSelectSql, so the two have to
    // be renamed together.
    lines = QStringList{QStringLiteral("Код;Code;6"), QStringLiteral("Наименование;Name;40"),
                        QStringLiteral("Тип;NuTypeName;20")};
}
