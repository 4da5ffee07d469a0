#pragma once

#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/refs/refsupport.h"

#include <QTemporaryDir>

#include <memory>

// Books over the test database with the program's settings in a file of the
// test, taken away again afterwards.
class BooksWithSettings : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("p.ini")));
        SetProgramSettings(settings.get());
    }
    void TearDown() override
    {
        SetProgramSettings(nullptr);
        RefsTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
};
