/*
 * Hands out the installed container by reference; qFatal ends the program when there is none, so
 * callers need no check.
 */
#include "ui/common/view_model_support.h"

#include <QtGlobal>

namespace chronel::ui {

providers::Container &programContainer() {
    providers::Container *container = providers::Container::instance();
    if (container == nullptr) {
        qFatal("Chronel: no container installed before the window's view models were made");
    }
    return *container;
}

} // namespace chronel::ui
