#pragma once

#include "libmain/filter/dbflt.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TFltGrid;
class TIniFltItem;
class TLwFormIni;

// The window in which the user edits a filter: the filter grid with buttons
// to apply ("Применить", F2), cancel ("Отказ", F10), bring back the values
// of the opening ("Вернуть") and switch every field off ("Выключить"), and
// a combo of the filter's named configurations with a menu to save, rename,
// delete, reload them and mark the default, and the auto-save switch.
//
// It runs as a modal dialog (ExecFltDialog) or embedded in a page of another
// window (Embed), whose host decides the result.
class TFltForm : public QDialog {
    Q_OBJECT
public:
    explicit TFltForm(QWidget* parent = nullptr);
    ~TFltForm() override;

    TDBFlt* Filter() const { return filter_; }
    // Binds a filter (nullptr unbinds): the grid shows it, the configuration
    // combo lists its configurations and the state is kept for "Вернуть".
    void SetFilter(TDBFlt* filter);
    // The grid's Modified while a filter is bound, else the value saved
    // when the window closed.
    bool Changed() const;
    // Puts the state of the binding back (painting suspended); an embedding
    // host calls it when the user cancels its own dialog.
    void RestoreSnapshot();
    // Runs the filter's OnCheckField over the fields the user edits; a
    // refusal shows the field's line and the handler's message: false.
    bool CheckFields();
    // Places the window into a page of a host: no apply and cancel buttons,
    // no border, filling the host.
    void Embed(QWidget* host);
    bool Embedded() const { return embedded_; }

    TFltGrid* Grid() const { return grid_; }
    QComboBox* ConfigCombo() const { return eVal_; }
    QMenu* FltMenu() const { return fltMenu_; }
    // The named configuration chosen in the combo; -1 for "<Без имени>".
    int SelectedConfig() const;
    // Writes the state as the chosen configuration or, with none, as the
    // unnamed one, when "Автосохранение" is ticked.
    void SaveLastConfig();
    // The hint window of the field under the mouse, when shown.
    QWidget* HintWindow() const { return hint_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens the window, never beyond the screen, until its columns show
    // the field names and values of the lines shown.
    void FitToLines();
    void FillConfigs(bool useDefault);
    void UpdateMenu();
    void ChooseConfig(int comboIndex, bool force);
    void SaveConfig();
    void SaveConfigAs();
    void RenameConfig();
    void DeleteConfig();
    void ToggleDefault();
    void ToggleAutoSave();
    void Apply();
    void Reset();
    void UpdateHiddenCount();
    void ShowFieldProperties();
    void ShowHint(const QPoint& viewportPos);
    void HideHint();
    QString SizeKey() const;

    QPointer<TDBFlt> filter_;
    TIniFltItem* item_ = nullptr;
    QStringList snapshot_;
    bool changedAtClose_ = false;
    bool cancelled_ = false;
    bool embedded_ = false;
    bool closed_ = false;
    int shownConfig_ = 0;
    bool hintMayHide_ = false;

    QWidget* pServ_;
    QToolButton* btnSets_;
    QComboBox* eVal_;
    TFltGrid* grid_;
    QLabel* lUsrCnt_;
    QWidget* pBtn_;
    QPushButton* butReset_;
    QPushButton* btnClear_;
    QPushButton* butOk_;
    QPushButton* butCancel_;
    QTimer* timer_;
    TLwFormIni* formIni_;
    QMenu* fltMenu_;
    QAction* nSave_;
    QAction* nSaveAs_;
    QAction* nRename_;
    QAction* nDel_;
    QAction* nReload_;
    QAction* nDef_;
    QAction* nSaveLast_;
    QPointer<QWidget> hint_;
};

// Edits the filter in a modal filter window; changed tells whether a field
// was changed. True when the window closed with "Применить".
bool ExecFltDialog(TDBFlt* filter, bool& changed);
