import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The event network: the broker this room is published on, its name there, and the link's status.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    BrokerPanelViewModel { id: vm }

    component Field: RowLayout {
        id: field
        property alias label: caption.text
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property alias echoMode: input.echoMode
        property alias input: input
        spacing: 12
        Layout.fillWidth: true
        Label {
            id: caption
            Layout.preferredWidth: 160
        }
        TextField {
            id: input
            objectName: field.objectName + "Field"
            Accessible.name: caption.text
            selectByMouse: true
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "dns"
                color: Theme.primary
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Réseau d'événements"
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            text: "Publie la salle sur un broker MQTT : la vue d'ensemble de toutes les salles et les écrans à distance la suivent par lui."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Field {
            id: url
            objectName: "brokerUrl"
            label: "Broker"
            text: vm.url
            placeholder: "mqtt://broker.local:1883 ou mqtts://…"
        }
        Field {
            id: room
            objectName: "brokerRoom"
            label: "Salle"
            text: vm.room
            placeholder: "salle-a"
        }
        Field {
            id: prefix
            objectName: "brokerPrefix"
            label: "Préfixe des sujets"
            text: vm.prefix
        }
        Field {
            id: user
            objectName: "brokerUser"
            label: "Utilisateur"
            text: vm.user
        }
        Field {
            id: password
            objectName: "brokerPassword"
            label: "Mot de passe"
            echoMode: TextInput.Password
            placeholder: vm.passwordSet ? "enregistré (laisser vide pour le garder)" : ""
        }
        Field {
            id: caFile
            objectName: "brokerCaFile"
            label: "Fichier d'autorité (CA)"
            text: vm.caFile
            placeholder: "vide : autorités du système"
        }
        RowLayout {
            spacing: 12
            Button {
                objectName: "brokerApply"
                text: "Appliquer"
                highlighted: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Appliquer les réglages du broker"
                Accessible.onPressAction: clicked()
                onClicked: {
                    problem.text = vm.apply(url.text, room.text, prefix.text, user.text, password.text, caFile.text)
                    if (problem.text === "")
                        password.text = ""
                }
            }
            Button {
                objectName: "brokerForgetPassword"
                text: "Oublier le mot de passe"
                flat: true
                visible: vm.passwordSet
                font.capitalization: Font.MixedCase
                Accessible.name: "Oublier le mot de passe du broker"
                Accessible.onPressAction: clicked()
                onClicked: vm.forgetPassword()
            }
        }
        Label {
            id: problem
            objectName: "brokerProblem"
            visible: text !== ""
            color: Theme.red
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "brokerStatus"
            text: vm.status
            color: vm.statusColor
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "brokerMessagesOut"
            text: vm.messagesOut
            visible: text !== ""
            color: Theme.lightGrey
        }
    }
}
