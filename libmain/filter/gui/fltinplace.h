#pragma once

#include "libmain/comp/typesearchlist.h"

#include <QLineEdit>

#include <functional>

class TFltGrid;
class TFltGridRow;
class TFltInplace;

// The drop-down list of the value editor; a mouse release closes it,
// accepting inside it.
class TFltPopupListbox : public TTypeSearchList {
    Q_OBJECT
public:
    explicit TFltPopupListbox(TFltInplace* editor);
};

// The value editor of the filter grid, shown over the value cell of the
// current line. Its style comes from the line: a plain text box, a box with
// a chooser button (right), with a drop-down list of the field's choices
// (button right), or a check box (left) on the value.
class TFltInplace : public QLineEdit {
    Q_OBJECT
public:
    explicit TFltInplace(TFltGrid* grid);
    ~TFltInplace() override;

    int EditStyle() const { return editStyle_; }
    void SetEditStyle(int style);
    bool ListVisible() const { return listVisible_; }
    // Created the first time the style is a drop-down list.
    TFltPopupListbox* List() const { return list_; }

    // Takes the style and text of the line (nullptr: none).
    void UpdateContents(TFltGridRow* row);
    void DropDown();
    // Takes the selected item into the line when accepting.
    void CloseUp(bool accept);
    // Asks the field to show its chooser under the editor.
    void EditButtonClick();
    // The area of the button or check box in the editor.
    QRect ButtonRect() const;
    // Replaces the clipboard's lines by one text joined with the field's
    // separator (string fields), then pastes.
    void PasteJoined();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    TFltGridRow* Row() const;
    void ToggleCheck();
    void UpdateMargins();
    void CopyText();
    bool ButtonHit(const QPoint& pos) const;

    TFltGrid* grid_;
    TFltPopupListbox* list_ = nullptr;
    int editStyle_ = 0;
    bool listVisible_ = false;
    bool pressed_ = false;
    bool overButton_ = false;
};
