/*
 * Stacks up to two drill-down postings lists in one modal window. The constructor builds a
 * vertical splitter with two hidden panels; ShowPostingsView has RunOnPanel place each given list
 * on its panel and run it, puts the caption together and then runs the window. Once placed, a list
 * belongs to its panel and is destroyed with the window.
 */
#include "payroll/accounting/gui/postingsview.h"

#include "libmain/comp/modalrunner.h"
#include "payroll/accounting/gui/postingsums.h"

#include <QSplitter>
#include <QVBoxLayout>

TFormViewProv::TFormViewProv(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormViewProv"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);
    // A hidden panel takes no room in the splitter, so a list given alone gets the whole height.
    // RunOnPanel shows only the panel it fills.
    for (QWidget** panel : {&upper_, &lower_}) {
        *panel = new QWidget(splitter_);
        auto* panelLayout = new QVBoxLayout(*panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        splitter_->addWidget(*panel);
        (*panel)->hide();
    }
    upper_->setObjectName(QStringLiteral("PanelUp"));
    lower_->setObjectName(QStringLiteral("PanelDown"));
    resize(1000, 640);
}

void TFormViewProv::RunOnPanel(TGridProvDblClick& drill, QWidget* panel)
{
    // The drill-down holds its list by QPointer, so the list may be gone already; the panel then
    // stays hidden.
    TGridProvBySum* list = drill.List();
    if (!list)
        return;
    // On the panel the list is a part of the view, not a window of its own.
    list->IsChild = false;
    list->setParent(panel, Qt::Widget);
    // Needs a panel that has a layout, as the constructor gives both of them.
    panel->layout()->addWidget(list);
    panel->show();
    drill.Execute();
}

void ShowPostingsView(TGridProvDblClick* upper, const QString& upperCaption, TGridProvDblClick* lower,
                      const QString& lowerCaption, QWidget* parent)
{
    if (!upper && !lower)
        return;
    TFormViewProv view(parent);
    // The handle between the panels shows only while both are there.
    view.Splitter()->setHandleWidth(upper && lower ? 5 : 0);
    QString caption;
    if (upper) {
        caption = upperCaption;
        view.RunOnPanel(*upper, view.UpperPanel());
    }
    if (lower) {
        // Captions "A" and "B" give "A сверху  - B снизу "; a single caption is used as it is.
        caption = caption.isEmpty()
                      ? lowerCaption
                      : caption + QStringLiteral(" сверху  - ") + lowerCaption + QStringLiteral(" снизу ");
        view.RunOnPanel(*lower, view.LowerPanel());
    }
    view.setWindowTitle(caption);
    RunModal(view);
}
