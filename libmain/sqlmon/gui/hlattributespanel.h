#pragma once

#include "libmain/comp/sqlhighlighter.h"

#include <QGroupBox>
#include <QList>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QLabel;
class QListWidget;
class QVBoxLayout;

// " Параметры " of the editor settings dialogs: the list of a highlighter's
// attributes (eParams) and, for the one chosen, its colours ("Тон:",
// "Фон:", sForeColor and sBackColor with BtnForeColor and BtnBackColor
// "Выбрать") and style (cbBold "Ж", cbItalic "К", cbUnder "Ч", cbStrike
// "П"). Every change goes to the attribute at once and is announced by
// Changed.
class THlAttributesPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit THlAttributesPanel(QWidget* parent = nullptr);

    // The attributes shown (not owned); the first is chosen.
    void SetAttributes(const QList<TSqlHighlighterAttribute*>& attributes);
    QListWidget* Params() const { return eParams_; }
    // Where a dialog adds its own controls below the style.
    QVBoxLayout* Layout() const { return layout_; }
    TSqlHighlighterAttribute* Selected() const;

    // A colour sample: the colour, or the window's colour and "нет" for none.
    static void Paint(QLabel* shape, const QColor& color);
    static QLabel* Shape(const char* name, QWidget* parent);

signals:
    void Changed();

private:
    void ShowSelected();
    void ApplyStyle();
    void ChooseAttributeColor(bool foreground);

    QList<TSqlHighlighterAttribute*> attributes_;
    QVBoxLayout* layout_;
    QListWidget* eParams_;
    QLabel* sForeColor_;
    QLabel* sBackColor_;
    QCheckBox* cbBold_;
    QCheckBox* cbItalic_;
    QCheckBox* cbUnder_;
    QCheckBox* cbStrike_;
    QColor fore_;
    QColor back_;
};

// The buttons of the editor settings dialogs: BtnOk "Применить" accepts,
// BtnCancel "Отказ" rejects; put in a row at the end of layout.
void AddApplyCancelButtons(QDialog* dialog, QBoxLayout* layout);
