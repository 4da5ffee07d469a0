/*
 * Ties the edit fields of a postal address to the address classifier and composes the full address
 * from them. Editors are registered first; SetEnabled then wires those present, so one set later
 * gets no handlers. From then on a changed part goes through PartChanged, which looks it up,
 * corrects the parts above it, closes lists that have become stale, colours the field and
 * recomposes the address. Lookup lists take their SQL from BuildList just before they open, so
 * they follow what the other fields hold at that moment.
 */
#include "payroll/refs/gui/kladdress.h"

#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/kladrrefs.h"

#include <QApplication>
#include <QPalette>

// The editor's parts are the composed address's parts, in its order.
static_assert(TKlAddress::Region == kKlPostAddressRegion && TKlAddress::PartCount == 10);

namespace {

// The classifier level of a lookup part; 0 for the others.
int LevelOf(TKlAddress::Part part)
{
    switch (part) {
    case TKlAddress::Region:
        return 1;
    case TKlAddress::District:
        return 2;
    case TKlAddress::City:
        return 3;
    case TKlAddress::Settlement:
        return 4;
    case TKlAddress::Street:
        return 5;
    default:
        return 0;
    }
}

TKlAddress::Part PartOfLevel(int level)
{
    // Level 3 gives Region + 2, the city. This needs the five lookup parts to be consecutive in
    // the enum, from region down to street.
    return TKlAddress::Part(TKlAddress::Region + level - 1);
}

} // namespace

TKlAddress::TKlAddress(QObject* owner) : QObject(owner), query_(std::make_unique<TLwQuery>())
{}

TKlAddress::~TKlAddress()
{
    query_->Close();
}

void TKlAddress::SetEditor(Part part, TLwEditCustom* editor)
{
    editors_[size_t(part)] = editor;
}

TLwEditCustom* TKlAddress::Editor(Part part) const
{
    return editors_[size_t(part)];
}

TLwFldSqlLookup* TKlAddress::Lookup(Part part) const
{
    // Null for a part without a level, for an unset editor and for an editor that is not a lookup,
    // so callers test this one result.
    return LevelOf(part) ? dynamic_cast<TLwFldSqlLookup*>(Editor(part)) : nullptr;
}

void TKlAddress::SetLinkedLookup(TLwFldSqlLookup* street)
{
    SetEditor(Street, street);
}

void TKlAddress::SetKladrCodeEdit(TLwEditCustom* editor)
{
    kladrCode_ = editor;
}

QColor TKlAddress::UnknownColor()
{
    return QColor(0, 255, 255);
}

void TKlAddress::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on)
        return;
    // Without the classifier table the change handlers are still installed, because the address
    // has to be recomposed in any case; only the list setup is skipped.
    const bool classifier = KlAdrTableExists();
    for (int p = 0; p < PartCount; ++p) {
        const Part part = Part(p);
        TLwEditCustom* editor = Editor(part);
        if (!editor)
            continue;
        editor->OnUpdateRecord = [this, part](QObject*, TTableRec*, TFldRec*, const QString&) { PartChanged(part); };
        TLwFldSqlLookup* lookup = Lookup(part);
        if (!lookup)
            continue;
        // The card keeps whatever is typed: the classifier only assists.
        lookup->MustExist = false;
        lookup->LocateOnExit = false;
        if (!classifier)
            continue;
        // The region is found and shown by its GNINMB value, the lower levels by name. PartChanged
        // compares the region's text with that same column.
        const bool region = part == Region;
        const QString key = region ? QStringLiteral("GNINMB") : QStringLiteral("Name");
        lookup->SetDropDownFieldNames(region           ? QStringLiteral("GNINMB;Name")
                                      : part == Street ? QStringLiteral("PostIndex;Name;KladrCode")
                                                       : QStringLiteral("Name"));
        lookup->DropDownKeyName = key;
        lookup->EditFieldName = key;
        lookup->ListKeyName = QStringLiteral("Id");
        lookup->SetFiltered(true);
        lookup->SetFilterFromLeft();
        lookup->SetOnBeforeOpenDataSet([this, part](QObject*) { BuildList(part); });
    }
}

QString TKlAddress::PartText(Part part) const
{
    TLwEditCustom* editor = Editor(part);
    return editor ? editor->text().trimmed() : QString();
}

void TKlAddress::BuildList(Part part)
{
    TLwFldSqlLookup* lookup = Lookup(part);
    if (!lookup)
        return;
    const TKlAddressParts upper{PartText(Region), PartText(District), PartText(City), PartText(Settlement)};
    // A blank filter passes no condition, so the list is narrowed by the other address parts
    // alone.
    const QString typed = lookup->FilterText().trimmed().isEmpty() ? QString() : lookup->FilterCondition();
    lookup->SetSQL(KlAddressListSql(LevelOf(part), typed, upper));
}

