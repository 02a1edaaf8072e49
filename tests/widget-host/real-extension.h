#pragma once
// One application and one loaded widget extension for a whole test program,
// drawing offscreen; the extension reads an empty group container of its own,
// in a temporary folder, until a test lays content out in it.
#include "tests/support/temp-dir.h"
#include "widget-host/extension-loader.h"
#include "widgets/widget-extension-interface.h"

#include <QApplication>

namespace pellowmar::test {

inline const WidgetExtension& realExtension()
{
    static TempDir data;
    static const LoadedExtension loaded = [] {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
        qputenv("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN);
        static int argc = 1;
        static char name[] = "widget-host-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return loadWidgetExtension();
    }();
    return *loaded.extension;
}

} // namespace pellowmar::test
