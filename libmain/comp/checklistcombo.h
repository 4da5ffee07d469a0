#pragma once

#include <QComboBox>
#include <QVariant>

class QMenu;

// A drop-down list of check boxes. The box shows the checked items' texts
// joined by ","; a click on an item (or the space bar on it) checks or
// unchecks it and leaves the list open; the list's pop-up menu has
// "Включить все" and "Выключить все". The list is as wide as the box.
class TCheckListCombo : public QComboBox {
    Q_OBJECT

public:
    explicit TCheckListCombo(QWidget* parent = nullptr);

    void AddCheckItem(const QString& text, const QVariant& data, bool checked);
    bool IsItemChecked(int index) const;
    void SetItemChecked(int index, bool checked);
    void SetAllChecked(bool checked);
    // The data of the checked items, in the list's order.
    QVariantList CheckedData() const;
    QString CheckedText() const;
    QMenu* ListMenu() const { return menu_; }
    void showPopup() override;

signals:
    void CheckedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Toggle(const QModelIndex& index);

    QMenu* menu_;
};
