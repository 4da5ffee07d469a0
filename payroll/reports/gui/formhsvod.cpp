/*
 * Provides the list and the card of summary sheets, where the card edits a sheet's sum columns on
 * one page and its grouping on the other. The grouping lives in groups_, shared by the card and
 * the embedded editor: BindControls fills it from the record and the sheet's columns, the editor
 * changes it, and CheckAll writes it back to the record. After a save DoPosted binds again, so
 * that columns added on the first page reach the grouping. RegisterSvodWindows has to run before
 * the two windows can be opened by name.
 */
#include "payroll/reports/gui/formhsvod.h"

#include "libmain/comp/listoperations.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/reports/gui/qgrpedtform.h"
#include "payroll/reports/gui/svodcolumns.h"
#include "payroll/reports/svoddefs.h"
#include "payroll/work/svodsheets.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

const QString kNoColumns =
    QStringLiteral("Для правильной работы сводной ведомости\r\n необходимо добавить хотя бы одну колонку");

// A null record or an absent field reads as 0, so callers can ask for optional fields without
// checking first.
int RecInt(TTableRec* rec, const QString& name)
{
    TFldRec* field = rec ? rec->FindField(name) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// A value for an absent field is dropped silently.
void SetRecInt(TTableRec* rec, const QString& name, int value)
{
    if (TFldRec* field = rec ? rec->FindField(name) : nullptr)
        field->SetAsInteger(value);
}

} // namespace

TGridSvodRef_::TGridSvodRef_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridSvodRef_"));
}

void TGridSvodRef_::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    // Defaults for a new sheet. ShowSums is a set of bits, so 1 means sums shown and detailed sums
    // off when the card reads it.
    if (code == kOpAdd && DataRec()) {
        SetRecInt(DataRec(), QStringLiteral("Nulls"), 0);
        SetRecInt(DataRec(), QStringLiteral("ShowSums"), 1);
    }
}

