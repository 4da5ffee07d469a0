/*
 * Exercises the windows over the address classifier table LwKlAdr and the editor that fills an
 * address from it. KlAdrWindows loads a small tree of regions, districts, cities and streets and
 * opens the lists and cards of its levels. AddressCard builds on that tree: it creates a record of
 * plain text fields, binds ten part editors to it and types into them as a user would. What
 * happens inside a modal card is recorded by a step function, because the card is gone when the
 * test goes on.
 */
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/refs/gui/formref.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/kladdress.h"
#include "payroll/refs/gui/kladrwindows.h"
#include "payroll/refs/kladrrefs.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/typetext.h"

#include <QVBoxLayout>

namespace {

// These ids are used twice: to seed the tree, and to check which parents a saved row was given.
const char* const kRegion = "00000000-0000-0000-0000-000000000001";
const char* const kDistrict = "00000000-0000-0000-0000-000000000002";
const char* const kCity = "00000000-0000-0000-0000-000000000003";

// A region (50), a district in it, a city in the district and two streets
// there, one without its own post index; a second region (77).
class KlAdrWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // One test drops the classifier table, so what is known about its existence is reset
        // before and after each test.
        ResetKlAdrTableExists();
        // A row carries the ids of the whole chain above it and not just of its nearest parent:
        // the city names its region and district, a street names region, district and city. Type
        // is the level, with 1 for a region, 2 for a district, 3 for a city and 5 for a street.
        admin.Exec(QStringLiteral(
                       "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name, PostIndex, Code, Region, Raion, City) VALUES"
                       " ('%1', 1, '50', 'Московская обл', NULL, NULL, NULL, NULL, NULL),"
                       " ('00000000-0000-0000-0000-000000000009', 1, '77', 'Москва г', NULL, NULL, NULL, NULL, NULL),"
                       " ('%2', 2, NULL, 'Одинцовский р-н', NULL, NULL, '%1', NULL, NULL),"
                       " ('%3', 3, NULL, 'Одинцово г', '143000', NULL, '%1', '%2', NULL),"
                       " ('00000000-0000-0000-0000-000000000004', 5, NULL, 'Ленина ул', '143001', '50000010000001', "
                       "'%1', '%2', '%3'),"
                       " ('00000000-0000-0000-0000-000000000005', 5, NULL, 'Садовая ул', NULL, '50000010000002', '%1', "
                       "'%2', '%3')")
                       .arg(QLatin1String(kRegion), QLatin1String(kDistrict), QLatin1String(kCity)));
    }
    void TearDown() override
    {
        list.reset();
        ResetKlAdrTableExists();
        RefListWindows::TearDown();
    }
    // Levels are looked up by reference number, so a test can open any of them through the same
    // OpenList call.
    TCustomRef* Level(int number) { return a->RefList->RefByNumber(number); }
};

} // namespace

