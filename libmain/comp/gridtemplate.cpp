/*
 * Turns column strings into column templates, builds a grid's columns from them and carries the
 * user's layout to and from the per-user settings. The strings are parsed and sorted into
 * templates_, and ApplyToGrid then replaces the grid's columns with that list. Later changes live
 * in the grid itself, except that a hidden column keeps its width and colours in its template,
 * which is where SaveToIni looks for them. LoadFromIni only adjusts columns that already exist, so
 * the definitions have to be applied before a stored layout is loaded.
 */
#include "libmain/comp/gridtemplate.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/settings/lwinifile.h"
#include "platform/exception.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// Reads ";"-separated tokens one after another; past the end every token is
// empty.
class Tokens {
public:
    explicit Tokens(const QString& line) : parts_(line.split(u';')) {}
    QString Next() { return pos_ < parts_.size() ? parts_[pos_++] : QString(); }
    qsizetype Count() const { return parts_.size(); }

private:
    QStringList parts_;
    qsizetype pos_ = 0;
};

[[noreturn]] void ThrowFormatError(const QString& line)
{
    throw Exception(QStringLiteral("Неверный формат в строке ") + line + QStringLiteral(".Должно быть \"")
                    + QLatin1String(kColumnStringPattern) + u'"');
}

// toInt must accept the whole token, so "12px" or an empty width fails; the error quotes the full
// column string, not the token.
int ToIntOrThrow(const QString& token, const QString& line)
{
    bool ok = false;
    const int value = token.toInt(&ok);
    if (!ok)
        ThrowFormatError(line);
    return value;
}

bool IsAscii(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

// A colour token of a column string: only named colours count; a number
// without a name gives the default.
TColor ColumnStringColor(const QString& token, TColor def)
{
    const TColor color = StringToColor(token);
    // The conversion above runs first, so a token that is no colour at all still raises its own
    // error instead of falling back to def.
    return IsNamedColor(color) ? color : def;
}

} // namespace

// Tokens are consumed strictly in order, so a skipped optional part shifts the later ones unless
// its place is left empty. With widthUnit 7, "Name;T.NAME;12;3;;clRed" gives field NAME, width 84,
// index 3, a visible column and clRed as text colour.
TColTemplate ParseColumnString(const QString& line, int widthUnit)
{
    TColTemplate t;
    Tokens tokens(line);
    t.title = tokens.Next();
    t.fieldName = tokens.Next().trimmed();
    // Only a pure ASCII name loses its prefix, up to the first dot; a name with other letters may
    // contain a dot of its own and is kept whole.
    if (IsAscii(t.fieldName)) {
        const qsizetype dot = t.fieldName.indexOf(u'.');
        if (dot >= 0)
            t.fieldName = t.fieldName.mid(dot + 1).trimmed();
    }
    t.width = ToIntOrThrow(tokens.Next().trimmed(), line) * widthUnit;
    const QString fourth = tokens.Next().trimmed();
    // An empty fourth token stands for both index and visibility: the next token is then already
    // the text colour. The index stays -1, which LoadTemplates replaces by the line's position.
    if (!fourth.isEmpty()) {
        QString visibility;
        if (fourth.compare(QLatin1String("v"), Qt::CaseInsensitive) == 0) {
            visibility = fourth;
        } else {
            t.index = ToIntOrThrow(fourth, line);
            visibility = tokens.Next().trimmed();
        }
        t.visible = visibility != QLatin1String("v");
    }
    const QString text = tokens.Next().trimmed();
    if (!text.isEmpty())
        t.textColor = ColumnStringColor(text, clWindowText);
    const QString back = tokens.Next().trimmed();
    if (!back.isEmpty())
        t.color = ColumnStringColor(back, clWindow);
    return t;
}

TGridTemplate::TGridTemplate(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("GridTemplate"));
}

// Looked up afresh on each call because gridObject_ is a QPointer that turns null when the widget
// is destroyed; callers have to test the result.
ILwDBGrid* TGridTemplate::GridInterface() const
{
    return SupportsGridView(gridObject_.data());
}

void TGridTemplate::SetGrid(QObject* grid)
{
    if (grid == gridObject_)
        return;
    if (grid && !SupportsGridView(grid))
        throw Exception(QStringLiteral("(TGridTemplate) not Component is ILwDBGrid"));
    // Template widths were turned into pixels when the strings were parsed. A grid set afterwards
    // receives those pixels unchanged, even if its font has another average width.
    gridObject_ = grid;
    ApplyToGrid();
}

int TGridTemplate::AvgCharWidth() const
{
    ILwDBGrid* grid = GridInterface();
    return grid ? GridAvgCharWidth(grid) : 10;
}

void TGridTemplate::SetDefFields(const QStringList& lines)
{
    // The test for empty templates lets the same list be tried again after a failed load or after
    // ClearTemplates.
    if (lines == defFields_ && !templates_.empty())
        return;
    SetDefFieldsFrom(lines);
}

