/*
 * Checks the helpers that attach to a lookup editor and take over its events. SetActive and
 * Activate lead to Attach, a successful Attach to Refresh, and deactivating to Detach. The doubles
 * here count those calls or record what the eventer does to its lookup: flags, handlers and
 * displayed texts. An eventer must also survive the deletion of its control, refuse an editor of
 * an unsuitable kind and clear its busy mark after a failing click.
 */
#include "libmain/comp/lwcontroleventer.h"

#include "libmain/comp/lwflddropdown.h"
#include "platform/exception.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class CountingEventer : public TLwFldEditEventer {
public:
    using TLwFldEditEventer::TLwFldEditEventer;
    void Attach() override
    {
        ++attached;
        // Leaving out the inherited Attach is what a refusal looks like: the eventer stays
        // inactive and Refresh must not follow.
        if (!refuse)
            TLwFldEditEventer::Attach();
    }
    void Detach() override
    {
        ++detached;
        TLwFldEditEventer::Detach();
    }
    // Only counts; the inherited refresh is not run.
    void Refresh() override { ++refreshed; }
    bool refuse = false;
    int attached = 0;
    int detached = 0;
    int refreshed = 0;
};

// A lookup of the SQL kind as its eventer sees it.
class SqlLookup : public TLwFldDropDownCustom, public ILwFldSqlLookup {
public:
    void SetFilterFromLeft() override { filterLeft = true; }
    void SetLookupDatabaseName(const QString& name) override { databaseName = name; }
    void SetOnBeforeOpenDataSet(std::function<void(QObject*)> handler) override { beforeOpen = std::move(handler); }
    QVariant LookupKeyValue() const override { return key; }
    bool filterLeft = false;
    // Starts as a visible word, so that the empty name found later proves the eventer set it.
    QString databaseName = QStringLiteral("unset");
    std::function<void(QObject*)> beforeOpen;
    QVariant key;
};

class DocEventer : public TLwFldSqlLookupEventer {
public:
    using TLwFldSqlLookupEventer::TLwFldSqlLookupEventer;
    // Records the codes asked for. Code 0 stands for no key and gives two empty texts.
    void GetTexts(int code, QString& text, QString& displayText) override
    {
        codes.append(code);
        text = code ? QString::number(code) : QString();
        displayText = code ? QStringLiteral("от 05.03.2024") : QString();
    }
    void BeforeOpenDataSet() override { ++opens; }
    void ButtonClick() override
    {
        // Noted before the throw, so the test can tell that the eventer was busy during a click
        // that failed.
        busyInClick = Busy();
        if (fail)
            throw Exception(QStringLiteral("сбой"));
    }
    QList<int> codes;
    int opens = 0;
    bool busyInClick = false;
    bool fail = false;
};

} // namespace

TEST(LwControlEventer, activating_twice_attaches_once_and_refreshes_only_after_a_successful_attach)
{
    CountingEventer e;
    e.SetActive(true);
    e.SetActive(true);
    EXPECT_EQ(e.attached, 1);
    // The second activation is a no-op: neither Attach nor Refresh runs again.
    EXPECT_EQ(e.refreshed, 1);
    e.SetActive(false);
    e.SetActive(false);
    EXPECT_EQ(e.detached, 1);
    CountingEventer refusing;
    refusing.refuse = true;
    refusing.Activate();
    EXPECT_EQ(refusing.attached, 1);
    EXPECT_EQ(refusing.refreshed, 0);
    EXPECT_FALSE(refusing.Active());
}

TEST(LwControlEventer, a_freed_control_is_forgotten)
{
    CountingEventer e;
    auto* editor = new TLwFldDropDownCustom;
    e.SetControl(editor);
    EXPECT_EQ(e.Control(), editor);
    delete editor;
    // The eventer does not own the control, but it must notice the deletion; a stale pointer would
    // be used after the control is gone.
    EXPECT_EQ(e.Control(), nullptr);
    e.SetActive(false);
    EXPECT_EQ(e.detached, 0);
}

TEST(LwFldRefEventer, serves_reference_lookups_only)
{
    TLwFldRefEventer e;
    TLwFldDropDownCustom editor;
    try {
        e.SetControl(&editor);
        FAIL() << "no refusal";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Недопустимый класс TLwFldDropDownCustom"));
    }
    // A refused editor is not kept. Null, on the other hand, is accepted without an exception.
    EXPECT_EQ(e.Control(), nullptr);
    e.SetControl(nullptr);
    QString where = QStringLiteral("x = 1");
    e.GetExternalWhere(where);
    // The condition passed in is replaced by an empty one and not added to.
    EXPECT_EQ(where, QString());
}

TEST(LwFldSqlLookupEventer, attached_it_takes_over_the_lookups_events_and_shows_the_texts_of_the_key)
{
    SqlLookup lookup;
    QLabel display;
    lookup.SetDisplayControl(&display);
    lookup.key = 42;
    auto* e = new DocEventer(&lookup);
    lookup.SetEventer(e);
    e->SetActive(true);
    EXPECT_FALSE(lookup.DropDownOnButton);
    EXPECT_FALSE(lookup.NeedUpdateFormat);
    EXPECT_FALSE(lookup.TextToField);
    EXPECT_TRUE(lookup.filterLeft);
    EXPECT_EQ(lookup.databaseName, QString());
    // Activation alone shows the texts: key 42 goes through GetTexts into the lookup and its
    // display label.
    EXPECT_EQ(lookup.text(), QStringLiteral("42"));
    EXPECT_EQ(display.text(), QStringLiteral("от 05.03.2024"));
    lookup.key = QVariant();
    lookup.OnDisplayValue(&lookup);
    // One call from activation and one from OnDisplayValue; the null key arrives as code 0.
    EXPECT_EQ(e->codes, (QList<int>{42, 0}));
    EXPECT_EQ(lookup.text(), QString());
    lookup.beforeOpen(&lookup);
    EXPECT_EQ(e->opens, 1);

    e->fail = true;
    EXPECT_THROW(lookup.OnButtonClick(&lookup), Exception);
    EXPECT_TRUE(e->busyInClick);
    // The exception passes through to the caller, and the busy mark is taken back all the same;
    // otherwise the eventer would stay busy for good.
    EXPECT_FALSE(e->Busy());

    // This handler was set from outside, yet deactivating clears it along with the eventer's own.
    lookup.OnUpdateRecord = [](QObject*, TTableRec*, TFldRec*, const QString&) {};
    e->SetActive(false);
    EXPECT_FALSE(lookup.beforeOpen);
    EXPECT_FALSE(lookup.OnDisplayValue);
    EXPECT_FALSE(lookup.OnButtonClick);
    EXPECT_FALSE(lookup.OnUpdateRecord);
}
