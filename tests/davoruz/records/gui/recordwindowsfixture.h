#pragma once

#include "davoruz/core/incarm.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridtools.h"
#include "tests/davoruz/records/pfrrecords.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/previewpages.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>
#include <vector>

// The pension-fund records' windows of 2026 over the real server, for a clerk
// of the income place 1: what RunModal shows and the lists a window runs as
// choices are played by step_ (or closed) and named in opened_; the print
// previews the program shows are read into previews_ and closed, as the
// clerk closes them; the helpers drive a list as a clerk does.
class RecordWindowsFixture : public PfrRecordsTest {
protected:
    void SetUp() override
    {
        PfrRecordsTest::SetUp();
        IncMainParams() = TIncMainPars();
        IncMainParams().Year = 2026;
        IncMainParams().Place = 1;
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            if (auto* preview = qobject_cast<TPreviewForm*>(&dialog)) {
                previews_.append(ReadAndClosePreview(*preview));
                return;
            }
            opened_.append(dialog.objectName());
            if (step_)
                step_(dialog);
            else
                dialog.reject();
        });
        previousLists_ = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& window) {
            opened_.append(window.objectName());
            window.setResult(QDialog::Rejected);
            window.show();
            if (step_)
                step_(window);
            window.hide();
            return window.result();
        });
    }
    void TearDown() override
    {
        windows_.clear();
        SetModalRunner(previousLists_);
        driver_.reset();
        FreeTakenPrinterPreview();
        IncMainParams() = TIncMainPars();
        PfrRecordsTest::TearDown();
    }
    // A list window of the kind, opened as the main window opens it, with the
    // keys going to its grid.
    template <class T>
    T* Open()
    {
        auto* window = new T();
        windows_.emplace_back(window);
        window->IsChild = true;
        window->Execute();
        window->show();
        QApplication::processEvents();
        window->Grid()->setFocus();
        return window;
    }
    // The text the list shows in the row under the column's title.
    static QString CellText(TGridTools* list, int row, const QString& title)
    {
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString().replace(QChar(0xA0), u' ');
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    static void GoToRow(TGridTools* list, int row)
    {
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    }
    static void Run(TGridTools* list, const char* item)
    {
        QAction* action = list->MenuItem(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // Clears the editor and types the text into it, keys going to it alone.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }

    // A step that takes the records list a pack opens for one of the kind
    // and notes its surnames, then closes it.
    template <class T>
    std::function<void(QDialog&)> NoteFamilies(QStringList& families)
    {
        return [&families](QDialog& dialog) {
            auto* records = qobject_cast<T*>(&dialog);
            ASSERT_NE(records, nullptr) << dialog.objectName().toStdString();
            const TLwDataSet* rows = records->GetDataSet();
            for (int r = 0; r < rows->RowCount(); ++r)
                families << rows->RowValue(r, rows->FieldIndex(QStringLiteral("iFamily"))).toString();
            dialog.reject();
        };
    }
    // The first page of the last preview as a picture, when pictures are
    // asked for.
    void ShotFirstPage(const char* name)
    {
        if (ShotPath(QString::fromLatin1(name)).isEmpty() || previews_.isEmpty() || previews_.last().pages.isEmpty())
            return;
        const PreviewPages& shown = previews_.last();
        const qreal scale = 1400.0 / shown.pageSize.width();
        QImage picture(1400, int(shown.pageSize.height() * scale), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.scale(scale, scale);
        painter.drawPicture(0, 0, shown.pages.first());
        painter.end();
        Shot(picture, name);
    }
    // The texts of the last preview's first page joined by "|", blanks as
    // the page shows them.
    QString FirstPageText() const
    {
        if (previews_.isEmpty() || previews_.last().pages.isEmpty())
            return QString();
        PageReader reader;
        reader.Read(previews_.last().pages.first(), 1);
        return reader.PageTexts(1).join(u'|').replace(QChar(0xA0), u' ');
    }

    QList<PreviewPages> previews_;
    std::unique_ptr<ModalDriver> driver_;
    TModalRunner previousLists_;
    std::function<void(QDialog&)> step_;
    QStringList opened_;
    std::vector<std::unique_ptr<TGridTools>> windows_;
};
