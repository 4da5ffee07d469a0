#pragma once

#include "libmain/containers/intarray.h"
#include "libmain/forms/editform.h"
#include "libmain/print/engine/gridprintparms.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTreeWidget;
class TLwQuery;

// The columns of a check list: the integer key and the text shown.
struct TLstTempl {
    QString KeyField;
    QString NameField;
};

// The check-list chooser: the rows of a query with check boxes; OK returns
// the codes of the checked rows as a comma list (ascending with
// SortSelection). "Скрывать невыбранные" lists only the chosen rows
// (kept per sub-type in the per-user settings), with "Внимание! Скрыто
// позиций: N" above the list; checks survive switching it. Search ("Поиск
// ...", Alt+F3, "Повтор", F3), "Все сбросить"/"Все установить" and "Сброс в
// файл" (the list as text) are in the menu.
class TSelLstForm : public TEditForm {
    Q_OBJECT
public:
    explicit TSelLstForm(QWidget* parent = nullptr);
    ~TSelLstForm() override;

    QLabel* LWarn() const { return lWarn_; }
    QTreeWidget* LView() const { return lView_; }
    TLwQuery& Query() const { return *query_; }
    QMenuBar* Menu() const { return menu_; }
    // A menu item by its component name (nFind, nFindOne, nAgain, nUtil,
    // nReset, nSet, nHide, nPrint).
    QAction* MenuItem(const QString& name) const;

    bool SortSelection = true;
    QString Title;
    QString KeyFieldName;
    QString NameFieldName;
    // Called for each chosen row with the query standing on it.
    std::function<void(TLwQuery& query)> OnSelectRow;
    TIntArray Selection;
    bool HideUnselected = false;

    virtual QString GetPrintCaption() const;
    // Reads the hiding choice of the sub-type.
    virtual void SetSubType(const QString& subType);
    virtual QString GetSubType() const { return subType_; }
    const QString& SelectedText() const { return selectedText_; }
    // Takes the chosen codes (a bad list chooses nothing), opens the query
    // and fills the list; a query that fails shows its error and leaves the
    // list empty.
    virtual void SetSelectedText(const QString& codes);
    virtual void FillList(bool initial);
    // The caption of a row; the base shows the name.
    virtual void FormatItem(int code, const QString& name, QString& caption);
    // Selects the first item from the start (or after the selected one)
    // whose caption holds FindText; "Искомая строка '<text>' не найдена"
    // when none does.
    virtual void FindNext(bool fromStart);
    virtual void BeforeOpenQuery() {}
    // Selection := the checked codes in list order (OnSelectRow for each),
    // sorted with SortSelection. False keeps the window open.
    virtual bool CollectSelection();

    QString FindText;
    bool FindMatchCase = false;
    bool FindWholeWord = false;

    // The menu commands.
    void FindOneClick();
    void AgainClick();
    void SetAllChecks(bool checked);
    void HideClick();
    void PrintClick();

    void done(int result) override;

private:
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption);
    QString SettingsSection() const;
    void SaveSettings();

    QMenuBar* menu_;
    QMenu* nFind_;
    QMenu* nUtil_;
    QMenu* nPrint_;
    TGridPrintParms printParms_;
    QAction* nHide_;
    QLabel* lWarn_;
    QTreeWidget* lView_;
    std::unique_ptr<TLwQuery> query_;
    QString subType_;
    QString selectedText_;
    bool settingsRead_ = false;
};

// Shows the chooser over the rows of sql (template: key and name columns)
// with codes checked; true on OK with codes := the chosen codes.
bool RunSelectList(bool showOk, const TLstTempl& templ, QString& codes, bool sort,
                   const std::function<void(TLwQuery&)>& onSelectRow, const QStringList& sql, const QString& caption);
// RunSelectList with the codes sorted.
bool SelectFromListDialog(bool showOk, const TLstTempl& templ, QString& codes,
                          const std::function<void(TLwQuery&)>& onSelectRow, const QStringList& sql,
                          const QString& caption);
