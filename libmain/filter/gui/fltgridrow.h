#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QChar;
class QPainter;
class TFltField;
class TFltGrid;

// How the value of a grid line is edited.
enum TFltEditStyle : int {
    fesNone = 0,   // a plain text box
    fesButton = 1, // a text box with a chooser button
    fesList = 2,   // a text box with a drop-down list of choices
    fesCheck = 3,  // a check box on the value
};

// One line of the filter grid: a field's own line (Item 0) or one of its
// detail lines (Item 1..RowCount). Everything it shows and changes goes
// through the field's row protocol with the line's Item.
class TFltGridRow {
public:
    TFltGridRow(TFltGrid* grid, TFltField* field, int item, int level);
    virtual ~TFltGridRow() = default;
    TFltGridRow(const TFltGridRow&) = delete;
    TFltGridRow& operator=(const TFltGridRow&) = delete;

    virtual int EditStyle() const;
    // The common image number of the cell button (styles 1 and 2).
    virtual int ButtonImage() const { return 32; }
    // A check box sits at the left, a button at the right.
    bool ButtonOnRight() const { return EditStyle() != fesCheck; }
    // The state a style-3 line shows, and its toggle.
    virtual bool CheckValue() const { return false; }
    virtual void ToggleCheck() {}
    // The value cannot be typed into (read-only field, check-box lines).
    virtual bool TextReadOnly() const;

    TFltGrid* Grid() const { return grid_; }
    TFltField* Field() const { return field_; }
    int Item() const { return item_; }
    int Level() const { return level_; }
    int DropDownCount() const { return 8; }

    QString Title() const;
    QString Text() const;
    void SetText(const QString& text);
    bool Checked() const;
    void SetChecked(bool on);
    bool Inverted() const;
    void SetInverted(bool on);
    bool HasPickList() const;
    bool HasEditButton() const;
    bool IsValidChar(QChar ch) const;
    // A line without a field counts as read-only.
    bool ReadOnly() const;
    bool ButtonAlways() const;
    QStringList ChoiceList() const;
    bool CanInvert() const;
    bool UsrVisible() const;
    // The line carries an expand glyph: the field's own line of a field
    // that can be expanded.
    bool HasGlyph() const;
    bool Expanded() const;
    // Toggles the field's expansion.
    void ToggleExpanded();
    // Computed each time: the field's own line needs the field and every
    // enclosing group shown and expanded; a detail line needs its field
    // expanded.
    bool IsVisible() const;

private:
    TFltGrid* grid_;
    TFltField* field_;
    int item_;
    int level_;
};

// The line of the kind of the field (the first matching kind wins).
std::unique_ptr<TFltGridRow> CreateFltGridRow(TFltGrid* grid, TFltField* field, int item, int level);

// The lines of a grid: one for every field line that may ever be shown.
class TFltGridRows {
public:
    explicit TFltGridRows(TFltGrid* grid) : grid_(grid) {}

    int Count() const { return static_cast<int>(rows_.size()); }
    TFltGridRow* Items(int index) const { return rows_.at(static_cast<size_t>(index)).get(); }
    void Add(TFltField* field, int item, int level);
    // Removes every line and the grid's change hook on their fields.
    void Clear();
    // The field was taken into the grid (its lines, or those of its
    // sub-fields, were added).
    void MarkWalked(const TFltField* field) { walked_.push_back(field); }
    bool Walked(const TFltField* field) const;
    // The lines shown, in order.
    std::vector<TFltGridRow*> VisibleRows() const;

private:
    TFltGrid* grid_;
    std::vector<std::unique_ptr<TFltGridRow>> rows_;
    std::vector<const TFltField*> walked_;
};
