/*
 * Decides how the row of a code looks, using eight default items and one item per code with saved
 * settings. TNUStyleData reads the codes, gives each item the look found by DefaultsFor, and then
 * lets the base class load the settings over it. index_, codes_ and types_ run in step with the
 * items, so whatever adds an item has to extend all three. The two Edit methods change looks
 * through a dialog and save them once it is accepted.
 */
#include "payroll/defs/gui/nustyles.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/gui/gridstyleform.h"
#include "payroll/refs/zpnurec.h"

namespace {

constexpr int kTypeItems = 5;

// The single item "Выделение" shows for one code; its settings section is
// only the dialog's scratch and is erased afterwards.
class TCodeStyle : public TCustomGridStyle {
public:
    explicit TCodeStyle(const TStyleItem& item) : TCustomGridStyle(QStringLiteral("ByCode"), {})
    {
        AddItem(item);
        // Marked as loaded because the item arrives complete from the caller, not from settings.
        SetLoaded(true);
    }
    ~TCodeStyle() override
    {
        ClearSettings();
        SetLoaded(false);
    }
    int GetRowStyleIndex(const TLwDataSet&, int) const override { return -1; }
};

} // namespace

bool StyleEqualsDefaults(const TStyleItem& item)
{
    return item.Kind == item.DefKind && item.Color == item.DefColor && item.Style == item.DefStyle;
}

TDefNUStyleData::TDefNUStyleData()
    : TCustomGridStyle(QStringLiteral("TDefNUStyleData"), {{u"Начисление", 0, 0},
                                                           {u"Удержание", 255, 0},
                                                           {u"Перечисление", 255, 0},
                                                           {u"Прочее", 8388608, 0},
                                                           {u"Системный", 8421440, 0},
                                                           {kTotalAccrued, 0, fsBold | fsItalic},
                                                           {kTotalDeducted, 255, fsBold | fsItalic},
                                                           {kTotalToPay, 0, fsBold}})
{
    // Items 0 to 4, the types, stand out by colour; items 5 to 7, the totals, by colour and style.
    for (int i = 0; i < Count(); ++i)
        Item(i).DefKind = Item(i).Kind = i < kTypeItems ? THighlightKind::Color : THighlightKind::ColorAndStyle;
}

// Totals are tested before the type, so a total keeps its own look whatever its type. Type n is at
// index n - 1: type 2 gives Item(1). Code 0 skips the totals, so it cannot match a total whose
// code is 0.
const TStyleItem* TDefNUStyleData::DefaultsFor(int code, int nuType)
{
    Load();
    const TNuTotalCodes& totals = NuTotalCodes();
    if (code != 0) {
        if (code == totals.Accrued)
            return &Item(kTypeItems);
        if (code == totals.Deducted)
            return &Item(kTypeItems + 1);
        if (code == totals.ToPay)
            return &Item(kTypeItems + 2);
    }
    return nuType >= 1 && nuType <= kTypeItems ? &Item(nuType - 1) : nullptr;
}

TNUStyleData::TNUStyleData(TDefNUStyleData& defaults)
    : TCustomGridStyle(QStringLiteral("TNUStyleData"), {}), defaults_(defaults)
{}

QString TNUStyleData::Key(int code)
{
    // Pads with zeros to ten digits: 42 becomes 0000000042.
    return QStringLiteral("%1").arg(code, 10, 10, QLatin1Char('0'));
}

TStyleItem TNUStyleData::ItemWithDefaults(int code, int nuType) const
{
    TStyleItem item;
    item.Caption = Key(code);
    // For an unknown type the item keeps the values it was constructed with.
    if (const TStyleItem* d = defaults_.DefaultsFor(code, nuType)) {
        item.DefKind = item.Kind = d->Kind;
        item.DefColor = item.Color = d->Color;
        item.DefStyle = item.Style = d->Style;
    }
    return item;
}

void TNUStyleData::Load()
{
    if (Loaded())
        return;
    ClearItems();
    index_.clear();
    codes_.clear();
    types_.clear();
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT Code, NuType FROM ZpNu ORDER BY Code")});
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next()) {
            const int code = query.Field(0).AsInteger();
            const int type = query.Field(1).AsInteger();
            // Count() is taken before AddItem, so it is the position the new item is about to get.
            index_.insert(code, Count());
            codes_ << code;
            types_ << type;
            AddItem(ItemWithDefaults(code, type));
        }
    // Comes last, because the settings are laid over items that must already exist. It also runs
    // when the query failed, with no items.
    TCustomGridStyle::Load();
}

void TNUStyleData::Reload()
{
    // Load returns at once while the loaded mark is set, so it has to be cleared first.
    SetLoaded(false);
    Load();
}

// Covers a code that was not in the table at the last Load. The item is appended, so indexes given
// out earlier stay valid until the next reload.
int TNUStyleData::EnsureItem(int code, int nuType)
{
    Load();
    int index = IndexOf(code);
    if (index >= 0)
        return index;
    index = Count();
    index_.insert(code, index);
    codes_ << code;
    types_ << nuType;
    AddItem(ItemWithDefaults(code, nuType));
    // What the settings already hold for the code.
    ReadItem(Item(index));
    return index;
}

void TNUStyleData::TakeDefaults()
{
    Load();
    for (int i = 0; i < Count(); ++i) {
        TStyleItem& item = Item(i);
        // Compared before the defaults are overwritten, since afterwards the old ones are gone. If
        // the default colour goes from 255 to 128, an item with 255 follows to 128, while one with
        // its own colour 0 keeps it.
        const bool equal = StyleEqualsDefaults(item);
        const TStyleItem fresh = ItemWithDefaults(codes_.at(i), types_.at(i));
        item.DefKind = fresh.DefKind;
        item.DefColor = fresh.DefColor;
        item.DefStyle = fresh.DefStyle;
        if (equal) {
            item.Kind = item.DefKind;
            item.Color = item.DefColor;
            item.Style = item.DefStyle;
        }
    }
}

int TNUStyleData::GetRowStyleIndex(const TLwDataSet& dataset, int row) const
{
    int column = dataset.FieldIndex(QStringLiteral("NuCode"));
    if (column < 0)
        column = dataset.FieldIndex(QStringLiteral("Code"));
    if (column < 0)
        return -1;
    return IndexOf(dataset.RowValue(row, column).toInt());
}

bool TNUStyleData::EditCodeStyle(int code, int nuType, const QString& name)
{
    const int index = EnsureItem(code, nuType);
    // The dialog works on a copy, so cancelling leaves the code's item as it was and the name
    // never replaces its key as the caption.
    TStyleItem copy = Item(index);
    copy.Caption = name;
    TCodeStyle scratch(copy);
    if (!TDistTypeCfgForm::Run(scratch))
        return false;
    TStyleItem& item = Item(index);
    item.Kind = scratch.Item(0).Kind;
    item.Color = scratch.Item(0).Color;
    item.Style = scratch.Item(0).Style;
    Save();
    return true;
}

bool TNUStyleData::EditDefaults()
{
    if (!defaults_.Configure())
        return false;
    // The mark is cleared so that one reset acts once. The settings of the codes must go before
    // Reload, which would otherwise read the old looks back in.
    if (defaults_.ResetMark) {
        defaults_.ResetMark = false;
        ClearSettings();
        Reload();
    }
    TakeDefaults();
    Save();
    return true;
}
