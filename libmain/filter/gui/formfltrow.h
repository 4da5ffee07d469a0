#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFltField;
class TFltGrid;
class TFltGridRow;
class TFltSelect;
class TFltSelectionList;

// The properties of the field of the filter grid's current line that the
// grid itself does not offer: on/off and inversion, expansion, the matching
// options of a text condition, the logical operation of a group, inclusive
// numeric bounds, the wildcard and group options of a reference selection.
// It also hides the field from the grid or shows all hidden fields again.
// Every change reaches the field at once; there is no OK button. Hiding or
// showing fields closes the window with OK (the filter window then opens it
// again for the line that is current); "Закрыть", Esc and F10 close it with
// Cancel.
class TFormFltRow : public QDialog {
    Q_OBJECT
public:
    explicit TFormFltRow(QWidget* parent = nullptr);
    ~TFormFltRow() override;

    TFltGrid* Grid() const { return grid_; }
    // Refreshes the controls from the grid's current line.
    void SetGrid(TFltGrid* grid);
    // The grid's current line.
    TFltGridRow* Row() const;
    virtual void UpdateControls();
    // The list of the records chosen for a multiple reference selection;
    // nullptr until such a field was shown (or when no program registered
    // a list maker).
    QWidget* GridRef() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QWidget* AddPanel(const QString& name);
    QCheckBox* AddCheck(QWidget* panel, const QString& name, const QString& caption);
    // Runs a change of the field unless the controls are being refreshed:
    // the grid commits its editor first; afterwards the value cell is
    // repainted and the controls refreshed.
    void Change(const std::function<void(TFltField* field)>& change, bool commit = true);
    void ChangeSelect(const std::function<void(TFltSelect& field)>& change);
    // A check box or a labelled edit on an option of a reference selection.
    QCheckBox* AddSelectCheck(QWidget* panel, const QString& name, const QString& caption, bool TFltSelect::*option);
    QLineEdit* AddSelectText(QWidget* panel, const QString& name, const QString& caption, QString TFltSelect::*option);
    void BuildStrPanel();
    void BuildSelectPanels();
    // Shows the field's chosen records in the list (made on first need).
    void ShowSelection(TFltSelect* field);
    // The list's add operation: the field's chooser adds records to the
    // list, which then goes back to the field.
    void AddToSelection();
    void HideField();
    void ShowAll();
    void FieldsShownChanged();

    QPointer<TFltGrid> grid_;
    bool updating_ = false;

    QWidget* pIsOn_;
    QCheckBox* eIsOn_;
    QWidget* pInvert_;
    QCheckBox* eInvert_;
    QWidget* pExpanded_;
    QCheckBox* eExpanded_;
    QWidget* pIncBounds_;
    QCheckBox* eIncBounds_;
    QWidget* pStr_;
    QComboBox* eLike_;
    QCheckBox* eCaseSensitive_;
    QCheckBox* eAsterisk_;
    QCheckBox* eWithSeparator_;
    QLineEdit* eSeparator_;
    QPlainTextEdit* eMemo_;
    QWidget* pAsterisk_;
    QCheckBox* eRightAsteriskAdd_;
    QLineEdit* eRightAsterisk_;
    QCheckBox* eLeftAsteriskAdd_;
    QLineEdit* eLeftAsterisk_;
    QWidget* pByPath_;
    QCheckBox* eByPath_;
    QWidget* pFltLook_;
    QComboBox* eWithOR_;
    QWidget* pGridRef_;
    // Its widget belongs to the panel.
    TFltSelectionList* gridRef_ = nullptr;
    // The field whose records the list shows.
    QPointer<QObject> listField_;
    QWidget* panelBtn_;
    QPushButton* btnUsrVisible_;
    QPushButton* btnShowAll_;
    QPushButton* btnCancel_;
};
