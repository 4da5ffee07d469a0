/*
 * Supplies the list and card windows for the address classifier books and for the book of short
 * designations. A level from 1 (region) to 5 (street) decides which parents an element has, so the
 * list's columns, joins and filters and the card's rows all depend on it. The list selects parent
 * names through joins made in DoSelectGroup, and its columns and filters refer to those same
 * aliases. In the card the record's parent fields are the shared state: ParentChanged rewrites
 * them after a choice, and ExternalWhere reads them to narrow the lists below.
 */
#include "payroll/refs/gui/kladrwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/kladrrefs.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// Index i stands for level i + 1 in both arrays. The captions are not ASCII and have to be read
// with fromUtf8.
const char* const kParentCaptions[] = {"Регион", "Район", "Город", "Пункт"};
const char* const kParentPanels[] = {"PRegion", "PRaion", "PCity", "PPoint"};

// Gives 0 for a null book or one of another class; the loops over upper levels then do nothing and
// the list shows no parents.
int BookLevelOf(TCustomRef* book)
{
    const auto* level = dynamic_cast<const TKlAdrRef*>(book);
    return level ? level->Level : 0;
}

// The book of a level in the session of book.
TCustomRef* LevelBookOf(TCustomRef* book, int level)
{
    // The level indexes the array directly, so it must be from 1 to 5: level 3 takes the third
    // entry, the city book.
    static const int numbers[] = {kKlRegionRefNumber, kKlRaionRefNumber, kKlCityRefNumber, kKlPointRefNumber,
                                  kKlStreetRefNumber};
    // With no book given the current list serves instead. The result may be null, so callers test
    // it before use.
    TRefListClass* list = book ? book->List() : CurRefList();
    return list ? list->RefByNumber(numbers[level - 1]) : nullptr;
}

} // namespace

// --- the level list ---

TGridKlAdr_::TGridKlAdr_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridKlAdr"));
    UseStandardOrder = true;
}

int TGridKlAdr_::Level() const
{
    return BookLevelOf(Book());
}

// The grid owns the record. Each call frees the one returned before, so a caller must not keep the
// pointer across calls.
TTableRec* TGridKlAdr_::GetListRecord()
{
    listRec_.reset(GetRef()->CreateRec());
    return listRec_.get();
}

// Adds the post index and one name for each level above this one. A city list (level 3) gets the
// region code, then the names of the region and the district.
QString TGridKlAdr_::GetSelectSql()
{
    QStringList items{TGridSpr::GetSelectSql(), GetRef()->AliasPrefix() + QStringLiteral("PostIndex")};
    const int level = Level();
    if (level > 1)
        items << QStringLiteral("Reg.GNINMB RegGNINMB");
    for (int upper = 1; upper < level; ++upper) {
        QString item;
        // DoSelectGroup makes the same test, so the name of a level and its join are left out
        // together.
        if (TCustomRef* book = LevelBookOf(GetRef(), upper)) {
            book->NameSelectItem(KlLevelAlias(upper), item);
            items << item;
        }
    }
    return items.join(u',');
}

void TGridKlAdr_::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    const QString p = GetRef()->AliasPrefix();
    // Must cover the same levels as GetSelectSql. For a district list (level 2) the loop runs once
    // and joins the region book on the parent column of level 1.
    for (int upper = 1; upper < Level(); ++upper) {
        QString join;
        if (TCustomRef* book = LevelBookOf(GetRef(), upper)) {
            book->GetJoinSql(KlLevelAlias(upper), p + KlParentColumn(upper), join);
            sql << join;
        }
    }
}

