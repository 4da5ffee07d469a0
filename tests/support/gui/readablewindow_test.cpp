/*
 * Checks a reader that lists, as text, what can't be read in a shown window. One fixture builds a
 * full sample window whose findings must start out empty; tests then squeeze, resize or edit it,
 * let Qt process the pending events, and look for a fragment of the expected finding. Cell drawing
 * is tested apart, in a one-column table whose width and row height are computed from the font, so
 * that each case falls clearly on one side of the limit.
 */
#include "tests/support/readablewindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window as the programs' lists and cards are made: a bar of buttons with
// images and captions, a list of a month's returns with its amounts, and
// tabs of a certificate's pages with their boxes; at the size it takes for
// itself it reads well.
class Certificate : public QWidget {
public:
    Certificate()
    {
        // Object names matter here: the tests find widgets by them and match them in the findings'
        // text.
        setObjectName(QStringLiteral("Certificate"));
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("ButtonBar"));
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (const char* caption : {"Добавить", "Изменить", "Удалить", "Сохранить XML"})
            bar->addAction(style()->standardIcon(QStyle::SP_FileIcon), QString::fromUtf8(caption));
        layout->addWidget(bar);

        // The six headers go in step with the six texts of each row below; a column added to one
        // has to be added to the other.
        model_.setHorizontalHeaderLabels({QStringLiteral("Месяц"), QStringLiteral("№ корректировки"),
                                          QStringLiteral("Доход"), QStringLiteral("Налог"),
                                          QStringLiteral("Дата отправки"), QStringLiteral("RUZ")});
        for (const char* month : {"Январь", "Февраль", "Март"}) {
            QList<QStandardItem*> row;
            for (const char* text : {month, "0", "1 234 567,89", "160 494,00", "01.04.2026", "RUZ 5"})
                row << new QStandardItem(QString::fromUtf8(text));
            model_.appendRow(row);
        }
        list_ = new QTableView(this);
        list_->setObjectName(QStringLiteral("Grid"));
        list_->setModel(&model_);
        // Has to follow the filling of the model and precede the width computed at the end, which
        // sums these column widths. The columns are fitted once, so a font enlarged later outgrows
        // them.
        list_->resizeColumnsToContents();
        layout->addWidget(list_, 1);

        auto* recount = new QCheckBox(QStringLiteral("Пересчет с начала года"), this);
        recount->setObjectName(QStringLiteral("EBegYear"));
        layout->addWidget(recount);

        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("Pages"));
        for (const char* title : {"1. Налоговый агент", "2. Физическое лицо", "3. Доходы",
                                  "4. Стандартные и имущественные вычеты", "5. Общие суммы"}) {
            auto* page = new QGroupBox(QStringLiteral("Суммы дохода и налога по итогам налогового периода"), pages_);
            // The page is not in the tabs yet, so count() + 1 is its own number from one: with
            // three pages added, the fourth gets Page4 and EIncome4. Moving addTab above these
            // names would shift them all by one.
            page->setObjectName(QStringLiteral("Page%1").arg(pages_->count() + 1));
            auto* boxes = new QFormLayout(page);
            auto* income = new QLineEdit(QStringLiteral("1 234 567,89"), page);
            income->setObjectName(QStringLiteral("EIncome%1").arg(pages_->count() + 1));
            // Given a string, addRow makes a QLabel for it, which is the label that the squeezed
            // label case narrows.
            boxes->addRow(QStringLiteral("Сумма начисленного налога"), income);
            pages_->addTab(page, QString::fromUtf8(title));
        }
        layout->addWidget(pages_);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (const char* caption : {"Сохранить", "Отменить"}) {
            auto* button = new QPushButton(QString::fromUtf8(caption), this);
            button->setObjectName(QStringLiteral("Btn") + button->text());
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);

        // The list shows every column, as a list window fits them, and the
        // bar every tab.
        const int columns = list_->horizontalHeader()->length() + list_->verticalHeader()->sizeHint().width()
                            + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * list_->frameWidth();
        const int tabs = pages_->tabBar()->sizeHint().width() + 8;
        const QMargins margins = layout->contentsMargins();
        // The widest of three needs wins, since the layout's own hint does not follow the list's
        // columns. The extra 120 pixels of height go to the list, the one widget added with a
        // stretch.
        resize(std::max({sizeHint().width(), columns + margins.left() + margins.right(),
                         tabs + margins.left() + margins.right()}),
               sizeHint().height() + 120);
    }

    QTabWidget* Pages() const { return pages_; }