TFormHSvod::TFormHSvod(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormHSvod"));
    SetBaseCaption(QStringLiteral("Сводная ведомость"));
    groups_.SpreadAllowed = true;
    auto* options = new QWidget(Body());
    options->setObjectName(QStringLiteral("PanelOptions"));
    auto* grid = new QGridLayout(options);
    grid->setContentsMargins(0, 0, 0, 0);
    eShortFlt_ = new QCheckBox(QStringLiteral("Сокращенный фильтр"), options);
    eShortFlt_->setObjectName(QStringLiteral("EShortFlt"));
    eMYType_ = new QComboBox(options);
    eMYType_->setObjectName(QStringLiteral("EMYType"));
    // The position in the list is the stored value: "В периоде" is saved as 0 and "За период" as
    // 1. Reordering the items would change the meaning of saved sheets; the same holds for
    // EGrpType.
    eMYType_->addItems({QStringLiteral("В периоде"), QStringLiteral("За период")});
    eGrpType_ = new QComboBox(options);
    eGrpType_->setObjectName(QStringLiteral("EGrpType"));
    eGrpType_->addItems({QStringLiteral("Работнику"), QStringLiteral("Результатам")});
    grid->addWidget(eShortFlt_, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Результаты"), options), 1, 0);
    grid->addWidget(eMYType_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Группировка по"), options), 2, 0);
    grid->addWidget(eGrpType_, 2, 1);
    grid->setColumnStretch(2, 1);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    // The order of the tabs is tied to the indexes in PageFormClass and PageKeyField: 0 is the
    // column list, 1 the grouping.
    pages_->addTab(new QWidget(pages_), QStringLiteral("Колонки сумм"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Группировка"));
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout())) {
        body->addWidget(options);
        body->addWidget(pages_, 1);
    }
    SetPageControl(pages_);
    pages_->setCurrentIndex(0);
    resize(760, 520);
}

TPageFormClass TFormHSvod::PageFormClass(int index) const
{
    if (index == 0)
        return [](QWidget* owner) -> QWidget* {
            auto* list = new TGridLSvod(owner);
            list->SetSubType(QStringLiteral("FHSvod"));
            return list;
        };
    return [](QWidget* owner) -> QWidget* { return new TQGrpEdtForm(owner); };
}

// The grouping page has no key field, since its editor works on groups_ and not on rows belonging
// to the sheet.
QString TFormHSvod::PageKeyField(int index) const
{
    return index == 0 ? QStringLiteral("ID") : QString();
}

void TFormHSvod::SetupPageCard(QWidget* form, int index)
{
    TFormRef::SetupPageCard(form, index);
    // The cast picks out the grouping page. Its form may be created before or after the record is
    // bound, so the groups are handed over both here and at the end of BindControls.
    if (auto* editor = qobject_cast<TQGrpEdtForm*>(form)) {
        editor_ = editor;
        // Makes the editor an ordinary child inside the tab instead of a window of its own.
        editor->setWindowFlags(Qt::Widget);
        editor->SetGroups(&groups_);
    }
}

// Moves the record into groups_ and the controls. It runs again after a save, so it must give the
// same result when repeated on the same record.
void TFormHSvod::BindControls()
{
    TFormRef::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    const int id = RecInt(rec, QStringLiteral("ID"));
    TSvodLst columns;
    columns.SetSheet(id);
    // The available fields are loaded before the layout, because the saved layout is applied to
    // them. An empty layout leaves the fields as the specs loaded them.
    groups_.SumFields.LoadSpecs(SvodSumSpecs(columns.Items()));
    groups_.GrpFields.LoadSpecs(SvodGroupSpecs());
    const QString layout = rec->FindField(QStringLiteral("Groups"))
                               ? rec->FieldByName(QStringLiteral("Groups"))->GetAsString()
                               : QString();
    if (!layout.isEmpty())
        groups_.ApplyLayout(layout);
    groups_.SetReportId(rec->FieldByName(QStringLiteral("Name"))->GetAsString().trimmed());
    groups_.DisplayNulls = RecInt(rec, QStringLiteral("Nulls")) == 1;
    // Bit 1 shows the sums, bit 2 the detailed ones: a stored 3 turns on both, a 2 only the
    // detailed ones.
    const int showSums = RecInt(rec, QStringLiteral("ShowSums"));
    groups_.ShowSums = showSums & 1;
    groups_.SumDetailed = showSums & 2;
    // The presence of IsShortFlt decides for the whole options panel, MYType and GrpType included.
    // CheckAll applies the same test, so hidden controls are not written to the record.
    const bool options = rec->FindField(QStringLiteral("IsShortFlt")) != nullptr;
    eShortFlt_->parentWidget()->setVisible(options);
    if (options) {
        eShortFlt_->setChecked(RecInt(rec, QStringLiteral("IsShortFlt")) != 0);
        // Any stored value other than 1 shows as the first item, and the next CheckAll then saves
        // it as 0.
        eMYType_->setCurrentIndex(RecInt(rec, QStringLiteral("MYType")) == 1 ? 1 : 0);
        eGrpType_->setCurrentIndex(RecInt(rec, QStringLiteral("GrpType")) == 1 ? 1 : 0);
    }
    if (editor_)
        editor_->SetGroups(&groups_);
}

bool TFormHSvod::CheckAll()
{
    if (!TFormRef::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    if (!rec)
        return true;
    // Edits still pending in the editor must reach groups_ before its layout is taken as text, or
    // they would be missing from the record. If the page was never opened, groups_ still holds
    // what BindControls loaded.
    if (editor_)
        editor_->AcceptAll();
    rec->FieldByName(QStringLiteral("Groups"))->SetAsString(groups_.GetLayoutText());
    SetRecInt(rec, QStringLiteral("Nulls"), groups_.DisplayNulls ? 1 : 0);
    SetRecInt(rec, QStringLiteral("ShowSums"), SvodShowSumsValue(groups_.ShowSums, groups_.SumDetailed));
    if (rec->FindField(QStringLiteral("IsShortFlt"))) {
        SetRecInt(rec, QStringLiteral("IsShortFlt"), eShortFlt_->isChecked() ? 1 : 0);
        SetRecInt(rec, QStringLiteral("MYType"), eMYType_->currentIndex());
        SetRecInt(rec, QStringLiteral("GrpType"), eGrpType_->currentIndex());
    }
    return true;
}

bool TFormHSvod::HasColumns() const
{
    // The columns are loaded afresh by the sheet's ID. groups_.SumFields would not do, as it dates
    // from the last BindControls and may lack columns added since.
    TSvodLst columns;
    columns.SetSheet(RecInt(GetRec(), QStringLiteral("ID")));
    return columns.Count() > 0;
}

bool TFormHSvod::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    if (!HasColumns()) {
        ShowMessage(kNoColumns);
        return false;
    }
    return true;
}

void TFormHSvod::DoPosted()
{
    TFormRef::DoPosted();
    // New columns become summed items, all of them shown.
    BindControls();
    // This must follow BindControls, which reloads the sum fields and applies the stored layout.
    // The editor received the groups during that call, before ShowAll changed them, so its lists
    // are refreshed last.
    groups_.SumFields.ShowAll();
    if (editor_)
        editor_->RefreshLists();
}

void RegisterSvodWindows()
{
    RegisterRefListClass(QStringLiteral("TGridSvodRef_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridSvodRef_(owner); });
    RegisterRefCardClass(QStringLiteral("TFormHSvod"),
                         [](QWidget* owner) -> TFormRef* { return new TFormHSvod(owner); });
    // The list's name comes first, then the card's; both must match the names registered above.
    SvodRefWindows() = {QStringLiteral("TGridSvodRef_"), QStringLiteral("TFormHSvod")};
}
