/*
 * Puts together the window that merges duplicate firms: a list of source firms, a list of
 * candidates, a form for the search criteria and the fields offered for merging. The window
 * declares the criteria as 0/1 fields of its search record, and the criteria form ticks and writes
 * fields of the same names. A search reads those fields, locates the current source firm in the
 * book and hands its texts to FirmSearchWhere, which builds the WHERE clause. The field names and
 * the NameOpt numbers are the contract between these parts, so they must change together.
 */
#include "libmain/refs/books/gui/formcorrectfirm.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The criteria of the search record, with their captions.
struct CriterionField {
    const char* field;
    const char* box;
    const char* caption;
};
// boxes_ is filled in this order, and box i is paired with entry i by index. "Name" has to stay
// first, because boxes_.first() is taken as the name box that controls the match options.
constexpr CriterionField kCriteria[] = {{"Name", "eName", "Наименование"},
                                   {"INN", "eInn", "ИНН"},
                                   {"KPP", "eKPP", "КПП"},
                                   {"Account", "eAccount", "Р/счет"}};

} // namespace

// --- the source list ---

TGridFirmSrc::TGridFirmSrc(QWidget* parent) : TGridFirm(parent)
{
    setObjectName(QStringLiteral("GridFirmSrc"));
    Grid()->SetMultiSelected(false);
    NUtils()->menuAction()->setVisible(false);
}

void TGridFirmSrc::SetCodes(const QList<int>& codes)
{
    // Only stores the codes; they take effect when GetWhere is next called.
    codes_ = codes;
}

QString TGridFirmSrc::GetWhere()
{
    QString where = TGridFirm::GetWhere();
    // No codes means no extra restriction, not an empty list: the base condition is returned as it
    // is.
    if (codes_.isEmpty())
        return where;
    QStringList list;
    for (int code : codes_)
        list.append(SqlInt(code));
    // Codes 5 and 7 with the alias F and the key column code add F.code IN (5,7) to the base
    // condition.
    AppendAnd(where, GetRef()->AliasPrefix() + GetRef()->ColumnName(QStringLiteral("code")) + QStringLiteral(" IN (")
                         + list.join(u',') + u')');
    return where;
}

// --- the candidates ---

TGridFirmDst::TGridFirmDst(QWidget* parent) : TGridRefDst(parent)
{
    setObjectName(QStringLiteral("GridFirmDst"));
    // Rows with a non-zero OldCode are painted green. A null value converts to 0 and keeps the
    // usual colour, and so does a list whose book has no such column.
    Grid()->OnRowColor = [this](int row, QColor& colour) {
        const int old = FieldOf(QStringLiteral("OldCode"));
        if (old >= 0 && GetDataSet()->RowValue(row, old).toInt() != 0)
            colour = QColor(0, 128, 0);
    };
    // Italic marks a row whose GuidID is empty or null. The index test comes first, since FieldOf
    // answers -1 when the column is missing.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        const int guid = FieldOf(QStringLiteral("GuidID"));
        if (guid >= 0 && GetDataSet()->RowValue(row, guid).toString().isEmpty())
            font.setItalic(true);
    };
}

// Firm tables differ in their columns, so the optional ones are tested through the record. Without
// a book or a record the answer is false.
bool TGridFirmDst::Has(const QString& column) const
{
    return Book() && Book()->Rec && Book()->Rec->FindField(column);
}

// Looks in the book's record before asking the data set, and answers -1 if either is lacking. The
// row hooks rely on that to do nothing.
int TGridFirmDst::FieldOf(const QString& name) const
{
    TLwDataSet* data = GetDataSet();
    return data && Has(name) ? data->FieldIndex(name) : -1;
}

QString TGridFirmDst::GetSelectFields()
{
    return TGridRefDst::GetSelectFields() + FirmSelectColumns(*Book(), false);
}