// A parent column appears only when the list lies below that parent: level 3 shows region and
// district, level 5 all four. The field names must match the result names of GetSelectSql.
void TGridKlAdr_::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines << QStringLiteral("Индекс;") + GetRef()->AliasPrefix() + QStringLiteral("PostIndex;7");
    const int level = Level();
    if (level > 1)
        lines << QStringLiteral("Код региона;RegGNINMB;10") << QStringLiteral("Регион;RegName;15");
    if (level > 2)
        lines << QStringLiteral("Район;RaiName;15");
    if (level > 3)
        lines << QStringLiteral("Город;CitName;15");
    if (level > 4)
        lines << QStringLiteral("Пункт;PoiName;15");
}

void TGridKlAdr_::CheckEmptyFilter()
{
    // Counted before the inherited call, which may add fields of its own. A filter that already
    // had fields is left alone, so repeated calls add nothing twice.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    // Passing the current count as the position puts each new field after the existing ones.
    auto text = [&](const QString& column, const QString& prefix, const QString& title, const char* name,
                    TFltStrOption where) {
        AddFltString(filter, nullptr, filter->Count(), TFltStrOptions(where), column, prefix, title,
                     QLatin1String(name));
    };
    text(QStringLiteral("PostIndex"), GetRef()->Alias, QStringLiteral("Индекс"), "FltPostIndex", fsoSubMStr);
    const int level = Level();
    // These columns name the join aliases themselves, so each condition must use the same level
    // limit as DoSelectGroup; otherwise the filter would refer to a table the query does not join.
    if (level > 1) {
        text(QStringLiteral("Reg.GNINMB"), QString(), QStringLiteral("Код региона"), "FltRegGNINMB", fsoSubLStr);
        text(QStringLiteral("Reg.Name"), QString(), QStringLiteral("Регион"), "FltRegName", fsoSubMStr);
    }
    if (level > 2)
        text(QStringLiteral("Rai.Name"), QString(), QStringLiteral("Район"), "FltRaiName", fsoSubMStr);
    if (level > 3)
        text(QStringLiteral("Cit.Name"), QString(), QStringLiteral("Город"), "FltCitName", fsoSubMStr);
    if (level > 4)
        text(QStringLiteral("Poi.Name"), QString(), QStringLiteral("Пункт"), "FltPoiName", fsoSubMStr);
}

void TGridKlAdr_::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    // Tested after the inherited call, which receives the code by reference and may change it.
    if (code != kOpAdd || !DataRec())
        return;
    // The level is stored in the new record itself, where the card can read it if its book tells
    // none.
    if (TFldRec* type = DataRec()->FindField(QStringLiteral("Type")))
        type->SetAsInteger(Level());
}

// --- the short designations ---

TGridKlShort_::TGridKlShort_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridKlShort"));
    UseStandardOrder = true;
}

void TGridKlShort_::CheckEmptyFilter()
{
    // Taken before the inherited call for the same reason as in the level list: fields added there
    // must not hide that the filter was empty.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    fltNo_ = new TFltSelectValue(filter);
    PlaceFltField(fltNo_, filter, nullptr, QStringLiteral("Type"), QStringLiteral("Sh"), QStringLiteral("Тип"),
                  QStringLiteral("FltNo"), filter->Count());
    fltNo_->CanInvert = false;
    const QStringList captions{QStringLiteral("Регионы"), QStringLiteral("Районы"), QStringLiteral("Города"),
                               QStringLiteral("Пункты"), QStringLiteral("Улицы")};
    QStringList lines;
    // Builds caption=number lines, from 1 for regions to 5 for streets; the number is what
    // BeforeOperation reads back as the type.
    for (int i = 0; i < captions.size(); ++i)
        lines << captions[i] + u'=' + QString::number(i + 1);
    fltNo_->SetStrings(lines);
    const auto* book = dynamic_cast<const TKlShortRef*>(Book());
    const int fixed = book ? book->TypeFilter : 0;
    // No fixed level selects the first caption. The bound keeps the index inside the list: 3 gives
    // index 2, while 7 is cut to 5 and gives index 4.
    fltNo_->SetRowText(0, captions[qBound(1, fixed == 0 ? 1 : fixed, 5) - 1]);
    fltNo_->SetIsOn(true);
    // A book opened for one level must not be switched to another by the user.
    if (fixed != 0)
        fltNo_->SetUsrEdit(false);
}

