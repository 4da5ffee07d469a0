/*
 * Ties employees to branches in three places: the list, the card and the look-ups. All of them
 * read the current branch and the user's branch rights from shared functions at the time of the
 * call. The list joins the branch name and enables its actions by the branch of the current row.
 * The card offers the permitted branches in a combo box and puts the choice into the record only
 * on saving. The look-ups extend the SQL text of their base class with a branch condition.
 */
#include "payroll/refs/gui/empcouwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/data/datasource.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/empcouref.h"
#include "payroll/refs/fltcou.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

bool IsHeadCou()
{
    return CurCou() == kCityHeadCou || CurCou() == kRegionHeadCou;
}

} // namespace

// --- the list ---

TGridEmpCou::TGridEmpCou(QWidget* parent) : TGridEmpRef(parent)
{
    setObjectName(QStringLiteral("GridEmpCou"));
    // The rights depend on the row, so the actions are worked out again at each move; otherwise
    // the buttons would keep the state of the row left behind.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

QString TGridEmpCou::GetSelectSql()
{
    // The Cou alias comes from the join in DoSelectGroup, and GetColumnDefs shows the CouName
    // field named here, so the three have to change together.
    return TGridEmpRef::GetSelectSql() + u',' + GetRef()->AliasPrefix() + QStringLiteral("Reg,Cou.Name CouName");
}

void TGridEmpCou::DoSelectGroup(QStringList& sql)
{
    TGridEmpRef::DoSelectGroup(sql);
    // An outer join keeps people whose Reg matches no branch; they appear with an empty branch
    // name.
    sql.append(QStringLiteral("LEFT OUTER JOIN LwReg Cou ON Cou.Id=") + GetRef()->AliasPrefix()
               + QStringLiteral("Reg"));
}

void TGridEmpCou::GetColumnDefs(QStringList& lines)
{
    TGridEmpRef::GetColumnDefs(lines);
    lines.append(QStringLiteral("RUZ;CouName;10"));
}

void TGridEmpCou::CheckEmptyFilter()
{
    // Emptiness is noted before the base call, because the base may put fields of its own into the
    // filter and a later test would then miss the first filling. On later calls the filter is no
    // longer empty, and no second branch field is added.
    const bool empty = GetFilter()->Count() == 0;
    TGridEmpRef::CheckEmptyFilter();
    if (empty)
        fltCou_ = AddCouFilter(*GetFilter(), GetRef()->AliasPrefix() + QStringLiteral("Reg"), nullptr,
                               QStringLiteral("FltCou"));
}

void TGridEmpCou::BeforeOperation(int& code, QVariant& key)
{
    TGridEmpRef::BeforeOperation(code, key);
    // A copy gets the user's branch too, not that of the person copied: a user of branch 7 who
    // copies someone from branch 3 starts with 7. The base call comes first, so it cannot
    // overwrite the value set here.
    if ((code == kOpAdd || code == kOpCopy) && DataRec())
        if (TFldRec* reg = DataRec()->FindField(QStringLiteral("Reg")))
            reg->SetAsInteger(CurCou());
}

bool TGridEmpCou::HasRightOnCurrentRow() const
{
    TLwDataSet* data = GetDataSet();
    if (!data || data->CurrentRow() < 0)
        return false;
    const int column = data->FieldIndex(QStringLiteral("Reg"));
    // No current row or no Reg field counts as no right. An empty Reg is checked as branch 0.
    return column >= 0 && HasCouRight(data->RowValue(data->CurrentRow(), column).toInt());
}

void TGridEmpCou::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridEmpRef::ActionStateChanging(action, enabled);
    if (!HasRows())
        return;
    const int code = TagOperation(ActionTag(action));
    // For change and delete the branch right can only narrow what the base decided. For copy it
    // replaces that decision, so a copy may be enabled where the base had it off. With no rows the
    // base's answer stands.
    if (code == kOpChange || code == kOpDelete)
        enabled = enabled && HasRightOnCurrentRow();
    else if (code == kOpCopy)
        enabled = HasRightOnCurrentRow();
}

// --- the card ---

TFormEmpCou::TFormEmpCou(QWidget* parent) : TFormEmp(parent)
{
    setObjectName(QStringLiteral("FormEmpCou"));
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("PRuz"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("RUZ"), panel);
    label->setObjectName(QStringLiteral("LRuz"));
    eRuz_ = new QComboBox(panel);
    eRuz_->setObjectName(QStringLiteral("ERuz"));
    label->setBuddy(eRuz_);
    row->addWidget(label);
    row->addWidget(eRuz_, 1);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->insertWidget(body->indexOf(PName()) + 1, panel);
    setTabOrder(PName(), panel);
}