void TGridFirmDst::AddSqlLines(QStringList& sql)
{
    // The join depends on the same test as the RgnName column in GetColumnDefs; keep the two
    // conditions equal.
    if (Has(QStringLiteral("RgnCode")))
        sql.append(SqlLeftJoin(QStringLiteral("reference Rgn"),
                               QStringLiteral("Rgn.code=") + Book()->AliasPrefix() + QStringLiteral("RgnCode")));
}

void TGridFirmDst::GetColumnDefs(QStringList& lines)
{
    TGridRefDst::GetColumnDefs(lines);
    for (const auto& [column, caption] :
         {std::pair{"INN", "ИНН"}, std::pair{"KPP", "КПП"}, std::pair{"City", "Город"}, std::pair{"NameBank", "Банк"},
          std::pair{"MFO", "БИК"}, std::pair{"Account", "Расч.счет"}, std::pair{"ecode", "Тип"}})
        AddColumnDef(lines, QLatin1String(column), true, QString::fromUtf8(caption));
    if (Has(QStringLiteral("RgnCode")))
        lines.append(QStringLiteral("Район;RgnName;30"));
    AddColumnDef(lines, QStringLiteral("SubAccount"), true, QStringLiteral("Лиц.счет"));
}

// --- the criteria ---

TFormFindFirm::TFormFindFirm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormFindFirm"));
    SetBaseCaption(QStringLiteral("Критерии нахождения юр.лица"));
    FixedCaptions = true;
    DbBound = false;
    BtnOk()->setText(QStringLiteral("Найти"));
    auto* layout = new QGridLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("Должны сопадать..."), Body()), 0, 0, 1, 2);
    // Row 0 holds the heading across both columns, so the boxes take rows 1 to 4.
    int row = 1;
    for (const CriterionField& c : kCriteria) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption), Body());
        box->setObjectName(QLatin1String(c.box));
        layout->addWidget(box, row++, 0);
        boxes_.append(box);
    }
    nameOptBox_ = new QWidget(Body());
    nameOptBox_->setObjectName(QStringLiteral("eNameOpt"));
    auto* options = new QVBoxLayout(nameOptBox_);
    nameOpt_ = new QButtonGroup(nameOptBox_);
    // The button ids 0 to 3 are stored in NameOpt and chosen by number in FirmSearchWhere:
    // beginning, end, substring, equality. Reordering the captions would change the meaning of the
    // stored values.
    int id = 0;
    for (const char* caption : {"Слева", "Справа", "Подстрока", "Равенство"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), nameOptBox_);
        button->setObjectName(QStringLiteral("eNameOpt%1").arg(id));
        nameOpt_->addButton(button, id++);
        options->addWidget(button);
    }
    // Spans four rows in the second column, beside the four criterion boxes; a further criterion
    // needs a larger span.
    layout->addWidget(nameOptBox_, 1, 1, 4, 1);
    connect(boxes_.first(), &QCheckBox::toggled, this, [this] { UpdateNameOpt(); });
}

// The comparison is case-sensitive, so "INN" finds its box and "inn" gives nullptr.
QCheckBox* TFormFindFirm::Criterion(const char* field) const
{
    for (int i = 0; i < boxes_.size(); ++i)
        if (qstrcmp(kCriteria[i].field, field) == 0)
            return boxes_[i];
    return nullptr;
}

// The match options make sense only for a search by name, so they need both the ticked name box
// and an editing mode. Disabling them keeps the chosen button.
void TFormFindFirm::UpdateNameOpt()
{
    nameOptBox_->setEnabled(boxes_.first()->isChecked() && InModeSet(Mode(), TModeSet::Edit));
}

void TFormFindFirm::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // Only the value 1 ticks a box; any other value clears it. A field the record lacks leaves its
    // box alone.
    for (int i = 0; i < boxes_.size(); ++i)
        if (const TFldRec* field = rec->FindField(QLatin1String(kCriteria[i].field)))
            boxes_[i]->setChecked(field->GetAsInteger() == 1);
    // A number without a button yields nullptr from the group, and the current choice stays.
    if (const TFldRec* option = rec->FindField(QStringLiteral("NameOpt")))
        if (QAbstractButton* button = nameOpt_->button(option->GetAsInteger()))
            button->setChecked(true);
}

