import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Automations: rules that cue the venue (when → do), the OSC state feed, the JSON of the whole set
// and the last failures.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    AutomationsViewModel { id: vm }

    component SectionTitle: Label {
        font.pixelSize: 14
        font.bold: true
        Layout.topMargin: 8
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "code"
                color: Theme.primary
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Automatisations"
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            text: "Quand le show passe un cap, Chronel envoie un message OSC ou une requête HTTP à la salle (lumière, son, vidéo). Modèles : {title}, {speaker}, {remaining_s}, {remaining}, {position}, {message}…"
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        SectionTitle { text: "Règles" }
        Label {
            objectName: "noRules"
            text: "Aucune règle"
            visible: vm.rules.length === 0
            color: Theme.grey
        }
        Repeater {
            objectName: "ruleList"
            model: vm.rules
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 8
                Switch {
                    objectName: "ruleEnabled" + index
                    checked: modelData.enabled
                    Accessible.name: "Règle " + (index + 1) + " active"
                    onToggled: vm.setRuleEnabled(index, checked)
                }
                Label {
                    text: modelData.summary
                    wrapMode: Text.WrapAnywhere
                    opacity: modelData.enabled ? 1 : 0.5
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "ruleRemove" + index
                    text: "Supprimer"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Supprimer la règle " + (index + 1)
                    onClicked: vm.removeRule(index)
                }
            }
        }

        SectionTitle { text: "Nouvelle règle" }
        GridLayout {
            columns: 4
            columnSpacing: 12
            rowSpacing: 4
            Layout.fillWidth: true
            Label { text: "Quand" }
            ComboBox {
                id: triggerBox
                objectName: "ruleTrigger"
                model: vm.triggerLabels
                Accessible.name: "Déclencheur"
                Layout.fillWidth: true
            }
            Label { text: "Faire" }
            ComboBox {
                id: typeBox
                objectName: "ruleType"
                model: ["Message OSC", "Requête HTTP"]
                Accessible.name: "Type d'action"
                Layout.fillWidth: true
            }

            Label { text: "Hôte"; visible: typeBox.currentIndex === 0 }
            TextField {
                id: hostField
                objectName: "oscHost"
                visible: typeBox.currentIndex === 0
                placeholderText: "127.0.0.1"
                Accessible.name: "Hôte OSC"
                Layout.fillWidth: true
            }
            Label { text: "Port"; visible: typeBox.currentIndex === 0 }
            TextField {
                id: portField
                objectName: "oscPort"
                visible: typeBox.currentIndex === 0
                placeholderText: "9000"
                inputMethodHints: Qt.ImhDigitsOnly
                Accessible.name: "Port OSC de la cible"
                Layout.fillWidth: true
            }
            Label { text: "Adresse"; visible: typeBox.currentIndex === 0 }
            TextField {
                id: addressField
                objectName: "oscAddress"
                visible: typeBox.currentIndex === 0
                placeholderText: "/lights/cue"
                Accessible.name: "Adresse OSC"
                Layout.fillWidth: true
            }
            Label { text: "Arguments"; visible: typeBox.currentIndex === 0 }
            TextField {
                id: argsField
                objectName: "oscArgs"
                visible: typeBox.currentIndex === 0
                placeholderText: "{title}, {remaining_s}"
                Accessible.name: "Arguments OSC"
                Layout.fillWidth: true
            }

            Label { text: "Méthode"; visible: typeBox.currentIndex === 1 }
            ComboBox {
                id: methodBox
                objectName: "httpMethod"
                visible: typeBox.currentIndex === 1
                model: ["POST", "GET", "PUT", "PATCH", "DELETE"]
                Accessible.name: "Méthode HTTP"
                Layout.fillWidth: true
            }
            Label { text: "URL"; visible: typeBox.currentIndex === 1 }
            TextField {
                id: urlField
                objectName: "httpUrl"
                visible: typeBox.currentIndex === 1
                placeholderText: "http://10.0.0.5/cue?titre={title}"
                Accessible.name: "URL"
                Layout.fillWidth: true
            }
            Label { text: "Corps"; visible: typeBox.currentIndex === 1 }
            TextField {
                id: bodyField
                objectName: "httpBody"
                visible: typeBox.currentIndex === 1
                placeholderText: "{\"title\": \"{title}\"}"
                Accessible.name: "Corps de la requête"
                Layout.fillWidth: true
                Layout.columnSpan: 3
            }
        }
        RowLayout {
            spacing: 12
            Button {
                objectName: "ruleAdd"
                text: "Ajouter la règle"
                font.capitalization: Font.MixedCase
                Accessible.name: "Ajouter la règle"
                onClicked: vm.addRule(triggerBox.currentIndex, typeBox.currentIndex === 0 ? "osc" : "http",
                                      hostField.text, portField.text, addressField.text, argsField.text,
                                      methodBox.currentText, urlField.text, bodyField.text)
            }
            Label {
                objectName: "automationsError"
                text: vm.error
                visible: text !== ""
                color: Theme.red
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        SectionTitle { text: "Flux d'état OSC" }
        Label {
            text: "Envoie l'état (/chronel/state/remaining, /title, /phase…) à chaque changement et chaque seconde."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            TextField {
                id: feedField
                objectName: "feedTargets"
                text: vm.feedText
                placeholderText: "127.0.0.1:9001, 10.0.0.7:53000"
                Accessible.name: "Récepteurs du flux d'état"
                Layout.fillWidth: true
                onEditingFinished: vm.applyFeed(text)
            }
            Button {
                objectName: "feedApply"
                text: "Appliquer"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Appliquer les récepteurs du flux"
                onClicked: vm.applyFeed(feedField.text)
            }
        }

        SectionTitle { text: "Toutes les règles en JSON" }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            clip: true
            ScrollBar.vertical: ScrollBar {}
            TextArea.flickable: TextArea {
                id: jsonArea
                objectName: "automationsJson"
                text: vm.json
                font.family: "monospace"
                font.pixelSize: 12
                wrapMode: TextEdit.WrapAnywhere
                Accessible.name: "Automatisations en JSON"
            }
        }
        Button {
            objectName: "jsonApply"
            text: "Appliquer le JSON"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: "Appliquer le JSON"
            onClicked: vm.applyJson(jsonArea.text)
        }

        SectionTitle { text: "Derniers échecs" }
        Label {
            text: "Aucun échec"
            visible: vm.failures.length === 0
            color: Theme.grey
        }
        Repeater {
            objectName: "failureList"
            model: vm.failures
            delegate: Label {
                required property string modelData
                text: modelData
                color: Theme.orange
                font.family: "monospace"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
            }
        }
    }
}