void TGridKlShort_::BeforeOperation(int& code, QVariant& key)
{
    TGridSpr::BeforeOperation(code, key);
    if (code != kOpAdd || !DataRec())
        return;
    // A new designation takes the type selected in the filter, so it belongs to the list on
    // screen. Without the filter field or a value it becomes type 1.
    const int chosen = fltNo_ ? fltNo_->Value().toInt() : 0;
    if (TFldRec* type = DataRec()->FindField(QStringLiteral("Type")))
        type->SetAsInteger(chosen != 0 ? chosen : 1);
}

// --- the element card ---

TFormKlAdr::TFormKlAdr(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormKlAdr"));
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    // The rows go in right after the name panel, and each insertion moves the position on, which
    // keeps them in order from post index to settlement. If the panel is not in the layout,
    // indexOf gives -1 and the rows start at 0.
    int at = body ? body->indexOf(PName()) + 1 : 0;

    btnShortName_ = new QToolButton(PName());
    btnShortName_->setObjectName(QStringLiteral("BtnShortName"));
    btnShortName_->setText(QStringLiteral("..."));
    btnShortName_->setToolTip(QStringLiteral("Сокращение"));
    if (PName()->layout())
        PName()->layout()->addWidget(btnShortName_);
    connect(btnShortName_, &QToolButton::clicked, this, [this] { ChooseShortName(); });

    pPostIndex_ = new QWidget(Body());
    pPostIndex_->setObjectName(QStringLiteral("PPostIndex"));
    auto* indexLayout = new QHBoxLayout(pPostIndex_);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    auto* indexLabel = new QLabel(QStringLiteral("Почт.индекс"), pPostIndex_);
    ePostIndex_ = new TRefFieldEdit(pPostIndex_);
    ePostIndex_->setObjectName(QStringLiteral("EPostIndex"));
    ePostIndex_->FieldName = QStringLiteral("PostIndex");
    ePostIndex_->Required = false;
    indexLabel->setBuddy(ePostIndex_);
    indexLayout->addWidget(indexLabel);
    indexLayout->addWidget(ePostIndex_, 1);
    if (body)
        body->insertWidget(at++, pPostIndex_);

    // All four parent rows are built here because the level is unknown until a book or record is
    // set; SetupControls then hides those that do not apply.
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QWidget(Body());
        panel->setObjectName(QLatin1String(kParentPanels[i]));
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QString::fromUtf8(kParentCaptions[i]), panel);
        auto* lookup = new TLwFldRefLookup(panel);
        // Replaces the leading P of the panel name: PRegion gives ERegion, and its display label
        // becomes ERegionName.
        lookup->setObjectName(QStringLiteral("E") + QString::fromLatin1(kParentPanels[i]).mid(1));
        lookup->SetFieldName(KlParentColumn(i + 1));
        lookup->SetLabelControl(label);
        auto* display = new QLabel(panel);
        display->setObjectName(lookup->objectName() + QStringLiteral("Name"));
        display->setFrameShape(QFrame::Panel);
        display->setFrameShadow(QFrame::Sunken);
        lookup->SetDisplayControl(display);
        layout->addWidget(label);
        layout->addWidget(lookup);
        layout->addSpacing(4);
        layout->addWidget(display, 1);
        if (body)
            body->insertWidget(at++, panel);
        panels_[size_t(i)] = panel;
        lookups_[size_t(i)] = lookup;
        // The index is captured by value, since the callback runs long after the loop has ended.
        lookup->OnUpdateRecord = [this, i](QObject*, TTableRec*, TFldRec*, const QString&) { ParentChanged(i); };
        // The region has nothing above it, so its list is not limited.
        if (i > 0)
            lookup->OnExternalWhere = [this, i](QObject*, QString& where) { where = ExternalWhere(i); };
    }
}

