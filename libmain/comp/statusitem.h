#pragma once

#include <QLabel>
#include <QList>

// An item of a window's status line: it reads as plain text even where its
// bar is disabled (the bar only shows values, nobody clicks it), and when the
// line is too narrow it shows as much of its text as fits with "…", the
// whole text in its tip, instead of being pushed out of sight.
class TStatusItem : public QLabel {
    Q_OBJECT
public:
    explicit TStatusItem(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as the user sees it now, elided or whole.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A strip of status items that takes the room its bar gives it and shares it
// among the items: short items stay whole and the longest give way, each to
// the same width, so a narrow window elides rather than hides.
class TStatusStrip : public QWidget {
    Q_OBJECT
public:
    explicit TStatusStrip(QWidget* parent = nullptr);

    TStatusItem* AddItem(const QString& name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    QList<TStatusItem*> items_;
};
