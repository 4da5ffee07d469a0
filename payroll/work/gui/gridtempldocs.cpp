/*
 * Lists the order templates of one document kind and edits a template's header in a card. The kind
 * held by the grid picks the rows, the captions, the kind of a new record and whether there is a
 * card; it stays -1 until SetKind is called. The card copies the record it is given and compares
 * with the copy on saving to decide on the stamp. Menu commands reach the grid through
 * ShowTemplDocList, and the card gets its two tab pages from the line grids.
 */
#include "payroll/work/gui/gridtempldocs.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/checkuniq.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/gridtempllines.h"
#include "payroll/work/gui/kindlist.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/ordertemplates.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString KindCaption(int kind)
{
    switch (kind) {
    case kDocAdmittance:
        return QStringLiteral("Шаблоны по приказам о приеме на работу");
    case kDocDismissal:
        return QStringLiteral("Шаблоны по приказам об увольнении");
    case kDocTransfer:
        return QStringLiteral("Шаблоны по приказам о переводе работников");
    case kDocChangeChar:
        return QStringLiteral("Шаблоны по приказам об изменении характеристик работника");
    case 7:
        return QStringLiteral("Шаблоны по прочим приказам об изменении признаков работников");
    default:
        return QStringLiteral("Шаблоны");
    }
}

// Kinds outside this set, 7 among them, get a null card from CreateCardForm, and RunCard then
// returns false.
bool KindHasCard(int kind)
{
    return kind == kDocAdmittance || kind == kDocDismissal || kind == kDocTransfer || kind == kDocChangeChar;
}

} // namespace

TGridTemplDocs::TGridTemplDocs(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridTemplDocs"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpDocsTemplateHdr");
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    SetBaseCaption(QStringLiteral("Шаблоны"));
    // KatName, SbdName, GrpName and VOName are aliases from the SELECT in PrepareQuery, so
    // renaming one there breaks this sort. Hdr.Name keeps its prefix because the joined tables
    // have a Name column as well.
    DefaultOrderBy = QStringLiteral("KatName, SbdName, GrpName, VOName,Hdr.Name");
    AddListFilterField<TFltString>(this, "FltName", QStringLiteral("Наименование"), QStringLiteral("Hdr.Name"));
}

void TGridTemplDocs::SetKind(int kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    SetBaseCaption(KindCaption(kind));
    setWindowTitle(KindCaption(kind));
    SetSubType(QString::number(kind));
}

void TGridTemplDocs::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // A selector that finds no reference row gives nulls in the outer join and is shown as 'все';
    // an inner join would drop the template from the list. RefWithC is joined three times, once
    // for each of Kat, GrpCode and VidOpl.
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("  Hdr.ID, Hdr.Name,"),
                      QStringLiteral("  COALESCE(Kat.Name,'все') KatName,"),
                      QStringLiteral("  COALESCE(Grp.Name,'все') GrpName,"),
                      QStringLiteral("  COALESCE(VO.Name,'все') VOName,"),
                      QStringLiteral("  COALESCE(Sbd.Name,'все') SbdName"),
                      QStringLiteral("FROM ZpDocsTemplateHdr Hdr"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Kat ON Kat.Code = Hdr.Kat"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Grp ON Grp.Code = Hdr.GrpCode"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC VO ON VO.Code = Hdr.VidOpl"),
                      QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd = Hdr.Podr")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridTemplDocs::GetWhere()
{
    // MadeTemplates gets the Hdr. prefix so that its condition refers to the header table in
    // PrepareQuery. An empty condition from the base is left out, since a trailing AND would make
    // the SQL invalid.
    QStringList parts{QStringLiteral("Hdr.Kind=") + SqlInt(kind_), MadeTemplates(QStringLiteral("Hdr."))};
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    return parts.join(QStringLiteral(" AND "));
}

void TGridTemplDocs::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Name;30"), QStringLiteral("Категория;KatName;20"),
                        QStringLiteral("Подразделение;SbdName;20"), QStringLiteral("Группа;GrpName;20"),
                        QStringLiteral("Система оплаты;VOName;20")};
}

std::unique_ptr<TTableRec> TGridTemplDocs::CreateDataRecord()
{
    return std::make_unique<TZpDocsTemplHdrRec>(qSelect()->DatabaseName());
}

QDialog* TGridTemplDocs::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return KindHasCard(kind_) ? new TFormTemplDocsHdr() : nullptr;
}

bool TGridTemplDocs::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

void TGridTemplDocs::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    rec->FieldByName(QStringLiteral("Kind"))->SetAsInteger(kind_);
    // Zero selectors make a new template general until the clerk narrows it; the list shows 'все'
    // for them as long as no reference row has code 0.
    for (const char* name : {"Podr", "Kat", "GrpCode", "VidOpl"})
        rec->FieldByName(QString::fromLatin1(name))->SetAsInteger(0);
    if (auto* database = dynamic_cast<TLwDatabase*>(rec->GetDatabase()))
        rec->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(database->UserCode());
}

