/*
 * Turns a combo box into a list of items that can be checked independently. The check state lives
 * in the model under CheckStateRole; mouse, space bar and menu all change it through
 * SetItemChecked, which repaints the box and emits CheckedChanged. The event filter keeps the base
 * class from treating a click as a choice, and paintEvent shows the checked texts in place of the
 * current item.
 */
#include "libmain/comp/checklistcombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TCheckListCombo::TCheckListCombo(QWidget* parent) : QComboBox(parent), menu_(new QMenu(this))
{
    // AddCheckItem casts the model to this type without a check, so the model must not be replaced
    // by one of another kind.
    setModel(new QStandardItemModel(this));
    // The list's own handlers would take a click as a choice and close the
    // list; ours come first (filters run newest first).
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
    view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QAction* all = menu_->addAction(QStringLiteral("Включить все"));
    all->setObjectName(QStringLiteral("CheckAll"));
    connect(all, &QAction::triggered, this, [this] { SetAllChecked(true); });
    QAction* none = menu_->addAction(QStringLiteral("Выключить все"));
    none->setObjectName(QStringLiteral("UncheckAll"));
    connect(none, &QAction::triggered, this, [this] { SetAllChecked(false); });
    connect(view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(view()->viewport()->mapToGlobal(pos)); });
}

void TCheckListCombo::AddCheckItem(const QString& text, const QVariant& data, bool checked)
{
    auto* item = new QStandardItem(text);
    item->setData(data, Qt::UserRole);
    // Selectable is left out: an item can be checked but not selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    static_cast<QStandardItemModel*>(model())->appendRow(item);
    // The closed box shows the checked texts, so it is repainted; adding an item emits no
    // CheckedChanged.
    update();
}

bool TCheckListCombo::IsItemChecked(int index) const
{
    // An index out of range yields an empty value, which converts to 0 and so reads as unchecked.
    return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TCheckListCombo::SetItemChecked(int index, bool checked)
{
    // Setting the state an item already has is silent. SetAllChecked(true) on five items with two
    // checked thus emits the signal three times.
    if (index < 0 || index >= count() || IsItemChecked(index) == checked)
        return;
    setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    update();
    emit CheckedChanged();
}

void TCheckListCombo::SetAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        SetItemChecked(i, checked);
}

QVariantList TCheckListCombo::CheckedData() const
{
    QVariantList data;
    for (int i = 0; i < count(); ++i)
        if (IsItemChecked(i))
            data << itemData(i);
    return data;
}

QString TCheckListCombo::CheckedText() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (IsItemChecked(i))
            texts << itemText(i);
    return texts.join(u',');
}

void TCheckListCombo::Toggle(const QModelIndex& index)
{
    // A click on the empty area below the items gives an invalid index and changes nothing.
    if (index.isValid())
        SetItemChecked(index.row(), !IsItemChecked(index.row()));
}

bool TCheckListCombo::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (watched == view()->viewport()) {
        // Only a mouse event is one: the viewport sees paint and hover events too.
        const auto* mouse = mouseEvent ? static_cast<QMouseEvent*>(event) : nullptr;
        // The release does the toggling, and swallowing it keeps the list open. A double click
        // brings two releases, so it toggles twice and ends where it began.
        if (mouse && type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            Toggle(view()->indexAt(mouse->position().toPoint()));
            return true;
        }
        // Left presses and double clicks are swallowed without effect; other buttons pass through,
        // which leaves the right button to the context menu.
        if (mouse && mouse->button() == Qt::LeftButton)
            return true;
    } else if (watched == view() && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        Toggle(view()->currentIndex());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckListCombo::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // initStyleOption fills in the current item's text and icon; both are overridden because the
    // current item has no meaning here.
    option.currentText = CheckedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TCheckListCombo::showPopup()
{
    // Set at each opening, since the box may have been resized; equal minimum and maximum fix the
    // width.
    view()->setMinimumWidth(width());
    view()->setMaximumWidth(width());
    QComboBox::showPopup();
}