void TGridTemplate::SetDefFieldsFrom(const QStringList& lines)
{
    // Loading comes first so that defFields_ changes only when it succeeds. After a throw it still
    // names the previous list, while templates_ may be empty.
    LoadTemplates(lines, true);
    defFields_ = lines;
}

void TGridTemplate::LoadTemplates(const QStringList& lines, bool apply)
{
    // Cleared before parsing, while the new templates gather in a local list: an exception from
    // any line leaves templates_ empty rather than half filled.
    templates_.clear();
    const int unit = AvgCharWidth();
    std::vector<TColTemplate> loaded;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        TColTemplate t = ParseColumnString(line, unit);
        // The position counts blank lines too, so a string after a blank one gets a gap in the
        // numbering; only the relative order matters for the sort.
        if (t.index == -1)
            t.index = static_cast<int>(i);
        while (t.fieldName.endsWith(u' '))
            t.fieldName.chop(1);
        // A column string may name a sort order ("Name DESC").
        if (t.fieldName.size() > 5 && t.fieldName.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
            t.fieldName.chop(5);
        loaded.push_back(std::move(t));
    }
    // Stability decides ties between given and default indexes. Three strings with indexes none,
    // none and 0 become 0, 1, 0 and end up in the order first, third, second.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const TColTemplate& a, const TColTemplate& b) { return a.index < b.index; });
    templates_ = std::move(loaded);
    if (apply)
        ApplyToGrid();
}

void TGridTemplate::SortByIndex()
{
    std::stable_sort(templates_.begin(), templates_.end(),
                     [](const TColTemplate& a, const TColTemplate& b) { return a.index < b.index; });
}

// With duplicate field names the first template wins. The pointer goes into templates_, so it must
// not be kept across a reload, a sort, an added template or a clear.
TColTemplate* TGridTemplate::FindTemplate(const QString& fieldName)
{
    for (auto& t : templates_)
        if (t.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Gives the grid a positive width: the sign is dropped and 0 becomes ten average characters. The
// grid is used without a test, so callers must have checked that there is one.
void TGridTemplate::SetColumnWidthChecked(TLwGridColumn* column, int width)
{
    width = std::abs(width);
    GridInterface()->SetColumnWidth(column, width == 0 ? 10 * AvgCharWidth() : width);
}

void TGridTemplate::ApplyToGrid()
{
    ILwDBGrid* grid = GridInterface();
    if (!grid || templates_.empty())
        return;
    // Each way out after this call has to pass EndColumnsUpdate, which is why the catch block ends
    // the update before it rethrows.
    grid->BeginColumnsUpdate();
    try {
        grid->ClearColumns();
        for (const auto& t : templates_) {
            TLwGridColumn* column = grid->AddColumn();
            grid->SetColumnFieldName(column, t.fieldName);
            grid->SetColumnCaption(column, t.title);
            // A column of the definitions is as wide as they say, and never
            // narrower than its title: a cut title reads as another word.
            const int width = t.width == 0 ? 10 * AvgCharWidth() : std::abs(t.width);
            // Zero was replaced before this comparison on purpose. With an average of 7 and a
            // title of 50 pixels, width 0 gives max(70, 50) = 70; comparing the raw 0 would give
            // 50.
            SetColumnWidthChecked(column, std::max(width, GridTitleWidth(grid, t.title)));
            grid->SetColumnVisible(column, t.visible);
            grid->SetColumnTextColor(column, t.textColor);
            grid->SetColumnColor(column, t.color);
        }
    } catch (...) {
        grid->EndColumnsUpdate();
        throw;
    }
    grid->EndColumnsUpdate();
}

void TGridTemplate::HideColumn(int index)
{
    ILwDBGrid* grid = GridInterface();
    if (!grid || index < 0 || index >= grid->GetColumnCount() || grid->GetColumnCount() <= 1)
        return;
    TLwGridColumn* column = grid->GetColumn(index);
    // SaveToIni writes a hidden column's width from its template, so the width on screen is copied
    // there before the column disappears.
    if (TColTemplate* t = FindTemplate(grid->GetColumnFieldName(column)))
        t->width = grid->GetColumnWidth(column);
    grid->SetColumnVisible(column, false);
}

void TGridTemplate::ShowAllColumns()
{
    ILwDBGrid* grid = GridInterface();
    if (!grid)
        return;
    grid->BeginColumnsUpdate();
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        grid->SetColumnVisible(column, true);
        if (grid->GetColumnWidth(column) <= 0)
            grid->SetColumnWidth(column, 10 * AvgCharWidth());
    }
    grid->EndColumnsUpdate();
}

// A class TOrdersForm with the grid Grid1 and the suffix Small gives "OrdersForm_Grid1_Small".
// Renaming the class or the grid therefore detaches the layouts already stored.
QString TGridTemplate::SectionName(const QString& suffix) const
{
    ILwDBGrid* grid = GridInterface();
    if (!grid)
        return QString();
    QString owner;
    if (QObject* o = grid->GetOwnerComponent())
        owner = QString::fromLatin1(o->metaObject()->className());
    if (owner.startsWith(u'T'))
        owner.remove(0, 1);
    QString section = owner + u'_' + grid->GetName();
    if (!suffix.isEmpty())
        section += u'_' + suffix;
    return section;
}

namespace {

// Writes both colours or neither, so the number of tokens tells ApplyStoredColumn what a value
// holds.
QString ColourSuffix(TColor text, TColor back)
{
    if (text == clWindowText && back == clWindow)
        return QString();
    return u';' + ColorToString(text) + u';' + ColorToString(back);
}

} // namespace

void TGridTemplate::SaveToIni(const QString& suffix)
{
    ILwDBGrid* grid = GridInterface();
    TLwIniFile* ini = UserSettings();
    if (!grid || !ini)
        return;
    const QString section = SectionName(suffix);
    // Erasing first drops the keys of columns the grid no longer has. The keys are then written in
    // grid order, because LoadFromIni takes column positions from the order of the keys.
    ini->EraseSection(section);
    if (Version > 0)
        ini->WriteInteger(section, QStringLiteral("__Version"), Version);
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        const QString field = grid->GetColumnFieldName(column).trimmed();
        if (field.isEmpty())
            continue;
        // The forms are "120", "120;v", "120;text;back" and "120;v;text;back". A visible column is
        // stored as it stands in the grid; a hidden one takes width and colours from its template,
        // or only the grid's width when it has none.
        QString value;
        if (grid->GetColumnVisible(column)) {
            value = QString::number(grid->GetColumnWidth(column))
                    + ColourSuffix(grid->GetColumnTextColor(column), grid->GetColumnColor(column));
        } else if (const TColTemplate* t = FindTemplate(field)) {
            value = QString::number(t->width) + QStringLiteral(";v") + ColourSuffix(t->textColor, t->color);
        } else {
            value = QString::number(grid->GetColumnWidth(column)) + QStringLiteral(";v");
        }
        ini->WriteString(section, field, value);
    }
}