TFormTemplDocsHdr::TFormTemplDocsHdr(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormTemplDocsHdr"));
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    auto* name = new TFldEdit(Body());
    name->setObjectName(QStringLiteral("eName"));
    name->SetFieldName(QStringLiteral("Name"));
    name->Required = true;
    form->addRow(QStringLiteral("Наименование"), name);
    ePodr_ = NewBookField(Body(), "ePodr", "Podr", 10);
    form->addRow(QStringLiteral("Подразделение"), ePodr_);
    form->addRow(QStringLiteral("Группа кат."), NewBookField(Body(), "eKat", "Kat", 254));
    form->addRow(QStringLiteral("Группа"), NewBookField(Body(), "eGrpCode", "GrpCode", 213));
    form->addRow(QStringLiteral("Система оплаты"), NewBookField(Body(), "eVidOpl", "VidOpl", 211));
    layout->addLayout(form);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    // The pages are added in the order of the Page enum, 0 for PagePrz and 1 for PageZdn, because
    // tab titles and PageFormClass go by index. The first page has no title until SetRec knows the
    // kind.
    for (const char* sheet : {"TabPrz", "TabZdn"}) {
        auto* page = new QWidget(pages_);
        page->setObjectName(QString::fromLatin1(sheet));
        pages_->addTab(page, QString());
    }
    pages_->setTabText(PageZdn, QStringLiteral("Задания"));
    layout->addWidget(pages_, 1);
    lChange_ = new QLabel(Body());
    lChange_->setObjectName(QStringLiteral("lChange"));
    layout->addWidget(lChange_);
    SetPageControl(pages_);
}

// Defined here because the header only declares TFldsRec, and unique_ptr needs the complete type
// to delete it.
TFormTemplDocsHdr::~TFormTemplDocsHdr() = default;

int TFormTemplDocsHdr::Kind() const
{
    const TTableRec* rec = GetRec();
    const TFldRec* kind = rec ? rec->FindField(QStringLiteral("Kind")) : nullptr;
    return kind ? kind->GetAsInteger() : 0;
}

QString TFormTemplDocsHdr::GetBaseCaption() const
{
    switch (Kind()) {
    case kDocAdmittance:
        return QStringLiteral("Шаблон по приказам о приеме на работу");
    case kDocTransfer:
        return QStringLiteral("Шаблон по приказам о переводе работников");
    case kDocChangeChar:
        return QStringLiteral("Шаблон по приказам об изменении характеристик");
    default:
        return QStringLiteral("Шаблон по приказам ");
    }
}

void TFormTemplDocsHdr::SetRec(TTableRec* rec)
{
    // Copied before the base class gets the record, so the copy holds the values as they were
    // passed in. A null record drops the old copy.
    saved_ = rec ? std::make_unique<TFldsRec>(*rec) : nullptr;
    TChildFormAvto::SetRec(rec);
    // Kind() reads the record through GetRec(), so the title can be chosen only after the base has
    // taken it.
    pages_->setTabText(PagePrz, Kind() == kDocDismissal ? QStringLiteral("Снимаемые характеристики")
                                                        : QStringLiteral("Доп. характеристики"));
}

// The leading :: reaches the free function past this method of the same name. A record must
// already be set, since the database name and the two change fields are read from it.
void TFormTemplDocsHdr::BindControls()
{
    ::BindControls(Body(), GetRec());
    TTableRec* rec = GetRec();
    TLwQuery query(rec->DatabaseName());
    lChange_->setText(GetUserEmpName(query, Mode(), rec->FieldByName(QStringLiteral("UsrCode"))->GetAsInteger(),
                                     rec->FieldByName(QStringLiteral("ChgDate"))->GetAsDateTime()));
}

// With Kat 5, Podr 12 and GrpCode 0 in use, a second template of the same kind with these values
// is refused even if its name and VidOpl differ. Outside the edit modes nothing is checked.
bool TFormTemplDocsHdr::CanSave()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    // The payment system is no selector of its own: two templates that
    // differ only in it would both fit the same employees.
    if (!CheckUnique(*rec, QStringLiteral("ID"), QStringLiteral("Kind;Kat;Podr;GrpCode"))) {
        ShowMessage(QStringLiteral("Такой набор уже используется"));
        ePodr_->setFocus();
        return false;
    }
    return true;
}

// Stamping is settled before the base applies the record. It is on when adding or when there is no
// saved copy; otherwise RecordsDiffer has to find a difference outside ID, UserID and ChgDate. A
// name changed and then typed back as it was counts as no change.
bool TFormTemplDocsHdr::ApplyRec(int state, TTableRec* rec)
{
    if (auto* logged = dynamic_cast<TLogRecCustom*>(rec))
        logged->Stamping = InModeSet(state, TModeSet::Add) || !saved_
                           || RecordsDiffer(*rec, *saved_, QStringLiteral("ID,UserID,ChgDate"), false) != 0;
    return TChildFormAvto::ApplyRec(state, rec);
}

// Gives a factory for the grid of a tab; the grid gets the widget passed in as its parent. An
// index outside the enum gives nullptr.
TPageFormClass TFormTemplDocsHdr::PageFormClass(int index) const
{
    if (index == PagePrz)
        return [](QWidget* owner) -> QWidget* { return new TGridDocsTemplPrz(owner); };
    if (index == PageZdn)
        return [](QWidget* owner) -> QWidget* { return new TGridDocsTemplZdn(owner); };
    return nullptr;
}

void ShowTemplDocList(QWidget* mainForm, int kind)
{
    ShowKindList<TGridTemplDocs>(mainForm, kind, [kind](TGridTemplDocs* open) { return open->Kind() == kind; });
}

void RegisterTemplDocCommands()
{
    // These are the same four kinds that KindHasCard accepts. A kind added only here would open a
    // list whose templates have no card.
    RegisterKindCommands({{"nTemplAdmitt", kDocAdmittance},
                          {"nTemplDismis", kDocDismissal},
                          {"nTemplChar", kDocChangeChar},
                          {"nTemplMove", kDocTransfer}},
                         ShowTemplDocList);
}
