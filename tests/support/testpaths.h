#pragma once

#include <QString>

// Folders and files of this build and of its sources, for the few tests that
// need them. The build writes them into one small source of its own
// (tests/support/CMakeLists.txt): a path of the clone in a test's own source
// would keep the compiler cache from serving that test to another clone.
QString TestSourceDir();
QString TestBuildDir();
QString TestSchemaSourceDir();
QString TestServerProgram();
QString TestServerInfoFile();