private:
    // The view does not take ownership of its model, so the window holds it as a member.
    QStandardItemModel model_;
    QTableView* list_;
    QTabWidget* pages_;
};

class ReadableWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<Certificate>();
        window_->show();
        // Showing and laying out are finished through events; without this the reader could
        // measure widgets before they have their final geometry.
        QApplication::processEvents();
    }
    // Builds a new reader on each call, so a test can change the window and ask again.
    QStringList Findings() { return ReadableWindow(*window_).Findings(); }
    // True when at least one finding contains the fragment, whatever else was found; false for an
    // empty list.
    static bool Any(const QStringList& findings, const QString& kind)
    {
        return std::any_of(findings.begin(), findings.end(), [&](const QString& f) { return f.contains(kind); });
    }

    std::unique_ptr<Certificate> window_;
};

TEST_F(ReadableWindowTest, the_window_at_its_own_size_reads_well)
{
    const QStringList findings = Findings();
    EXPECT_TRUE(findings.isEmpty()) << window_->width() << "×" << window_->height() << "\n"
                                    << findings.join(u'\n').toStdString();
}

// A fault planted in the window, as a style sheet or a size: the reader
// names it in a finding of its kind.
struct Planted {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Must not be null, as its first character is read; an empty string leaves the window's style
    // alone.
    const char* styleSheet;
    // Left as {} it is QSize's invalid -1 by -1, and the window is not resized.
    QSize size;
    const char* finding;
};

void PrintTo(const Planted& planted, std::ostream* out)
{
    *out << planted.name;
}

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class ReadableWindowPlanted : public ReadableWindowTest, public ::testing::WithParamInterface<Planted> {};

TEST_P(ReadableWindowPlanted, names_the_fault_planted)
{
    // Without a clean start, a finding seen later could not be put down to the planted fault.
    ASSERT_TRUE(Findings().isEmpty());
    if (*GetParam().styleSheet)
        window_->setStyleSheet(QString::fromUtf8(GetParam().styleSheet));
    // The layout's minimum size may hold the window larger than asked.
    if (GetParam().size.isValid())
        window_->resize(GetParam().size);
    QApplication::processEvents();
    const QStringList findings = Findings();
    EXPECT_TRUE(Any(findings, QString::fromUtf8(GetParam().finding))) << findings.join(u'\n').toStdString();
}

