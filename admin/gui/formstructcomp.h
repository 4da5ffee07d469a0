#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;
class TLwQuery;

// The two comparisons of the imported structure description with the live
// database. Each window is made on first use and kept, so the next opening
// shows the previous choices; "Выполнить" shows the differences in a list
// ("Различий не обнаружено." when there are none).

// "Сверка по наличию объектов": which tables, routines, triggers and types
// the description has and the database lacks, or the other way round.
class TFObjComp : public QDialog {
    Q_OBJECT

public:
    explicit TFObjComp(QWidget* parent = nullptr);
    ~TFObjComp() override;

    QGroupBox* RgObjects() const { return rgObjects_; }
    QGroupBox* RgCheck() const { return rgCheck_; }
    QRadioButton* Object(int index) const;
    QRadioButton* Check(int index) const;
    QPushButton* BtnRun() const { return btnRun_; }
    QPushButton* BtnClose() const { return btnClose_; }
    // The caption of the last result shown.
    const QString& ResultCaption() const { return resultCaption_; }

    void Run();

private:
    QGroupBox* rgObjects_;
    QGroupBox* rgCheck_;
    QPushButton* btnRun_;
    QPushButton* btnClose_;
    QString resultCaption_;
};

// "Сверка структуры таблиц": the columns of one table (or of all when the
// name is empty) the database lacks, whose type or size differ, or that the
// description lacks; a missing column can be added from the result.
class TFTblComp : public QDialog {
    Q_OBJECT

public:
    explicit TFTblComp(QWidget* parent = nullptr);
    ~TFTblComp() override;

    QComboBox* CBItem() const { return cbItem_; }
    QRadioButton* Check(int index) const;
    QPushButton* BtnRun() const { return btnRun_; }
    QPushButton* BtnClose() const { return btnClose_; }
    const QString& ResultCaption() const { return resultCaption_; }

    // The database's tables, the name typed before kept current.
    void FillTables();
    void Run();

private:
    void AddColumn(TLwQuery& result);

    QComboBox* cbItem_;
    QGroupBox* rgCheck_;
    QPushButton* btnRun_;
    QPushButton* btnClose_;
    QString resultCaption_;
};

void ShowObjComp(QWidget* owner);
void ShowTblComp(QWidget* owner);

// The items of "Структура БД" that change the description.
void PrepareStructDBOutCommand();
void ExportStructDBCommand();
void ImportStructDBCommand();
