#pragma once

#include "libmain/forms/childformavto.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TGridColsSet;
class TGridCustomDataSet;
class TGridOrderBy;
class TDBFlt;
class TFltForm;
class TGridToolBarStyle;
class TLwDBGrid;
class TMTable;
class TSetOrder;

// Options of the "Программа" page that a program may not offer: a hidden
// option is neither shown, loaded nor written.
struct TStyleDialogFeatures {
    bool FltSynchroDates = true;
    bool FltBooleanAsCombo = true;
    bool FltSelectByNameFromRef = true;
    bool ControlRecNotFound = true;
    bool Word = false;
    bool Excel = true;
};
TStyleDialogFeatures& StyleDialogFeatures();

// "Общий стиль": the look of the program, or ("Настройка таблицы") the
// set-up of one list window. Pages:
// - PgGrid: the tool bar's style on a sample grid with a sample tool bar
//   (shown: "на правую кнопку мыши" puts the buttons into the grid's pop-up
//   menu; dock side; button look; relief; "Параметры по умолчанию" makes a
//   window follow the common style), and the window and grid fonts (menu);
// - PgCols, PgSort, PgFlt: a list window's columns, sort order, and its
//   filter in the filter window with the switch that asks it before the
//   list opens (shown by the caller);
// - PgGlbVar "Программа": program-wide options, written as 0/1 into the
//   program settings, the self-update path and the FTP settings (written to
//   the local settings file only; a stored password is never shown and is
//   written only when the user types one);
// - "Стиль": the skin (when the program uses skins), applied at once and
//   put back by Cancel.
// OK ("Применить") applies fonts and the tool-bar style to every open window.
class TFormLwStyle : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLwStyle(QWidget* parent = nullptr);
    ~TFormLwStyle() override;

    QTabWidget* PageControl1() const { return pageControl1_; }
    QWidget* PgGrid() const { return pgGrid_; }
    QWidget* PgCols() const { return pgCols_; }
    QWidget* PgSort() const { return pgSort_; }
    QWidget* PgFlt() const { return pgFlt_; }
    QWidget* PgGlbVar() const { return pgGlbVar_; }
    // The skin page, or nullptr when the program uses no skins.
    QWidget* PgSkin() const { return pgSkin_; }
    // Shows or hides a page (the tab with it).
    void SetPageVisible(QWidget* page, bool on);
    bool PageVisible(QWidget* page) const;

    QComboBox* EVisible() const { return eVisible_; }
    QComboBox* EBarAlign() const { return eBarAlign_; }
    QComboBox* EBarDisplayMode() const { return eBarDisplayMode_; }
    QCheckBox* CbFlat() const { return cbFlat_; }
    QWidget* PDef() const { return pDef_; }
    QCheckBox* BtnDef() const { return btnDef_; }
    TLwDBGrid* Grid() const { return grid_; }
    QToolBar* ButtonBar() const { return buttonBar_; }
    QMainWindow* Docks() const { return docks_; }
    QMenu* BtnMenu() const { return btnMenu_; }
    QMenuBar* MainMenu() const { return mainMenu_; }
    QCheckBox* EFltCall() const { return eFltCall_; }
    // An option of the "Программа" page by its component name.
    QCheckBox* Option(const QString& name) const;
    QLineEdit* EUpdateFile() const { return eUpdateFile_; }
    QLineEdit* EFtpHost() const { return eFtpHost_; }
    QLineEdit* EFtpUsername() const { return eFtpUsername_; }
    QLineEdit* EFtpPassword() const { return eFtpPassword_; }
    QLineEdit* EFtpDir() const { return eFtpDir_; }
    QListWidget* SkinList() const { return skinList_; }
    QLabel* SkinLabel() const { return skinLabel_; }
    // The column, sort and filter pages' windows once they are open.
    TGridColsSet* ColsForm() const;
    TGridOrderBy* OrderForm() const;
    TFltForm* FltForm() const;
    QWidget* PFltClient() const { return pFltClient_; }

    // What the caller sets before the run.
    void SetToolBarStyle(TGridToolBarStyle* style) { style_ = style; }
    TGridToolBarStyle* ToolBarStyle() const { return style_; }
    void SetListWindow(TGridCustomDataSet* window);
    void SetOrder(TSetOrder* order) { order_ = order; }
    // The list's filter, edited on PgFlt in the filter window; Cancel puts
    // back the values it had when the page opened.
    void SetFilter(TDBFlt* filter) { filter_ = filter; }
    void SetFilterCallEnabled(bool on);
    void SetFilterCall(bool on);
    bool GetFilterCall() const;

    // The style into the controls (effective values), and back.
    void ShowToolBarStyle(const TGridToolBarStyle& style);
    void StoreToolBarStyle();
    // The controls follow the sample tool bar; fromBar: the user moved or
    // closed it.
    void ToolBarChanged(bool fromBar);
    // The index of EBarAlign for the sample tool bar's dock.
    int GetAlignIndex() const;
    void EBarAlignChange();
    void EBarDisplayModeChange();
    void EVisibleChange();
    void CbDefClick();
    void FontFormClick();
    void FontGridClick();

    // Skins.
    void ShowSkinFolder(const QString& file);
    void ChooseSkinFile();
    void SkinListClick();
    void ApplySkin();
    void SystemStyleClick();

    // Update settings.
    void BtnUpdFileClick();
    void EUpdateFileExit();
    void BtnFtpTestClick();

    void ApplyModeToControls() override;
    bool ApplyRec(int state, TTableRec* rec) override;
    void CancelRec(int state, TTableRec* rec) override;
    // The filter page's fields must pass their checks.
    bool CanSave() override;

    // Runs the dialog modally (through the runner when one is set); true on
    // OK.
    bool Execute();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A check box of the "Программа" page and the setting it edits.
    struct OptionBox {
        QCheckBox* box;
        QString section;
        QString key;
        bool* global;      // the program-wide option it mirrors
        bool shown;        // the program offers it
        bool word = false; // written by the Word options' own writer
        bool excel = false;
    };
    void BuildGridPage();
    void BuildProgramPage();
    void BuildSkinPage();
    void LoadProgramOptions();
    void StoreProgramOptions();
    void StoreUpdateSettings();
    void OpenPageForms();
    void DockToolBar(int index);
    void SetSameWidth();
    void SetButtonsLook();
    static void ArrangeGroupBox(QGroupBox* group);

    QMenuBar* mainMenu_;
    QTabWidget* pageControl1_;
    QWidget* pgGrid_;
    QWidget* pgCols_;
    QWidget* pgSort_;
    QWidget* pgFlt_;
    QWidget* pgGlbVar_;
    QWidget* pgSkin_ = nullptr;
    QComboBox* eVisible_;
    QComboBox* eBarAlign_;
    QComboBox* eBarDisplayMode_;
    QCheckBox* cbFlat_;
    QWidget* pDef_;
    QCheckBox* btnDef_;
    QMainWindow* docks_;
    TLwDBGrid* grid_;
    std::unique_ptr<TMTable> mtable1_;
    QToolBar* buttonBar_;
    QMenu* btnMenu_;
    QCheckBox* eFltCall_;
    QWidget* pFltClient_;
    QList<OptionBox*> options_;
    QList<QGroupBox*> optionGroups_;
    QLineEdit* eUpdateFile_;
    QLineEdit* eFtpHost_;
    QLineEdit* eFtpUsername_;
    QLineEdit* eFtpPassword_;
    QLineEdit* eFtpDir_;
    QLineEdit* skinFolder_ = nullptr;
    QListWidget* skinList_ = nullptr;
    QLabel* skinLabel_ = nullptr;
    bool skinBusy_ = false;
    QString skinAtShow_;
    TGridToolBarStyle* style_ = nullptr;
    QPointer<TGridCustomDataSet> listWindow_;
    TSetOrder* order_ = nullptr;
    QPointer<TGridColsSet> colsForm_;
    QPointer<TGridOrderBy> orderForm_;
    TDBFlt* filter_ = nullptr;
    QPointer<TFltForm> fltForm_;
    bool barEventsAttached_ = false;
    int lastArea_ = -1;
};

// The dialog over a tool-bar style (the main window passes the common one):
// the "Программа" page is shown for the common style (in the customer mode
// "ZOZ" only when the program was started with the switch "Style"), the
// skin page with it when the program uses skins. True on OK.
bool ShowCommonStyleDialog(TGridToolBarStyle& style);