// The book decides first and the record's Type is the fallback. When neither tells, the result is
// 0 and no parent is shown.
int TFormKlAdr::Level() const
{
    if (const int level = BookLevelOf(Book))
        return level;
    const TFldRec* type = GetRec() ? GetRec()->FindField(QStringLiteral("Type")) : nullptr;
    return type ? type->GetAsInteger() : 0;
}

bool TFormKlAdr::Shown(int index) const
{
    // The index counts from 0, so parent index + 1 must lie above the card's own level. A city
    // card (3) shows 0 and 1 but not 2, the city itself.
    return Level() > index + 1;
}

// Finds the parent books through the argument, because the inherited SetRef runs only at the end.
void TFormKlAdr::SetRef(TCustomRef* book)
{
    for (int i = 0; i < 4; ++i) {
        TCustomRef* parent = LevelBookOf(book, i + 1);
        // A lookup bound while its book changes would empty the record's
        // code: it is bound again once the card knows its level.
        lookups_[size_t(i)]->BindTableRec(nullptr);
        lookups_[size_t(i)]->SetRef(parent);
        if (parent)
            lookups_[size_t(i)]->setMinimumWidth(BtnOk()->sizeHint().width());
    }
    TFormRef::SetRef(book);
}

void TFormKlAdr::SetupControls()
{
    TFormRef::SetupControls();
    ePostIndex_->BindTableRec(GetRec());
    for (int i = 0; i < 4; ++i) {
        // Done anew at each setup, since the level can come from the record. A hidden lookup gets
        // no record, so it cannot touch the parent field.
        panels_[size_t(i)]->setVisible(Shown(i));
        lookups_[size_t(i)]->BindTableRec(Shown(i) ? GetRec() : nullptr);
    }
}

void TFormKlAdr::BindControls()
{
    // Hidden parents are neither loaded nor saved.
    ::BindControls(Body(), GetRec(), [this](QWidget* control, bool& bind) {
        for (int i = 0; i < 4; ++i)
            if (control == lookups_[size_t(i)] && !Shown(i))
                bind = false;
    });
    // The callback above only skips hidden lookups in that pass; a binding they already had is
    // removed here.
    for (int i = 0; i < 4; ++i)
        if (!Shown(i))
            lookups_[size_t(i)]->BindTableRec(nullptr);
}

// A missing record, a missing column and a null field all give an invalid value; otherwise the
// code comes back as text.
QVariant TFormKlAdr::ParentValue(int index) const
{
    const TFldRec* field = GetRec() ? GetRec()->FindField(KlParentColumn(index + 1)) : nullptr;
    return field && !field->IsNull() ? QVariant(field->GetAsString()) : QVariant();
}

void TFormKlAdr::SetParentValue(int index, const QVariant& value)
{
    TFldRec* field = GetRec() ? GetRec()->FindField(KlParentColumn(index + 1)) : nullptr;
    if (!field)
        return;
    // An empty text is stored as null, so a cleared parent has one form in the record.
    if (value.isNull() || !value.isValid() || value.toString().isEmpty())
        field->SetNull();
    else
        field->SetAsVariant(value);
    lookups_[size_t(index)]->SetTableRecord(GetRec());
    // The list was selected under the former parents, so it is closed and not shown again with old
    // rows.
    if (TLwQuery* list = lookups_[size_t(index)]->GetDropDownQuery())
        list->Close();
}