void TFormFindFirm::ApplyModeToControls()
{
    // The base goes first so that the state set by UpdateNameOpt is the one that remains.
    TChildFormAvto::ApplyModeToControls();
    UpdateNameOpt();
}

bool TFormFindFirm::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    // At least one criterion is required because FirmSearchWhere returns an empty text for none,
    // which would leave the search unrestricted.
    bool any = false;
    for (QCheckBox* box : boxes_)
        any = any || box->isChecked();
    if (!any) {
        ShowMessage(QStringLiteral("Необходимо задействовать один из критериев"));
        boxes_.first()->setFocus();
        return false;
    }
    // The record is written only after both checks have passed, so a refused save leaves the
    // criteria as they were.
    TTableRec* rec = GetRec();
    for (int i = 0; i < boxes_.size(); ++i)
        if (TFldRec* field = rec->FindField(QLatin1String(kCriteria[i].field)))
            field->SetAsInteger(boxes_[i]->isChecked() ? 1 : 0);
    // checkedId gives -1 when no button is chosen; qMax turns that into 0, the match by beginning.
    if (TFldRec* option = rec->FindField(QStringLiteral("NameOpt")))
        option->SetAsInteger(qMax(0, nameOpt_->checkedId()));
    return true;
}

// --- the merge ---

TFormMergeFirm::TFormMergeFirm(QWidget* parent) : TFormMergeRef(parent)
{
    setObjectName(QStringLiteral("FormMergeFirm"));
}

void TFormMergeFirm::GetMergeFields(QStringList& fields)
{
    // Each line is field=caption. The assignment replaces whatever the list held before.
    fields = QStringList{
        QStringLiteral("Inn=ИНН"),
        QStringLiteral("KPP=КПП"),
        QStringLiteral("name=Наименование"),
        QStringLiteral("FIO=ФИО руководителя"),
        QStringLiteral("address=Адрес"),
        QStringLiteral("Prim=Примечание"),
        QStringLiteral("Phone=Телефон"),
        QStringLiteral("eCode=Тип, группа"),
        QStringLiteral("FAddress=Факт. Адрес"),
        QStringLiteral("SubAccount=Лицевой счет"),
        QStringLiteral("NameBank=Наименование банка"),
        QStringLiteral("MFO=БИК банка"),
        QStringLiteral("Kabank=Коррсчет"),
        QStringLiteral("Account=Расчетный счет"),
        QStringLiteral("BranchBank=Филиал банка"),
        QStringLiteral("Country=Страна"),
        QStringLiteral("City=Город"),
        QStringLiteral("BankManager=Управляющий банком"),
        QStringLiteral("OKONH=Код ОКОНХ"),
        QStringLiteral("OKPO=Код ОПО"),
        QStringLiteral("BPCode=Код бюджетополучателя"),
        QStringLiteral("l_id=Номер лицензии"),
        QStringLiteral("License=Основание деятельности"),
        QStringLiteral("FIO_R=ФИО руководителя в родительном падеже"),
        QStringLiteral("Post=Должность руководителя"),
        QStringLiteral("Post_r=Должность руководителя в род. падеже"),
    };
}

// --- the window ---

TFormCorrectFirm::TFormCorrectFirm(QWidget* parent) : TFormCorrectRef(parent)
{
    setObjectName(QStringLiteral("FormCorrectFirm"));
    SetBaseCaption(QStringLiteral("Сведение юр.лиц"));
}

TGridFirmSrc* TFormCorrectFirm::FirmSource() const
{
    // The cast is not checked at run time, so the source list must really be a TGridFirmSrc.
    return static_cast<TGridFirmSrc*>(SourceList());
}

