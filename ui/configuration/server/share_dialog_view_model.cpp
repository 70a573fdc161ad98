/*
 * Builds the addresses offered to the displays from one base url and a fixed table of views. The
 * chosen index picks the query that viewUrl appends, and copyUrl puts that same result on the
 * clipboard.
 */
#include "ui/configuration/server/share_dialog_view_model.h"

#include <array>

#include <QClipboard>
#include <QGuiApplication>

namespace chronel::ui {

namespace {

struct View {
    const char *name;
    const char *query; // appended to the address; empty for the whole page
};

// The position here is the viewIndex, shared by viewNames and viewUrl, so a new view needs its
// name and query in one entry and the array size raised.
constexpr std::array<View, 3> views = {
    {{"Complet", ""}, {"Planning", "?show=schedule"}, {"Ensuite", "?show=next"}}};

} // namespace

void ShareDialogViewModel::setUrl(const QString &url) {
    if (url == _url) {
        return;
    }
    _url = url;
    // Both other texts are built from _url on each read, so they must be signalled with it.
    emit urlChanged();
    emit optionsTextChanged();
    emit viewUrlChanged();
}

QString ShareDialogViewModel::optionsText() const {
    return _url + QStringLiteral("?only=timer\n") + _url + QStringLiteral("?bg=transparent\n") + _url +
           QStringLiteral("?scale=1.5\n") + _url + QStringLiteral("?show=schedule\n") + _url +
           QStringLiteral("?show=next");
}

QStringList ShareDialogViewModel::viewNames() {
    QStringList names;
    for (const View &view : views) {
        names.append(QString::fromUtf8(view.name));
    }
    return names;
}

void ShareDialogViewModel::setViewIndex(int index) {
    if (index < 0 || index >= static_cast<int>(views.size()) || index == _viewIndex) {
        return;
    }
    _viewIndex = index;
    emit viewIndexChanged();
    emit viewUrlChanged();
}

// The index needs no check here: it starts at 0 and setViewIndex refuses values outside the table.
// Index 1 gives the url followed by "?show=schedule".
QString ShareDialogViewModel::viewUrl() const {
    return _url + QString::fromUtf8(views[static_cast<std::size_t>(_viewIndex)].query);
}

void ShareDialogViewModel::copyUrl() {
    QGuiApplication::clipboard()->setText(viewUrl());
    emit message(QStringLiteral("URL copiée dans le presse-papiers"), QStringLiteral("success"),
                 copiedMessageMs);
}

} // namespace chronel::ui