void TFormEmpCou::SetupControls()
{
    TFormEmp::SetupControls();
    TTableRec* rec = GetRec();
    const TFldRec* reg = rec ? rec->FindField(QStringLiteral("Reg")) : nullptr;
    // A record without a Reg field is treated as belonging to the current branch.
    const int code = reg ? reg->GetAsInteger() : CurCou();
    // Kind 1 is the right given by a list of branches; with other kinds the combo box only
    // displays the branch, as it is disabled below.
    const bool byList = GetCouRightsKind() == 1;
    eRuz_->clear();
    const QStringList items =
        byList ? CouLookupItems(code, 1, false, false, true) : CouLookupItems(code, 1, false, !IsHeadCou(), false);
    for (const QString& line : items) {
        // Each line ends in ";code". Cutting at the last semicolon keeps a name that contains one
        // whole: "A;B;12" gives the name "A;B" and the code 12.
        const qsizetype cut = line.lastIndexOf(u';');
        const int item = line.mid(cut + 1).toInt();
        // A user whose rights list branches picks among those only.
        if (byList && item != code && GetCouRightsList().IndexOf(item) < 0)
            continue;
        eRuz_->addItem(line.left(cut), item);
    }
    // findData gives -1 for a code that is not among the items, and qMax turns that into the first
    // item. An empty combo box still ends up with index -1, which CanSave tests for.
    eRuz_->setCurrentIndex(qMax(0, eRuz_->findData(code)));
    eRuz_->setEnabled(byList && InModeSet(Mode(), TModeSet::Edit));
}

bool TFormEmpCou::CanSave()
{
    if (!TFormEmp::CanSave())
        return false;
    TTableRec* rec = GetRec();
    // The enabled state set in SetupControls decides whether the record is touched: a combo box
    // that only displays the branch leaves Reg as it was. The base check comes first, so a refused
    // save does not alter Reg either.
    if (rec && eRuz_->isEnabled() && eRuz_->currentIndex() >= 0)
        if (TFldRec* reg = rec->FindField(QStringLiteral("Reg")))
            reg->SetAsInteger(eRuz_->currentData().toInt());
    return true;
}

// --- the look-ups ---

TLwFldEmpCouEventer::TLwFldEmpCouEventer(QObject* owner) : TLwFldEmpEventer(owner)
{}

QString TLwFldEmpCouEventer::AliasPrefix() const
{
    // The prefix is asked for at each call, since the look-up may have no reference yet. Without
    // one the result is empty and the field names go into the SQL unqualified.
    auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(Control());
    return lookup && lookup->Ref() ? lookup->Ref()->AliasPrefix() : QString();
}

void TLwFldEmpCouEventer::SetControl(QObject* control)
{
    TLwFldEmpEventer::SetControl(control);
    if (!IsHeadCou())
        return;
    if (auto* lookup = qobject_cast<TLwFldDBLookupCustom*>(control)) {
        const QString columns = lookup->DropDownFieldNames();
        // The test keeps Reg from being put in front twice when the same control is set again. The
        // field shown here is the one Sql adds to SELECT under the same IsHeadCou condition; a
        // change to one needs the other.
        if (!columns.startsWith(QStringLiteral("Reg;"), Qt::CaseInsensitive))
            lookup->SetDropDownFieldNames(QStringLiteral("Reg;") + columns);
    }
}

void TLwFldEmpCouEventer::Sql(const QString& part, QString& text)
{
    TLwFldEmpEventer::Sql(part, text);
    if (part.compare(QStringLiteral("WHERE"), Qt::CaseInsensitive) == 0) {
        // An empty condition means no restriction, and the WHERE text is then left as the base
        // built it.
        const QString cond = EmpBranchCond(AliasPrefix());
        if (!cond.isEmpty())
            AppendAnd(text, cond);
    } else if (part.compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) == 0 && IsHeadCou()) {
        // The comma is needed only after existing text: with the prefix "e." the text "e.Name"
        // becomes "e.Name,e.Reg", while blank text becomes just "e.Reg".
        text += (text.trimmed().isEmpty() ? QString() : QStringLiteral(",")) + AliasPrefix() + QStringLiteral("Reg");
    }
}

TLwFldMolCouEventer::TLwFldMolCouEventer(QObject* owner) : TLwFldEmpCouEventer(owner)
{}

void TLwFldMolCouEventer::SetControl(QObject* control)
{
    TLwFldEmpCouEventer::SetControl(control);
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
        return;
    // The label the look-up names as its own, else the one that is its buddy.
    auto* own = qobject_cast<TLwFldRefLookupCustom*>(widget);
    if (auto* label = qobject_cast<QLabel*>(own ? own->LabelControl() : nullptr)) {
        label->setText(QStringLiteral("Мат.-отв.лицо"));
        return;
    }
    // The search covers all labels below the parent widget, nested ones included, and renames
    // those whose buddy is this look-up.
    if (widget->parentWidget())
        for (QLabel* label : widget->parentWidget()->findChildren<QLabel*>())
            if (label->buddy() == widget)
                label->setText(QStringLiteral("Мат.-отв.лицо"));
}

void RegisterEmpCouWindows()
{
    RegisterRefListClass(QStringLiteral("TGridEmpCou"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridEmpCou(owner); });
    RegisterRefCardClass(QStringLiteral("TFormEmpCou"),
                         [](QWidget* owner) -> TFormRef* { return new TFormEmpCou(owner); });
    // The flag chooses the variant for responsible persons, which differs from the plain one only
    // in the label's text; the SQL comes from the shared base.
    SetEmpCouEventerMaker([](QObject* editor, bool mol) -> QObject* {
        if (mol)
            return new TLwFldMolCouEventer(editor);
        return new TLwFldEmpCouEventer(editor);
    });
}
