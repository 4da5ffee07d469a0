/*
 * Does for individuals what the firm consolidation does for legal entities: source list,
 * candidates, criteria dialog and merge, plugged into TFormCorrectRef. A book keeps a person's
 * name either in one FIO column or in three, and the code adapts to that. AfterCreateLists finds
 * out which it is and records it in the search record as FIOExists; the criteria dialog reads that
 * flag to choose its name panel, and FlatSearchWhere to decide whether FIO may be compared. The
 * kCriteria table drives the record's fields, the reading of the ticks and the building of the
 * condition, so these three keep the same names.
 */
#include "libmain/books/gui/formcorrectflat.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"

#include <QCheckBox>
#include <QMenu>

namespace {

// The search record's criteria beside the columns they compare, in the
// order the condition takes them.
struct FlatCriterion {
    const char* field;
    // Pointer to the flag in TFlatCriteria, which lets the loops below read and set flags without
    // naming each one.
    bool TFlatCriteria::*on;
};
// FIOExists is no criterion but a fact about the book; it sits here so that it is added, cleared
// and read with the rest, and FlatSearchWhere skips it. A new row needs a bool in TFlatCriteria
// and a column of the same name.
constexpr FlatCriterion kCriteria[] = {{"FIO", &TFlatCriteria::FIO},         {"Family", &TFlatCriteria::Family},
                                       {"Name", &TFlatCriteria::Name},       {"Patronymic", &TFlatCriteria::Patronymic},
                                       {"Address", &TFlatCriteria::Address}, {"Passport", &TFlatCriteria::Passport},
                                       {"Phone", &TFlatCriteria::Phone},     {"FIOExists", &TFlatCriteria::FIOExists}};

// A missing book or record counts as a missing column.
bool HasColumn(const TCustomRef* book, const char* column)
{
    return book && book->Rec && book->Rec->FindField(QLatin1String(column));
}

} // namespace

// --- the source list ---

TGridFlatSrc::TGridFlatSrc(QWidget* parent) : TGridFlat(parent)
{
    setObjectName(QStringLiteral("GridFlatSrc"));
    // One source person supplies the values to search by, hence a single row.
    Grid()->SetMultiSelected(false);
    NUtils()->menuAction()->setVisible(false);
}

void TGridFlatSrc::SetCodes(const QList<int>& codes)
{
    codes_ = codes;
}

// The codes are added to the inherited condition with AND, so they can only narrow the list.
// GetRef() must already be set.
QString TGridFlatSrc::GetWhere()
{
    QString where = TGridFlat::GetWhere();
    AppendAnd(where, RefCodesCondition(*GetRef(), codes_));
    return where;
}

// --- the candidates ---

TGridFlatDst::TGridFlatDst(QWidget* parent) : TGridRefDst(parent)
{
    setObjectName(QStringLiteral("GridFlatDst"));
}

QString TGridFlatDst::GetSelectFields()
{
    QString fields = TGridRefDst::GetSelectFields();
    // Columns the table lacks are left out, since naming them would make the query fail. Each one
    // brings its own leading comma: with only Address and Phone present, ",Address,Phone" is
    // appended, each name behind the alias prefix. The inherited list must therefore not be empty.
    for (const char* column : {"Address", "Passport", "Phone", "Account"})
        if (HasColumn(Book(), column))
            fields += u',' + Book()->AliasPrefix() + QLatin1String(column);
    return fields;
}

void TGridFlatDst::GetColumnDefs(QStringList& lines)
{
    TGridRefDst::GetColumnDefs(lines);
    for (const auto& [column, caption] : {std::pair{"Address", "Адрес"}, std::pair{"Passport", "Документ"},
                                          std::pair{"Phone", "Телефон"}, std::pair{"Account", "Лиц.счет"}})
        AddColumnDef(lines, QLatin1String(column), true, QString::fromUtf8(caption));
}

// --- the criteria ---

TFormFindFlat::TFormFindFlat(QWidget* parent) : TFormFindRef(parent, QStringLiteral("Критерии нахождения физ.лица"))
{
    setObjectName(QStringLiteral("FormFindFlat"));
    // Both name panels are built here, because which of them applies is known only from the
    // record; BindControls then shows one of the two.
    pFio_ = AddPanel("pFIO");
    QCheckBox* fio = AddCriterion(pFio_, 0, "FIO", "eFIO", QStringLiteral("Ф.И.О."));
    AddMatchOptions(pFio_, "eFIOOpt", "FIOOpt", fio);
    pName_ = AddPanel("pName");
    AddCriterion(pName_, 0, "Family", "eFamily", QStringLiteral("Фамилия"));
    AddCriterion(pName_, 1, "Name", "eName", QStringLiteral("Имя"));
    AddCriterion(pName_, 2, "Patronymic", "ePatronymic", QStringLiteral("Отчество"));
    QWidget* other = AddPanel("pAddress");
    AddCriterion(other, 0, "Address", "eAddress", QStringLiteral("Адрес"));
    AddCriterion(other, 1, "Passport", "ePassport", QStringLiteral("Документ"));
    AddCriterion(other, 2, "Phone", "ePhone", QStringLiteral("Телефон"));
}