// Reads the forms SaveToIni writes. The caller must have checked the grid.
void TGridTemplate::ApplyStoredColumn(TLwGridColumn* column, const QString& value)
{
    ILwDBGrid* grid = GridInterface();
    // A width that is not a number keeps the column's present width, so a damaged value does not
    // stop the load.
    auto widthOf = [&](const QString& token) {
        bool ok = false;
        const int width = token.trimmed().toInt(&ok);
        return ok ? width : grid->GetColumnWidth(column);
    };
    if (!value.contains(u';')) {
        grid->SetColumnVisible(column, true);
        SetColumnWidthChecked(column, widthOf(value));
        return;
    }
    const QStringList tokens = value.split(u';');
    const qsizetype n = tokens.size();
    // Index of the first colour token: 1 in "120;text;back", moved to 2 by the "v" in
    // "120;v;text;back".
    qsizetype next = 1;
    if (n >= 2 && tokens[1].trimmed().compare(QLatin1String("v"), Qt::CaseInsensitive) == 0) {
        grid->SetColumnVisible(column, UsrColumns);
        next = 2;
    }
    SetColumnWidthChecked(column, widthOf(tokens[0]));
    TColor text = clWindowText;
    TColor back = clWindow;
    // With only two tokens, as in "120;v", there are no colours to read and the grid's colours
    // stay untouched.
    if (n == 3 || n == 4) {
        if (next < n)
            text = StringToColor(tokens[next]);
        if (next + 1 < n)
            back = StringToColor(tokens[next + 1]);
        grid->SetColumnTextColor(column, text);
        grid->SetColumnColor(column, back);
    }
    // Copies the hidden column's state into its template; otherwise the next SaveToIni would
    // replace the stored width and colours with those of the definitions.
    if (!grid->GetColumnVisible(column))
        if (TColTemplate* t = FindTemplate(grid->GetColumnFieldName(column))) {
            t->width = grid->GetColumnWidth(column);
            t->textColor = text;
            t->color = back;
        }
}

