#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Использование разделов инициализации": which sections a module uses, or
// which modules use a section. The left grid ("Используются") shows what
// is linked to the chosen item, the right one ("Остальные") the rest;
// "Добавить" links the right grid's row, "Убрать" unlinks the left one's.
// Both buttons need the access level 2 of the sections' book (99).
class TFormLinkIni : public QDialog {
    Q_OBJECT

public:
    explicit TFormLinkIni(QWidget* parent = nullptr);

    QComboBox* CbAnalyse() const { return cbAnalyse_; }
    QComboBox* CBItem() const { return cbItem_; }
    QTableWidget* GridUsed() const { return gridUsed_; }
    QTableWidget* GridOther() const { return gridOther_; }
    QPushButton* BtnAdd() const { return btnAdd_; }
    QPushButton* BtnDel() const { return btnDel_; }

    // The access level of the sections' book, read when the window opens.
    int AccessLevel = 0;
    bool ByModules() const;
    // Reads the items and both grids again.
    void Reload();
    void ReloadGrids();
    void UpdateButtons();
    void AddLink();
    void RemoveLink();

private:
    void FillGrid(QTableWidget* grid, bool used);
    void Link(bool add);

    QComboBox* cbAnalyse_;
    QComboBox* cbItem_;
    QTableWidget* gridUsed_;
    QTableWidget* gridOther_;
    QPushButton* btnAdd_;
    QPushButton* btnDel_;
};

// Shows the window (made once, kept for the run) modally over the parent.
void ShowLinkIni(QWidget* parent);
// The window ShowLinkIni keeps; nullptr before the first.
TFormLinkIni* LinkIniForm();
// Frees the kept window (the end of a run).
void FreeLinkIniForm();

// "Задание текущего значения переменной": the value of one variable for
// the installation. "По умолчанию" copies the default, "Выполнить" stores
// the trimmed value through pIniWrite and closes only when it was stored.
class TFormValIni : public TChildFormAvto {
    Q_OBJECT

public:
    // Module, installation, section, section title, value name, value
    // title, default value, current value, description.
    explicit TFormValIni(const QStringList& values, QWidget* parent = nullptr);

    QLineEdit* EValue() const { return eValue_; }
    QPushButton* BtnDefault() const { return btnDefault_; }
    QString GetBaseCaption() const override;
    QString GetOkCaption() const override;
    bool CanSave() override;

private:
    QStringList values_;
    QLineEdit* eValue_;
    QPushButton* btnDefault_;
};

// "Значения переменных инициализации": every variable of the module of the
// chosen installation, with its default and the installation's value. The
// installation is chosen in the panel "Установка:"; "Изменить" opens the
// value dialog and, after it stored the value, the list is read again on
// the same variable.
class TFormGValIni : public TGridTools {
    Q_OBJECT

public:
    explicit TFormGValIni(QWidget* parent = nullptr);

    QComboBox* SpCmp() const { return spCmp_; }
    QString Module() const { return module_; }
    QString Installation() const { return installation_; }

    // Fills the panel with the installations (module\installation), keeping
    // the chosen one when it is still there; false when there is none.
    bool RefreshInstallations();
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool DoAction(int code) override;
    void DoAfterOpen() override;

private:
    void ChooseInstallation(int index);
    bool ChangeValue();

    QComboBox* spCmp_;
    QString module_;
    QString installation_;
    QString keepSection_;
    QString keepValue_;
};