// Shows the full-name panel when FIOExists is 1 and the three-name panel otherwise, also when
// there is no record or no such field. The panel with address, document and phone stays visible in
// both cases.
void TFormFindFlat::BindControls()
{
    TFormFindRef::BindControls();
    const TFldRec* exists = GetRec() ? GetRec()->FindField(QStringLiteral("FIOExists")) : nullptr;
    const bool fio = exists && exists->GetAsInteger() == 1;
    pFio_->setVisible(fio);
    pName_->setVisible(!fio);
    // Fits the window to what is left after one panel was hidden.
    adjustSize();
}

// --- the merge ---

TFormMergeFlat::TFormMergeFlat(QWidget* parent) : TFormMergeRef(parent)
{
    setObjectName(QStringLiteral("FormMergeFlat"));
}

void TFormMergeFlat::GetMergeFields(QStringList& fields)
{
    // The merge offers only the columns the table has: FIO or the three
    // name columns, whichever the book keeps.
    fields = QStringList{QStringLiteral("FIO=Ф.И.О."),    QStringLiteral("Family=Фамилия"),
                         QStringLiteral("Name=Имя"),      QStringLiteral("Patronymic=Отчество"),
                         QStringLiteral("Address=Адрес"), QStringLiteral("Passport=Документ"),
                         QStringLiteral("Phone=Телефон"), QStringLiteral("Account=Лиц.счет")};
}

// --- the window ---

TFormCorrectFlat::TFormCorrectFlat(QWidget* parent) : TFormCorrectRef(parent)
{
    setObjectName(QStringLiteral("FormCorrectFlat"));
    SetBaseCaption(QStringLiteral("Сведение справочника"));
}

// Unchecked cast that holds as long as CreateSourceList makes a TGridFlatSrc.
TGridFlatSrc* TFormCorrectFlat::FlatSource() const
{
    return static_cast<TGridFlatSrc*>(SourceList());
}

void TFormCorrectFlat::SetCodes(const QList<int>& codes)
{
    FlatSource()->SetCodes(codes);
}

void TFormCorrectFlat::AfterCreateLists()
{
    TTableRec* rec = SearchRec();
    QStringList fields;
    for (const FlatCriterion& c : kCriteria)
        fields.append(QLatin1String(c.field) + QStringLiteral(" SMALLINT"));
    fields.append(QStringLiteral("FIOOpt SMALLINT"));
    rec->AddFields(fields);
    // Everything is cleared first, so just the ticks set below are on when the dialog opens.
    for (const FlatCriterion& c : kCriteria)
        rec->FieldByName(QLatin1String(c.field))->SetAsInteger(0);
    // Starts with one criterion that suits the book: FIO=1 and FIOExists=1 with a single name
    // column, or Family=1 and FIOExists=0 with three. A tick in the panel that BindControls hides
    // would be out of the user's reach.
    const bool fio = HasColumn(Book(), "FIO");
    rec->FieldByName(fio ? QStringLiteral("FIO") : QStringLiteral("Family"))->SetAsInteger(1);
    rec->FieldByName(QStringLiteral("FIOExists"))->SetAsInteger(fio ? 1 : 0);
    // Set for both kinds of book, because GetSearchWhere reads the field regardless.
    rec->FieldByName(QStringLiteral("FIOOpt"))->SetAsInteger(3);
}

QString TFormCorrectFlat::GetSearchWhere()
{
    TTableRec* rec = SearchRec();
    TFlatCriteria criteria;
    // The dot binds tighter than .*, so c.on is taken first and then applied to criteria.
    for (const FlatCriterion& c : kCriteria)
        criteria.*c.on = rec->FieldByName(QLatin1String(c.field))->GetAsInteger() == 1;
    criteria.FIOOpt = rec->FieldByName(QStringLiteral("FIOOpt"))->GetAsInteger();
    // The values of the person the search starts from, as stored now.
    if (!ReadSourceRow())
        return QStringLiteral("WHERE 1=0");
    // The values are fetched through the callback, so only the columns of ticked criteria are read
    // from the source row.
    return FlatSearchWhere(criteria, [this](const QString& column) { return SourceText(column); });
}

QString FlatSearchWhere(const TFlatCriteria& criteria, const std::function<QString(const QString& column)>& valueOf)
{
    QStringList parts;
    for (const FlatCriterion& c : kCriteria) {
        const QString column = QLatin1String(c.field);
        // The brackets are needed, since ! binds tighter than .* and would otherwise be applied to
        // criteria itself.
        if (!(criteria.*c.on) || column == QLatin1String("FIOExists"))
            continue;
        if (column == QLatin1String("FIO")) {
            // A ticked FIO is dropped when the book has no such column, as the condition would
            // name an unknown one. With FIO and Phone ticked but FIOExists false, only the phone
            // is compared.
            if (criteria.FIOExists)
                parts.append(TextMatchCondition(column, valueOf(column), criteria.FIOOpt));
        } else {
            parts.append(TextEqualCondition(column, valueOf(column)));
        }
    }
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
}
