#pragma once

#include "libmain/comp/lwcolor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class ILwDBGrid;
class TLwIniFile;

// One column as a column string declares it.
struct TColTemplate {
    QString title;
    QString fieldName;
    int width = 0; // pixels
    int index = -1;
    bool visible = true;
    TColor textColor = clWindowText;
    TColor color = clWindow;
};

// The pattern every column string follows; the format error quotes it.
inline constexpr const char* kColumnStringPattern =
    "Title;[Prefix.]FieldName;Width[;Index][;v(V)][;TextColor][;FonColor]";

// Parses "Title;[Prefix.]FieldName;Width[;Index][;v(V)][;TextColor][;FonColor]";
// the width is multiplied by widthUnit. Throws Exception "Неверный формат в
// строке ..." for a width or index that is not an integer, and the colour
// conversion error for a colour that is not one.
TColTemplate ParseColumnString(const QString& line, int widthUnit);

// The columns of a grid declared as column strings, with the user's layout
// (widths, hidden columns, order, colours) kept in the per-user settings
// file. Works on any grid through its grid interface.
class TGridTemplate : public QObject {
    Q_OBJECT

public:
    explicit TGridTemplate(QObject* parent = nullptr);

    // The grid (a widget offering the grid interface); throws Exception
    // "(TGridTemplate) not Component is ILwDBGrid" for any other widget.
    // Setting it applies the templates.
    void SetGrid(QObject* grid);
    QObject* Grid() const { return gridObject_; }
    ILwDBGrid* GridInterface() const;

    const QStringList& DefFields() const { return defFields_; }
    // Parses the strings, sorts the columns by index and rebuilds the grid's
    // columns; nothing when the list is the same. A bad string leaves no
    // templates (the grid keeps its columns) and throws.
    void SetDefFields(const QStringList& lines);
    // The same, also for an equal list.
    void SetDefFieldsFrom(const QStringList& lines);
    const std::vector<TColTemplate>& Templates() const { return templates_; }
    // Case ignored; nullptr when no column shows the field.
    TColTemplate* FindTemplate(const QString& fieldName);

    int Version = 0;
    // A stored layout neither hides nor reorders columns.
    bool UsrColumns = false;
    // Upper bound of fitted widths, in average characters.
    int MaxWidth = 30;
    bool AutoWidth() const { return autoWidth_; }
    // Fits the widths to the data when it becomes true.
    void SetAutoWidth(bool on);

    void ApplyToGrid();
    // The templates without touching the grid (the column-set dialog
    // rebuilds both side by side).
    void ClearTemplates() { templates_.clear(); }
    void AddColumnTemplate(const TColTemplate& column) { templates_.push_back(column); }
    // Stable: equal indexes keep their order.
    void SortByIndex();
    // Remembers the width of the column in its template and hides it; only
    // while the grid has more than one column.
    void HideColumn(int index);
    void ShowAllColumns();

    // The section of the stored layout: the grid owner's class name without
    // its "T", "_", the grid's name, and "_" suffix when there is one.
    QString SectionName(const QString& suffix) const;
    // Store and restore the layout in UserSettings (nothing without it or
    // without grid). A stored layout of a lower version is ignored.
    void SaveToIni(const QString& suffix);
    void LoadFromIni(const QString& suffix);

    // Width of "Woqi" div 4 in the grid's font; 10 without grid.
    int AvgCharWidth() const;
    // Column titles and the display texts of every row decide the widths,
    // bounded by MaxWidth average characters.
    void AutoFitColumns();

private:
    void LoadTemplates(const QStringList& lines, bool apply);
    void SetColumnWidthChecked(class TLwGridColumn* column, int width);
    void ApplyStoredColumn(class TLwGridColumn* column, const QString& value);

    QPointer<QObject> gridObject_;
    QStringList defFields_;
    std::vector<TColTemplate> templates_;
    bool autoWidth_ = false;
};
