/*
 * Draws a strip of line numbers and a right-edge line around a plain-text editor. The strip is a
 * child widget lying in a left viewport margin, and it hands its paint event back to the editor,
 * which knows the text blocks. Scrolling and repainting reach it through updateRequest, and
 * UpdateGutterGeometry places it again when the width or the editor's size changes.
 */
#include "libmain/sqlmon/gui/sqledit.h"

#include "libmain/comp/bracketmatcher.h"
#include "libmain/comp/sqlhighlighter.h"

#include <QPainter>
#include <QTextBlock>

class TSqlEditGutter : public QWidget {
public:
    explicit TSqlEditGutter(TSqlEdit* editor) : QWidget(editor), editor_(editor)
    {
        setObjectName(QStringLiteral("Gutter"));
    }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->PaintGutter(event); }

private:
    TSqlEdit* editor_;
};

TSqlEdit::TSqlEdit(QWidget* parent, bool highlighted) : QPlainTextEdit(parent), gutter_(new TSqlEditGutter(this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    SetEditorFont(DefaultSqlEditorFont());
    // A plain editor leaves both pointers null, which callers of Highlighter() and Brackets() must
    // expect.
    if (highlighted) {
        highlighter_ = new TSqlHighlighter(document());
        brackets_ = new TBracketMatcher(this, highlighter_);
    }
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // A non-zero dy means a vertical scroll: the painted numbers are shifted along with the
        // text. Otherwise only the rows that changed are painted again.
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    UpdateGutterGeometry();
}

TLwFont DefaultSqlEditorFont()
{
    TLwFont font;
    font.Name = QStringLiteral("Courier New");
    font.Pitch = TFontPitch::fpFixed;
    font.SetSize(10);
    return font;
}

void TSqlEdit::SetEditorFont(const TLwFont& font)
{
    font_ = font;
    setFont(font.ToQFont());
}

void TSqlEdit::SetGutterWidth(int pixels)
{
    gutterWidth_ = pixels;
    UpdateGutterGeometry();
}

void TSqlEdit::SetGutterColor(TColor color)
{
    gutterColor_ = color;
    gutter_->update();
}

void TSqlEdit::SetRightEdge(int column)
{
    rightEdge_ = column;
    viewport()->update();
}

// Counts characters, so a tab moves the column by one.
int TSqlEdit::CaretColumn() const
{
    return textCursor().positionInBlock() + 1;
}

int TSqlEdit::CaretLine() const
{
    return textCursor().blockNumber() + 1;
}

void TSqlEdit::UpdateGutterGeometry()
{
    // The margin and the strip must have the same width: with 30 the text starts 30 pixels in,
    // right beside the strip. A negative width counts as 0.
    const int width = gutterWidth_ > 0 ? gutterWidth_ : 0;
    setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), width, area.height());
    gutter_->setVisible(width > 0);
}

void TSqlEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    UpdateGutterGeometry();
}

void TSqlEdit::PaintGutter(QPaintEvent* event)
{
    QPainter p(gutter_);
    p.fillRect(event->rect(), ToQColor(gutterColor_));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            p.drawText(0, top, gutter_->width() - 4, height, Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}

void TSqlEdit::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (rightEdge_ <= 0)
        return;
    QPainter p(viewport());
    // Follows horizontal scrolling through the content offset. With an 8-pixel M, a margin of 4
    // and no scrolling, column 80 gives 4 + 640 = 644. The line matches the column only in a
    // fixed-pitch font.
    const int x = qRound(contentOffset().x() + document()->documentMargin()
                         + fontMetrics().horizontalAdvance(QString(rightEdge_, u'M')));
    p.setPen(QColor(Qt::lightGray));
    p.drawLine(x, event->rect().top(), x, event->rect().bottom());
}