TEST_F(KlAdrWindows, a_street_card_shows_four_parents_and_a_region_card_none)
{
    // The row is searched for by its text in the given column, and shown lists the expected
    // visibility of the four parent panels from the region down. A city has two levels above it,
    // hence two panels.
    struct Case {
        int number;
        const char* row;
        const char* column;
        std::vector<bool> shown;
    } cases[] = {
        {kKlStreetRefNumber, "Ленина ул", "name", {true, true, true, true}},
        {kKlCityRefNumber, "Одинцово г", "name", {true, true, false, false}},
        {kKlRegionRefNumber, "50", "GNINMB", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        TGridSpr* l = OpenList(Level(c.number), nullptr, std::make_unique<TGridKlAdr_>());
        ClickRow(l, QString::fromUtf8(c.row), QLatin1String(c.column));
        std::vector<bool> shown;
        QString regionText;
        ModalSteps viewer;
        viewer.Then(QStringLiteral("FormKlAdr"), [&](QWidget* w) {
            auto* card = static_cast<TFormKlAdr*>(w);
            // Visibility has to be read while the card is open; after F10 it would be false for
            // the panels in any case.
            for (int i = 0; i < 4; ++i)
                shown.push_back(card->ParentPanel(i)->isVisible());
            // The lookup shows the region's code from GNINMB, so 50 is expected and not the
            // region's name.
            regionText = card->ParentLookup(0)->text();
            QTest::keyClick(card, Qt::Key_F10);
        });
        viewer.Start();
        // The viewer is started first, since Ctrl+Enter opens the card modally and returns only
        // after it is closed.
        QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(viewer.Done(), 1) << c.row;
        EXPECT_EQ(shown, c.shown) << c.row;
        // A region has no parent, so there is no lookup text to compare for it.
        if (c.shown[0]) {
            EXPECT_EQ(regionText, QStringLiteral("50")) << c.row;
        }
    }
}

TEST_F(KlAdrWindows, the_street_list_shows_the_names_of_the_enclosing_elements)
{
    TGridSpr* l = OpenList(Level(kKlStreetRefNumber), nullptr, std::make_unique<TGridKlAdr_>());
    EXPECT_EQ(Shown(l, QStringLiteral("name")),
              (QStringList{QStringLiteral("Ленина ул"), QStringLiteral("Садовая ул")}));
    EXPECT_EQ(Shown(l, QStringLiteral("CitName")),
              (QStringList{QStringLiteral("Одинцово г"), QStringLiteral("Одинцово г")}));
    EXPECT_EQ(Shown(l, QStringLiteral("RegGNINMB")), (QStringList{QStringLiteral("50"), QStringLiteral("50")}));
    // Садовая ул has no index of its own, and the list leaves it blank instead of borrowing 143000
    // from its city.
    EXPECT_EQ(Shown(l, QStringLiteral("PostIndex")), (QStringList{QStringLiteral("143001"), QString()}));
}

TEST_F(KlAdrWindows, choosing_a_district_on_a_new_city_fixes_its_region)
{
    TGridSpr* l = OpenList(Level(kKlCityRefNumber), nullptr, std::make_unique<TGridKlAdr_>());
    QString regionShown;
    ModalSteps user;
    user.Then(QStringLiteral("FormKlAdr"), [&](QWidget* w) {
        auto* card = static_cast<TFormKlAdr*>(w);
        Type(card->EName(), QStringLiteral("Кубинка г"));
        // Only the beginning of the name is typed. Leaving the field with Tab has to complete it
        // to the district "Одинцовский р-н".
        Type(card->ParentLookup(1), QStringLiteral("Одинцовский"));
        QTest::keyClick(card->ParentLookup(1), Qt::Key_Tab);
        QApplication::processEvents();
        // The region was never typed. It must follow from the district's own row before OK is
        // pressed.
        regionShown = card->ParentLookup(0)->text();
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(regionShown, QStringLiteral("50"));
    // In SQL a null joined with || makes the whole text null, so one comparison covers the level
    // and both parents. The level 3 was not entered either; it comes from the list the card was
    // opened in.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Type || ' ' || Region || ' ' || Raion FROM LwKlAdr WHERE Name='Кубинка г'"))
                  .toString(),
              QStringLiteral("3 %1 %2").arg(QLatin1String(kRegion), QLatin1String(kDistrict)));
}

TEST_F(KlAdrWindows, a_designation_is_unique_within_its_level_only)
{
    // The same designation already exists on level 5, while the list opens on level 1. That sets
    // up the case in which an equal text must be accepted.
    admin.Exec(QStringLiteral("INSERT INTO LwShortNames (Type, Shifr, Name) VALUES (5, 'ул', 'улица')"));
    TGridSpr* l = OpenList(Level(kKlShortRefNumber), nullptr, std::make_unique<TGridKlShort_>());
    auto* grid = static_cast<TGridKlShort_*>(l);
    ASSERT_NE(grid->TypeField(), nullptr);
    EXPECT_EQ(grid->TypeField()->Value().toInt(), 1);
    // Returns true when the card refused to close, that is, when saving was turned down.
    auto add = [&](const QString& shifr) {
        bool stayedOpen = false;
        ModalSteps user;
        user.Then(QStringLiteral("FormRef"), [&](QWidget* w) {
            auto* card = static_cast<TFormRef*>(w);
            Type(card->EShifr(), shifr);
            Type(card->EName(), QStringLiteral("условное"));
            PressOk(card);
            stayedOpen = card->isVisible();
            // A refused card would keep its modal loop running and the test waiting, so it is
            // closed with F10.
            if (stayedOpen)
                QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Insert);
        EXPECT_EQ(user.Done(), 1);
        return stayedOpen;
    };
    EXPECT_FALSE(add(QStringLiteral("ул")));
    // This check stands between the two additions because messages pile up: after the second one
    // it could not tell which addition caused them.
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    // The capital letters are deliberate: "УЛ" counts as a duplicate of the "ул" just saved on
    // level 1.
    EXPECT_TRUE(add(QStringLiteral("УЛ")));
    // Told on leaving the code and again on OK; nothing is saved.
    EXPECT_FALSE(dialogs.MessageTexts().isEmpty());
    for (const QString& text : dialogs.MessageTexts())
        EXPECT_EQ(text, QStringLiteral("Дублирование поля \"Сокращение\"!"));
    // The 5 is the seeded row and the 1 comes from the first addition.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Type::text, ',' ORDER BY Type) FROM LwShortNames WHERE Shifr='ул'"))
            .toString(),
        QStringLiteral("1,5"));
}

namespace {

// A card of an address kept as text fields, with the address editor.
class AddressCard : public KlAdrWindows {
protected:
    void SetUp() override
    {
        KlAdrWindows::SetUp();
        // The row holds nothing but its id, so the address starts with empty parts and whatever
        // appears later was put there by the editors.
        admin.Exec(QStringLiteral(
            "CREATE TABLE addr (id int PRIMARY KEY, country varchar(3), postindex varchar(6), region varchar(2),"
            " district varchar(60), city varchar(60), point varchar(60), street varchar(60), house varchar(10),"
            " building varchar(10), flat varchar(10), kladr varchar(20), full_address varchar(250));"
            "INSERT INTO addr (id) VALUES (1)"));
    }
    void TearDown() override
    {
        // The order matters: the address points to editors that the form owns, and the form's
        // controls are bound to the record.
        address.reset();
        form.reset();
        rec.reset();
        KlAdrWindows::TearDown();
    }
    // Building is kept out of SetUp so that a test can change the classifier first, as the last
    // test does by dropping its table.
    void Build()
    {
        rec = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("addr"), QStringLiteral("id"));
        ASSERT_TRUE(rec->ReadByKey(1));
        form = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form.get());
        address = std::make_unique<TKlAddress>();
        // The names must stand in the order of TKlAddress::Part, because the loop index serves
        // both as the position here and as the part number.
        const char* fields[] = {"country", "postindex", "region", "district", "city",
                                "point",   "street",    "house",  "building", "flat"};
        for (int p = 0; p < TKlAddress::PartCount; ++p) {
            // The parts from region to street get an editor that can look values up. Country, post
            // index, house, building and flat are plain text.
            const bool lookup = p >= TKlAddress::Region && p <= TKlAddress::Street;
            TLwEditCustom* editor = lookup ? new TLwFldSqlLookup : new TLwEditCustom;
            editor->setObjectName(QLatin1String(fields[p]));
            editor->SetFieldName(QLatin1String(fields[p]));
            // Adding to the layout makes the form the editor's parent, so the editors are deleted
            // with the form and need no owner here.
            layout->addWidget(editor);
            address->SetEditor(TKlAddress::Part(p), editor);
        }
        kladr = new TLwEditCustom;
        kladr->SetFieldName(QStringLiteral("kladr"));
        layout->addWidget(kladr);
        full = new TLwEditCustom;
        full->SetFieldName(QStringLiteral("full_address"));
        layout->addWidget(full);
        address->SetKladrCodeEdit(kladr);
        address->SetComposedEdit(full);
        address->OnHouseLookup = [this](QObject*, const QVariant& value) { houseLookups << value.toString(); };
        // Binding receives only the form and the record, so the editors have to be in the form
        // with their field names set by now.
        BindControls(form.get(), rec.get());
        address->SetEnabled(true);
        form->show();
        form->activateWindow();
        // Enter depends on focus moving from one editor to the next, which needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    TLwEditCustom* Part(TKlAddress::Part part) { return address->Editor(part); }
    // Types a part and leaves it, as the user does.
    void Enter(TKlAddress::Part part, const QString& text)
    {
        TLwEditCustom* editor = Part(part);
        editor->setFocus();
        // The old text is selected and deleted first, so that typing replaces it instead of adding
        // to it.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        // Leaving the editor is what makes the address react to the new text; the events that
        // follow are then processed before the test reads any result.
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // An unrecognised part is shown by the background of its editor, so this is the colour to
    // compare with UnknownColor.
    QColor Colour(TKlAddress::Part part) { return Part(part)->palette().color(QPalette::Base); }

    std::unique_ptr<TTableRec> rec;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<TKlAddress> address;
    TLwEditCustom* kladr = nullptr;
    TLwEditCustom* full = nullptr;
    QStringList houseLookups;
};

} // namespace

TEST_F(AddressCard, choosing_a_street_fills_the_empty_upper_parts_the_post_index_and_the_code)
{
    Build();
    // Only the street is entered. Its row names the region, district and city, and the empty parts
    // above it are filled from them.
    Enter(TKlAddress::Street, QStringLiteral("Ленина ул"));
    EXPECT_EQ(Part(TKlAddress::Region)->text(), QStringLiteral("50"));
    EXPECT_EQ(Part(TKlAddress::District)->text(), QStringLiteral("Одинцовский р-н"));
    EXPECT_EQ(Part(TKlAddress::City)->text(), QStringLiteral("Одинцово г"));
    // This is the street's own index; the city's is 143000.
    EXPECT_EQ(Part(TKlAddress::PostIndex)->text(), QStringLiteral("143001"));
    EXPECT_EQ(kladr->text(), QStringLiteral("50000010000001"));
    EXPECT_NE(Colour(TKlAddress::Street), TKlAddress::UnknownColor());
    // The host is asked about houses only when the street has no index of its own.
    EXPECT_TRUE(houseLookups.isEmpty());
    // Ten parts are joined by nine commas, and empty parts keep their place: the country in front,
    // the point between city and street, and house, building and flat at the end. The region
    // appears by name here, although its editor shows 50.
    EXPECT_EQ(full->text(), QStringLiteral(",143001,Московская обл,Одинцовский р-н,Одинцово г,,Ленина ул,,,"));
    // Saving the record and reading the table proves that the values filled in automatically
    // reached the bound fields, not just the editors.
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT region || '|' || city || '|' || postindex || '|' || kladr FROM addr")).toString(),
        QStringLiteral("50|Одинцово г|143001|50000010000001"));

    // A street without its own index leaves the index and asks the host.
    Enter(TKlAddress::Street, QStringLiteral("Садовая ул"));
    EXPECT_EQ(Part(TKlAddress::PostIndex)->text(), QStringLiteral("143001"));
    // The host receives the id of the street's classifier row, not its name.
    EXPECT_EQ(houseLookups, QStringList{QStringLiteral("00000000-0000-0000-0000-000000000005")});
    EXPECT_EQ(kladr->text(), QStringLiteral("50000010000002"));
}

TEST_F(AddressCard, an_unknown_city_is_coloured_and_its_text_kept)
{
    Build();
    // Region 77 has no cities in the seeded tree, so a city that exists in region 50 must count as
    // unknown here.
    Enter(TKlAddress::Region, QStringLiteral("77"));
    Enter(TKlAddress::City, QStringLiteral("Одинцово г"));
    EXPECT_EQ(Colour(TKlAddress::City), TKlAddress::UnknownColor());
    EXPECT_EQ(Part(TKlAddress::City)->text(), QStringLiteral("Одинцово г"));
    EXPECT_EQ(rec->FieldByName(QStringLiteral("city"))->GetAsString(), QStringLiteral("Одинцово г"));
    // The city must not pull the region over to 50: an upper part that the user has filled in is
    // left alone.
    EXPECT_EQ(Part(TKlAddress::Region)->text(), QStringLiteral("77"));
    // In the right region a city the classifier knows is plain again.
    Enter(TKlAddress::Region, QStringLiteral("50"));
    Enter(TKlAddress::City, QStringLiteral("Нигдеево"));
    EXPECT_EQ(Colour(TKlAddress::City), TKlAddress::UnknownColor());
    Enter(TKlAddress::City, QStringLiteral("Одинцово г"));
    EXPECT_NE(Colour(TKlAddress::City), TKlAddress::UnknownColor());
    // Once the city is recognised, the empty district is filled from its row.
    EXPECT_EQ(Part(TKlAddress::District)->text(), QStringLiteral("Одинцовский р-н"));
}

TEST_F(AddressCard, without_the_classifier_the_parts_are_plain_and_compose_as_typed)
{
    admin.Exec(QStringLiteral("DROP TABLE LwKlAdr"));
    // The reset has to follow the drop and precede Build, so that the address finds out that the
    // table is gone.
    ResetKlAdrTableExists();
    Build();
    Enter(TKlAddress::City, QStringLiteral("Нигдеево"));
    Enter(TKlAddress::Street, QStringLiteral("Ленина ул"));
    // With no classifier there is nothing to compare with, so an invented city is not marked as
    // unknown.
    EXPECT_NE(Colour(TKlAddress::City), TKlAddress::UnknownColor());
    EXPECT_TRUE(Part(TKlAddress::Region)->text().isEmpty());
    // Four empty parts come before the city, which gives the four leading commas; the empty point
    // leaves two commas before the street.
    EXPECT_EQ(full->text(), QStringLiteral(",,,,Нигдеево,,Ленина ул,,,"));
    // A comma inside a part survives the composed text.
    Enter(TKlAddress::Street, QStringLiteral("Ленина ул, стр. 2"));
    // Splitting has to undo the composing: the comma typed inside the street must not start a new
    // part, so the count stays at ten.
    EXPECT_EQ(SplitKlAddress(full->text()).value(TKlAddress::Street), QStringLiteral("Ленина ул, стр. 2"));
    EXPECT_EQ(SplitKlAddress(full->text()).size(), 10);
}