void TGridTemplate::LoadFromIni(const QString& suffix)
{
    ILwDBGrid* grid = GridInterface();
    TLwIniFile* ini = UserSettings();
    if (!grid || !ini)
        return;
    const QString section = SectionName(suffix);
    const int stored = ini->ReadInteger(section, QStringLiteral("__Version"), 0);
    // A section without __Version counts as version 0, so it is accepted only while Version is 0
    // or less.
    if (stored < Version)
        return;
    const QStringList keys = ini->ReadSection(section);
    const bool hasVersionKey = ini->ValueExists(section, QStringLiteral("__Version"));
    grid->BeginColumnsUpdate();
    try {
        // The version key alone is not a layout. Without this test a section holding nothing else
        // would hide the columns below.
        if (keys.size() > (hasVersionKey ? 1 : 0)) {
            const int count = std::min<int>(static_cast<int>(templates_.size()), grid->GetColumnCount());
            for (int i = 0; i < count; ++i) {
                TLwGridColumn* column = grid->GetColumn(i);
                const QString field = grid->GetColumnFieldName(column);
                const bool stored = std::any_of(keys.begin(), keys.end(), [&](const QString& key) {
                    return key.compare(field, Qt::CaseInsensitive) == 0;
                });
                // A column missing from the stored layout is hidden, or shown when UsrColumns is
                // set.
                if (!stored)
                    grid->SetColumnVisible(column, UsrColumns);
            }
        }
        // Moves columns one after another to their key's position. Without a version key, the keys
        // C, A, B on a grid A, B, C first move C to 0, giving C, A, B; A and B are then already in
        // place.
        for (qsizetype p = 0; p < keys.size(); ++p) {
            TLwGridColumn* column = FindColumnByFieldName(grid, keys[p]);
            if (!column)
                continue;
            ApplyStoredColumn(column, ini->ReadString(section, keys[p], QString()));
            if (!UsrColumns) {
                // The cap keeps the target on an existing column when the section has more keys
                // than the grid has columns.
                const int target = std::min<int>(static_cast<int>(p), grid->GetColumnCount() - 1);
                if (grid->GetColumnIndex(column) != target)
                    grid->SetColumnIndex(column, target);
            }
        }
    } catch (...) {
        grid->EndColumnsUpdate();
        throw;
    }
    grid->EndColumnsUpdate();
}

// There is no test for a change, so passing true again fits the columns again.
void TGridTemplate::SetAutoWidth(bool on)
{
    autoWidth_ = on;
    if (on)
        AutoFitColumns();
}

// Measures first and sets the widths in one update at the end. Every row of the dataset is visited
// for each column with a field, so the cost grows with rows times columns.
void TGridTemplate::AutoFitColumns()
{
    ILwDBGrid* grid = GridInterface();
    if (!grid)
        return;
    // Limits the data texts only, and not at all when it is 0 or less; a longer title may still
    // make a column wider.
    const int bound = MaxWidth * AvgCharWidth();
    const QFontMetrics cellMetrics(grid->GetFont());
    const int count = grid->GetColumnCount();
    // Widths stay 0 for columns without a field and when the dataset is absent or inactive; the
    // title then normally decides.
    std::vector<int> widths(count, 0);
    std::vector<int> fields(count, -1);
    std::vector<int> titles(count, 0);
    std::vector<TLwGridColumn*> columns(count, nullptr);
    for (int i = 0; i < count; ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        columns[i] = column;
        titles[i] = GridTitleWidth(grid, grid->GetColumnCaption(column));
        fields[i] = grid->GetColumnField(column);
    }
    TLwDataSet* data = GridDataSet(grid);
    if (data && data->Active()) {
        // A cell the list shows its own way is measured as shown: a row in
        // bold needs more room than its text in the grid's font, a text of
        // several lines the room of its widest line.
        QString text;
        QFont font;
        QFont ownFont;
        std::optional<QFontMetrics> ownMetrics;
        for (int row = 0; row < data->RowCount(); ++row)
            for (int i = 0; i < count; ++i) {
                if (fields[i] < 0)
                    continue;
                if (!grid->GetCellLook(row, columns[i], text, font)) {
                    widths[i] = std::max(widths[i], cellMetrics.horizontalAdvance(data->RowText(row, fields[i])));
                    continue;
                }
                // Metrics are rebuilt only when the font differs from the last special cell's,
                // which saves work when neighbouring cells share one.
                if (!ownMetrics || font != ownFont) {
                    ownFont = font;
                    ownMetrics.emplace(font);
                }
                for (const QStringView line : QStringView(text).split(u'\n'))
                    widths[i] = std::max(widths[i], ownMetrics->horizontalAdvance(line.toString()));
            }
    }
    // The cell draws its text inside the focus frame's margin on each side
    // and a grid line: a column as wide as its text alone would elide it.
    const int slack = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
    // With a margin of 2 the slack is 2 * (2 + 1) + 2 = 8. A text of 300 under a bound of 210 then
    // gives 218, and a title of 250 raises the column to 250.
    grid->BeginColumnsUpdate();
    for (int i = 0; i < count; ++i)
        SetColumnWidthChecked(grid->GetColumn(i),
                              std::max((bound > 0 ? std::min(widths[i], bound) : widths[i]) + slack, titles[i]));
    grid->EndColumnsUpdate();
}
