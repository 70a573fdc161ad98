import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Creates a timer or changes one. It changes nothing in the show itself: after a valid save it
// hands its view model, which holds the record, to whoever listens to saved.
Dialog {
    id: dialog
    signal saved(var editor)
    property alias editor: vm

    // The warnings: when the displays turn orange, then red. Empty: the defaults.
    component ThresholdField: TextField {
        id: field
        property string label
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
        inputMethodHints: Qt.ImhDigitsOnly
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        leftPadding: 12
        Accessible.name: label
        background: OutlinedFieldFrame {
            label: field.label
            focused: field.activeFocus
            labelBackground: dialog.Material.dialogColor
        }
    }
    // A time of day typed as HH:MM or HH:MM:SS.
    component ClockField: TextField {
        id: clockField
        property string label
        validator: RegularExpressionValidator { regularExpression: /[0-9:]*/ }
        inputMethodHints: Qt.ImhPreferNumbers
        Layout.fillWidth: true
        Layout.topMargin: 16
        leftPadding: 12
        Accessible.name: label
        background: OutlinedFieldFrame {
            label: clockField.label
            focused: clockField.activeFocus
            labelBackground: dialog.Material.dialogColor
        }
    }
    // A choice that says what it is in its own box: "Type : Horloge".
    component LabelledCombo: ComboBox {
        property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 3
        Accessible.name: label
        displayText: label + " : " + currentText
        font.capitalization: Font.MixedCase
    }
    component ThresholdRow: RowLayout {
        id: thresholdRow
        property string name
        property color tint
        property string minutesName
        property string secondsName
        property string minutesText
        property string secondsText
        signal minutesEdited(string text)
        signal secondsEdited(string text)
        Layout.fillWidth: true
        Layout.topMargin: 12
        spacing: 16
        Rectangle {
            width: 12
            height: 12
            radius: 6
            color: thresholdRow.tint
        }
        Label {
            text: thresholdRow.name
            Layout.preferredWidth: 110
        }
        ThresholdField {
            objectName: thresholdRow.minutesName
            label: "Minutes"
            placeholderText: "auto"
            text: thresholdRow.minutesText
            onTextEdited: thresholdRow.minutesEdited(text)
            Accessible.name: thresholdRow.name + ", minutes"
        }
        ThresholdField {
            objectName: thresholdRow.secondsName
            label: "Secondes"
            placeholderText: "auto"
            text: thresholdRow.secondsText
            onTextEdited: thresholdRow.secondsEdited(text)
            Accessible.name: thresholdRow.name + ", secondes"
        }
    }

    function openNew() {
        vm.openNew()
        open()
    }

    function openEdit(timerId) {
        if (vm.openEdit(timerId))
            open()
    }

    function showMessage(text, kind, durationMs) {
        const window = ApplicationWindow.window
        if (window && window.showMessage)
            window.showMessage(text, kind, durationMs)
    }

    title: vm.dialogTitle
    modal: true
    anchors.centerIn: Overlay.overlay
    height: parent ? Math.min(implicitHeight, parent.height - 48) : implicitHeight

    onOpened: titleField.forceActiveFocus()

    TimerEditorViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => dialog.showMessage(text, kind, durationMs)
    }

    contentItem: ScrollView {
        id: scroller
        implicitWidth: 500
        implicitHeight: form.implicitHeight + 16
        contentWidth: 500
        contentHeight: form.implicitHeight + 16
        clip: true

        ColumnLayout {
            id: form
            width: 500
            y: 8
            spacing: 0

            TextField {
                id: titleField
                objectName: "titleField"
                text: vm.title
                onTextEdited: vm.title = text
                Layout.fillWidth: true
                leftPadding: 12
                Accessible.name: "Titre *"
                background: OutlinedFieldFrame {
                    label: "Titre *"
                    focused: titleField.activeFocus
                    labelBackground: dialog.Material.dialogColor
                }
            }
            TextField {
                id: speakerField
                objectName: "speakerField"
                text: vm.speaker
                onTextEdited: vm.speaker = text
                Layout.fillWidth: true
                Layout.topMargin: 16
                leftPadding: 12
                Accessible.name: "Orateur (optionnel)"
                background: OutlinedFieldFrame {
                    label: "Orateur (optionnel)"
                    focused: speakerField.activeFocus
                    labelBackground: dialog.Material.dialogColor
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 16
                LabelledCombo {
                    objectName: "kindCombo"
                    label: "Type"
                    model: vm.kindLabels
                    currentIndex: vm.kindIndex
                    onActivated: index => vm.kindIndex = index
                }
                ClockField {
                    objectName: "fixedStartField"
                    label: "Début fixe (HH:MM)"
                    placeholderText: "aucun"
                    text: vm.fixedStart
                    onTextEdited: vm.fixedStart = text
                    Layout.preferredWidth: 2
                    Layout.topMargin: 4
                }
            }
            ClockField {
                objectName: "endTimeField"
                visible: vm.usesEndTime
                label: "Heure de fin (HH:MM ou HH:MM:SS) *"
                text: vm.endTime
                onTextEdited: vm.endTime = text
            }
            Label {
                visible: vm.usesDuration && vm.durationLabel !== "Durée"
                text: vm.durationLabel
                color: Theme.lightGrey
                font.pixelSize: 12
                Layout.topMargin: 16
            }
            RowLayout {
                visible: vm.usesDuration
                Layout.fillWidth: true
                Layout.topMargin: 16
                spacing: 16
                TextField {
                    id: minutesField
                    objectName: "minutesField"
                    text: vm.minutes
                    onTextEdited: vm.minutes = text
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    leftPadding: 12
                    Accessible.name: "Minutes"
                    background: OutlinedFieldFrame {
                        label: "Minutes"
                        focused: minutesField.activeFocus
                        labelBackground: dialog.Material.dialogColor
                    }
                }
                TextField {
                    id: secondsField
                    objectName: "secondsField"
                    text: vm.seconds
                    onTextEdited: vm.seconds = text
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    leftPadding: 12
                    Accessible.name: "Secondes"
                    background: OutlinedFieldFrame {
                        label: "Secondes"
                        focused: secondsField.activeFocus
                        labelBackground: dialog.Material.dialogColor
                    }
                }
            }
            Flow {
                visible: vm.usesDuration
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                Repeater {
                    model: vm.presets
                    Button {
                        required property var modelData
                        objectName: "preset_" + modelData.label
                        text: modelData.label
                        flat: true
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: vm.applyPreset(modelData.durationMs)
                    }
                }
            }
            RowLayout {
                visible: vm.usesEndAction
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 16
                LabelledCombo {
                    objectName: "endActionCombo"
                    label: "À zéro"
                    model: vm.endActionLabels
                    currentIndex: vm.endActionIndex
                    onActivated: index => vm.endActionIndex = index
                }
                ClockField {
                    objectName: "endTextField"
                    visible: vm.usesEndText
                    label: "Texte de fin"
                    validator: null
                    inputMethodHints: Qt.ImhNone
                    text: vm.endText
                    onTextEdited: vm.endText = text
                    Layout.preferredWidth: 2
                    Layout.topMargin: 4
                }
            }
            Label {
                visible: vm.usesEndAction
                text: "Avertissements (vides : 20 % et 5 % de la durée)"
                color: Theme.lightGrey
                font.pixelSize: 12
                Layout.topMargin: 16
            }
            ThresholdRow {
                id: yellowRow
                visible: vm.usesEndAction
                objectName: "yellowRow"
                name: "Orange"
                tint: Theme.orange
                minutesName: "yellowMinutesField"
                secondsName: "yellowSecondsField"
                minutesText: vm.yellowMinutes
                secondsText: vm.yellowSeconds
                onMinutesEdited: text => vm.yellowMinutes = text
                onSecondsEdited: text => vm.yellowSeconds = text
            }
            Label {
                objectName: "yellowDefault"
                visible: vm.usesEndAction
                text: vm.yellowDefaultText
                color: Theme.grey
                font.pixelSize: 11
                Layout.leftMargin: 138
            }
            ThresholdRow {
                id: redRow
                visible: vm.usesEndAction
                objectName: "redRow"
                name: "Rouge"
                tint: Theme.red
                minutesName: "redMinutesField"
                secondsName: "redSecondsField"
                minutesText: vm.redMinutes
                secondsText: vm.redSeconds
                onMinutesEdited: text => vm.redMinutes = text
                onSecondsEdited: text => vm.redSeconds = text
            }
            Label {
                objectName: "redDefault"
                visible: vm.usesEndAction
                text: vm.redDefaultText
                color: Theme.grey
                font.pixelSize: 11
                Layout.leftMargin: 138
            }
            TextArea {
                id: notesField
                objectName: "notesField"
                text: vm.notes
                onTextChanged: vm.notes = text
                wrapMode: TextEdit.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 8
                leftPadding: 12
                topPadding: 14
                // Three lines.
                Layout.preferredHeight: Math.ceil(fontMetrics.lineSpacing * 3) + topPadding + bottomPadding
                Accessible.name: "Notes (optionnel)"
                background: OutlinedFieldFrame {
                    label: "Notes (optionnel)"
                    focused: notesField.activeFocus
                    labelBackground: dialog.Material.dialogColor
                }
                FontMetrics {
                    id: fontMetrics
                    font: notesField.font
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "cancelButton"
            text: "Annuler"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.reject()
        }
        Button {
            objectName: "saveButton"
            text: "Enregistrer"
            highlighted: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                if (!vm.save())
                    return
                dialog.close()
                dialog.saved(vm)
            }
        }
    }
}
