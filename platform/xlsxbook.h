#pragma once

#include <QString>

#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// How a cell of a new workbook looks. Number formats are the invariant codes
// a workbook stores ("#,##0.00;-#,##0.00;"), whatever the reader's locale.
struct TXlsxStyle {
    enum HAlign { hGeneral, hLeft, hCenter, hRight };
    enum VAlign { vBottom, vTop, vCenter };

    QString NumberFormat;
    HAlign Horizontal = hGeneral;
    VAlign Vertical = vBottom;
    bool Wrap = false;
    bool Bold = false;
    double FontSize = 0; // 0: the workbook's default
    // Thin lines on the sides of the cell.
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;

    friend bool operator==(const TXlsxStyle&, const TXlsxStyle&) = default;
};

class TXlsxBook;

// One worksheet of a TXlsxBook; rows and columns count from 0.
class TXlsxSheet {
public:
    void WriteNumber(int row, int column, double value, const TXlsxStyle& style = {});
    void WriteText(int row, int column, const QString& text, const TXlsxStyle& style = {});
    // An empty cell that still shows its style (lines, format).
    void WriteBlank(int row, int column, const TXlsxStyle& style = {});
    // One cell over the range, holding the text.
    void Merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
               const TXlsxStyle& style = {});
    // Height in points.
    void SetRowHeight(int row, double points);
    // Width in characters of the default font.
    void SetColumnWidth(int firstColumn, int lastColumn, double characters);
    void SetLandscape(bool landscape);
    // Page margins in millimetres.
    void SetMargins(double left, double right, double top, double bottom);
    // The rows printed at the top of every page.
    void RepeatRows(int firstRow, int lastRow);

private:
    friend class TXlsxBook;
    TXlsxSheet(TXlsxBook& book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
    void Check(int error, const char* what) const;

    TXlsxBook& book_;
    lxw_worksheet* sheet_;
};

// A new .xlsx workbook written to a file when closed. Errors of the writer
// throw Exception with a Russian message naming the file.
class TXlsxBook {
public:
    // How the cells arrive. kRowsInOrder: every row is written after the
    // rows above it are complete (a list exported top to bottom), so each
    // row goes to the file as the next begins and the book holds one row in
    // memory, not all of them; a write to a row above the current one then
    // fails with the writer's error.
    enum TRowOrder { kAnyOrder, kRowsInOrder };
    explicit TXlsxBook(const QString& path, TRowOrder order = kAnyOrder);
    ~TXlsxBook();
    TXlsxBook(const TXlsxBook&) = delete;
    TXlsxBook& operator=(const TXlsxBook&) = delete;

    // Without a name the sheet is "Лист<n>", n its place in the book from 1.
    TXlsxSheet& AddSheet(const QString& name = QString());
    // Writes the file; nothing can be added afterwards.
    void Close();

    // The height in points of a row nobody sized.
    static constexpr double kDefaultRowHeight = 15.0;

private:
    friend class TXlsxSheet;
    lxw_format* Format(const TXlsxStyle& style);

    QString path_;
    lxw_workbook* book_ = nullptr;
    std::vector<std::unique_ptr<TXlsxSheet>> sheets_;
    // A book holds few distinct styles and asks for one per cell: a short
    // list searched from the last one found beats building a key a cell.
    std::vector<std::pair<TXlsxStyle, lxw_format*>> formats_;
    size_t lastFormat_ = 0;
};
