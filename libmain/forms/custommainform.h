#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <functional>

class QAction;
class QMenu;
class TLwSkin;
class TCustomArm;
class TCustomRef;
class TLwTBItemRef;
class TRecSource;
class TFldRec;
struct TLwFormClass;

// The base of the programs' main windows: creates the program's workstation,
// runs its start chain when first shown, and its finish when closed. The
// window opens centred at a size fitted to the screen; once the start has
// read the user's settings it takes the place where the user left it, and
// keeps the new place when closed.
//
// Its menu bar holds "Справочники" (the books the program lists, each opened
// after the user's access is checked), "Окна", "Помощь" (the about box, and
// the update of the program when a download source is set) and "Выход".
// Closing asks first when the settings say so (GlbMainAskOnExit).
class TCustomMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TCustomMainForm(QWidget* parent = nullptr);
    ~TCustomMainForm() override;

    // Runs the start chain of the current workstation once; false when the
    // program must end (the application is then told to quit). After a
    // start the reference menu is built.
    bool StartArm();
    bool Started() const { return started_; }
    // The workstation's finish, when this window started it.
    virtual void FinishArm();

    QMenu* RefMenu() const { return nmfRef_; }
    QMenu* HelpMenu() const { return nHelp_; }
    QAction* AboutItem() const { return nAbout_; }
    QAction* FtpLoadItem() const { return nFtpLoadExe_; }
    QAction* ExitItem() const { return nmfExit_; }

    // The reference menu from GetRefNumbers.
    virtual void BuildRefMenu();
    // Descendants append the numbers of their books; 0 is a separator.
    virtual void GetRefNumbers(QMenu* menu, QList<int>& numbers)
    {
        Q_UNUSED(menu);
        Q_UNUSED(numbers);
    }
    // An item for each number that the registry or the current database's
    // book list knows (under its caption); unknown numbers are skipped.
    virtual void AddRefItems(QMenu* menu, const QList<int>& numbers);
    virtual TLwTBItemRef* CreateRefItem(const QString& caption, int number);
    // The book's list window, opened from this window.
    virtual void OpenRef(TCustomRef* book, int style);
    // What a click on a reference item does: the book is opened when the
    // user has access to it; a book that is missing or closed to the user
    // is refused with a message and its item hidden.
    virtual void OpenRefItem(QAction* item);
    // The book of the number opened as its reference item opens it (other
    // windows' buttons to a book go this way); false when the book is
    // missing or closed to the user, which the user is told.
    bool OpenRefNumber(int number);
    // The direct item of the menu (the reference menu by default) with the
    // number; nullptr when none.
    QAction* FindRefItem(int number, QMenu* menu = nullptr) const;
    void SetRefItemImage(int number, int imageIndex);
    // The window of the class for the key: a list window is executed and
    // its answer returned, any other window is shown modally.
    int ShowChild(const TLwFormClass& formClass, int key = 0);

    // Finds the window of the class opened from the main window under key, or
    // creates it (owned by the application); true when it was created.
    bool FindOrCreateChild(const TLwFormClass& formClass, QWidget*& form, int key = 0);
    // FindOrCreateChild makes a new window on every request.
    bool NewInstance = false;
    // The "Окна" menu of the menu bar, added on first use.
    QMenu* WindowMenu();
    // The item of that name that AddMenu, AddItem, InsertItem or RegisterItem
    // made known (menus too: their menu action); nullptr when none.
    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;

    // The size of a first start: 1000 × 700, less where the screen's free
    // area is smaller (90 % of it then), never below 640 × 480.
    static QSize DefaultSize(const QRect& available);

signals:
    void startFinished(bool ok);

protected:
    // A menu known by its name: a submenu of parent, or a free menu (for the
    // menu bar) when parent is nullptr.
    QMenu* AddMenu(QMenu* parent, const QString& name, const QString& caption);
    // An item known by its name at the end of menu (a free item when menu is
    // nullptr); a click runs action, or RunItem when there is none.
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption,
                     const std::function<void()>& action = nullptr);
    // As AddItem without action, placed before `before` (at the end when nullptr).
    QAction* InsertItem(QMenu* menu, QAction* before, const QString& name, const QString& caption);
    // Makes an item made elsewhere known under its object name, or a menu
    // made elsewhere under name.
    void RegisterItem(QAction* item);
    void RegisterMenu(const QString& name, QMenu* menu);
    // Every item known by name, menus' actions included.
    const QHash<QString, QAction*>& Items() const { return items_; }
    // What a click on an item without its own action does; nothing here.
    virtual void RunItem(QAction* item) { Q_UNUSED(item); }
    // Hears every record change of source after the handler it had; that
    // handler is given back when this window goes, since the source (the
    // program's current values) outlives it.
    void ChainRecordChanged(TRecSource& source, const std::function<void(TRecSource*, TFldRec*)>& handler);

    // Called after a successful start, before the reference menu is built:
    // descendants build their menus here.
    virtual void AfterStart();
    virtual void ShowAbout();
    // The download of the program into its master copy; the window closes
    // when it succeeded.
    virtual void LoadExeFromFtp();
    void showEvent(QShowEvent* event) override;
    // Closes the windows opened from the main window first; one that refuses
    // keeps the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceAtDefault();
    // Back to the default place when the restored one is off every screen or
    // too small to use.
    void KeepOnScreen();

    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    struct TChainedSource {
        TRecSource* source;
        std::function<void(TRecSource*, TFldRec*)> previous;
    };
    QList<TChainedSource> chained_;
    bool started_ = false;
    bool startTried_ = false;
    QMenu* windowMenu_ = nullptr;
    TLwSkin* skin_ = nullptr;
    QMenu* nmfRef_ = nullptr;
    QMenu* nHelp_ = nullptr;
    QAction* nAbout_ = nullptr;
    QAction* nFtpLoadExe_ = nullptr;
    QAction* nmfExit_ = nullptr;
};

// Installs the framework's windows into the workstation's services (help
// window, error handler, main-window caption).
void InstallArmWindows();