void TKlAddress::CloseList(Part part)
{
    // An open list still shows rows for the old address; once closed, it has to open again and
    // passes through BuildList with the current parts.
    if (TLwFldSqlLookup* lookup = Lookup(part))
        lookup->Query()->Close();
}

void TKlAddress::SetPartText(TLwEditCustom* editor, const QString& text)
{
    if (!editor)
        return;
    // An editor bound to a record field is changed through the field and then synchronised, so
    // record and screen agree. An unbound one just gets the text.
    if (TFldRec* field = editor->GetEditorField()) {
        field->SetAsString(text);
        editor->SyncText();
    } else {
        editor->setText(text);
    }
}

void TKlAddress::SetValid(Part part, bool valid)
{
    TLwEditCustom* editor = Editor(part);
    if (!editor)
        return;
    QPalette palette = editor->palette();
    // A valid part takes its background from the application palette, which also removes the
    // colour left by an earlier failed lookup.
    palette.setColor(QPalette::Base, valid ? QApplication::palette(editor).color(QPalette::Base) : UnknownColor());
    editor->setPalette(palette);
}

void TKlAddress::PartChanged(Part part)
{
    bool valid = true;
    if (KlAdrTableExists()) {
        const int level = LevelOf(part);
        // A new region is not looked up itself; it only makes the lists below it stale.
        if (part == Region) {
            for (Part lower : {District, City, Settlement, Street})
                CloseList(lower);
        } else if (level > 1) {
            CloseList(part);
            const QString text = PartText(part);
            // An empty part is not an error: it stays valid and leaves the upper parts alone.
            if (!text.isEmpty()) {
                const TKlAddressParts upper{PartText(Region), PartText(District), PartText(City), PartText(Settlement)};
                // The check uses the object's own query, so it does not disturb the rows of the
                // drop-down list, but it runs on the same database.
                query_->SetDatabaseName(Lookup(part) ? Lookup(part)->Query()->DatabaseName() : QString());
                RunQueryLines(query_.get(), true,
                              KlAddressListSql(level, QStringLiteral("=") + SqlQuoteStr(text), upper));
                // Text the classifier does not know is kept and only coloured, and the upper parts
                // are not corrected from it.
                if (query_->IsEmpty()) {
                    valid = false;
                } else {
                    // Indexed by level minus one. For a city, level 3, the loop copies GNINMB to
                    // the region and RaiName to the district; for a street it goes through all
                    // four.
                    const char* columns[] = {"GNINMB", "RaiName", "CitName", "PoiName"};
                    for (int upperLevel = 1; upperLevel < level; ++upperLevel) {
                        const Part upperPart = PartOfLevel(upperLevel);
                        const int column = query_->FindField(QLatin1String(columns[upperLevel - 1]));
                        if (column < 0 || !Editor(upperPart))
                            continue;
                        const QString value = query_->Field(column).AsString().trimmed();
                        // Only differing parts are rewritten, and their lists closed. An empty
                        // value in the found row counts as a difference too and clears the part.
                        if (value != PartText(upperPart)) {
                            SetPartText(Editor(upperPart), value);
                            CloseList(upperPart);
                        }
                    }
                    if (part == Street) {
                        // The street's own index is used when it has one; otherwise the house
                        // handler, if set, is called with the street's Id.
                        const QString index = query_->FieldByName(QStringLiteral("PostIndex")).AsString().trimmed();
                        if (!index.isEmpty())
                            SetPartText(Editor(PostIndex), index);
                        else if (OnHouseLookup)
                            OnHouseLookup(this, query_->FieldByName(QStringLiteral("Id")).Value());
                        const QString code = query_->FieldByName(QStringLiteral("KladrCode")).AsString().trimmed();
                        if (kladrCode_ && kladrCode_->text() != code)
                            SetPartText(kladrCode_, code);
                    }
                }
                query_->Close();
            }
            // Lists below the changed part depend on it, so they close whether or not the lookup
            // succeeded. For a street, level 5, there are none.
            for (int lower = level + 1; lower <= 5; ++lower)
                CloseList(PartOfLevel(lower));
        } else if (part == House && OnHouseLookup) {
            // A changed house number has no street row at hand, so the handler gets an invalid
            // variant in place of the Id.
            OnHouseLookup(this, QVariant());
        }
    }
    SetValid(part, valid);
    ComposeAddress();
}

void TKlAddress::ComposeAddress()
{
    if (!composed_)
        return;
    QStringList parts;
    for (int p = 0; p < PartCount; ++p) {
        TLwEditCustom* editor = Editor(Part(p));
        if (!editor) {
            // A missing editor still adds an empty entry, since the parts are recognised by
            // position and skipping one would shift those after it.
            parts << QString();
            continue;
        }
        parts << editor->text();
    }
    TLwQuery query(Lookup(Region) ? Lookup(Region)->Query()->DatabaseName() : QString());
    SetPartText(composed_, ComposeKlPostAddress(query, parts));
}
