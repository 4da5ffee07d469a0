#pragma once

#include "libmain/print/engine/prform.h"

#include <QAction>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QMenu;
class QObject;
class QWidget;

// A report's entry of a window's tool bar or menu: the report's name and the
// way it is produced (its output kind, 1 to 8; 0 none chosen). A top item
// with several kinds drops down its sub-items; a click on the top item
// itself produces its default kind.
class TRepMenuItem : public QAction {
    Q_OBJECT

public:
    explicit TRepMenuItem(QObject* owner);

    QString ReportName;
    int Kind = 0;
    // The drop-down of the kinds; nullptr on a plain button.
    QMenu* SubMenu() const { return subMenu_; }
    // The kinds' items in order (hidden ones included).
    QList<TRepMenuItem*> KindItems() const { return kindItems_; }
    // The sub-item produced by a click on the top item (shown in bold).
    bool IsDefaultItem = false;

private:
    friend class TRepCfgList;
    QMenu* subMenu_ = nullptr;
    QList<TRepMenuItem*> kindItems_;
};

// The window's handler: receives the clicked item.
using TRepMenuHandler = std::function<void(TRepMenuItem& item)>;

// The captions of the output kinds: 1 "Печать" ... 8 "Редакция шаблона
// Excel"; empty outside 1..8.
QString ReportKindCaption(int kind);

// Whether the user may edit report templates (kinds 7 and 8 are shown);
// true until the user's rights say otherwise.
bool& MayEditReportTemplates();

class TRepCfgList;
class TFormRepCfg;

// The settings of a registered report, kept in the program settings under
// its name: margins (print units), copies of a document and of a blank form,
// asking the count, orientation, date format, printer and paper, fonts.
class TRepCfg {
public:
    explicit TRepCfg(TRepCfgList* list = nullptr) : list_(list) {}
    virtual ~TRepCfg() = default;

    QString Name;
    QString Caption;
    // Makes the settings dialog (a TFormRepCfg when none is set).
    std::function<std::unique_ptr<TFormRepCfg>()> SettingsFormClass;
    // Makes the form report the settings print.
    std::function<std::unique_ptr<TPrTitleForm>()> ReportFormClass;
    int LMargin = 0;
    int TMargin = 0;
    int Count = 1;
    int BlankCount = 1;
    bool CountFromUser = false;
    bool CopiesByPrinter = false;
    // 0 the form's own, 1 portrait, 2 landscape.
    int Orientation = 0;
    bool HasOrientation = true;
    bool HasDateFmt = false;
    // 1: the document date with the month in words.
    int DateFmt = 0;
    bool HasFonts = false;
    int CurrentCount = 1;
    int CurrentBlankCount = 1;
    int PaperSize = -1;
    QString PrinterName;
    bool HasPrinter = false;

    // Renames; another report of that name: Exception "Отчет X уже есть".
    virtual void SetName(const QString& value);
    virtual bool Load();
    virtual void Save() const;
    // The settings dialog, unless the printer check refuses; true when the
    // user confirmed it (the settings then hold the choice; saving them is
    // the caller's business).
    virtual bool Edit();
    // Shows the dialog's controls this report has: the blank count, and the
    // date format only with HasDateFmt.
    virtual void AdjustForm(TFormRepCfg& dialog);
    // Prints the form (given, else made by formClass, else by
    // ReportFormClass) for a key (0: a blank form) with the settings;
    // false when nothing was printed. With HasFonts the stored blank font
    // goes to the title (and detail) band and the stored data font to the
    // data labels (Tag 1). The recorder's mode and copies, the printer and
    // its paper are put back whatever happens.
    virtual bool Print(const std::function<std::unique_ptr<TPrTitleForm>()>& formClass, int key, bool previewMode,
                       bool resetCount, TPrTitleForm* form = nullptr);

    // Asks the number of copies (AskCopies unless replaced).
    static std::function<bool(const QString& caption, int& count)>& CopiesAsker();

private:
    friend class TRepCfgList;
    TRepCfgList* list_;
};

// The program's registry of report settings and the builder of report menu
// items. No report registers settings yet: menus show the report's name.
class TRepCfgList {
public:
    TRepCfg* Add(const QString& name, const QString& caption = QString());
    // Takes a report's settings of a class of its own; Exception "Отчет X уже
    // есть" when the name is taken.
    TRepCfg* Add(std::unique_ptr<TRepCfg> item);
    // Forgets the report of that name (case ignored), if any.
    void Remove(const QString& name);
    int Count() const { return int(items_.size()); }
    TRepCfg* Item(int i) const { return items_.at(size_t(i)).get(); }
    void Clear() { items_.clear(); }
    // Case ignored; nullptr when none.
    TRepCfg* FindByName(const QString& name) const;
    // Exception "Отчет X не найден" when none.
    TRepCfg* GetByName(const QString& name) const;
    // Loads every entry; one that cannot be loaded is set in its dialog and
    // saved, and a dialog the user cancels stops the load with false.
    bool LoadAll();

    // A report item offering kinds (1..8): a drop-down of one sub-item a
    // kind, or a plain button when there is one kind.
    TRepMenuItem* AddReportMenuItem(QObject* owner, const QString& name, const TRepMenuHandler& onClick,
                                    const std::set<int>& kinds);
    TRepMenuItem* CreateReportItem(QObject* owner, const QString& name, const TRepMenuHandler& onClick);
    void AddKindItems(TRepMenuItem* parent, const QString& name, const TRepMenuHandler& onClick,
                      const std::set<int>& kinds);
    TRepMenuItem* AddKindItem(TRepMenuItem* parent, const QString& name, const TRepMenuHandler& onClick, int kind);

private:
    std::vector<std::unique_ptr<TRepCfg>> items_;
};

// The one registry of the program; the workstation's start loads it
// (LoadAll) before the sections.
TRepCfgList& RepCfgList();

// "Количество копий:": the count asked in a dialog; false on "Отмена".
bool AskCopies(const QString& caption, int& count);
