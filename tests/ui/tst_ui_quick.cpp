/*
 * Runs the Qt Quick tests with QuickTestSetup and the statically linked UI plugin.
 */
#include "quick_test_setup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Chronel_UiPlugin)

QUICK_TEST_MAIN_WITH_SETUP(ui, QuickTestSetup)
#include "tst_ui_quick.moc"
