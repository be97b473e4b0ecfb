#pragma once

// A layout store over the layout file of a fresh, empty user profile folder: what the
// store and dialog tests start every case from.
#include "layouts/layoutstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tabulo::test {

class ProfileStore final
{
public:
    ProfileStore()
    {
        qputenv("USERPROFILE", QFile::encodeName(home.path()));
        // Made once USERPROFILE names the folder.
        store = std::make_unique<layouts::LayoutStore>(menu);
    }

    QTemporaryDir home;
    layouts::LayoutMenu menu;
    std::unique_ptr<layouts::LayoutStore> store;

    // The layout file in the profile folder.
    QString path() const { return home.filePath(QStringLiteral("tabulo.dat")); }
};

} // namespace tabulo::test
