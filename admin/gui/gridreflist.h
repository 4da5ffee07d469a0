#pragma once

#include "admin/admreflist.h"
#include "libmain/forms/gridtools.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Справочники": the registered books in a tree on the left, the rows of the
// chosen book's table on the right. "Изменить" replaces the current entry's
// code in every dependent table, "Удалить" deletes it when nothing uses it;
// "Утилиты" marks the unused entries and deletes the marked ones not in
// use.
class TGridRefList : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRefList(QWidget* parent = nullptr);
    ~TGridRefList() override;

    QTreeWidget* RefTree() const { return refTree_; }
    QLabel* LbSelectedRef() const { return lbSelectedRef_; }
    QPushButton* BtnDepend() const { return btnDepend_; }
    QAction* BtnCheck() const { return btnCheck_; }
    QAction* NMarkUnused() const { return nMarkUnused_; }
    QAction* NUnmarkKept() const { return nUnmarkKept_; }
    QAction* NDeleteMarked() const { return nDeleteMarked_; }
    // The current book; an empty table while none is chosen.
    const TRegRefNode& CurrentBook() const { return book_; }

    int Execute() override;
    void PrepareQuery() override;
    void DoAfterOpen() override;
    void RebuildColumns() override;
    bool ExecuteOperation(int code) override;
    bool DoAction(int code) override;

    // The tree built again from the registry, the current book's node
    // chosen again.
    void FillRefTree();
    // Makes the book of the node current and shows its rows.
    void ChooseBook(QTreeWidgetItem* node);
    // "Проверка использования": true when the entry is used.
    bool CheckCurrentUsage();
    // "Изменить": the replacement window over the current entry.
    bool ReplaceRefCode();
    // "Удалить": the usage check, then the question, then the deletion.
    bool DeleteCurrentEntry();
    // "Отметить неиспользуемые", "Снять отметку с неудаленных" and "Удалить
    // отмеченные"; false when refused (the user was told why).
    bool MarkUnused();
    bool UnmarkKept();
    bool DeleteMarked();
    // "Зависимости": the dependency list of the current book.
    void ShowDependencies();

private:
    // The rows marked, in marking order.
    QList<int> MarkedRows() const;
    TRefEntry CurrentEntry() const;
    QString BookCaption() const;

    QTreeWidget* refTree_;
    QLabel* lbSelectedRef_;
    QPushButton* btnDepend_;
    QAction* btnCheck_;
    QAction* nMarkUnused_;
    QAction* nUnmarkKept_;
    QAction* nDeleteMarked_;
    TRegRefNode book_;
};

// "Проставление новых значений": the code columns of one entry with the
// value each is to be replaced by (0: kept); the ellipsis of a row, or a
// double click, picks the new value from the book.
class TGridChgCode_ : public QDialog {
    Q_OBJECT

public:
    TGridChgCode_(const QString& database, const QString& table, const QList<TCodeChange>& rows,
                  QWidget* parent = nullptr);

    QTableWidget* Table() const { return table_; }
    QPushButton* BtnOk() const { return btnOk_; }
    // The rows with the values entered.
    QList<TCodeChange> Rows() const;
    // Picks the row's new value from the book (every row of the same
    // column takes it); false when nothing was chosen.
    bool PickNewCode(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString database_;
    QString book_;
    QList<TCodeChange> rows_;
    QTableWidget* table_;
    QPushButton* btnOk_;
};

// "Выберите новое значение": the rows of a book to choose a code from.
class TGridSelCode_ : public TGridTools {
    Q_OBJECT

public:
    TGridSelCode_(const QString& table, const QString& keyColumn, QWidget* parent = nullptr);
    void PrepareQuery() override;
    void RebuildColumns() override;

private:
    QString table_;
};