QString TFormKlAdr::ExternalWhere(int index) const
{
    const TCustomRef* opened = lookups_[size_t(index)]->Ref();
    const QString prefix = opened ? opened->AliasPrefix() : QString();
    QStringList conds;
    // Only filled parents limit the list. With region and city set but no district, the settlement
    // list (index 3) gets two conditions joined by AND.
    for (int upper = 0; upper < index; ++upper) {
        if (!Shown(upper))
            continue;
        const QVariant value = ParentValue(upper);
        if (value.isValid() && !value.toString().isEmpty())
            conds << prefix + KlParentColumn(upper + 1) + u'=' + SqlQuoteStr(value.toString());
    }
    return conds.join(QStringLiteral(" AND "));
}

void TFormKlAdr::ParentChanged(int index)
{
    // Writing the other parents below may call this handler again; the flag makes such nested
    // calls return at once.
    if (settingParents_)
        return;
    settingParents_ = true;
    const QVariant chosen = ParentValue(index);
    if (index > 0 && chosen.isValid() && !chosen.toString().isEmpty()) {
        // The chosen element's own parents.
        TLwQuery query(GetRec()->DatabaseName());
        // The columns stand in the order of the parent indexes, so field 0 is the region, 1 the
        // district and 2 the city. Choosing a city (index 2) reads just the first two.
        RunQueryLines(
            &query, true,
            {QStringLiteral("SELECT Region, Raion, City FROM LwKlAdr WHERE Id=") + SqlQuoteStr(chosen.toString())});
        if (!query.IsEmpty())
            for (int upper = 0; upper < index; ++upper) {
                const QVariant value = query.Field(upper).Value();
                const QString text = query.Field(upper).IsNull() ? QString() : query.Field(upper).AsString();
                // Codes are compared without regard to case, so an equal parent is not written
                // again and its list stays open.
                if (Shown(upper) && !text.isEmpty()
                    && text.compare(ParentValue(upper).toString(), Qt::CaseInsensitive) != 0)
                    SetParentValue(upper, value);
            }
    }
    // The elements below no longer fit.
    for (int lower = index + 1; lower < 4; ++lower)
        if (Shown(lower))
            SetParentValue(lower, QVariant());
    if (TLwQuery* list = lookups_[size_t(index)]->GetDropDownQuery())
        list->Close();
    settingParents_ = false;
}

void TFormKlAdr::ChooseShortName()
{
    TKlShortRef* shortBook = nullptr;
    if (Book && Book->List())
        shortBook = dynamic_cast<TKlShortRef*>(Book->List()->RefByNumber(kKlShortRefNumber));
    if (!shortBook)
        return;
    const int saved = shortBook->TypeFilter;
    // The book is shared through the book list, so its filter is changed only for this choice.
    shortBook->TypeFilter = Level();
    // Puts the former filter back on every way out, including the return when nothing was chosen.
    struct Restore {
        TKlShortRef* book;
        int value;
        ~Restore() { book->TypeFilter = value; }
    } restore{shortBook, saved};
    const QString name = EName()->text();
    // The word after the last space is the designation to look up. In "Ленина ул" it is "ул", and
    // "Ленина " with its space is kept before the resolved one.
    const int space = int(name.lastIndexOf(u' '));
    QString word = space >= 0 ? name.mid(space + 1) : QString();
    QVariant code;
    QString nameText;
    if (!shortBook->ResolveValue(code, word, nameText, false, false, true, false, 0, nullptr, false, {}))
        return;
    const QString resolved = shortBook->GetValue(QStringLiteral("shifr")).toString().trimmed();
    EName()->setText(space >= 0 ? name.left(space + 1) + resolved : resolved);
    EName()->Commit();
}

// The strings are the keys under which the makers are registered, so renaming a class does not
// change them by itself.
void RegisterKlAdrWindows()
{
    RegisterRefListClass(QStringLiteral("TGridKlAdr_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridKlAdr_(owner); });
    RegisterRefListClass(QStringLiteral("TGridKlShort_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridKlShort_(owner); });
    RegisterRefCardClass(QStringLiteral("TFormKlAdr"),
                         [](QWidget* owner) -> TFormRef* { return new TFormKlAdr(owner); });
}
