#pragma once

#include <QFont>
#include <QHash>
#include <QMenuBar>
#include <QString>

class QMenu;

// The menu bar of the list windows. A shown bar measures the titles of all
// its items again whenever one of its items changes, while a list switches
// its menus on and off by the dozen as its rows come and go: a change that
// leaves every item's size as it was (enabled or disabled, checked, a tip,
// data) only repaints the bar. A change of what an item shows (its text,
// icon, font or whether it is shown) lays the bar out as before; so does
// every change under a style sheet, whose rules may size a disabled item
// differently.
class TLwMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit TLwMenuBar(QWidget* parent = nullptr);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    // What of an item takes room on the bar.
    struct TItemLook {
        QString text;
        qint64 icon = 0;
        QFont font;
        const QMenu* menu = nullptr;
        bool visible = false;
        bool separator = false;
        bool operator==(const TItemLook& other) const = default;
    };
    static TItemLook LookOf(const QAction* action);
    // The items as the bar was last laid out with them.
    QHash<const QAction*, TItemLook> laidOut_;
};
