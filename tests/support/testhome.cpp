// Linked into every test program (tests/CMakeLists.txt): before main, so before the
// application object or any test case reads the environment, the program gets a home
// and profile folder of its own in the build tree, emptied at every start. A test that
// forgets to name a folder therefore writes its layout file, settings and caches there,
// never into the developer's own.
#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace {

struct TestHome
{
    TestHome()
    {
        const QString home = QString::fromUtf8(tabulo::test::testHomeFolder);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(home));
        qputenv("HOME", path);
        qputenv("USERPROFILE", path);
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
        qputenv("XDG_DATA_HOME", path + "/.local/share");
    }
};

[[maybe_unused]] const TestHome testHome;

} // namespace
