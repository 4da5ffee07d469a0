#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class ILwDBGrid;
class QAction;
class QComboBox;
class QToolBar;
class TLwDataSet;

// "Поиск": the program's one find dialog. It searches the rows of a grid's
// dataset for a text in one column or in all visible ones, with the
// program-wide options (direction, kind of match, case, search while typing,
// centring) that the per-user settings keep, and keeps a history of the last
// 14 texts. Component names: ButtonBar with BtnDown, BtnLocator, BtnUp,
// BtnBegin, BtnMiddle, BtnEqual, BtnEnd, BtnCompare, BtnAvto, BtnCentered,
// BtnAll, BtnOk, BtnCancel; EText, EFields.
class TFormFind : public QDialog {
    Q_OBJECT

public:
    // Directions.
    enum { fdDown = 0, fdLocator = 1, fdUp = 2 };
    static constexpr int kHistorySize = 14;

    explicit TFormFind(QWidget* parent = nullptr);
    ~TFormFind() override;

    // The grid to search, the "Выбрать" button shown or not, the column's
    // field (-1: the grid's current one) and a character to start with.
    void Prepare(ILwDBGrid* grid, bool selectShown, int field, const QString& initialChar);
    // Forgets the grid.
    void Release();
    // Searches and shows "Нет текста!" or the miss message (not while
    // typing in locator mode with automatic search, nor with messages off).
    bool SearchText(const QString& text, int direction);
    bool SearchInColumns(const QString& text, int direction);

    void AddToHistory(const QString& text);
    int HistoryIndexOf(const QString& text) const;
    const QStringList& History() const { return history_; }

    // Runs the dialog modally (through the runner when one is set).
    int Run();
    // Closing adds the text to the history.
    void done(int result) override;

    // The field searched: -1 for all visible columns.
    int Field() const { return field_; }
    TLwDataSet* DataSet() const { return dataSet_; }
    ILwDBGrid* Grid() const { return grid_; }
    bool MessagesOn = false;

    QComboBox* EText() const { return eText_; }
    QComboBox* EFields() const { return eFields_; }
    QToolBar* ButtonBar() const { return buttonBar_; }
    QAction* Button(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddButton(const char* name, const QString& caption, const QString& hint, int image, bool checkable);
    void LoadOptions();
    void StoreOptions();
    void TextChanged(const QString& text);
    void FieldsChanged(int index);
    bool EnterPressed();

    QToolBar* buttonBar_;
    QComboBox* eText_;
    QComboBox* eFields_;
    QList<QAction*> directionButtons_;
    QList<QAction*> matchButtons_;
    QStringList history_;
    ILwDBGrid* grid_ = nullptr;
    TLwDataSet* dataSet_ = nullptr;
    QList<int> columnFields_;
    int field_ = -1;
    QString initialChar_;
    int prevTextLength_ = 0;
    bool loading_ = false;
};

// The dialog, made on first use and kept for the rest of the program.
TFormFind* FindForm();
// Frees the dialog (the end of the program, and tests).
void FreeFindForm();

// The grid has an open dataset with rows and at least one column.
bool CanFindInGrid(const ILwDBGrid* grid);
// Opens the dialog on the grid; true when it closed with "Выбрать".
bool ShowFindDialog(ILwDBGrid* grid, bool selectShown, int field, const QString& initialChar);
// Searches the last text downwards without the dialog; with no last text
// the dialog opens instead. True when found (or the dialog closed with
// "Выбрать").
bool ShowFindNext(ILwDBGrid* grid, bool selectShown, int field);

// Searches the rows of data for text in the display texts of the
// ";"-separated fields: direction 1 from the first row, 0 from the next
// row, 2 back from the previous one; mode as TextMatches. Found: the row is
// current, foundField names the field. Sets LastFindText.
bool LocateDataSetText(const QString& text, const QString& fieldNames, TLwDataSet& data, int direction, int mode,
                       bool caseSensitive, QString& foundField);
