import QtQuick
import QtQuick.Controls

Pane {
}
