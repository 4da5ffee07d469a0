/*
 * Lets the user merge duplicate firms: a list of source firms, a list of candidates found for one
 * of them, a criteria dialog and a field-by-field merge, all plugged into the generic
 * TFormCorrectRef window through its Create... overrides. The criteria dialog and the window share
 * the search record: AfterCreateLists adds its fields and defaults, the check boxes are tied to
 * the fields by name, and GetSearchWhere reads them back. The search then takes the current source
 * firm's values and turns the ticked criteria into a WHERE clause in FirmSearchWhere.
 */
#include "libmain/books/gui/formcorrectfirm.h"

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

// --- the source list ---

TGridFirmSrc::TGridFirmSrc(QWidget* parent) : TGridFirm(parent)
{
    setObjectName(QStringLiteral("GridFirmSrc"));
    // The search takes its values from one source row, so a selection of several rows would have
    // no meaning here.
    Grid()->SetMultiSelected(false);
    // A QMenu shows in its parent menu through its menuAction, so hiding that action removes the
    // whole entry.
    NUtils()->menuAction()->setVisible(false);
}

// Only stores the codes; they take effect when GetWhere is next asked for the condition.
void TGridFirmSrc::SetCodes(const QList<int>& codes)
{
    codes_ = codes;
}

// Narrows the inherited condition instead of replacing it, so the filters of TGridFirm still
// apply. GetRef() is dereferenced, so the book must be set before the condition is built.
QString TGridFirmSrc::GetWhere()
{
    QString where = TGridFirm::GetWhere();
    AppendAnd(where, RefCodesCondition(*GetRef(), codes_));
    return where;
}

// --- the candidates ---

TGridFirmDst::TGridFirmDst(QWidget* parent) : TGridRefDst(parent)
{
    setObjectName(QStringLiteral("GridFirmDst"));
    // The column is looked up on each call, so the handler follows whatever query is open. An
    // OldCode of 17 paints the row green; 0, or a value that doesn't convert to a number, keeps
    // the given colour.
    Grid()->OnRowColor = [this](int row, QColor& colour) {
        const int old = FieldOf(QStringLiteral("OldCode"));
        if (old >= 0 && GetDataSet()->RowValue(row, old).toInt() != 0)
            colour = QColor(0, 128, 0);
    };
    Grid()->OnRowFont = [this](int row, QFont& font) {
        // A book without GuidID gives -1 and leaves the font alone; only a column that is present
        // but empty makes the row italic.
        const int guid = FieldOf(QStringLiteral("GuidID"));
        if (guid >= 0 && GetDataSet()->RowValue(row, guid).toString().isEmpty())
            font.setItalic(true);
    };
}

// The tests run from left to right, so a grid without a book, or a book without a record, answers
// false and nothing null is followed.
bool TGridFirmDst::Has(const QString& column) const
{
    return Book() && Book()->Rec && Book()->Rec->FindField(column);
}

// Gives -1 without a dataset as well as for a column the book lacks. An index of 0 or more
// therefore also tells the row handlers that GetDataSet() is not null.
int TGridFirmDst::FieldOf(const QString& name) const
{
    TLwDataSet* data = GetDataSet();
    return data && Has(name) ? data->FieldIndex(name) : -1;
}

// The two parts are joined with nothing between them, so the separating comma has to come from one
// of them. Needs a book, since Book() is dereferenced.
QString TGridFirmDst::GetSelectFields()
{
    return TGridRefDst::GetSelectFields() + FirmSelectColumns(*Book(), false);
}

void TGridFirmDst::AddSqlLines(QStringList& sql)
{
    // Without RgnCode in the table the join condition would name an unknown column and the query
    // would fail. The left join keeps firms that have no matching region row; an inner join would
    // drop them from the candidates.
    if (Has(QStringLiteral("RgnCode")))
        sql.append(SqlLeftJoin(QStringLiteral("reference Rgn"),
                               QStringLiteral("Rgn.code=") + Book()->AliasPrefix() + QStringLiteral("RgnCode")));
}

