#pragma once

#include "libmain/comp/lwcolor.h"
#include "libmain/settings/gui/fontsettings.h"

#include <QPlainTextEdit>

class TBracketMatcher;
class TSqlHighlighter;

// The SQL editor of the SQL tools: a plain-text editor with the SQL
// highlighter, the bracket mark at the caret, a gutter of line numbers on
// the left and a right-edge line. Without a highlighter (the error text) it
// is a plain editor with the same look.
class TSqlEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSqlEdit(QWidget* parent = nullptr, bool highlighted = true);

    // nullptr for a plain editor.
    TSqlHighlighter* Highlighter() const { return highlighter_; }
    TBracketMatcher* Brackets() const { return brackets_; }

    // Gutter width in pixels; 0 or less hides it.
    int GutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int pixels);
    TColor GutterColor() const { return gutterColor_; }
    void SetGutterColor(TColor color);
    // The column of the right-edge line; 0 or less hides it.
    int RightEdge() const { return rightEdge_; }
    void SetRightEdge(int column);

    // The font as the settings keep it; the editor shows it.
    const TLwFont& EditorFont() const { return font_; }
    void SetEditorFont(const TLwFont& font);

    // The caret as column and line, both from 1.
    int CaretColumn() const;
    int CaretLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TSqlEditGutter;
    void PaintGutter(QPaintEvent* event);
    void UpdateGutterGeometry();

    TSqlHighlighter* highlighter_ = nullptr;
    TBracketMatcher* brackets_ = nullptr;
    QWidget* gutter_;
    int gutterWidth_ = 30;
    TColor gutterColor_ = clBtnFace;
    int rightEdge_ = 80;
    TLwFont font_;
};

// Courier New, 10 points, fixed pitch.
TLwFont DefaultSqlEditorFont();
