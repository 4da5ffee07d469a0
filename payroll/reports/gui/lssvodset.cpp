/*
 * Lets a clerk set up the columns of the summary by categories, which are rows of ZpRpt told apart
 * by their Type. A modal window holds two tabs that use one and the same list class; the type
 * given to each list when its page is set up decides which rows it reads and which type its new
 * rows get. Each row is edited in a card of its own, where the codes come from a chooser. The
 * window itself stores nothing and works on a dummy record only to be in change mode.
 */
#include "payroll/reports/gui/lssvodset.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/refs/zptablerecs.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These values are stored in ZpRpt.Type, so changing one would hide the columns already saved
// under it.
constexpr int kAccrualColumns = 20;
constexpr int kDeductionColumns = 21;

} // namespace

TGridLSSvodSet::TGridLSSvodSet(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLSSvodSet"));
    SetBaseCaption(QStringLiteral("Колонки свода по категориям"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormLSSvodItem>();
}

// Has to be called before the list opens, because PrepareQuery() puts the type into the condition.
// Calling it later does not reread the rows.
void TGridLSSvodSet::SetType(int type)
{
    type_ = type;
    SetSubType(QString::number(type));
}

std::unique_ptr<TTableRec> TGridLSSvodSet::CreateDataRecord()
{
    TLwVirtualDatabase* database = GetDatabase();
    return std::make_unique<TRptRec>(database ? database->DatabaseName() : QString());
}

void TGridLSSvodSet::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The order is fixed by the column number, which is why the window takes the sort command away
    // from its pages.
    qSelect()->SetSql({QStringLiteral("SELECT * FROM ZpRpt"), QStringLiteral("WHERE Type=") + SqlInt(type_),
                       QStringLiteral("ORDER BY Kind")});
}

void TGridLSSvodSet::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("№;Kind;4"), QStringLiteral("Наименование;Name;30"),
                        QStringLiteral("Коды НУ;Codes;50;")};
}

void TGridLSSvodSet::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // A new row gets the type of its page; without it the row would not meet the condition in
    // PrepareQuery() and would not show up in the list.
    if (code == kOpAdd)
        if (TTableRec* rec = DataRec())
            rec->FieldByName(QStringLiteral("Type"))->SetAsInteger(type_);
}

TFormLSSvodItem::TFormLSSvodItem(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLSSvodItem"));
    SetBaseCaption(QStringLiteral("Настройка"));
    NoBeginEdit = true;
    auto* form = new QFormLayout(Body());
    eKind_ = new TFldEdit(Body());
    eKind_->setObjectName(QStringLiteral("EKind"));
    eKind_->SetFieldName(QStringLiteral("Kind"));
    eName_ = new TFldEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->SetFieldName(QStringLiteral("Name"));
    eCodes_ = new TLwFldLookup(Body());
    eCodes_->setObjectName(QStringLiteral("LwFldLookup1"));
    eCodes_->SetFieldName(QStringLiteral("Codes"));
    // The button chooses codes; there is no list to drop down.
    eCodes_->DropDownOnButton = false;
    eCodes_->DropDownOnKey = false;
    eCodes_->OnButtonClick = [this](QObject*) { ChooseCodes(); };
    form->addRow(QStringLiteral("№ колонки"), eKind_);
    form->addRow(QStringLiteral("Наименование"), eName_);
    form->addRow(QStringLiteral("Коды НУ"), eCodes_);
    resize(520, 150);
}

void TFormLSSvodItem::ChooseCodes()
{
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // What was typed in the editors counts before the choice opens.
    if (!ValidateFieldControls(this))
        return;
    // The chooser works on a copy of the codes. They go back into the record only when the choice
    // is accepted, so a cancelled choice leaves the record as it was; the editors are bound again
    // in both cases.
    QString codes = rec->FieldByName(QStringLiteral("Codes"))->GetAsString();
    const QString name = rec->FieldByName(QStringLiteral("Name"))->GetAsString().trimmed();
    if (SelectNuCodes(QStringLiteral("Настройка кодов НУ для включения в колонку \"") + name + u'"', true, codes,
                      QString(), AllNuTypes))
        rec->FieldByName(QStringLiteral("Codes"))->SetAsString(codes);
    ::BindControls(this, rec);
}

TFormLSSvodSet::TFormLSSvodSet(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLSSvodSet"));
    SetBaseCaption(QStringLiteral("Настройка свода по категориям"));
    FixedCaptions = true;
    // The columns are written by their own cards; the window holds nothing.
    DbBound = false;
    // OpenWith() needs a record, so the window owns one with a single unused field. It is handed
    // over as a bare pointer and has to live as long as the window.
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("Dummy INT")});
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Начисления"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Удержания"));
    layout->addWidget(pages_);
    SetPageControl(pages_);
    resize(760, 420);
    // Comes last, when the tabs exist and the page control is known.
    OpenWith(kOpChange, rec_.get());
}

TFormLSSvodSet::~TFormLSSvodSet() = default;

TPageFormClass TFormLSSvodSet::PageFormClass(int index) const
{
    // Both tabs get the same list class; SetupPageCard() tells them apart by the index.
    Q_UNUSED(index);
    return [](QWidget* owner) -> QWidget* { return new TGridLSSvodSet(owner); };
}

void TFormLSSvodSet::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    if (auto* list = qobject_cast<TGridLSSvodSet*>(form))
        list->SetType(index == 0 ? kAccrualColumns : kDeductionColumns);
}

bool TFormLSSvodSet::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    for (int op : {kOpSelect, kOpFilter, kOpSort, kOpRefresh})
        ops.reset(op);
    // Sorting is removed twice: from the actions the page is offered, and here from the operations
    // the list itself declares.
    if (auto* list = qobject_cast<TFormDataSet*>(form)) {
        TActionSet own = list->GetOperations();
        own.reset(kOpSort);
        list->SetOperations(own);
    }
    return edit;
}

QString TFormLSSvodSet::PageKeyField(int index) const
{
    Q_UNUSED(index);
    // The pages are no details of a record of the window.
    return QString();
}

void ShowLSSvodSet(QWidget* mainForm)
{
    // The window lives on the stack and RunModal() holds the call until it is closed, so nothing
    // is kept between two uses.
    TFormLSSvodSet form(mainForm);
    RunModal(form);
}

void RegisterLSSvodSet()
{
    RegisterPayrollCommand(QStringLiteral("nLSSvodSet"), [](QWidget* main) { ShowLSSvodSet(main); });
}