// Two cases share 420 by 220 because one size hides both list columns and tabs, and each looks for
// its own finding.
const Planted kPlanted[] = {
    {"squeezed_labels", "QLabel { max-width: 40px; }", {}, "QLabel"},
    {"squeezed_fields", "QLineEdit { max-width: 50px; }", {}, "QLineEdit"},
    {"cells_wider_than_their_columns", "QTableView { font-size: 24px; }", {}, "the column has"},
    {"buttons_of_22_pixels", "QPushButton, QToolButton { max-width: 22px; }", {}, "the caption needs"},
    {"tabs_of_28_pixels", "QTabBar::tab { max-width: 28px; }", {}, "the tab's title needs"},
    {"window_of_420_by_220", "", {420, 220}, "out of sight of the list"},
    {"tabs_behind_the_arrows", "", {420, 220}, "out of sight of the bar"},
    {"buttons_beyond_the_bar", "", {240, 220}, "buttons hidden beyond the bar's edge"},
    {"check_box_squeezed", "QCheckBox { max-width: 60px; }", {}, "QCheckBox"},
    {"group_title_squeezed", "QGroupBox { max-width: 200px; }", {}, "the title needs"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ReadableWindowPlanted, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// A cell is read as the list draws it: in the font its row is drawn in,
// and a text of several lines by its widest line and the row's height.
struct CellCase {
    const char* name;
    const char* text;
    bool bold;
    // 0 leaves room for one line, 1 for two.
    int extraLines; // lines the row is made taller by
    bool cut;
};

void PrintTo(const CellCase& cell, std::ostream* out)
{
    *out << cell.name;
}

class ReadableWindowCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(ReadableWindowCell, reads_a_cell_in_its_own_font_and_lines)
{
    const CellCase& cell = GetParam();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Группа")});
    // The column is as wide as the plain one-line text of the group needs.
    const QString plain = QStringLiteral("Бухгалтерские проводки");
    auto* item = new QStandardItem(QString::fromUtf8(cell.text));
    if (cell.bold) {
        QFont bold = window.font();
        bold.setBold(true);
        // Only the item turns bold; the column is still measured in the list's plain font, so the
        // same text no longer fits.
        item->setFont(bold);
    }
    model.appendRow(item);
    auto* list = new QTableView(&window);
    list->setObjectName(QStringLiteral("Grid"));
    // With wrapping off, a text breaks only at its own line feeds, so a long line stays wide.
    list->setWordWrap(false);
    list->setModel(&model);
    layout->addWidget(list);
    // The margin Qt's item delegate leaves on each side of a text, hence doubled in the column's
    // width.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    list->setColumnWidth(0, list->fontMetrics().horizontalAdvance(plain) + 2 * margin + 2);
    // With a font height and line spacing of 16, say, the row is 20 pixels for no extra line and
    // 36 for one.
    list->setRowHeight(0, list->fontMetrics().height() + 4 + cell.extraLines * list->fontMetrics().lineSpacing());
    window.resize(list->columnWidth(0) + 200, 300);
    window.show();
    QApplication::processEvents();
    const QStringList findings = ReadableWindow(window).Findings();
    // Checked both ways: a cut cell must be reported, and a fitting one must not.
    EXPECT_EQ(findings.join(u'\n').contains(QStringLiteral("row 1")), cell.cut) << findings.join(u'\n').toStdString();
}

// Both lines of the two-line text are narrower than the column, so only the row's height decides.
// In the last case the height suffices, but the second line is the column's full text plus two
// more words.
const CellCase kCells[] = {
    {"plain_text_that_fits", "Бухгалтерские проводки", false, 0, false},
    {"the_same_text_in_bold", "Бухгалтерские проводки", true, 0, true},
    {"two_lines_in_a_row_of_one", "Просмотр\nДобавление", false, 0, true},
    {"two_lines_in_a_row_of_two", "Просмотр\nДобавление", false, 1, false},
    {"a_line_wider_than_the_column", "Просмотр\nБухгалтерские проводки и счета", false, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Cells, ReadableWindowCell, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST_F(ReadableWindowTest, reads_the_pages_not_shown_and_leaves_the_page_shown)
{
    // The narrowed box is on the fourth page while the second is current, so finding it means
    // pages out of view were read.
    window_->findChild<QLineEdit*>(QStringLiteral("EIncome4"))->setFixedWidth(40);
    window_->Pages()->setCurrentIndex(1);
    const QStringList findings = Findings();
    EXPECT_TRUE(Any(findings, QStringLiteral("EIncome4"))) << findings.join(u'\n').toStdString();
    EXPECT_EQ(window_->Pages()->currentIndex(), 1);
}

TEST_F(ReadableWindowTest, a_bare_zero_in_a_box_is_a_finding_unless_the_box_is_one_where_zero_is_set)
{
    auto* income = window_->findChild<QLineEdit*>(QStringLiteral("EIncome1"));
    income->setText(QStringLiteral("0"));
    EXPECT_TRUE(Any(Findings(), QStringLiteral("EIncome1")));
    // The exemption goes by the box's object name.
    EXPECT_TRUE(ReadableWindow(*window_).ZeroIsSet({QStringLiteral("EIncome1")}).Findings().isEmpty());
    income->setText(QStringLiteral("0,00"));
    // A zero written as an amount with decimals is no finding, even without the exemption.
    EXPECT_TRUE(Findings().isEmpty());
}

TEST_F(ReadableWindowTest, a_caption_without_an_image_among_pictured_buttons_is_a_finding)
{
    // The four buttons already in the bar have icons, so this one, added with a caption alone,
    // stands out.
    window_->findChild<QToolBar*>(QStringLiteral("ButtonBar"))->addAction(QStringLiteral("Печать"));
    QApplication::processEvents();
    const QStringList findings = Findings();
    EXPECT_TRUE(Any(findings, QStringLiteral("without an image beside pictured ones: Печать")))
        << findings.join(u'\n').toStdString();
}

} // namespace
