import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Access: a pairing link for a role, shown as a QR code and a short code, and the browsers'
// sessions, each to revoke.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    AccessViewModel { id: vm }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "bolt"
                color: Theme.primary
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Accès"
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            text: "Associez un navigateur : il reçoit un rôle, sans jeton. Le lien et le code servent une fois, pendant 10 minutes."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Label { text: "Rôle" }
            ComboBox {
                id: roleBox
                objectName: "pairingRoleBox"
                model: vm.roleNames
                Layout.preferredWidth: 160
                Accessible.name: "Rôle du navigateur à associer"
            }
            Button {
                objectName: "createPairingButton"
                text: "Créer un lien"
                font.capitalization: Font.MixedCase
                Accessible.name: "Créer un lien d'association"
                Accessible.onPressAction: clicked()
                onClicked: vm.createPairing(roleBox.currentIndex)
            }
        }

        RowLayout {
            visible: vm.pairingCode !== ""
            spacing: 16
            Layout.fillWidth: true
            QrCode {
                objectName: "pairingQrCode"
                text: vm.pairingUrl
                margin: 8
                Layout.preferredWidth: 160
                Layout.preferredHeight: 160
                Accessible.role: Accessible.Graphic
                Accessible.name: "Code QR du lien d'association"
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Label {
                    objectName: "pairingCode"
                    text: vm.pairingCode
                    font.family: "monospace"
                    font.pixelSize: 28
                    font.bold: true
                    Accessible.name: "Code d'association " + vm.pairingCode
                }
                Label {
                    objectName: "pairingText"
                    text: vm.pairingText
                    color: Theme.lightGrey
                }
                Label {
                    objectName: "pairingUrl"
                    text: vm.pairingUrl
                    font.family: "monospace"
                    font.pixelSize: 12
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                    Accessible.name: "Lien d'association"
                }
            }
        }

        RowLayout {
            Layout.topMargin: 8
            Label {
                text: "Sessions"
                font.pixelSize: 14
                font.bold: true
                Layout.fillWidth: true
            }
            Button {
                objectName: "revokeAllButton"
                text: "Révoquer tout"
                flat: true
                enabled: vm.hasSessions
                font.capitalization: Font.MixedCase
                Accessible.name: "Révoquer toutes les sessions"
                Accessible.onPressAction: clicked()
                onClicked: vm.revokeAll()
            }
        }
        Label {
            visible: !vm.hasSessions
            text: "Aucun navigateur associé."
            color: Theme.lightGrey
        }
        Repeater {
            objectName: "sessionList"
            model: vm.sessions
            delegate: RowLayout {
                id: row
                required property string sessionId
                required property string name
                required property string roleLabel
                required property string address
                required property string lastContact
                spacing: 12
                Layout.fillWidth: true
                Label {
                    text: row.name
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label { text: row.roleLabel; Layout.preferredWidth: 70 }
                Label { text: row.address; font.family: "monospace"; Layout.preferredWidth: 120 }
                Label { text: row.lastContact; color: Theme.lightGrey; Layout.preferredWidth: 90 }
                Button {
                    text: "Révoquer"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Révoquer la session " + row.name
                    Accessible.onPressAction: clicked()
                    onClicked: vm.revoke(row.sessionId)
                }
            }
        }
    }
}