void TGridFirmDst::GetColumnDefs(QStringList& lines)
{
    TGridRefDst::GetColumnDefs(lines);
    // Column names are plain ASCII and go through QLatin1String; the captions are Cyrillic and
    // need fromUtf8, or they would come out garbled. Each pair must deduce the same type, or the
    // braced list won't compile.
    for (const auto& [column, caption] :
         {std::pair{"INN", "ИНН"}, std::pair{"KPP", "КПП"}, std::pair{"City", "Город"}, std::pair{"NameBank", "Банк"},
          std::pair{"MFO", "БИК"}, std::pair{"Account", "Расч.счет"}, std::pair{"ecode", "Тип"}})
        AddColumnDef(lines, QLatin1String(column), true, QString::fromUtf8(caption));
    // The region column is offered under the same test that adds the Rgn join in AddSqlLines, so
    // the two must change together.
    if (Has(QStringLiteral("RgnCode")))
        lines.append(QStringLiteral("Район;RgnName;30"));
    AddColumnDef(lines, QStringLiteral("SubAccount"), true, QStringLiteral("Лиц.счет"));
}

// --- the criteria ---

TFormFindFirm::TFormFindFirm(QWidget* parent) : TFormFindRef(parent, QStringLiteral("Критерии нахождения юр.лица"))
{
    setObjectName(QStringLiteral("FormFindFirm"));
    QWidget* panel = AddPanel("pCriteria");
    // This check box is kept because the match options below belong to the name alone; the other
    // criteria compare for equality. The field names given here must be the ones AfterCreateLists
    // adds to the search record.
    QCheckBox* name = AddCriterion(panel, 0, "Name", "eName", QStringLiteral("Наименование"));
    AddCriterion(panel, 1, "INN", "eInn", QStringLiteral("ИНН"));
    AddCriterion(panel, 2, "KPP", "eKPP", QStringLiteral("КПП"));
    AddCriterion(panel, 3, "Account", "eAccount", QStringLiteral("Р/счет"));
    AddMatchOptions(panel, "eNameOpt", "NameOpt", name);
}

// --- the merge ---

TFormMergeFirm::TFormMergeFirm(QWidget* parent) : TFormMergeRef(parent)
{
    setObjectName(QStringLiteral("FormMergeFirm"));
}

// Each entry is "column=caption": "KPP=КПП" merges column KPP under the caption КПП. The
// assignment replaces anything the list held before.
void TFormMergeFirm::GetMergeFields(QStringList& fields)
{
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

// The cast is unchecked and relies on CreateSourceList making a TGridFirmSrc; if that override
// returns another class, this must change with it.
TGridFirmSrc* TFormCorrectFirm::FirmSource() const
{
    return static_cast<TGridFirmSrc*>(SourceList());
}

void TFormCorrectFirm::SetCodes(const QList<int>& codes)
{
    FirmSource()->SetCodes(codes);
}

void TFormCorrectFirm::AfterCreateLists()
{
    TTableRec* rec = SearchRec();
    // The fields must be added before FieldByName below can set them. The start values equal the
    // defaults of TFirmCriteria: only the INN is ticked, and a name, once ticked, must match
    // exactly (3).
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
    // Only the value 1 counts as ticked; any other value in the field leaves the criterion off.
    auto on = [criteria](const char* field) {
        return criteria->FieldByName(QLatin1String(field))->GetAsInteger() == 1;
    };
    // Filled by position, so the order must follow the members of TFirmCriteria: Name, INN, KPP,
    // Account, NameOpt. Four of them are bools, and a swap would compile without complaint.
    TFirmCriteria chosen{on("Name"), on("INN"), on("KPP"), on("Account"),
                         criteria->FieldByName(QStringLiteral("NameOpt"))->GetAsInteger()};
    // The values of the firm the search starts from, as stored now.
    if (!ReadSourceRow())
        return QStringLiteral("WHERE 1=0");
    // The source texts are asked for only after ReadSourceRow has succeeded. On failure the
    // condition above matches no row, whereas an empty string would have meant no restriction at
    // all.
    return FirmSearchWhere(chosen, SourceText(QStringLiteral("name")), SourceText(QStringLiteral("INN")),
                           SourceText(QStringLiteral("KPP")), SourceText(QStringLiteral("Account")));
}

// Collects one condition per ticked criterion and joins them with AND, so a firm must meet all of
// them. With INN and KPP ticked the result is "WHERE ", the INN comparison, " AND " and the KPP
// comparison; with one ticked there is no AND.
QString FirmSearchWhere(const TFirmCriteria& criteria, const QString& name, const QString& inn, const QString& kpp,
                        const QString& account)
{
    QStringList parts;
    if (criteria.Name)
        parts.append(TextMatchCondition(QStringLiteral("Name"), name, criteria.NameOpt));
    for (const auto& [on, column, value] : {std::tuple{criteria.INN, "INN", inn}, std::tuple{criteria.KPP, "KPP", kpp},
                                            std::tuple{criteria.Account, "Account", account}})
        if (on)
            parts.append(TextEqualCondition(QLatin1String(column), value));
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
}
