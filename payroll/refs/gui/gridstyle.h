#pragma once

#include "libmain/comp/lwcolor.h"

#include <QFont>
#include <QList>
#include <QString>

class TLwDataSet;
class TLwDBGrid;

// How rows of one kind stand out in a list: not at all, by text colour, by
// font style, or both.
enum class THighlightKind : int { None = 0, Color = 1, Style = 2, ColorAndStyle = 3 };

// One kind of row: its caption (shown in the dialog, and the settings key),
// and its highlight with the defaults it returns to.
struct TStyleItem {
    QString Caption;
    THighlightKind DefKind = THighlightKind::None;
    THighlightKind Kind = THighlightKind::None;
    TColor DefColor = clWindowText;
    TColor Color = clWindowText;
    int DefStyle = 0; // font style bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    int Style = 0;

    bool UsesColor() const { return Kind == THighlightKind::Color || Kind == THighlightKind::ColorAndStyle; }
    bool UsesStyle() const { return Kind == THighlightKind::Style || Kind == THighlightKind::ColorAndStyle; }
};

// The highlight of the row kinds of a list window. A window owns a style of
// its own class (which tells each row's kind), lets it style every cell of
// its grid, and opens the dialog "Выделение" to change it. The choice is kept
// per class in the user's settings file, section "GridStyle_" + class name;
// only what differs from the defaults is stored.
class TCustomGridStyle {
public:
    struct TDefault {
        const char16_t* caption;
        TColor color;
        int style;
    };
    // Every item gets its caption, colour and style as default and value;
    // kinds start at "none".
    TCustomGridStyle(QString className, std::initializer_list<TDefault> items);
    virtual ~TCustomGridStyle();
    TCustomGridStyle(const TCustomGridStyle&) = delete;
    TCustomGridStyle& operator=(const TCustomGridStyle&) = delete;

    // The kind of the dataset's row as an index into the items; negative for
    // none.
    virtual int GetRowStyleIndex(const TLwDataSet& dataset, int row) const = 0;
    virtual QString GetSectionName() const { return QStringLiteral("GridStyle_") + className_; }
    virtual QFont MapStyle(const TLwDataSet& dataset, int item, const QFont& font) const;
    virtual TColor MapColor(const TLwDataSet& dataset, int item, TColor color) const;

    // Loads once; later calls do nothing.
    virtual void Load();
    // Writes only where a settings file exists.
    virtual void Save();
    // Opens "Выделение"; true when it was closed with OK.
    virtual bool Configure();
    void ClearSettings();

    // Makes the grid draw its rows in this style.
    void Attach(TLwDBGrid* grid);
    // The font and text colour of a cell of the grid's row (see Attach).
    void ApplyRowStyle(const TLwDBGrid& grid, int row, bool current, bool marked, QFont& font, QColor& textColor);

    int Count() const { return int(items_.size()); }
    TStyleItem& Item(int index) { return items_[index]; }
    const TStyleItem& Item(int index) const { return items_[index]; }
    bool Loaded() const { return loaded_; }
    // Set by "По умолчанию" in the dialog: owners may reset what they derive.
    bool ResetMark = false;
    // Colour and font style may both be chosen.
    int Options = 3;

protected:
    // Styles whose kinds come from data build their items themselves.
    void ClearItems() { items_.clear(); }
    void AddItem(const TStyleItem& item) { items_.append(item); }
    // The next Load reads the settings again.
    void SetLoaded(bool on) { loaded_ = on; }
    // The item's kind, colour and style as the settings keep them.
    void ReadItem(TStyleItem& item) const;

private:
    QString className_;
    QList<TStyleItem> items_;
    bool loaded_ = false;
};

// Font style bits of a Qt font and back.
int FontStyleBits(const QFont& font);
void ApplyFontStyleBits(QFont& font, int bits);