void TFormCorrectFirm::SetCodes(const QList<int>& codes)
{
    FirmSource()->SetCodes(codes);
}

void TFormCorrectFirm::AfterCreateLists()
{
    // The fields must exist before FieldByName sets their defaults. Only INN starts switched on,
    // so with INN 123 the first search is WHERE COALESCE(INN,'') = '123'. NameOpt 3 means equality
    // once the name is ticked.
    TTableRec* rec = SearchRec();
    rec->AddFields({QStringLiteral("Name SMALLINT"), QStringLiteral("Account SMALLINT"), QStringLiteral("INN SMALLINT"),
                    QStringLiteral("KPP SMALLINT"), QStringLiteral("NameOpt SMALLINT")});
    for (const char* field : {"Name", "Account", "KPP"})
        rec->FieldByName(QLatin1String(field))->SetAsInteger(0);
    rec->FieldByName(QStringLiteral("INN"))->SetAsInteger(1);
    rec->FieldByName(QStringLiteral("NameOpt"))->SetAsInteger(3);
}

QString TFormCorrectFirm::GetSearchWhere()
{
    TTableRec* criteria = SearchRec();
    auto on = [criteria](const char* field) { return criteria->FieldByName(QLatin1String(field))->GetAsInteger() == 1; };
    TFirmCriteria chosen{on("Name"), on("INN"), on("KPP"), on("Account"),
                         criteria->FieldByName(QStringLiteral("NameOpt"))->GetAsInteger()};
    // The values of the firm the search starts from, as stored now.
    TGridSpr* source = SourceList();
    TLwDataSet* data = source->GetDataSet();
    const int index = data ? data->FieldIndex(Book()->ColumnName(QStringLiteral("code"))) : -1;
    // Without a data set the index is -1, so the test stops before data is used. LocateCode also
    // loads the firm into the book's record, from which the texts below are taken. If any step
    // fails, 1=0 finds nothing, whereas an empty text would not restrict the search.
    if (index < 0 || data->CurrentRow() < 0 || !Book()->LocateCode(data->RowValue(data->CurrentRow(), index)))
        return QStringLiteral("WHERE 1=0");
    TTableRec* firm = Book()->Rec.get();
    // A column the book lacks counts as an empty text.
    auto text = [firm](const char* column) {
        const TFldRec* field = firm->FindField(QLatin1String(column));
        return field ? field->GetAsString().trimmed() : QString();
    };
    return FirmSearchWhere(chosen, text("name"), text("INN"), text("KPP"), text("Account"));
}

QString FirmSearchWhere(const TFirmCriteria& criteria, const QString& name, const QString& inn, const QString& kpp,
                        const QString& account)
{
    QStringList parts;
    if (criteria.Name) {
        // Escaped before the wildcards are added, so that the % signs put in below keep their
        // effect.
        const QString value = SqlEscapeLike(name);
        QString pattern;
        switch (criteria.NameOpt) {
        case 0:
            pattern = value + u'%';
            break;
        case 1:
            pattern = u'%' + value;
            break;
        case 2:
            pattern = u'%' + value + u'%';
            break;
        // Takes 3 and any unknown number: without wildcards the pattern has to match the whole
        // name.
        default:
            pattern = value;
            break;
        }
        parts.append(QStringLiteral("COALESCE(Name,'')") + SqlLikeTail(pattern));
    }
    // These three are compared for equality, and COALESCE lets an empty value match both null and
    // empty columns.
    for (const auto& [on, column, value] : {std::tuple{criteria.INN, "INN", inn}, std::tuple{criteria.KPP, "KPP", kpp},
                                            std::tuple{criteria.Account, "Account", account}})
        if (on)
            parts.append(QStringLiteral("COALESCE(") + QLatin1String(column) + QStringLiteral(",'') = ")
                         + SqlQuoteStr(value));
    // INN 123 and KPP 45 give WHERE COALESCE(INN,'') = '123' AND COALESCE(KPP,'') = '45'.
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
}
